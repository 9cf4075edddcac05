/*
 * Synthesises a click track as mono floats, turns it into interleaved stereo and feeds that to a
 * detection engine block by block. The sound is built from the same list of click starts that
 * callers can ask for, so expected and audible positions agree to the frame.
 */
#include "BeatSignals.h"

#include <algorithm>
#include <cmath>

#include "analysis/QVAudioDetection.h"

namespace beattest {

namespace {

constexpr double kFirstBeat = 0.1;
constexpr double kClickSeconds = 0.025;
constexpr double kClickHz = 170.0;

}  // namespace

std::vector<int> ClickFrames(const TClickTrack& track) {
  std::vector<int> frames;
  const double beat = 60.0 / track.FBpm;
  // At 120 BPM the clicks start at frames 4410, 26460 and so on. The loop ends one click length
  // early so the last burst fits.
  for (double t = kFirstBeat; t < track.FSeconds - kClickSeconds; t += beat)
    if (t < track.FGapFrom || t >= track.FGapTo) frames.push_back(static_cast<int>(std::lround(t * kRate)));
  return frames;
}

std::vector<float> Clicks(const TClickTrack& track) {
  std::vector<float> out(static_cast<std::size_t>(std::lround(track.FSeconds * kRate)), 0.0f);
  const int length = static_cast<int>(kClickSeconds * kRate);
  for (int start : ClickFrames(track)) {
    const float level = start >= track.FGapTo * kRate ? track.FLevelAfterGap : track.FLevel;
    for (int i = 0; i < length && start + i < static_cast<int>(out.size()); ++i) {
      const double t = static_cast<double>(i) / kRate;
      // Rises over 44 samples, about 1 ms, then decays with a time constant of 8 ms.
      const double envelope = std::min(1.0, i / 44.0) * std::exp(-t / 0.008);
      out[start + i] += static_cast<float>(level * envelope * std::sin(2.0 * M_PI * kClickHz * t));
    }
  }
  if (track.FPadLevel > 0.0f)
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] += static_cast<float>(track.FPadLevel * std::sin(2.0 * M_PI * track.FPadHz * i / kRate));
  return out;
}

std::vector<short> ToStereo16(const std::vector<float>& mono) {
  std::vector<short> out(mono.size() * 2);
  for (std::size_t i = 0; i < mono.size(); ++i) {
    // Clamped because click and pad add up and may pass 1, which would not fit a short.
    const float v = std::clamp(mono[i], -1.0f, 1.0f) * 32767.0f;
    out[2 * i] = out[2 * i + 1] = static_cast<short>(std::lround(v));
  }
  return out;
}

std::vector<float> FeedInBlocks(QVAudioDetection& engine, const std::vector<short>& stereo) {
  const int frames = static_cast<int>(stereo.size() / 2);
  std::vector<float> waveform(frames / 100 + 441, 0.0f);
  int count = 0;
  for (int at = 0; at < frames; at += kDetectionMaxBlock) {
    const int n = std::min(kDetectionMaxBlock, frames - at);
    engine.FeedInt16(stereo.data() + 2 * static_cast<std::size_t>(at), n, 2, waveform.data() + at / 100, 1);
    // One waveform value stands for 100 frames. Only the last block's sum survives, and it sets
    // the returned length.
    count = at / 100 + static_cast<int>(std::nearbyint(n / 100.0));
  }
  waveform.resize(count);
  return waveform;
}

}  // namespace beattest
