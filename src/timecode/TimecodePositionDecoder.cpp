/*
 * Turns a stereo timecode signal of known speed into absolute positions. Decode walks the speed
 * values; each usable chunk is resampled to nominal speed, halved into the delay line and halved
 * again for the tone correlators, whose hops drive the symbol clocks. When a clock period ends,
 * HopCompleted has Demodulate fetch that symbol's frame from the delay line, the trellis decoder
 * turns its points into a word, and TakeWord accepts or rejects it. FBacklog ties the two rates
 * together, and FDirectionState holds decoding back until the direction has settled.
 */
#include "timecode/TimecodePositionDecoder.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

double Magnitude(double re, double im) { return std::sqrt(re * re + im * im); }

// Ratio of left to right amplitude bent into the grid code's radii.
double GridGain(double rho) {
  // The pieces meet at their limits: 2 gives 1.41421, 1 gives 1.05409 and 0.5 gives 0.47140 from
  // either side, so the radius has no jumps.
  if (rho > 2) return rho / 16 + 1.28921356237;
  if (rho > 1) return 0.36012100898 * rho + 0.69397154441;
  if (rho > 0.5) return 1.1653760652 * rho - 0.11128351181;
  return 0.94280904158 * rho;
}

// The eight-phase table family's amplitude feature of one bin.
double AmplitudeFeature(double ratio) {
  // Equal channels give 0, and the steep middle piece reaches 1 at 1.2 and -1 at 0.8. Beyond these
  // the slope drops to 1/16, so a ratio of 2 gives just 1.05.
  if (ratio > 1.2) return ratio / 16 + 0.925;
  if (ratio > 0.8) return 5 * ratio - 5;
  return ratio / 16 - 1.05;
}

void UnitInto(double x, double y, double* re, double* im) {
  const double m = Magnitude(x, y) + 1e-16;
  *re = x / m;
  *im = y / m;
}

}  // namespace

TimecodePositionDecoder::TimecodePositionDecoder(int symbolLength, const float* window, const float* cosKernel,
                                                 const float* sinKernel, int maxChunk, double minSpeed,
                                                 double maxSpeed, int constellationFamily, int constellationBits,
                                                 int tailSymbols, int wordBits, int clockPeriod, int binCount,
                                                 const int* bins, double designRate)
    : FDelayLine((clockPeriod + 8) * kFrameLength),
      FLeftCorrelator(cosKernel, sinKernel),
      FRightCorrelator(cosKernel, sinKernel),
      FLeftClock(clockPeriod),
      FRightClock(clockPeriod),
      FMinSpeed(minSpeed),
      FMaxSpeed(maxSpeed),
      FMaxChunk(maxChunk),
      FSymbolLength(symbolLength),
      FTailSymbols(tailSymbols),
      FWordBits(wordBits),
      FResampleCapacity(static_cast<int>(std::ceil(maxSpeed * maxChunk))),
      FClockPeriod(clockPeriod),
      FDesignRate(designRate) {
  std::copy(window, window + kFrameLength, FWindow);
  FResampledLeft = std::make_unique<float[]>(static_cast<size_t>(FResampleCapacity));
  FResampledRight = std::make_unique<float[]>(static_cast<size_t>(FResampleCapacity));
  ConfigureConstellation(constellationFamily, constellationBits);
  SetBins(binCount, bins);
  Reset();
}

// Last position and smoothed error survive as well. The backlog must return to 0 together with the
// delay line, because Demodulate counts back from the newest sample by it.
void TimecodePositionDecoder::Reset() {
  FDelayLine.Clear();
  FDelayLine.SetWriteIndex(0);
  FLeftCorrelator.Reset();
  FRightCorrelator.Reset();
  FLeftClock.Reset();
  FRightClock.Reset();
  FResampler.Reset();
  FFirstDecimator.Reset();
  FSecondDecimator.Reset();
  FTracker.Reset();
  FBacklog = 0;
}

void TimecodePositionDecoder::SetDecimatorState(const double* left, const double* right) {
  FFirstDecimator.SetState(left, right);
  const int first = FFirstDecimator.StateSize();
  FSecondDecimator.SetState(left + first, right + first);
}

void TimecodePositionDecoder::GetDecimatorState(double* left, double* right) const {
  FFirstDecimator.GetState(left, right);
  const int first = FFirstDecimator.StateSize();
  FSecondDecimator.GetState(left + first, right + first);
}

void TimecodePositionDecoder::SetKernels(const float* cosKernel, const float* sinKernel) {
  FLeftCorrelator.SetKernels(cosKernel, sinKernel);
  FRightCorrelator.SetKernels(cosKernel, sinKernel);
}

void TimecodePositionDecoder::SetThreshold(double value, int index) {
  if (index == 0 || index == 1) FThresholds[index] = value;
}

void TimecodePositionDecoder::SetBins(int count, const int* bins) {
  FBinCount = std::clamp(count, 0, kMaxBins);
  for (int i = 0; i < FBinCount; ++i) FBins[i] = std::clamp(bins[i], 0, kFrameLength / 2);
}

void TimecodePositionDecoder::SetSpeedRange(double minSpeed, double maxSpeed) {
  FMinSpeed = minSpeed;
  // The resampling buffers were sized for the speed range given at construction.
  FMaxSpeed = std::min(maxSpeed, static_cast<double>(FResampleCapacity) / FMaxChunk);
}

void TimecodePositionDecoder::ConfigureConstellation(int family, int bits) {
  FConstellationFamily = family;
  FConstellationBits = bits;
  // Dropped first, so an unsupported pair leaves no decoder and HopCompleted stops after
  // demodulating.
  FTrellis.reset();
  if (family == 8 && (bits == 3 || bits == 4))
    FTrellis = std::make_unique<TimecodePskTrellisDecoder>(1 << bits);
  else if (family == 8 && bits == 5)
    FTrellis = std::make_unique<TimecodeTableTrellisDecoder>(8);
  else if (family == 16 && (bits == 3 || bits == 4))
    FTrellis = std::make_unique<TimecodeQamTrellisDecoder>(1 << bits);
  else if (family == 16 && bits == 6)
    FTrellis = std::make_unique<TimecodeTableTrellisDecoder>(16);
}

void TimecodePositionDecoder::DeinterleaveBits(const uint32_t* in, uint32_t* out, int count, int n) {
  // With n = 5, half is 3: bits 0, 2, 4 go to 0, 1, 2 and bits 1, 3 to 3, 4, so 01010 becomes
  // 11000. Bits from n up are dropped, and in may equal out because w is built apart.
  const int half = (n + 1) / 2;
  for (int c = 0; c < count; ++c) {
    uint32_t w = 0;
    for (int j = 0; j < n; ++j) {
      const uint32_t bit = (in[c] >> j) & 1u;
      w |= bit << ((j % 2 == 0) ? j / 2 : half + j / 2);
    }
    out[c] = w;
  }
}

void TimecodePositionDecoder::ReverseBits(const uint32_t* in, uint32_t* out, int count, int n) {
  for (int c = 0; c < count; ++c) {
    uint32_t w = 0;
    for (int j = 0; j < n; ++j) w |= ((in[c] >> j) & 1u) << (n - 1 - j);
    out[c] = w;
  }
}

void TimecodePositionDecoder::ParityBits(const uint32_t* in, uint32_t* out, int count, int n) {
  // Shifting a 32-bit value by 32 is undefined, hence the separate full mask.
  const uint32_t mask = n >= 32 ? ~0u : (1u << n) - 1u;
  for (int c = 0; c < count; ++c) out[c] = static_cast<uint32_t>(std::popcount(in[c] & mask) & 1);
}

bool TimecodePositionDecoder::TakeWord(uint32_t word, double error, double fraction, bool forward, int* code) {
  const int n = FWordBits;
  if (FInvert) word = ~word;
  if (FDeinterleave) DeinterleaveBits(&word, &word, 1, n);
  if (FBitReversal) ReverseBits(&word, &word, 1, n);
  bool parityError = false;
  // Checked on the restored word: its n bits must hold an even number of ones, then the lowest is
  // dropped. With n = 4, 1010 passes and gives 101, while 1011 fails.
  if (FParity) {
    uint32_t odd = 0;
    ParityBits(&word, &odd, 1, n);
    parityError = odd != 0;
    word >>= 1;
  }
  // Updated before the tests, so rejected words count too.
  FSmoothedError = 0.1 * error + 0.9 * FSmoothedError;
  *code = static_cast<int>(word);
  // Word 100 with fraction 0.25 gives 101.25 forwards and 99.75 backwards.
  const double p = forward ? word + 1.0 + fraction : word - fraction;
  // A low error is accepted at once, but still feeds the tracker so that it can back up poorer
  // words later.
  if (error <= FThresholds[0] && !parityError) {
    FLastPosition = p;
    double median;
    FTracker.Process(&p, &median, nullptr, 1);
    return true;
  }
  // A middling error needs three words since the tracker's last reset, as its initial zeros would
  // distort the median. After 100 and 101, a 500 is 399 away from the median 101, so 101 is
  // reported; a 102 would stand.
  if (error <= FThresholds[1] && !parityError) {
    double median;
    FTracker.Process(&p, &median, nullptr, 1);
    if (FTracker.Count() < 3) return false;
    FLastPosition = std::abs(p - median) < 4 ? p : median;
    return true;
  }
  // A high error or odd parity breaks the run, so the median path needs three new words.
  FTracker.Reset();
  return false;
}

void TimecodePositionDecoder::Demodulate(bool forward, double* rowRe, double* rowIm) {
  const int argmax = FLeftMax[0] > FRightMax[0] ? FLeftArgmax[0] : FRightArgmax[0];
  const int length = FDelayLine.Length();
  // Counts back from the newest sample: past the backlog, past the hops after the chosen one, then
  // one frame. With period 16, argmax 11, hop 32 and backlog 10 the line holds 6144 samples, and
  // the offset is 6144 - 4 * 32 - 256 - 10 = 5750.
  int offset = length - (FClockPeriod - argmax - 1) * FHop - kFrameLength - FBacklog;
  while (offset < 0) offset += length;
  FDelayLine.Read(FWindowLeft, FWindowRight, kFrameLength, offset);
  // Left as real part and right as imaginary part let one transform serve both channels; the
  // symmetry of real signals separates them below.
  for (int i = 0; i < kFrameLength; ++i) FFrame[i] = {FWindowLeft[i] * FWindow[i], FWindowRight[i] * FWindow[i]};
  FFft.Forward(FFrame);
  for (int i = 0; i < kFrameLength; ++i) {
    FSpectrumRe[i] = FFrame[i].re;
    FSpectrumIm[i] = FFrame[i].im;
  }
  const bool eightPhaseTable = FConstellationFamily == 8 && FConstellationBits == 5;
  // The eight-phase table family puts its bin points in columns 1..8.
  const int first = eightPhaseTable ? 1 : 0;
  double feature[kMaxBins] = {};
  for (int j = 0; j < FBinCount; ++j) {
    const int k = FBins[FBinCount - 1 - j];
    const int mirror = (kFrameLength - k) & (kFrameLength - 1);
    const double a = FSpectrumRe[k] + FSpectrumRe[mirror], b = FSpectrumRe[k] - FSpectrumRe[mirror];
    const double c = FSpectrumIm[k] + FSpectrumIm[mirror], d = FSpectrumIm[k] - FSpectrumIm[mirror];
    // 4 left conj(right), with left = (a + i d) / 2 and right = (c - i b) / 2.
    double re = c * a - d * b, im = d * c + b * a;
    const double left = Magnitude(a, d), right = Magnitude(c, b);
    double gain = 1.0;
    if (FConstellationFamily == 16) {
      if (FAmplitudeSplit)
        gain = (j % 2 == 1) ? right / (left + 1e-16) : left / (right + 1e-16);
      else
        gain = GridGain(left / (right + 1e-16));
    }
    if (eightPhaseTable) feature[j] = AmplitudeFeature(left / (right + 1e-16));
    // Dividing by the magnitude keeps just the phase difference, so the point's radius is the
    // gain.
    const double scale = gain / (Magnitude(re, im) + 1e-16);
    rowRe[first + j] = re * scale;
    // Playing real signals backwards conjugates the left-right product; the sign change undoes
    // that.
    rowIm[first + j] = forward ? im * scale : -im * scale;
  }
  if (eightPhaseTable && FBinCount >= 8) {
    const double* g = feature;
    // Amplitude features become three more phase points: the pair (1, -1) gives (1, 0) and (1, 1)
    // gives (0, -1). Direction plays no part here, since reversal leaves amplitude ratios alone.
    UnitInto(g[0] - g[1], -(g[0] + g[1]), &rowRe[0], &rowIm[0]);
    UnitInto(g[7] - g[6], -(g[6] + g[7]), &rowRe[10], &rowIm[10]);
    double x, y;
    UnitInto(g[2] - g[5], g[2] + g[5], &x, &y);
    // The sign of this difference selects a turn by 45 degrees, for example from (1, 0) to (0.707,
    // 0.707).
    if (g[4] - g[3] > 0) {
      const double h = std::sqrt(0.5);
      const double tx = (x - y) * h, ty = (x + y) * h;
      x = tx;
      y = ty;
    }
    rowRe[9] = x;
    rowIm[9] = y;
  }
}

bool TimecodePositionDecoder::HopCompleted(bool forward, double* symbolRe, double* symbolIm, int* symbols,
                                           int entry, int* codes, double* errors) {
  // Both clocks run on each hop, before any return, so they stay in step; the left one alone tells
  // when a period ends.
  const bool period = FLeftClock.Process(FLeftCorrelator.Power(), FLeftArgmax, FLeftMax, FLeftFraction);
  FRightClock.Process(FRightCorrelator.Power(), FRightArgmax, FRightMax, FSymbolFraction);
  if (!period) return false;
  // Decode restarts the count at 1 or -1, so the first period brings it to 2 and is skipped, and
  // decoding begins with the second, at 3.
  FDirectionState = forward ? std::min(FDirectionState + 1, 3) : std::max(FDirectionState - 1, -3);
  if (std::abs(FDirectionState) != 3) return false;
  // Once the rows are full, further symbols overwrite the last one while *symbols goes on
  // counting.
  const int row = std::min(*symbols, kMaxSymbols - 1) * kRowWidth;
  double* re = symbolRe + row;
  double* im = symbolIm + row;
  Demodulate(forward, re, im);
  ++*symbols;
  if (!FTrellis) return false;
  const bool eightPhaseTable = FConstellationFamily == 8 && FConstellationBits == 5;
  const int count = std::min(FBinCount + (eightPhaseTable ? 3 : 0), kRowWidth);
  const uint32_t word = FTrellis->Decode(re, im, count, FTailSymbols, FMetrics, FPaths);
  const double error = FMetrics[0];
  errors[entry] = error;
  // The fraction of the clock whose window was read: the other clock's may
  // point at a different hop when the channels disagree.
  const double fraction = FLeftMax[0] > FRightMax[0] ? FLeftFraction[0] : FSymbolFraction[0];
  return TakeWord(word, error, fraction, forward, &codes[entry]);
}

int TimecodePositionDecoder::Decode(const float* left, const float* right, int n, const double* speed,
                                    const int* spread, int speedCount, int samplesPerSpeed, int hop,
                                    double* symbolRe, double* symbolIm, int* symbols, int* codes, double* errors,
                                    double* positions, int* entries, double sampleRate) {
  const int step = std::min(samplesPerSpeed, FMaxChunk);
  if (step <= 0 || static_cast<long long>(speedCount) * step < n) return -1;
  FHop = hop;
  // The correlators run at half the delay line's rate, so a hop of 32 there is 16 samples here.
  const int correlatorHop = std::max(hop / 2, 1);
  int consumed = 0, entry = 0, decoded = 0;
  while (consumed < n && entry < speedCount) {
    const int chunk = std::min(n - consumed, step);
    bool accepted = false;
    // With a design rate of 44100 and input at 48000, speed 1.0 becomes 0.91875.
    const double v = std::abs(speed[entry] * FDesignRate / sampleRate);
    const bool forward = speed[entry] >= 0;
    if (v < FMinSpeed || v > FMaxSpeed || spread[entry] > FSpreadLimit) {
      // The first unusable chunk clears the state and later ones are just skipped; 0 makes the
      // next usable chunk start the direction count anew.
      if (FDirectionState != 0) {
        Reset();
        FDirectionState = 0;
      }
      consumed += chunk;
    } else {
      // After a reversal the stored samples run against the new ones, so they are dropped.
      if (FDirectionState > 0 && !forward) {
        Reset();
        FDirectionState = -1;
      } else if (FDirectionState < 0 && forward) {
        Reset();
        FDirectionState = 1;
      } else if (FDirectionState == 0) {
        FDirectionState = forward ? 1 : -1;
      }
      int taken = chunk, made = FResampleCapacity;
      float* l = FResampledLeft.get();
      float* r = FResampledRight.get();
      FResampler.Process(left + consumed, right + consumed, l, r, &taken, &made, 1.0 / v);
      consumed += taken > 0 ? taken : chunk;
      int halved = 0;
      FFirstDecimator.Process(l, r, l, r, made, &halved);
      // Must come before the second decimator, which overwrites the same buffers.
      FDelayLine.Write(l, r, halved);
      FBacklog += halved;
      int quartered = 0;
      FSecondDecimator.Process(l, r, l, r, halved, &quartered);
      for (int at = 0; at < quartered;) {
        int used = quartered - at;
        // The right correlator sets how many samples are used and the left takes the same number,
        // so both end their hops together.
        const bool hopDone = FRightCorrelator.Process(r + at, &used, correlatorHop);
        int usedLeft = used;
        FLeftCorrelator.Process(l + at, &usedLeft, correlatorHop);
        at += used;
        // One correlator sample stands for two delay-line samples. Subtracting before HopCompleted
        // leaves what is newer than this hop: from an empty backlog, 20 written and 6 used leave
        // 8.
        FBacklog -= 2 * used;
        if (hopDone && HopCompleted(forward, symbolRe, symbolIm, &decoded, entry, codes, errors)) accepted = true;
      }
    }
    if (accepted) {
      positions[entry] = FLastPosition;
    } else {
      // Replaces whatever a rejected symbol wrote to this entry.
      positions[entry] = -1.0;
      codes[entry] = kNoCode;
      errors[entry] = kNoError;
    }
    ++entry;
  }
  *symbols = decoded;
  *entries = entry;
  return 0;
}
