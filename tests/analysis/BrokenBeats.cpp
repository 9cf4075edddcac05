/*
 * Renders a broken-beat drum track to mono samples by adding short synthesised hits and sine notes
 * into one buffer. The voices are made first, then each bar gets its step pattern and a step
 * length, and each step places its hits. All randomness comes from one generator passed along by
 * reference, so a given track description repeats exactly, and adding, removing or reordering a
 * draw changes what comes after it.
 */
#include "BrokenBeats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "BeatSignals.h"

namespace beattest {

namespace {

// Also leaves room for a first hit that jitter moves early: with the default 0.002 s it falls no
// sooner than 0.048 s. A negative time would wrap when cast to an unsigned sample index.
constexpr double kStart = 0.05;  // seconds before the first step

class Random {
 public:
  explicit Random(uint32_t seed) : FState(seed * 2654435761u + 12345u) {}
  // Keeps the upper 24 bits, since the low bits of such a generator repeat quickly. The largest
  // result is (2^24 - 1) / 2^24, so 1 itself is not reached.
  double Unit() {  // 0..1
    FState = FState * 1664525u + 1013904223u;
    return static_cast<double>(FState >> 8) / (1 << 24);
  }
  double Signed() { return 2.0 * Unit() - 1.0; }
  int Below(int n) { return static_cast<int>(Unit() * n) % n; }

 private:
  uint32_t FState;
};

// One bar of 16 steps: kicks, snares, quiet ghost snares (a bit per step,
// bit 0 the first).
struct TBar {
  uint16_t FKick, FSnare, FGhost;
};

// Steps run from 0 to 15; the cast to 16 bits drops higher ones. Steps({0, 10}) is 1 + 1024 =
// 0x0401.
constexpr uint16_t Steps(std::initializer_list<int> steps) {
  uint16_t bits = 0;
  for (int s : steps) bits = static_cast<uint16_t>(bits | (1u << s));
  return bits;
}

// The four bars of a classic chopped break.
const TBar kBreak[4] = {
    {Steps({0, 2, 10, 11}), Steps({4, 12}), Steps({7, 9, 15})},
    {Steps({0, 2, 10, 11}), Steps({4, 12}), Steps({7, 9, 15})},
    {Steps({0, 2, 10}), Steps({4, 14}), Steps({7, 9})},
    {Steps({2, 3, 10}), Steps({4, 14}), Steps({1, 7, 9})},
};

// Moves the four steps of one beat. With snares on steps 4 and 12 (0x1010), from 1 to 2 gives
// 0x0100, a snare on step 8.
uint16_t BeatOf(uint16_t bits, int from, int to) {  // from beat `from` to beat `to`
  const uint16_t four = static_cast<uint16_t>((bits >> (4 * from)) & 0xF);
  return static_cast<uint16_t>(four << (4 * to));
}

// Only Amen draws from the generator, two or three times a beat; the other styles depend on the
// bar number alone.
TBar BarFor(TBreakStyle style, int bar, Random& random) {
  switch (style) {
    case TBreakStyle::TwoStep:
      return bar % 4 == 3 ? TBar{Steps({0, 10, 11}), Steps({4, 12}), 0}
                          : TBar{Steps({0, 10}), Steps({4, 12}), 0};
    case TBreakStyle::Rolling:
      return {bar % 2 ? Steps({0, 10, 13}) : Steps({0, 10}), Steps({4, 12}), Steps({7, 9, 14})};
    case TBreakStyle::Amen: {
      // Each beat taken from a beat of the break, mostly from the same place.
      TBar out{0, 0, 0};
      for (int beat = 0; beat < 4; ++beat) {
        const TBar& from = kBreak[random.Below(4)];
        // The random choice can also land on the same beat, so a beat keeps its place with a
        // chance of 0.7 + 0.3 / 4 = 0.775.
        const int source = random.Unit() < 0.7 ? beat : random.Below(4);
        out.FKick |= BeatOf(from.FKick, source, beat);
        out.FSnare |= BeatOf(from.FSnare, source, beat);
        out.FGhost |= BeatOf(from.FGhost, source, beat);
      }
      return out;
    }
    case TBreakStyle::Breakbeat:
      return bar % 2 ? TBar{Steps({0, 3, 8, 10}), Steps({4, 12}), Steps({15})}
                     : TBar{Steps({0, 6, 10}), Steps({4, 12}), Steps({9})};
    case TBreakStyle::FourFloor:
      return {Steps({0, 4, 8, 12}), Steps({4, 12}), 0};
    case TBreakStyle::HipHop:
      return {bar % 2 ? Steps({0, 7, 10}) : Steps({0, 3, 8, 10}), Steps({4, 12}), Steps({15})};
    case TBreakStyle::Garage:
      return {Steps({0, 6, 10}), Steps({4, 12}), 0};
    case TBreakStyle::HalfTime:
      return {bar % 2 ? Steps({0, 3, 11}) : Steps({0, 6, 10, 14}), Steps({8}), 0};
  }
  return {};
}

struct TVoices {
  std::vector<float> FKick, FSnare, FHat;
  double FBassHz[4];
};

// The snare and hat noise takes one draw per sample, so changing a voice's length also changes the
// bass notes and the timing of the whole track.
TVoices MakeVoices(Random& random) {
  TVoices v;
  v.FKick.resize(kRate * 3 / 10);
  const double decay = 0.12 + 0.1 * random.Unit();
  for (std::size_t i = 0; i < v.FKick.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Pitch falling from about 190 Hz to 52 Hz, with a short click.
    const double phase = 2.0 * M_PI * (52.0 * t + 140.0 * 0.03 * (1.0 - std::exp(-t / 0.03)));
    v.FKick[i] = static_cast<float>(std::min(1.0, t / 0.001) * std::exp(-t / decay) * std::sin(phase));
  }
  v.FSnare.resize(kRate / 4);
  const double body = 180.0 + 50.0 * random.Unit();
  for (std::size_t i = 0; i < v.FSnare.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    v.FSnare[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * body * t) * std::exp(-t / 0.07) +
                                     0.5 * random.Signed() * std::exp(-t / 0.1));
  }
  v.FHat.resize(kRate * 5 / 100);
  double last = 0.0;
  for (std::size_t i = 0; i < v.FHat.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double n = random.Signed();
    // The difference of neighbouring noise samples favours high frequencies. It can reach 2 in
    // size, hence the half.
    v.FHat[i] = static_cast<float>(0.5 * (n - last) * std::exp(-t / 0.01));
    last = n;
  }
  for (double& hz : v.FBassHz) hz = 41.0 + 21.0 * random.Unit();
  return v;
}

}  // namespace

std::vector<float> BreakTrack(const TBreakTrack& track) {
  Random random(track.FSeed);
  const TVoices voices = MakeVoices(random);
  const double beat = 60.0 / track.FBpm;
  int bars = 0;
  for (const TSection& s : track.FSections) bars += s.FBars;
  // A positive drift lengthens a bar by at most that fraction, and the extra second lets the last
  // hits ring. At 174 BPM without drift, 16 bars take 22.07 s and the buffer 23.12 s.
  std::vector<float> mix(static_cast<std::size_t>((kStart + bars * 4 * beat * (1.0 + track.FDrift) + 1.0) * kRate), 0.0f);
  const auto add = [&](const std::vector<float>& hit, double at, float level) {
    const std::size_t from = static_cast<std::size_t>(std::lround(at * kRate));
    for (std::size_t i = 0; i < hit.size() && from + i < mix.size(); ++i) mix[from + i] += level * hit[i];
  };
  // A sine note with a soft attack and release and a third harmonic that
  // reaches the kick band.
  const auto tone = [&](double at, double seconds, double hz, double third, float level) {
    const std::size_t from = static_cast<std::size_t>(std::lround(at * kRate));
    const std::size_t n = static_cast<std::size_t>(seconds * kRate);
    // The sine by a rotating phasor (far cheaper than a sine per sample);
    // sin 3w = 3 sin w - 4 sin^3 w.
    const double turnCos = std::cos(2.0 * M_PI * hz / kRate), turnSin = std::sin(2.0 * M_PI * hz / kRate);
    double c = 1.0, sine = 0.0;
    for (std::size_t i = 0; i < n && from + i < mix.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      // Each ramp lasts 20 ms, so a note under 40 ms never reaches full level. As t stays below
      // the note's length, the release does not go negative.
      const double envelope = std::min({1.0, t / 0.02, (seconds - t) / 0.02});
      const double harmonic = 3.0 * sine - 4.0 * sine * sine * sine;
      mix[from + i] += static_cast<float>(level * envelope * (sine + third * harmonic));
      // The new cosine waits in a temporary because the sine's update still needs the old one.
      const double next = c * turnCos - sine * turnSin;
      sine = sine * turnCos + c * turnSin;
      c = next;
    }
  };
  // Runs on across sections, so patterns, bass notes and tempo drift do not restart with each one.
  int bar = 0;
  double barAt = kStart;
  for (const TSection& section : track.FSections) {
    for (int b = 0; b < section.FBars; ++b, ++bar) {
      const TBar pattern = BarFor(track.FStyle, bar, random);
      // A player's tempo wanders slowly: once round in 32 bars.
      const double step = beat / 4.0 * (1.0 + track.FDrift * std::sin(2.0 * M_PI * bar / 32.0));
      if (section.FPad) {
        for (double hz : {220.0, 261.6, 329.6}) tone(barAt, 16 * step, hz * (bar % 4 < 2 ? 1.0 : 0.89), 0.0, 0.05f);
      }
      for (int s = 0; s < 16; ++s) {
        const int bit = 1 << s;
        // Both draws are made on every step, even when the section is silent, so switching a
        // section's parts on or off leaves the timing of the rest unchanged. Hits on one step
        // share the same time. A swing of 0.2 puts step 3 at 3.2 steps.
        const double at = barAt + (s + (s % 2 ? track.FSwing : 0.0)) * step + track.FJitter * random.Signed();
        const float velocity = static_cast<float>(1.0 + 0.1 * random.Signed());
        if (section.FDrums) {
          if (pattern.FKick & bit) add(voices.FKick, at, track.FKick * velocity);
          if (pattern.FSnare & bit) add(voices.FSnare, at, track.FSnare * velocity);
          if (pattern.FGhost & bit) add(voices.FSnare, at, 0.3f * track.FSnare * velocity);
        }
        if (section.FHats && s % 2 == 0) add(voices.FHat, at, (s % 4 ? 0.2f : 0.12f) * velocity);
        if (section.FBass && (pattern.FKick & bit)) {
          // A bass note lasts until the next kick or the end of the bar: kicks on 0, 10 and 11
          // give 10, 1 and 5 steps.
          int length = 1;
          while (s + length < 16 && !(pattern.FKick & (1 << (s + length)))) ++length;
          tone(at, length * step, voices.FBassHz[(bar / 2) % 4], 0.25, 0.25f);
        }
      }
      barAt += 16 * step;
    }
  }
  return mix;
}

}  // namespace beattest
