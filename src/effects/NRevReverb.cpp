#include "effects/NRevReverb.h"

#include <algorithm>
#include <cmath>

namespace {

// The design's delay lengths in samples at its own rate.
constexpr double kDesignRate = 25641.0;
constexpr int kCombLengths[NRevReverb::kCombCount] = {1433, 1601, 1867, 2053, 2251, 2399};
// Three diffusion allpasses, two after the damp2 low-pass, then two for the
// left output and two for the right.
constexpr int kAllpassLengths[NRevReverb::kAllpassCount] = {347, 113, 37, 59, 53, 43, 29, 41, 19};
// Scales the summed channels so that the six combs together come out near
// the input's level on broadband material (below it with heavy damping).
constexpr float kInputGain = 0.35f;
// Values below this are set to zero where they are stored: a decaying tail
// then ends in exact zeros instead of denormals (-300 dB is far below
// hearing).
constexpr float kFlushBelow = 1e-15f;

inline float Flush(float x) { return std::fabs(x) < kFlushBelow ? 0.0f : x; }

bool IsPrime(int n) {
  if (n < 2) return false;
  for (int d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

// The length at the given rate: scaled, then the next prime, so that no two
// lines share a common period.
int ScaledPrime(int designLength, int rate) {
  int n = std::max(2, static_cast<int>(std::lround(designLength * rate / kDesignRate)));
  while (!IsPrime(n)) ++n;
  return n;
}

inline float CombTick(float in, float damp, std::vector<float>& buffer, int& position, float& store, float gain) {
  const float out = buffer[position];
  store = Flush(out * (1.0f - damp) + store * damp);
  buffer[position] = Flush(in + store * gain);
  if (++position == static_cast<int>(buffer.size())) position = 0;
  return out;
}

// Schroeder allpass: v = x + g v[-M], y = v[-M] - g v.
inline float AllpassTick(float in, float g, std::vector<float>& buffer, int& position) {
  const float delayed = buffer[position];
  const float v = Flush(in + g * delayed);
  buffer[position] = v;
  if (++position == static_cast<int>(buffer.size())) position = 0;
  return delayed - g * v;
}

inline float OnePole(float in, float damp, float& state) {
  state = Flush(in * (1.0f - damp) + state * damp);
  return state;
}

float DbToGain(double dB) { return static_cast<float>(std::pow(10.0, dB / 20.0)); }

}  // namespace

NRevReverb::NRevReverb() {
  SetSampleRate(kDefaultSampleRate);
  SetRoomSize(1.0);
  SetWet(-10.0);
  SetDry(0.0);
  SetFeedback(0.7);
  SetDamp(0.5);
  SetDamp2(0.5);
  SetDamp3(0.5);
  SetWidth(1.0);
  SetPreDelay(0.0);
}

int NRevReverb::SetOversampling(int factor, int converterType) {
  if (factor != 1) return 0;
  FOversampling = factor;
  FConverterType = converterType;
  return 1;
}

int NRevReverb::SetSampleRate(int rate) {
  if (rate < 8000 || rate > 192000) return 0;
  FSampleRate = rate;
  for (int i = 0; i < kCombCount; ++i) FCombs[i].buffer.assign(ScaledPrime(kCombLengths[i], rate), 0.0f);
  for (int i = 0; i < kAllpassCount; ++i) FAllpasses[i].buffer.assign(ScaledPrime(kAllpassLengths[i], rate), 0.0f);
  FPreDelay.buffer.assign(static_cast<size_t>(std::ceil(kMaxPreDelayMs * rate / 1000.0)) + 1, 0.0f);
  UpdateCombGains();
  SetPreDelay(FPreDelayMs);
  Mute();
  return 1;
}

void NRevReverb::SetRoomSize(double seconds) {
  FRoomSize = seconds;
  UpdateCombGains();
}

void NRevReverb::UpdateCombGains() {
  for (Comb& comb : FCombs) {
    // 60 dB over the decay time: each pass through a line of M samples
    // loses 60 x M / (seconds x rate) dB.
    const double frames = FRoomSize * FSampleRate;
    comb.gain = frames > 0 ? static_cast<float>(std::pow(10.0, -3.0 * comb.buffer.size() / frames)) : 0.0f;
  }
}

void NRevReverb::SetWet(double dB) {
  FWetDb = dB;
  UpdateWetMix();
}

void NRevReverb::SetDry(double dB) { FDryGain = DbToGain(dB); }

void NRevReverb::SetWidth(double value) {
  FWidth = std::clamp(value, 0.0, 1.0);
  UpdateWetMix();
}

void NRevReverb::UpdateWetMix() {
  const double wet = DbToGain(FWetDb);
  FWet1 = static_cast<float>(wet * (FWidth / 2.0 + 0.5));
  FWet2 = static_cast<float>(wet * ((1.0 - FWidth) / 2.0));
}

void NRevReverb::SetFeedback(double gain) { FFeedback = static_cast<float>(std::clamp(gain, -0.98, 0.98)); }
void NRevReverb::SetDamp(double value) { FDamp = static_cast<float>(std::clamp(value, 0.0, 1.0)); }
void NRevReverb::SetDamp2(double value) { FDamp2 = static_cast<float>(std::clamp(value, 0.0, 1.0)); }
void NRevReverb::SetDamp3(double value) { FDamp3 = static_cast<float>(std::clamp(value, 0.0, 1.0)); }

void NRevReverb::SetPreDelay(double ms) {
  FPreDelayMs = std::isnan(ms) ? 0.0 : std::clamp(ms, 0.0, kMaxPreDelayMs);
  FPreDelayFrames = static_cast<int>(std::lround(FPreDelayMs * FSampleRate / 1000.0));
}

int NRevReverb::GetReverbOnsetFrames() const {
  size_t shortest = FCombs[0].buffer.size();
  for (const Comb& comb : FCombs) shortest = std::min(shortest, comb.buffer.size());
  return FPreDelayFrames + static_cast<int>(shortest);
}

void NRevReverb::Mute() {
  for (Comb& comb : FCombs) {
    std::fill(comb.buffer.begin(), comb.buffer.end(), 0.0f);
    comb.position = 0;
    comb.store = 0.0f;
  }
  for (DelayLine& line : FAllpasses) {
    std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
    line.position = 0;
  }
  std::fill(FPreDelay.buffer.begin(), FPreDelay.buffer.end(), 0.0f);
  FPreDelay.position = 0;
  FInputState = 0.0f;
  FDiffusionState = 0.0f;
}

void NRevReverb::Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count) {
  std::vector<float>& pre = FPreDelay.buffer;
  const int preSize = static_cast<int>(pre.size());
  const float g = FFeedback;
  for (int i = 0; i < count; ++i) {
    // Both inputs are read before either output is written: in place works.
    const float left = inLeft[i];
    const float right = inRight[i];

    pre[FPreDelay.position] = Flush((left + right) * kInputGain);
    int read = FPreDelay.position - FPreDelayFrames;
    if (read < 0) read += preSize;
    if (++FPreDelay.position == preSize) FPreDelay.position = 0;
    const float input = OnePole(pre[read], FDamp3, FInputState);

    float sum = 0.0f;
    for (Comb& comb : FCombs) sum += CombTick(input, FDamp, comb.buffer, comb.position, comb.store, comb.gain);

    float x = AllpassTick(sum, g, FAllpasses[0].buffer, FAllpasses[0].position);
    x = AllpassTick(x, g, FAllpasses[1].buffer, FAllpasses[1].position);
    x = AllpassTick(x, g, FAllpasses[2].buffer, FAllpasses[2].position);
    x = OnePole(x, FDamp2, FDiffusionState);
    x = AllpassTick(x, g, FAllpasses[3].buffer, FAllpasses[3].position);
    x = AllpassTick(x, g, FAllpasses[4].buffer, FAllpasses[4].position);
    float wetLeft = AllpassTick(x, g, FAllpasses[5].buffer, FAllpasses[5].position);
    wetLeft = AllpassTick(wetLeft, g, FAllpasses[6].buffer, FAllpasses[6].position);
    float wetRight = AllpassTick(x, g, FAllpasses[7].buffer, FAllpasses[7].position);
    wetRight = AllpassTick(wetRight, g, FAllpasses[8].buffer, FAllpasses[8].position);

    outLeft[i] = left * FDryGain + wetLeft * FWet1 + wetRight * FWet2;
    outRight[i] = right * FDryGain + wetRight * FWet1 + wetLeft * FWet2;
  }
}
