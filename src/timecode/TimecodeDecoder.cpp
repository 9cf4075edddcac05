#include "timecode/TimecodeDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "effects/EffectEqualizerIIR.h"

namespace {

constexpr int kSyncLength = 4;
constexpr int kFrameSymbols = 32;  // sync and 28 symbols
constexpr int kParityPosition = 26;
constexpr int kShelfCutDb = -16;

int SignOf(float x) { return (x > 0.0f) - (x < 0.0f); }

// The sync as it arrives forwards, and time-reversed.
constexpr int kSyncForward[kSyncLength] = {100, -10, 10, -100};
constexpr int kSyncBackward[kSyncLength] = {-100, 10, -10, 100};

bool SyncAt(const int* symbols, int at, const int (&sync)[kSyncLength]) {
  for (int k = 0; k < kSyncLength; ++k)
    if (symbols[at + k] != sync[k]) return false;
  return true;
}

}  // namespace

TimecodeDecoder::TimecodeDecoder() : FEqualiser(std::make_unique<CEffectEqualizerIIR>(nullptr, nullptr)) {
  // The shelves are cut so that the middle band around the carrier passes.
  FEqualiser->SetParameter(1, kShelfCutDb);
  FEqualiser->SetParameter(3, kShelfCutDb);
  FEqualiser->Activate();
}

TimecodeDecoder::~TimecodeDecoder() = default;

float TimecodeDecoder::FastDecibels(float x) {
  if (!(x > 0.0f)) return -318.7f;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  const int exponent = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;  // 1 <= m < 2
  float m = 0.0f;
  std::memcpy(&m, &mantissaBits, sizeof m);
  const float log2 = static_cast<float>(exponent - 128) + m * (2.0f - m / 3.0f) - 2.0f / 3.0f;
  return 20.0f * (log2 / 3.3125f);
}

void TimecodeDecoder::ResetSymbolState() {
  FLastCrossing = -1;
  FPreviousSign = 0;
  FPreviousSample = 0.0f;
  FHalfWavePeak = 0.0f;
  FSymbolCount = 0;
}

double TimecodeDecoder::Analyse(float* frames, int n) {
  n = std::clamp(n, 0, kMaxBlockFrames);
  if (!frames || n == 0) return FSpeed;
  const std::size_t values = 2 * static_cast<std::size_t>(n);
  std::memcpy(FCopy, frames, sizeof(float) * values);
  FEqualiser->Process(frames, n, 0.0f);

  // The DC left in the filtered carrier is taken out of both channels.
  double positive = 0.0, negative = 0.0;
  for (int i = 0; i < n; ++i) {
    const float x = frames[2 * i];
    if (x > 0.0f) positive += x;
    if (x < 0.0f) negative -= x;
  }
  const float offset = static_cast<float>((negative - positive) / n);
  for (std::size_t i = 0; i < values; ++i) frames[i] = (frames[i] + offset) * 2.0f;

  FBlockPeak = 0.0f;
  for (int i = 0; i < n; ++i) FBlockPeak = std::max(FBlockPeak, std::fabs(frames[2 * i]));
  if (FBlockPeak <= 0.0f || FastDecibels(FBlockPeak) < kAbsentBelowDb) {
    ResetSymbolState();
    FSpeed *= 0.5;
    return FSpeed;
  }

  // Zero crossings of the filtered carrier.
  int crossings = 0, first = -1, last = -1;
  for (int i = 1; i < n; ++i) {
    const int previous = SignOf(frames[2 * (i - 1)]);
    if (previous != 0 && SignOf(frames[2 * i]) != previous) {
      if (first < 0) first = i;
      last = i;
      ++crossings;
    }
  }
  // Too few crossings or too irregular ones measure nothing: the last speed
  // decays as on silence, so a stopped record brings the deck to rest.
  if (crossings < 3) {
    FSpeed *= 0.5;
    return FSpeed;
  }
  const double halfPeriod = static_cast<double>(last - first) / (crossings - 1);
  const double magnitude = kSamplesPerCycle / (2.0 * halfPeriod);
  int irregular = 0;
  for (int i = first + 1, previousCrossing = first; i <= last; ++i) {
    const int previous = SignOf(frames[2 * (i - 1)]);
    if (previous == 0 || SignOf(frames[2 * i]) == previous) continue;
    const int interval = i - previousCrossing;
    if (interval < 0.65 * halfPeriod || interval > 1.35 * halfPeriod) ++irregular;
    previousCrossing = i;
  }
  if (2 * irregular > crossings) {
    FSpeed *= 0.5;
    return FSpeed;
  }

  // Direction: the right channel lags the left by a quarter cycle forwards.
  const int d1 = static_cast<int>(0.5 * halfPeriod);
  const int d2 = static_cast<int>(1.5 * halfPeriod);
  double corrA = 0.0, corrB = 0.0;
  for (int i = 0; i + d1 < n; ++i) corrA += static_cast<double>(frames[2 * i]) * frames[2 * (i + d1) + 1];
  for (int i = 0; i + d2 < n; ++i) corrB += static_cast<double>(frames[2 * i]) * frames[2 * (i + d2) + 1];
  const int direction = corrA > corrB ? 1 : 0;
  FSpeed = direction ? magnitude : -magnitude;
  if (direction != FDirection) ResetSymbolState();
  FDirection = direction;

  // Symbols are read from the unfiltered block, levelled the same way.
  for (std::size_t i = 0; i < values; ++i) frames[i] = (FCopy[i] + offset) * 2.0f;
  ExtractSymbols(frames, n, FSpeed > 0.0 ? 1 : (FSpeed < 0.0 ? -1 : 0));
  return FSpeed;
}

void TimecodeDecoder::ExtractSymbols(const float* frames, int n, int sign) {
  for (int j = 0; j < n; ++j) FRunningPeak = std::max(FRunningPeak, std::fabs(frames[2 * j]));
  for (int j = 0; j < n; ++j) {
    const float x = frames[2 * j + 1];
    FHalfWavePeak = std::max(FHalfWavePeak, std::fabs(x));
    const int s = SignOf(x);
    if (s != FPreviousSign && FPreviousSample != 0.0f) {
      if (FLastCrossing != -1) {
        FRunningPeak = std::max(FRunningPeak, FBlockPeak);
        const int magnitude = FHalfWavePeak > 0.5f * FRunningPeak ? kLoud : kQuiet;
        AppendSymbol(FPreviousSign * magnitude);
        DecodeFrame(sign);
      }
      // A symbol measures one whole half-wave, never the piece before the
      // first crossing.
      FHalfWavePeak = 0.0f;
      FLastCrossing = j;
    }
    FPreviousSign = s;
    FPreviousSample = x;
  }
}

void TimecodeDecoder::AppendSymbol(int symbol) {
  if (FSymbolCount >= kMaxSymbols) FSymbolCount = 0;
  FSymbols[FSymbolCount++] = symbol;
}

template <class At>
int TimecodeDecoder::ReadValue(At at) {
  int value = 0, ones = 0;
  for (int j = 0; j < kParityPosition; j += 2) {
    const int s = at(j);
    if (s == kLoud) {
      value |= 1 << (j / 2);
      ++ones;
    } else if (s != kQuiet) {
      return -1;
    }
  }
  const int parity = at(kParityPosition);
  return parity == ((ones & 1) ? kLoud : kQuiet) ? value : -1;
}

void TimecodeDecoder::DecodeFrame(int direction) {
  if (direction > 0) {
    int a = 0;
    while (a < FSymbolCount - kSyncLength && !SyncAt(FSymbols, a, kSyncForward)) ++a;
    if (a >= FSymbolCount - kSyncLength) return;
    if (a + kFrameSymbols - 1 >= FSymbolCount) return;  // not complete yet
    const int* data = FSymbols + a + kSyncLength;
    const int value = ReadValue([data](int j) { return data[j]; });
    FPreviousValue = FCurrentValue;
    FCurrentValue = value;
    FSymbolCount = 0;
    FRunningPeak = 0.0f;
  } else if (direction < 0) {
    // Backwards the frame arrives time-reversed: data first, the sync last.
    if (FSymbolCount < kFrameSymbols + 1) return;
    int i = kFrameSymbols - kSyncLength;
    while (i < FSymbolCount - kSyncLength && !SyncAt(FSymbols, i, kSyncBackward)) ++i;
    if (i >= FSymbolCount - kSyncLength) return;
    const int* symbols = FSymbols;
    const int value = ReadValue([symbols, i](int j) { return symbols[i - 1 - j]; });
    const int rest = FSymbolCount - i - kSyncLength;
    std::memmove(FSymbols, FSymbols + i + kSyncLength, sizeof(int) * static_cast<std::size_t>(rest));
    FSymbolCount = rest;
    if (rest == 0) FRunningPeak = 0.0f;
    FPreviousValue = FCurrentValue;
    FCurrentValue = value;
  }
}
