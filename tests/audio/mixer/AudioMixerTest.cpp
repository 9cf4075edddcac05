#include "audio/mixer/CQVAudioMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "MixerTestSources.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "effects/EffectDynamics.h"
#include "effects/LevelHelpers.h"
#include "support/LogCapture.h"

using namespace mixtest;

namespace {

double Db(float gain) { return 20.0 * std::log10(gain); }

// The buses of one render.
struct Buses {
  explicit Buses(int frames)
      : decks(4, std::vector<float>(2 * frames, 7.0f)),
        sampler(2 * frames, 7.0f),
        cue(2 * frames, 7.0f),
        master(2 * frames, 7.0f) {}
  float* deckPointers[4] = {};
  float** Decks(bool withBus2 = true) {
    for (int i = 0; i < 4; ++i) deckPointers[i] = (i == 2 && !withBus2) ? nullptr : decks[i].data();
    return deckPointers;
  }
  std::vector<std::vector<float>> decks;
  std::vector<float> sampler, cue, master;
};

}  // namespace

TEST(AudioMixer, FaderLaw) {
  ConstantSource s(0.0f, 0.0f);
  CQVAudioMixer mixer(kMixerMainBusFrames);
  ASSERT_EQ(mixer.AddSource(&s), 0);
  EXPECT_EQ(mixer.GetFaderGain(0), 0.0f);  // silent until a position is set
  const struct {
    int step;
    double db;
  } steps[] = {{126, -0.036}, {64, -8.371}, {1, -86.825}};
  mixer.SetChannelVolume(0, 127);
  EXPECT_EQ(mixer.GetFaderGain(0), 1.0f);
  for (const auto& s : steps) {
    mixer.SetChannelVolume(0, s.step);
    mixer.SetChannelCue(0, s.step);
    EXPECT_NEAR(Db(mixer.GetFaderGain(0)), s.db, 0.001) << s.step;
    EXPECT_EQ(mixer.GetCueLevel(0), mixer.GetFaderGain(0)) << s.step;
  }
  mixer.SetChannelVolume(0, 0);
  EXPECT_EQ(mixer.GetFaderGain(0), 0.0f);
  EXPECT_LT(mixer.GetChannelVolumeDb(0), -300.0f);
  // Bad indexes: nothing changes, getters answer -320 dB.
  for (int bad : {-1, 1, 16}) {
    mixer.SetChannelVolume(bad, 127);
    mixer.SetChannelGain(bad, 6.0f);
    EXPECT_EQ(mixer.GetChannelVolumeDb(bad), kMixerBadChannelDb);
    EXPECT_EQ(mixer.GetChannelCueDb(bad), kMixerBadChannelDb);
    EXPECT_EQ(mixer.GetChannelGain(bad), kMixerBadChannelDb);
  }
  // A coarser fader keeps each channel's stored position.
  mixer.SetChannelVolume(0, 64);
  mixer.SetVolumeResolution(65);
  EXPECT_EQ(mixer.GetFaderGain(0), 1.0f);
}

TEST(AudioMixer, CrossfaderCurves) {
  ConstantSource a(0.0f, 0.0f), b(0.0f, 0.0f), c(0.0f, 0.0f);
  CQVAudioMixer mixer(kMixerMainBusFrames);
  mixer.AddSource(&a);
  mixer.AddSource(&b);
  mixer.AddSource(&c);  // on neither side
  mixer.SetCrossfaderSide(1, 0);
  mixer.SetCrossfaderSide(0, 1);
  mixer.SetCrossfaderCurve(50);
  auto gains = [&](int position) {
    mixer.SetCrossfader(position);
    return std::make_pair(mixer.GetCrossfaderGain(0), mixer.GetCrossfaderGain(1));
  };
  for (int p = 0; p <= 50; ++p) EXPECT_EQ(gains(p).first, 1.0f) << p;
  EXPECT_NEAR(Db(gains(64).first), -1.271, 0.001);
  EXPECT_NEAR(Db(gains(64).second), -1.142, 0.001);
  EXPECT_NEAR(Db(gains(126).first), -84.822, 0.001);
  EXPECT_EQ(gains(127).first, 0.0f);
  EXPECT_EQ(gains(0).second, 0.0f);
  for (int p = 77; p <= 127; ++p) EXPECT_EQ(gains(p).second, 1.0f) << p;
  EXPECT_EQ(mixer.GetCrossfaderGain(2), 1.0f);

  // Refused cuts change nothing; 125 is the last one accepted.
  const float before = gains(64).first;
  mixer.SetCrossfaderCurve(126);
  mixer.SetCrossfaderCurve(-2);
  EXPECT_EQ(gains(64).first, before);
  mixer.SetCrossfaderCurve(125);
  EXPECT_EQ(gains(125).first, 1.0f);
  EXPECT_NEAR(Db(gains(126).first), 1.0 - std::sqrt(91.0), 0.001);

  // Cut -1: a hard switch at the middle.
  mixer.SetCrossfaderCurve(-1);
  for (int p = 0; p < 128; ++p) {
    EXPECT_EQ(gains(p).first, p < 64 ? 1.0f : 0.0f) << p;
    EXPECT_EQ(gains(p).second, p < 64 ? 0.0f : 1.0f) << p;
  }

  // The cue/program mix uses the same curve, with no forced end points.
  mixer.SetCrossfaderCurve(50);
  mixer.SetCuePgmMix(0);
  EXPECT_EQ(mixer.GetCueChannelGain(), 1.0f);
  EXPECT_NEAR(Db(mixer.GetMasterInCue()), -90.0, 0.01);
  mixer.SetCuePgmMix(127);
  EXPECT_EQ(mixer.GetMasterInCue(), 1.0f);
  EXPECT_NEAR(Db(mixer.GetCueChannelGain()), -90.0, 0.01);
}

// Every bus of one render with faders, crossfader, cue levels, master and
// monitor gain, talk-over, the microphone and the disabled faders.
TEST(AudioMixer, BusesCarryTheirGains) {
  ConstantSource d0(0.5f, -0.5f), d1(0.25f, 0.25f), d2(0.3f, 0.3f), d3(0.2f, 0.2f), pre(0.05f, 0.05f),
      sampler(0.1f, -0.1f), micSource(0.3f, 0.3f);
  CQVMixerChannel mic(&micSource, nullptr, 1);
  CQVAudioMixer mixer(kMixerMainBusFrames);
  for (ConstantSource* s : {&d0, &d1, &d2, &d3, &pre, &sampler}) mixer.AddSource(s);
  ASSERT_EQ(mixer.SetMicChannel(&mic), 1);
  mixer.SetGainRampSteps(1);
  for (int i = 0; i < 6; ++i) mixer.SetChannelVolume(i, 127);
  mixer.SetCrossfaderSide(1, 0);
  mixer.SetCrossfaderSide(0, 1);
  mixer.SetCrossfaderCurve(50);
  mixer.SetCrossfader(64);
  mixer.SetChannelCue(0, 127);
  mixer.SetChannelCue(4, 127);
  mixer.SetCueAlwaysFull(4, 1);
  mixer.SetCuePgmMix(127);  // channels at -90 dB, the master in full
  mixer.SetMasterGain(-6.0f);
  mixer.SetMonitorGain(-3.0f);
  const float gA = mixer.GetCrossfaderGain(0), gB = mixer.GetCrossfaderGain(1);
  const float m = DbToLinear(-6.0f), mon = DbToLinear(-3.0f), cueGain = mixer.GetCueChannelGain();
  const int n = 300;

  auto check = [&](float t, int micOn, const char* label) {
    Buses bus(n);
    mixer.Render(bus.Decks(false), bus.sampler.data(), bus.cue.data(), bus.master.data(), n);
    const float micL = micOn ? 0.3f : 0.0f;
    const float programL = (0.5f * gA + 0.25f * gB + 0.2f + 0.1f) * t + micL;
    for (int f : {0, n / 2, n - 1}) {
      EXPECT_FLOAT_EQ(bus.decks[0][2 * f], 0.5f * gA * m * t) << label;
      EXPECT_FLOAT_EQ(bus.decks[0][2 * f + 1], -0.5f * gA * m * t) << label;
      EXPECT_FLOAT_EQ(bus.decks[1][2 * f], 0.25f * gB * m * t) << label;
      EXPECT_FLOAT_EQ(bus.decks[3][2 * f], 0.2f * m * t) << label;
      EXPECT_EQ(bus.decks[2][2 * f], 7.0f) << label;  // no bus given: untouched
      EXPECT_FLOAT_EQ(bus.sampler[2 * f], 0.1f * m * t + micL * m) << label;
      EXPECT_FLOAT_EQ(bus.master[2 * f], programL * m) << label;
      EXPECT_NEAR(bus.cue[2 * f], (0.5f * cueGain + 0.05f + micL + programL) * mon, 1e-6) << label;
    }
  };
  check(1.0f, 0, "plain");
  mixer.SetTalkOver(1);
  check(static_cast<float>(std::pow(10.0, -0.6)), 0, "talk-over");
  mixer.SetMicOnAir(1);
  check(static_cast<float>(std::pow(10.0, -0.6)), 1, "talk-over, microphone on air");
  float l, r;
  mixer.GetMicVU(&l, &r);
  EXPECT_NEAR(l, Db(0.3f), 0.1);
  mixer.SetTalkOver(0);
  mixer.SetMicOnAir(0);

  // Faders disabled: each deck bus is its trimmed signal at full level,
  // fader at 0 or not, and the master gets 0.75 of it.
  mixer.SetCrossfaderAndVolumesEnabled(0);
  mixer.SetChannelVolume(0, 0);
  mixer.SetChannelGain(0, 6.0f);
  Buses bus(n);
  mixer.Render(bus.Decks(), bus.sampler.data(), bus.cue.data(), bus.master.data(), n);
  const float trim = DbToLinear(6.0f);
  EXPECT_FLOAT_EQ(bus.decks[0][10], 0.5f * trim);
  EXPECT_FLOAT_EQ(bus.decks[1][10], 0.25f);
  EXPECT_FLOAT_EQ(bus.decks[2][10], 0.3f);
  EXPECT_FLOAT_EQ(bus.master[10], (0.75f * (0.5f * trim + 0.25f + 0.3f + 0.2f) + 0.1f) * m);
}

TEST(AudioMixer, VuBalanceRampAndPieces) {
  ConstantSource deck(1.0f, 0.5f);
  CQVAudioMixer mixer(kMixerMainBusFrames);
  mixer.AddSource(&deck);
  mixer.SetChannelVolume(0, 127);
  const int n = 4800;  // the router's largest request
  Buses bus(n);
  mixer.Render(bus.Decks(), bus.sampler.data(), bus.cue.data(), bus.master.data(), n);
  EXPECT_EQ(deck.renders, 2);
  EXPECT_EQ(deck.largest, kSourceMaxFrames);
  EXPECT_EQ(deck.steps, (std::vector<int>{0, 1, 2, 0, 1, 2}));

  // The gain glides geometrically in gain + 1 over 100 frames.
  for (int f : {0, 49, 98}) EXPECT_NEAR(bus.decks[0][2 * f], std::pow(2.0, (f + 1) / 100.0) - 1.0, 1e-5) << f;
  EXPECT_NEAR(bus.decks[0][2 * 99], 1.0f, 1e-6);
  for (int f : {150, 4409, 4410, 4799}) EXPECT_EQ(bus.decks[0][2 * f], 1.0f) << f;
  mixer.SetChannelVolume(0, 0);
  mixer.Render(bus.Decks(), bus.sampler.data(), bus.cue.data(), bus.master.data(), 200);
  EXPECT_NEAR(bus.decks[0][2 * 49], 2.0 * std::pow(0.5, 0.5) - 1.0, 1e-5);
  EXPECT_NEAR(bus.decks[0][2 * 99], 0.0f, 1e-6);
  EXPECT_EQ(bus.decks[0][2 * 150], 0.0f);

  // VU: per side, with the channel's trim added; each read starts afresh.
  float l, r;
  mixer.SetChannelGain(0, 6.0f);
  mixer.GetChannelVU(0, &l, &r);
  EXPECT_NEAR(l, 0.0 + 6.0, 0.1);
  EXPECT_NEAR(r, Db(0.5f) + 6.0, 0.1);
  mixer.GetMasterVU(&l, &r);
  mixer.GetMasterVU(&l, &r);
  EXPECT_FLOAT_EQ(l, -159.35f);
  EXPECT_FLOAT_EQ(r, -159.35f);
  mixer.GetChannelVU(20, &l, &r);
  EXPECT_EQ(l, kMixerBadChannelDb);
  EXPECT_EQ(r, kMixerBadChannelDb);

  // Balance after the master VU.
  mixer.SetGainRampSteps(1);
  mixer.SetChannelGain(0, 0.0f);
  mixer.SetChannelVolume(0, 127);
  mixer.SetMasterBalance(-0.25f);
  mixer.Render(bus.Decks(), bus.sampler.data(), bus.cue.data(), bus.master.data(), 100);
  mixer.GetMasterVU(&l, &r);
  EXPECT_NEAR(r, Db(0.5f), 0.1);
  EXPECT_FLOAT_EQ(bus.master[1], 0.5f * 0.75f);
  EXPECT_FLOAT_EQ(bus.master[0], 1.0f);
  mixer.SetMasterBalance(3.0f);
  EXPECT_EQ(mixer.GetMasterBalance(), 1.0f);
  mixer.Render(bus.Decks(), bus.sampler.data(), bus.cue.data(), bus.master.data(), 100);
  EXPECT_EQ(bus.master[0], 0.0f);
  EXPECT_EQ(bus.master[1], 0.5f);
}

TEST(AudioMixer, ZoneMixerSplitsTheHeadphonesBySide) {
  ConstantSource a(0.4f, 0.2f), b(0.1f, 0.3f);
  CQVAudioMixer zone(kMixerZoneBusFrames);
  zone.AddSource(&a);
  zone.AddSource(&b);
  zone.SetGainRampSteps(1);
  zone.SetCrossfaderCurve(50);
  zone.SetCrossfaderSide(1, 0);
  zone.SetCrossfaderSide(0, 1);
  zone.SetChannelVolume(0, 127);
  zone.SetChannelVolume(1, 127);
  zone.SetCrossfader(0);
  zone.SetCueCrossfader(63);  // the crossfader's curve, without its forced ends
  EXPECT_NEAR(Db(zone.GetCueLevel(0)), -1.142, 0.001);
  EXPECT_NEAR(Db(zone.GetCueLevel(1)), -1.271, 0.001);
  const int n = 3000;  // more than the zone's bus frames
  std::vector<float> master(2 * n), cue(2 * n);
  zone.RenderZone(master.data(), cue.data(), n);
  EXPECT_EQ(a.largest, kMixerZoneBusFrames);
  EXPECT_FLOAT_EQ(master[2 * 2999], 0.4f);  // side B is silent at position 0
  EXPECT_NEAR(cue[2 * 2999], 0.4f * zone.GetCueLevel(0) + 0.1f * zone.GetCueLevel(1) + 0.4f * zone.GetMasterInCue(),
              1e-6);
  zone.SetPhonesSplit(1);
  zone.RenderZone(master.data(), cue.data(), 100);
  EXPECT_FLOAT_EQ(cue[0], 0.3f);  // side A, mono, left ear
  EXPECT_FLOAT_EQ(cue[1], 0.2f);  // side B, mono, right ear
  zone.RenderZone(master.data(), nullptr, 100);  // no cue bus
}

TEST(AudioMixer, AutomixFade) {
  struct Seen {
    std::vector<std::vector<int>> progress;
    std::vector<std::vector<int>> starts;
  } seen;
  ConstantSource a(0.0f, 0.0f), b(0.0f, 0.0f);
  a.length = 10 * 44100;
  CQVAudioMixer mixer(kMixerZoneBusFrames);
  mixer.AddSource(&a);
  mixer.AddSource(&b);
  mixer.SetAutomixCallbacks(
      [](int position, int towardsB, int started, int finished, int value, void* user) {
        static_cast<Seen*>(user)->progress.push_back({position, towardsB, started, finished, value});
        return 1;
      },
      [](int hint, int towardsB, int value, void* user) {
        static_cast<Seen*>(user)->starts.push_back({hint, towardsB, value});
      },
      &seen);

  mixer.SetCrossfader(63);
  mixer.StartAutomixFade(-1, 3.0f, 7);
  EXPECT_NEAR(mixer.GetAutomixFadeSpeed(), 42.67, 0.01);
  ASSERT_EQ(seen.starts.size(), 1u);
  EXPECT_EQ(seen.starts[0], (std::vector<int>{0, 1, 7}));
  int ticks = 0;
  while (mixer.IsAutomixFading() && ticks < 100) {
    mixer.AutomixTick(0.1f);
    ++ticks;
  }
  ASSERT_EQ(static_cast<int>(seen.progress.size()), ticks);
  EXPECT_EQ(ticks, 15);  // 64 steps at 42.67 per second: 1.5 s
  EXPECT_EQ(seen.progress.front()[2], 1);  // started
  EXPECT_EQ(seen.progress[1][2], 0);
  EXPECT_EQ(seen.progress.back(), (std::vector<int>{127, 1, 0, 1, 7}));
  EXPECT_EQ(mixer.AutomixTick(0.1f), 0);

  // Automatic start when the playing side nears its end; a lock holds it off
  // until its timer runs out.
  seen.starts.clear();
  mixer.SetCrossfader(10);
  a.at = 8 * 44100;  // 2 s left
  mixer.SetAutomix(1, 3.0f, 2);
  mixer.SetAutomixLock(0, 1.0f);
  hmtest::LogCapture log;
  mixer.AutomixTick(0.6f);
  EXPECT_TRUE(seen.starts.empty());
  mixer.AutomixTick(0.6f);
  EXPECT_EQ(mixer.GetAutomixLocked(), 0);
  EXPECT_TRUE(log.Contains("automix lock has been CLEARED by timer"));
  ASSERT_EQ(seen.starts.size(), 1u);
  EXPECT_EQ(seen.starts[0], (std::vector<int>{1, 1, 2}));  // from below 42 towards B
  mixer.StopAutomixFade();
  mixer.StartAutomixFade(0, -1.0f, 0);  // towards A from 10: hint 1
  EXPECT_EQ(seen.starts.back(), (std::vector<int>{1, 0, 0}));
}

namespace {

// Silence with one sine burst in it.
class BurstSource : public TestSource {
 public:
  BurstSource(long from, long to) : FFrom(from), FTo(to) {}
  void Frame(long i, float* l, float* r) const override {
    const bool on = i >= FFrom && i < FTo;
    *l = on ? 0.4f * static_cast<float>(std::sin(0.05 * static_cast<double>(i))) : 0.0f;
    *r = on ? -0.3f * static_cast<float>(std::sin(0.031 * static_cast<double>(i))) : 0.0f;
  }

 private:
  long FFrom;
  long FTo;
};

// A desk as the program builds it: deck channels (the first two with their
// reverbs on, each given a burst), the pre-listen and a sampler channel, the
// master strip and the limiter.
struct Desk {
  explicit Desk(int repeat) {
    channels[0]->SetEffectMix(9, 0.6f);
    channels[1]->SetEffectMix(8, 0.5f);
    for (auto& channel : channels) mixer.AddSource(channel.get());
    mixer.AddSource(&preListen);
    mixer.AddSource(&sampler);
    mixer.SetMasterChannel(&master);
    limiter.SetParameter(0, 2);
    limiter.Activate();
    mixer.SetMasterLimiter(&limiter);
    for (int i = 0; i < 4; ++i) {
      mixer.SetChannelVolume(i, 127);
      mixer.SetCrossfaderSide(i % 2 == 0, i);
    }
    mixer.SetChannelVolume(5, 127);
    mixer.SetCueAlwaysFull(4, 1);
    mixer.SetCueAlwaysFull(5, 1);
    mixer.SetChannelCue(0, 100);
    mixer.SetChannelCue(5, 110);
    mixer.SetCrossfaderCurve(50);
    mixer.SetCrossfader(64);
    mixer.SetCuePgmMix(64);
    mixer.SetRepeatedPiecesEnabled(repeat);
  }
  BurstSource bursts[2] = {{13000, 22000}, {66000, 70000}};
  ConstantSource silent{0.0f, 0.0f};
  ConstantSource preListen{0.0f, 0.0f};
  ConstantSource sampler{0.125f, -0.25f};
  std::unique_ptr<CQVMixerChannel> channels[4] = {
      std::make_unique<CQVMixerChannel>(&bursts[0], nullptr, 0),
      std::make_unique<CQVMixerChannel>(&bursts[1], nullptr, 0),
      std::make_unique<CQVMixerChannel>(&silent, nullptr, 0),
      std::make_unique<CQVMixerChannel>(&silent, nullptr, 0)};
  CQVMixerChannel master{nullptr, nullptr, 1};
  CEffectDynamics limiter{nullptr, nullptr};
  CQVAudioMixer mixer{kMixerMainBusFrames};
};

}  // namespace

// A piece taken again from the last one must be the piece the mixer would
// have mixed: through silence, reverb tails ringing out, constant signals,
// a fader's ramp and setting changes, every bus and meter equals, byte for
// byte, a desk that mixes every piece.
TEST(AudioMixer, RepeatedPiecesEqualMixedOnes) {
  Desk taken(1);
  Desk mixed(0);
  constexpr int kPiece = 256;
  Buses a(kPiece);
  Buses b(kPiece);
  // Pieces after deck A's burst (it ends at frame 22,000, in piece 85) whose
  // deck bus still changed: the reverb's tail, which must be mixed.
  int ringing = 0;
  float tail = 0.0f;
  std::vector<float> last = a.decks[0];
  for (int piece = 0; piece < 700; ++piece) {
    for (Desk* desk : {&taken, &mixed}) {
      CQVAudioMixer& m = desk->mixer;
      if (piece == 150) m.SetChannelVolume(1, 100);
      if (piece == 300) m.SetMasterGain(-3.0f);
      if (piece == 400) m.SetTalkOver(1);
      if (piece == 450) m.SetTalkOver(0);
      if (piece == 500) m.SetCuePgmMix(20);
      if (piece == 550) m.SetCrossfaderAndVolumesEnabled(0);
    }
    const long before = taken.mixer.GetRepeatedPieces();
    taken.mixer.Render(a.Decks(), a.sampler.data(), a.cue.data(), a.master.data(), kPiece);
    mixed.mixer.Render(b.Decks(), b.sampler.data(), b.cue.data(), b.master.data(), kPiece);
    if (piece >= 86 && piece < 250 && a.decks[0] != last) {
      ++ringing;
      tail = std::max(tail, std::fabs(a.decks[0][0]));
      EXPECT_EQ(taken.mixer.GetRepeatedPieces(), before) << piece;
    }
    last = a.decks[0];
    for (int d = 0; d < 4; ++d) ASSERT_EQ(a.decks[d], b.decks[d]) << "deck bus " << d << ", piece " << piece;
    ASSERT_EQ(a.sampler, b.sampler) << piece;
    ASSERT_EQ(a.cue, b.cue) << piece;
    ASSERT_EQ(a.master, b.master) << piece;
    if (piece % 7 == 0) {
      float l[2], r[2];
      for (int c = 0; c < 6; ++c) {
        taken.mixer.GetChannelVU(c, &l[0], &r[0]);
        mixed.mixer.GetChannelVU(c, &l[1], &r[1]);
        ASSERT_EQ(l[0], l[1]) << c << ", piece " << piece;
        ASSERT_EQ(r[0], r[1]) << c << ", piece " << piece;
      }
      taken.mixer.GetCueVU(&l[0], &r[0]);
      mixed.mixer.GetCueVU(&l[1], &r[1]);
      ASSERT_EQ(l[0], l[1]) << piece;
      ASSERT_EQ(r[0], r[1]) << piece;
      taken.mixer.GetMasterVU(&l[0], &r[0]);
      mixed.mixer.GetMasterVU(&l[1], &r[1]);
      ASSERT_EQ(l[0], l[1]) << piece;
      ASSERT_EQ(r[0], r[1]) << piece;
    }
  }
  EXPECT_GT(ringing, 3);
  EXPECT_GT(tail, 1e-3f);
  EXPECT_GT(taken.mixer.GetRepeatedPieces(), 100);
  EXPECT_EQ(mixed.mixer.GetRepeatedPieces(), 0);
}
