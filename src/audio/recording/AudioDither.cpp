/*
 * Adds dither to interleaved float samples that a caller will then cut to integers. Process walks
 * one channel or all of them and hands each sample to the method for the mode. The methods draw
 * from one shared generator but keep their history per channel, so a channel's samples must arrive
 * in stream order. The two feedback methods predict the caller's quantisation, and their shaping
 * holds only if the caller quantises the same way.
 */
#include "audio/recording/AudioDither.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kDitherSeedStart = 22222;
// Relaxed loads and stores: unsynchronised by design, but never a data race.
std::atomic<uint32_t> s_ditherSeed{kDitherSeedStart};

// A double keeps the quotient below 1: as a float, 4,294,967,295 / 2^32 would round up to 1.
constexpr double kTwoPow32 = 4294967296.0;

// u / 2^32 in [0, 1).
double NextUnit() { return NextDitherRandom() / kTwoPow32; }

}  // namespace

uint32_t NextDitherRandom() {
  const uint32_t seed = s_ditherSeed.load(std::memory_order_relaxed) * 96314165u + 907633515u;
  s_ditherSeed.store(seed, std::memory_order_relaxed);
  return seed;
}

void ResetDitherRandom() { s_ditherSeed.store(kDitherSeedStart, std::memory_order_relaxed); }

AudioDither::AudioDither(int mode, int channels, int bits)
    : FMode(mode),
      FChannels(channels < 1 ? 1 : (channels > kDitherMaxChannels ? kDitherMaxChannels : channels)),
      FBits(bits) {
  // For 16 bits the scale is 32,767, so one LSB is 1 / 32,767.
  FScale = static_cast<float>(std::ldexp(1.0, bits - 1) - 1.0);
  FLsb = 1.0f / FScale;
  Reset();
}

void AudioDither::Reset() {
  std::memset(FErrorPos, 0, sizeof FErrorPos);
  std::memset(FPrevRandom, 0, sizeof FPrevRandom);
  std::memset(FErrors, 0, sizeof FErrors);
}

void AudioDither::Process(float* values, int count, int channel) {
  if (channel >= FChannels || channel < -1) return;
  const int first = channel == -1 ? 0 : channel;
  const int last = channel == -1 ? FChannels - 1 : channel;
  for (int c = first; c <= last; ++c) {
    float* v = values + c;
    for (int k = 0; k < count; ++k, v += FChannels) {
      switch (FMode) {
        case kDitherRectangular: *v = RectangularSample(*v, c); break;
        case kDitherTriangular: *v = TriangularSample(*v, c); break;
        case kDitherErrorFeedback: *v = ErrorFeedbackSample(*v, c); break;
        case kDitherShaped: *v = ShapedSample(*v, c); break;
        // An unknown mode leaves the samples as they were.
        default: return;
      }
    }
  }
}

float AudioDither::RectangularSample(float x, int) {
  return static_cast<float>(x - FLsb * NextUnit());
}

float AudioDither::TriangularSample(float x, int channel) {
  const float r = static_cast<float>(FLsb * (2.0 * NextUnit() - 1.0));
  // Taking away the previous random value pushes the noise towards high frequencies and keeps it
  // within 2 LSB of x.
  const float y = x + r - FPrevRandom[channel];
  FPrevRandom[channel] = r;
  return y;
}

// Two errors fed back (x + e1 - e2 / 2), a triangular dither from the
// difference of two raw randoms, and half an LSB so that a caller that
// truncates rounds to nearest. The error is what truncation loses.
float AudioDither::ErrorFeedbackSample(float x, int channel) {
  float* e = FErrors[channel];
  const float m = x + e[0] - 0.5f * e[1];
  const float raw = static_cast<float>(NextUnit());
  const float y = m + FLsb * (raw - FPrevRandom[channel]) + 0.5f * FLsb;
  FPrevRandom[channel] = raw;
  e[1] = e[0];
  // Assumes the caller floors. In LSB, m = 10.3 with randoms 0.5 now and 0.2 before gives y =
  // 11.1, floor 11 and error -0.7.
  e[0] = m - std::floor(y * FScale) * FLsb;
  return y;
}

float AudioDither::ShapedSample(float x, int channel) {
  const float r = static_cast<float>(FLsb * (2.0 * NextUnit() - 1.0));
  const float m = x + 2.033f * RecentError(channel, 1) - 2.165f * RecentError(channel, 2) +
                  1.959f * RecentError(channel, 3) - 1.59f * RecentError(channel, 4) +
                  0.6149f * RecentError(channel, 5);
  const float y = m + r - FPrevRandom[channel];
  FPrevRandom[channel] = r;
  // Here the error assumes rounding to nearest, unlike the floor in ErrorFeedbackSample.
  PushError(channel, (m * FScale - std::rint(FScale * y)) * FLsb);
  return y;
}

void AudioDither::PushError(int channel, float error) {
  FErrorPos[channel] = (FErrorPos[channel] + 1) & 7;
  FErrors[channel][FErrorPos[channel]] = error;
}

// The mask wraps negative indices too: with the newest error in slot 1, age 5 gives -3 & 7 = slot
// 5.
float AudioDither::RecentError(int channel, int age) const {
  return FErrors[channel][(FErrorPos[channel] - age + 1) & 7];
}
