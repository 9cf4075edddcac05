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
// The DC blocker's pole: its corner lies near 5 Hz, far below the carrier of
// the slowest play that is read.
constexpr float kDcPole = 0.9993f;
// Locked: at least kLockCrossings crossings considered; where the carrier
// crosses zero the right channel stands on average at least kVoteFloor of
// its peak away from zero (a sound in step on both channels crosses with
// it); the votes, weighted by that, agree to within kAgainstShare; and at
// most one interval in kIrregularShare is off the half period.
constexpr int kLockCrossings = 8;
constexpr float kVoteFloor = 0.05f;
constexpr float kAgainstShare = 0.05f;
constexpr int kIrregularShare = 8;
// A zero crossing counts once the half-wave before it stood this part of
// the peak clear of zero (the carrier's: its own peak; a symbol's: the
// carrier's, a quiet half-wave standing a tenth of it).
constexpr float kCarrierHysteresis = 0.1f;
constexpr float kSymbolHysteresis = 0.03f;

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

double TimecodeDecoder::Hold() {
  ResetSymbolState();
  FLocked = false;
  FSpeed *= 0.5;
  return FSpeed;
}

void TimecodeDecoder::FindCrossings(const float* frames, int n, float leftPeak, float rightPeak) {
  FBlockCrossings = 0;
  const float threshold = kCarrierHysteresis * leftPeak;
  float previousLeft = FLastLeft, previousRight = FLastRight;
  for (int i = 0; i < n; ++i) {
    const float left = frames[2 * i], right = frames[2 * i + 1];
    const int sign = SignOf(left);
    if (FCarrierSign == 0 || sign == 0 || sign == FCarrierSign) {
      if (FCarrierSign == 0) FCarrierSign = sign;
      FCarrierPeak = std::max(FCarrierPeak, std::fabs(left));
    } else if (FCarrierPeak >= threshold) {
      // Where between this frame and the one before the carrier crossed,
      // and what the right channel was there.
      const float fraction = previousLeft / (previousLeft - left);
      const double time = static_cast<double>(FClock) + i - 1 + fraction;
      const float rightThere = previousRight + fraction * (right - previousRight);
      // Forwards the right channel lags a quarter cycle: it is at its trough
      // when the carrier rises through zero and at its crest when it falls.
      const float vote = rightPeak > 0.0f ? static_cast<float>(FCarrierSign) * rightThere / rightPeak : 0.0f;
      FBlockTimes[FBlockCrossings] = time;
      FBlockVotes[FBlockCrossings] = vote;
      ++FBlockCrossings;
      const int slot = FCrossingCount % kCrossingHistory;
      FCrossingTimes[slot] = time;
      FVotes[slot] = vote;
      // Kept below a multiple of the ring so that it never overflows.
      FCrossingCount = FCrossingCount >= 2 * kCrossingHistory ? FCrossingCount + 1 - kCrossingHistory
                                                               : FCrossingCount + 1;
      FCarrierSign = sign;
      FCarrierPeak = std::fabs(left);
    } else if (std::fabs(left) >= threshold) {
      // The half-wave before never stood clear of zero: it was noise.
      FCarrierSign = sign;
      FCarrierPeak = std::fabs(left);
    }
    // Else a flicker across zero inside a half-wave: noise, not a crossing.
    previousLeft = left;
    previousRight = right;
  }
  FLastLeft = previousLeft;
  FLastRight = previousRight;
}

double TimecodeDecoder::Analyse(float* frames, int n) {
  n = std::clamp(n, 0, kMaxBlockFrames);
  FBoundaryCount = 0;
  if (!frames || n == 0) return FSpeed;
  const std::size_t values = 2 * static_cast<std::size_t>(n);
  std::memcpy(FCopy, frames, sizeof(float) * values);
  FEqualiser->Process(frames, n, 0.0f);

  // The DC is taken out of the filtered pair by a slow blocker whose state
  // runs on across blocks: a block's own mean, with less than a cycle in a
  // small block at slow play, is as large as the carrier itself.
  float rightPeak = 0.0f;
  FBlockPeak = 0.0f;
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 2; ++c) {
      const float x = frames[2 * i + c];
      const float y = x - FDcIn[c] + kDcPole * FDcOut[c];
      FDcIn[c] = x;
      FDcOut[c] = y;
      frames[2 * i + c] = 2.0f * y;
    }
    FBlockPeak = std::max(FBlockPeak, std::fabs(frames[2 * i]));
    rightPeak = std::max(rightPeak, std::fabs(frames[2 * i + 1]));
  }
  FClock += n;
  if (FBlockPeak <= 0.0f || FastDecibels(FBlockPeak) < kAbsentBelowDb) {
    FLastLeft = frames[2 * (n - 1)];
    FLastRight = frames[2 * (n - 1) + 1];
    FCrossingCount = 0;
    FCarrierSign = 0;
    FCarrierPeak = 0.0f;
    return Hold();
  }
  // Small blocks see only part of a cycle: the peaks are taken over this
  // block and the one before.
  FindCrossings(frames, n, std::max(FBlockPeak, FLastLeftPeak), std::max(rightPeak, FLastRightPeak));
  FLastLeftPeak = FBlockPeak;
  FLastRightPeak = rightPeak;

  // The crossings the speed is measured from: the block's own, or with
  // fewer than kSpeedCrossings the last ones seen within the window.
  const double* times = FBlockTimes;
  int count = FBlockCrossings;
  double recent[kSpeedCrossings];
  if (count < kSpeedCrossings) {
    const int kept = std::min(FCrossingCount, kSpeedCrossings);
    count = 0;
    for (int k = kept; k >= 1; --k) {
      const double time = FCrossingTimes[(FCrossingCount - k) % kCrossingHistory];
      if (static_cast<double>(FClock) - time <= kSpeedWindowFrames) recent[count++] = time;
    }
    times = recent;
  }
  if (count < 3) {
    // Too slow to measure: the stored speed stays, and so does the lock,
    // while the carrier still crosses within the window.
    const bool crossing = FCrossingCount > 0 &&
                          static_cast<double>(FClock) - FCrossingTimes[(FCrossingCount - 1) % kCrossingHistory] <=
                              kSpeedWindowFrames;
    if (!FLocked || !crossing) return Hold();
  } else {
    const double halfPeriod = (times[count - 1] - times[0]) / (count - 1);
    int irregular = 0;
    for (int k = 1; k < count; ++k) {
      const double interval = times[k] - times[k - 1];
      if (interval < 0.65 * halfPeriod || interval > 1.35 * halfPeriod) ++irregular;
    }
    // The direction votes: the block's when it has enough, else the last
    // ones seen.
    const float* votes = FBlockVotes;
    int considered = FBlockCrossings;
    float recentVotes[kCrossingHistory];
    if (considered < kCrossingHistory) {
      considered = std::min(FCrossingCount, kCrossingHistory);
      for (int k = 0; k < considered; ++k) recentVotes[k] = FVotes[(FCrossingCount - 1 - k) % kCrossingHistory];
      votes = recentVotes;
    }
    float sum = 0.0f, weight = 0.0f;
    for (int k = 0; k < considered; ++k) {
      sum += votes[k];
      weight += std::fabs(votes[k]);
    }
    FLocked = considered >= kLockCrossings && weight >= kVoteFloor * considered &&
              std::fabs(sum) >= (1.0f - 2.0f * kAgainstShare) * weight && kIrregularShare * irregular <= count;
    if (!FLocked) return Hold();
    const int direction = sum > 0.0f ? 1 : 0;
    const double magnitude = kSamplesPerCycle / (2.0 * halfPeriod);
    FSpeed = direction ? magnitude : -magnitude;
    if (direction != FDirection) ResetSymbolState();
    FDirection = direction;
  }

  // Symbols are read from the unfiltered block, doubled like the carrier;
  // no offset is added to it (a block's offset moves the quiet half-waves
  // across zero).
  for (std::size_t i = 0; i < values; ++i) frames[i] = FCopy[i] * 2.0f;
  ExtractSymbols(frames, n, FSpeed > 0.0 ? 1 : (FSpeed < 0.0 ? -1 : 0));
  return FSpeed;
}

void TimecodeDecoder::ExtractSymbols(const float* frames, int n, int sign) {
  for (int j = 0; j < n; ++j) FRunningPeak = std::max(FRunningPeak, std::fabs(frames[2 * j]));
  // A half-wave ends where the right channel turns to the other side after
  // it stood clear of zero; noise flickering across zero at a slow
  // half-wave's ends does not split it.
  const float threshold = kSymbolHysteresis * std::max(FRunningPeak, FBlockPeak);
  for (int j = 0; j < n; ++j) {
    FFrameInBlock = j;
    const float x = frames[2 * j + 1];
    const int s = SignOf(x);
    FPreviousSample = x;
    if (FPreviousSign == 0 || s == 0 || s == FPreviousSign) {
      if (FPreviousSign == 0) FPreviousSign = s;
      FHalfWavePeak = std::max(FHalfWavePeak, std::fabs(x));
      continue;
    }
    if (FHalfWavePeak >= threshold) {
      if (FLastCrossing != -1) {
        FRunningPeak = std::max(FRunningPeak, FBlockPeak);
        const int magnitude = FHalfWavePeak > 0.5f * FRunningPeak ? kLoud : kQuiet;
        AppendSymbol(FPreviousSign * magnitude);
        DecodeFrame(sign);
      }
      // A symbol measures one whole half-wave, never the piece before the
      // first crossing.
      FLastCrossing = j;
    } else if (std::fabs(x) >= threshold) {
      // The half-wave before never stood clear of zero: a symbol is
      // missing, so the frame being read is dropped.
      FLastCrossing = -1;
      FSymbolCount = 0;
    } else {
      continue;  // a flicker across zero
    }
    FPreviousSign = s;
    FHalfWavePeak = std::fabs(x);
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
    FSymbolCount = 0;
    FRunningPeak = 0.0f;
    TakeValue(value, 1);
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
    TakeValue(value, -1);
  }
}

void TimecodeDecoder::TakeValue(int value, int direction) {
  FPreviousValue = FCurrentValue;
  FCurrentValue = value;
  if (value < 0 || FPreviousValue < 0 || value != FPreviousValue + direction) return;
  if (FBoundaryCount == kMaxBoundaries) {
    std::copy(FBoundaries + 1, FBoundaries + kMaxBoundaries, FBoundaries);
    --FBoundaryCount;
  }
  FBoundaries[FBoundaryCount++] = {value, direction, FFrameInBlock};
}
