// The default skin as a DJ meets it: the program is started with it, two
// generated tracks are loaded on decks A and B, and every control the skin
// places is clicked, held or turned with the real pointer (XTest events
// through the X server), each checked by its effect on the engine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <tuple>
#include <string>
#include <thread>
#include <vector>

#include "app/BeatTrack.h"
#include "app/ChannelTone.h"
#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/DeckLoading.h"
#include "app/handlers/EffectsMenu.h"
#include "app/handlers/MixerHandlers.h"
#include "app/startup/ApplicationCore.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/AudioSignalSource.h"
#include "audio/deck/SoundSource.h"
#include "audio/players/CQVPreviewPlayer.h"
#include "audio/devices/QVAudioRouter.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "common/QVPreferences.h"
#include "dialogs/DialogModal.h"
#include "app/core/AppSettings.h"
#include "dialogs/BpmDialog.h"
#include "dialogs/CCatchEventsDialog.h"
#include "platform/SoundDevice.h"
#include "library/CQVAbstractList.h"
#include "library/CQVPlaylist.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVEditText.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVStaticText.h"
#include "controllers/Shortcuts.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/loading/SkinNamedElements.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/QVCustomControl.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/windows/QVCustomPanel.h"
#include "skin/windows/SkinControlTable.h"
#include "support/AnsweringDialogGateway.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr int kSeconds = 12;

// A beat track at `bpm` over a steady tone of `toneHz`.
bool WriteBeatTrack(const std::string& path, double bpm, double toneHz, int seconds = kSeconds) {
  return hmtest::WriteBeatTrack(path, bpm, toneHz, seconds, 0.6, 0.25);
}

using hmtest::ToneGainDb;

// The main frequency of the left channel of captured 16-bit stereo, from
// its rising zero crossings.
double CapturedFrequency(const std::vector<uint8_t>& bytes) {
  const std::size_t frames = bytes.size() / 4;
  auto left = [&](std::size_t f) {
    int16_t v;
    std::memcpy(&v, bytes.data() + 4 * f, 2);
    return v;
  };
  long first = -1, last = -1, crossings = 0;
  for (std::size_t f = 1; f < frames; ++f)
    if (left(f - 1) < 0 && left(f) >= 0) {
      if (first < 0) first = static_cast<long>(f);
      last = static_cast<long>(f);
      ++crossings;
    }
  return crossings > 1 ? (crossings - 1) * static_cast<double>(kRate) / static_cast<double>(last - first) : 0.0;
}

void CharToShortcuts(wxKeyEvent& event) { OnKeyboardShortcutEvent(event, 0); }

class DefaultSkinMouseTest : public hmtest::StartedProgramFixture {
 protected:
  void SetUp() override {
    StartedProgramFixture::SetUp();
    // Every question is answered (yes), so a stray one never waits for a user.
    FGateway = std::make_unique<hmtest::AnsweringDialogGateway>();
    ASSERT_NE(StartApplication(), nullptr);
    g_preferences->SetString("AudioDevice", "Null output (virtual)", 0, 0);
    ASSERT_NE(g_mainWindow, nullptr);
    // With no window manager the video output window opens over deck A:
    // once the program has placed it, it is hidden (video stays on), out of
    // the pointer's way.
    if (g_videoWindow) {
      ASSERT_TRUE(RunUntil([] { return g_videoPlacementCountdown.load() == -1; }, 30s));
      g_videoWindow->Hide();
    }
    g_mainWindow->Raise();
    Settle(300ms);
  }

  // Time for the X server and the toolkit to deliver what the pointer did;
  // the instrumented threads check runs several times slower.
#if defined(__SANITIZE_THREAD__)
  static constexpr int kSlow = 4;
#else
  static constexpr int kSlow = 1;
#endif
  static void Settle(std::chrono::milliseconds time = 150ms) {
    const auto end = std::chrono::steady_clock::now() + time * kSlow;
    do {
      ProcessEvents();
      std::this_thread::sleep_for(5ms);
    } while (std::chrono::steady_clock::now() < end);
  }

  // A control of the skin's own (its name starts with "_"), or null.
  static QVCustomControl* Named(const char* name) {
    const int slot = FindSkinControlByName(name);
    return slot >= 0 ? g_namedControls[slot] : nullptr;
  }
  // A group of the skin's own, or null.
  static QVCustomGroup* Group(const char* name) {
    const int index = FindSkinGroupByName(name);
    return index >= 0 ? g_skinGroups[index] : nullptr;
  }

  // A control of the action table, or (a name starting with "_") one the
  // skin names itself; it must be on the screen.
  static QVCustomControl* Placed(const char* name, int deck) {
    QVCustomControl* control = name[0] == '_' ? Named(name) : FindSkinControl(name, deck);
    EXPECT_NE(control, nullptr) << name << " " << deck;
    if (control) {
      EXPECT_TRUE(control->IsShownOnScreen()) << name << " " << deck << " is not shown";
    }
    return control;
  }

  // A point of the control, as fractions of its width and height.
  static wxPoint At(QVCustomControl* control, double fx = 0.5, double fy = 0.5) {
    const wxRect r = control->GetScreenRect();
    return wxPoint(r.x + static_cast<int>(fx * (r.width - 1)), r.y + static_cast<int>(fy * (r.height - 1)));
  }

  void MoveTo(const wxPoint& p) {
    FMouse.MouseMove(p);
    FAt = p;
    Settle(30ms);
  }
  // The simulator's connection to the X server sends what it queued only
  // with its next request: a move to where the pointer already is pushes a
  // press or release out at once.
  void Down() {
    FMouse.MouseDown();
    FMouse.MouseMove(FAt);
  }
  void Up() {
    FMouse.MouseUp();
    FMouse.MouseMove(FAt);
  }

  // A left click at a point of the control (the middle unless told).
  void Click(const char* name, int deck, double fx = 0.5, double fy = 0.5) {
    QVCustomControl* control = Placed(name, deck);
    if (!control) return;
    MoveTo(At(control, fx, fy));
    Down();
    Settle(30ms);
    Up();
    Settle();
  }

  // Shows a page of one of the skin's own groups as a user does: a click on
  // that page's tab, drawn on the page shown now.
  void ShowPage(const char* group, int page) {
    QVCustomGroup* g = Group(group);
    ASSERT_NE(g, nullptr) << group;
    const int shown = g->GetCurrentIndex();
    if (shown == page) return;
    const std::string tab = std::string(group) + "_" + std::to_string(shown) + "_to_" + std::to_string(page);
    Click(tab.c_str(), -1);
    ASSERT_TRUE(RunUntil([&] { return g->GetCurrentIndex() == page; }, 5s)) << tab;
  }
  // The page of a deck's group: 0 the deck, 1 cue points, 2 loops, 3
  // effects, 4 line input.
  void ShowDeckPage(int deck, int page) {
    const std::string group = std::string("_deck_") + static_cast<char>('a' + deck);
    ShowPage(group.c_str(), page);
  }

  void Press(const char* name, int deck) {
    QVCustomControl* control = Placed(name, deck);
    if (!control) return;
    MoveTo(At(control));
    Down();
    Settle();
  }
  void Release() {
    Up();
    Settle();
  }

  // Turns a knob: press in its middle and drag `pixels` to the right
  // (negative: to the left); two degrees per pixel.
  void Turn(const char* name, int deck, int pixels) {
    QVCustomControl* control = Placed(name, deck);
    if (!control) return;
    const wxPoint centre = At(control);
    MoveTo(centre);
    Down();
    Settle(30ms);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) MoveTo(wxPoint(centre.x + pixels * i / steps, centre.y));
    Up();
    Settle();
  }

  // A click on the horizontal pitch slider where its value is nearest to
  // `value` (the slider moves in steps of its travel's pixels; its low,
  // fast end is on the right).
  void ClickPitch(int deck, int value) {
    auto* slider = FindSkinControlAs<CQVSlider>("deck_pitch", deck);
    ASSERT_NE(slider, nullptr);
    const int cursor = 12;  // the skin's cursor width
    const int travel = slider->GetSize().GetWidth() - cursor;
    const double fraction = static_cast<double>(slider->GetMax() - value) / (slider->GetMax() - slider->GetMin());
    const int x = cursor / 2 + static_cast<int>(std::lround(fraction * travel));
    MoveTo(slider->GetScreenPosition() + wxPoint(x, slider->GetSize().GetHeight() / 2));
    Down();
    Settle(30ms);
    Up();
    Settle();
  }

  static int SliderValue(const char* name, int deck) {
    auto* slider = FindSkinControlAs<CQVSlider>(name, deck);
    return slider ? slider->GetValue() : -99999;
  }
  static int ButtonState(const char* name, int deck) {
    auto* button = FindSkinControlAs<CQVButton>(name, deck);
    return button ? button->GetState() : -1;
  }
  static std::string Text(const char* name, int deck) {
    auto* text = FindSkinControlAs<CQVStaticText>(name, deck);
    return text ? text->GetText() : std::string();
  }

  // Loads a generated track on the deck and waits until it is cached whole
  // and analysed.
  void LoadTrack(int deck, const std::string& path) {
    ASSERT_EQ(LoadFileIntoDeck(wxString::FromUTF8(path), nullptr, deck), 1);
    CSoundSource* source = g_decks[deck];
    ASSERT_TRUE(RunUntil([&] { return source->FLoadState.load() == kDeckLoadAnalysed; }, 60s))
        << "deck " << deck << " never finished analysing";
    Settle(200ms);
  }

  void TearDown() override {
    StartedProgramFixture::TearDown();
    FGateway.reset();
  }

  std::unique_ptr<hmtest::AnsweringDialogGateway> FGateway;
  wxUIActionSimulator FMouse;
  wxPoint FAt;
};

// The mixer strip of deck A, the master section, the microphone and the
// recorder.
TEST_F(DefaultSkinMouseTest, MixerControlsReachTheMixer) {
  ASSERT_NE(g_mixer, nullptr);
  CQVMixerChannel* channel = g_deckChannels[0];
  ASSERT_NE(channel, nullptr);

  // Each kill button cuts its band and gives it back.
  g_audioRouter->OpenDevices(-1, -1, CQVAudioRouter::kDefaultBufferFrames, nullptr, 1);  // we render
  for (auto [kill, band, hz] : {std::tuple{"deck_kill_low", 1, 60.0}, {"deck_kill_mid", 2, 1000.0},
                                {"deck_kill_high", 3, 16000.0}}) {
    const double before = ToneGainDb(channel, hz);
    Click(kill, 0);
    EXPECT_EQ(channel->GetEQKill(band), 1) << kill;
    const double killed = ToneGainDb(channel, hz);
    EXPECT_LT(killed, before - 20.0) << kill << " at " << hz << " Hz";
    Click(kill, 0);
    EXPECT_EQ(channel->GetEQKill(band), 0) << kill;
    EXPECT_NEAR(ToneGainDb(channel, hz), before, 1.0) << kill;
  }

  // Each strip's knobs are captioned.
  for (int deck = 0; deck < 4; ++deck)
    for (auto [caption, text] : {std::pair{"label_gain", "Gain"}, {"label_eqhigh", "High"},
                                 {"label_eqmid", "Mid"}, {"label_eqlow", "Low"}}) {
      Placed(caption, deck);
      EXPECT_EQ(Text(caption, deck), text) << caption << " " << deck;
    }

  // Gain and equaliser knobs: turning right raises, left lowers.
  Turn("deck_gain", 0, 10);
  EXPECT_GT(g_mixer->GetChannelGain(0), 0.5f);
  Turn("deck_gain", 0, -40);
  EXPECT_LT(g_mixer->GetChannelGain(0), -0.5f);
  for (auto [knob, band] : {std::pair{"deck_eq_low", 1}, {"deck_eq_mid", 2}, {"deck_eq_high", 3}}) {
    Turn(knob, 0, -20);
    EXPECT_LT(channel->GetEQ(band), -1.0f) << knob;
  }
  // Headphone cue: on at start (level 110 to the cue bus), off and on again.
  EXPECT_EQ(ButtonState("deck_monitor", 0), 1);
  const float cueOn = g_mixer->GetCueLevel(0);
  EXPECT_GT(cueOn, 0.0f);
  Click("deck_monitor", 0);
  EXPECT_EQ(g_mixer->GetCueLevel(0), 0.0f);
  Click("deck_monitor", 0);
  EXPECT_EQ(g_mixer->GetCueLevel(0), cueOn);

  // Channel faders: a click low on the fader pulls it down.
  for (int deck = 0; deck < 4; ++deck) {
    Click("deck_volume", deck, 0.5, 0.9);
    EXPECT_LT(SliderValue("deck_volume", deck), 40) << deck;
    EXPECT_LT(g_mixer->GetFaderGain(deck), 0.5f) << deck;
    Click("deck_volume", deck, 0.5, 0.02);
    EXPECT_GT(SliderValue("deck_volume", deck), 120) << deck;
    Placed("vm_deck", deck);
  }
  // Crossfader hard right and back to the middle.
  Click("crossfader", -1, 0.98);
  EXPECT_GT(g_mixer->GetCrossfader(), 115);
  Click("crossfader", -1, 0.5);
  EXPECT_NEAR(g_mixer->GetCrossfader(), 63, 4);

  // Master gain, balance and the headphone mix.
  Turn("master_gain", -1, -20);
  EXPECT_LT(g_mixer->GetMasterGain(), -1.0f);
  EXPECT_NE(Text("master_gain_val", -1), "");
  Turn("master_balance", -1, 15);
  EXPECT_GT(g_mixer->GetMasterBalance(), 0.1f);
  Turn("cue_pfl_mix", -1, -80);  // all the way to deck A's side
  EXPECT_EQ(ButtonState("deck_monitor", 1), 0);
  EXPECT_EQ(g_mixer->GetCueLevel(1), 0.0f);
  EXPECT_EQ(Text("pfl_mix_val", -1), "Deck A");
  Turn("cue_pfl_mix", -1, 40);
  EXPECT_EQ(ButtonState("deck_monitor", 1), 1);
  Placed("vm_masterl", -1);
  Placed("vm_masterr", -1);

  // Microphone gain and equaliser.
  Turn("mic_gain", -1, 10);
  EXPECT_GT(g_mixer->GetMicGain(), 0.5f);
  for (auto [knob, band] : {std::pair{"mic_eq_low", 1}, {"mic_eq_mid", 2}, {"mic_eq_high", 3}}) {
    Turn(knob, -1, -20);
    EXPECT_LT(g_micChannel->GetEQ(band), -1.0f) << knob;
  }
}

TEST_F(DefaultSkinMouseTest, RecordButtonWritesTheMixToAFile) {
  static std::string target;
  target = FMusic / "mix.wav";
  SetRecordingFileChooser([](wxString& path) {
    path = wxString::FromUTF8(target);
    return 1;
  });
  Click("recording", -1);
  EXPECT_EQ(ButtonState("recording", -1), 1);
  EXPECT_TRUE(RunUntil([] { return g_audioRouter->IsRecording() != 0; }, 10s));
  EXPECT_TRUE(RunUntil([] { return Text("record_time", -1).find("0:0") != std::string::npos; }, 10s))
      << "record time shows \"" << Text("record_time", -1) << "\"";
  Settle(1500ms);
  Click("recording", -1);
  EXPECT_EQ(ButtonState("recording", -1), 0);
  EXPECT_TRUE(RunUntil([] { return g_audioRouter->IsRecording() == 0; }, 10s));
  SetRecordingFileChooser(nullptr);
  struct stat info{};
  ASSERT_EQ(stat(target.c_str(), &info), 0) << target;
  EXPECT_GT(info.st_size, 44 + 4 * kRate / 2) << "at least half a second of sound";
}

// Transport, pitch, key, cues, loops, beat jumps, effect and filter of deck
// A and B with two loaded tracks.
TEST_F(DefaultSkinMouseTest, DeckControlsDriveTheDecks) {
  const std::string a = FMusic / "a.wav", b = FMusic / "b.wav";
  ASSERT_TRUE(WriteBeatTrack(a, 120.0, 440.0));
  ASSERT_TRUE(WriteBeatTrack(b, 125.0, 440.0));
  LoadTrack(0, a);
  LoadTrack(1, b);
  CSoundSource* deckA = g_decks[0];
  CSoundSource* deckB = g_decks[1];
  ASSERT_GT(deckA->GetBPM(), 100.0f);

  // Play and pause; the push button's own state never claims a state.
  Click("deck_play_pause", 0);
  EXPECT_TRUE(RunUntil([&] { return deckA->IsPlaying() != 0; }, 5s));
  Click("deck_play_pause", 0);
  EXPECT_TRUE(RunUntil([&] { return deckA->IsPlaying() == 0; }, 5s));
  EXPECT_EQ(ButtonState("deck_play_pause", 0), 0);

  // Sync on the stopped deck B takes deck A's tempo and starts it; Play
  // pauses it again.
  Click("deck_sync", 1);
  EXPECT_NEAR(deckB->GetTargetRate(), 120.0 / 125.0, 0.005);
  EXPECT_NE(SliderValue("deck_pitch", 1), 0);
  EXPECT_TRUE(RunUntil([&] { return deckB->IsPlaying() != 0; }, 5s));
  Click("deck_play_pause", 1);
  EXPECT_TRUE(RunUntil([&] { return deckB->IsPlaying() == 0; }, 5s));
  // Reset puts the pitch back.
  Click("deck_reset_pitch", 1);
  EXPECT_TRUE(RunUntil([] { return SliderValue("deck_pitch", 1) == 0; }, 20s));

  // Pitch slider: a click at its right end is the fastest pitch.
  Click("deck_pitch", 1, 0.99, 0.5);
  EXPECT_GT(deckB->GetTargetRate(), 1.0);
  EXPECT_NE(Text("deck_pitch_tempo", 1), "");
  // Bend: faster while held, back on release.
  Click("deck_pitch", 1, 0.5, 0.5);
  const double rate = deckB->GetTargetRate();
  Press("deck_bend_up", 1);
  EXPECT_TRUE(RunUntil([&] { return deckB->GetTargetRate() > rate + 0.001; }, 5s));
  Release();
  EXPECT_TRUE(RunUntil([&] { return std::abs(deckB->GetTargetRate() - rate) < 0.001; }, 5s));
  Press("deck_bend_down", 1);
  EXPECT_TRUE(RunUntil([&] { return deckB->GetTargetRate() < rate - 0.001; }, 5s));
  Release();
  EXPECT_TRUE(RunUntil([&] { return std::abs(deckB->GetTargetRate() - rate) < 0.001; }, 5s));

  Click("deck_play_pause", 0);
  ASSERT_TRUE(RunUntil([&] { return deckA->IsPlaying() != 0; }, 5s));

  // Hot cue 1: the first press stores the position, a later one jumps back.
  Click("deck_cuepos_1", 0);
  const int stored = deckA->GetCuePoint(0);
  EXPECT_GT(stored, 44);
  ASSERT_TRUE(RunUntil([&] { return deckA->GetPlayPosition() > stored + 2 * kRate; }, 10s));
  const double ahead = deckA->GetPlayPosition();
  Click("deck_cuepos_1", 0);
  EXPECT_LT(deckA->GetPlayPosition(), ahead - kRate) << "jumped back";
  EXPECT_GE(deckA->GetPlayPosition(), stored - 64) << "to the cue";
  for (const char* cue : {"deck_cuepos_2", "deck_cuepos_3", "deck_cuepos_4"}) {
    Click(cue, 0);
    Settle(100ms);
  }
  EXPECT_GT(deckA->GetCuePoint(3), 44);

  // A 4-beat loop repeats: the position stays inside it past its length.
  Click("deck_loop_4", 0);
  ASSERT_EQ(deckA->IsLoopActive(), 1);
  EXPECT_EQ(ButtonState("deck_loop_4", 0), 1);
  const int start = deckA->GetLoopStart(), end = deckA->GetLoopEnd();
  EXPECT_NEAR(end - start, 4 * 60.0 / deckA->GetBPM() * kRate, kRate / 20);
  Settle(2600ms);  // more than 4 beats at 120 BPM and rate 1
  EXPECT_GT(deckA->GetLoopPassCount(), 0);
  EXPECT_GE(deckA->GetPlayPosition(), start - 64);
  EXPECT_LE(deckA->GetPlayPosition(), end + 64);
  Click("deck_loop_less", 0);
  EXPECT_EQ(deckA->GetLoopBeats64(), 128);
  Click("deck_loop_more", 0);
  EXPECT_EQ(deckA->GetLoopBeats64(), 256);
  Click("deck_loop_out", 0);
  EXPECT_TRUE(RunUntil([&] { return deckA->IsLoopActive() == 0; }, 5s));
  Click("deck_loop_reloop", 0);
  EXPECT_EQ(deckA->IsLoopActive(), 1);
  Click("deck_loop_out", 0);
  Click("deck_pos", 0, 0.1);
  for (auto [button, beats] : {std::pair{"deck_loop_1", 64}, {"deck_loop_2", 128}, {"deck_loop_8", 512}}) {
    Click(button, 0);
    EXPECT_EQ(deckA->GetLoopBeats64(), beats) << button;
    EXPECT_EQ(ButtonState(button, 0), 1) << button;
    Click(button, 0);  // the same size again leaves it
    EXPECT_TRUE(RunUntil([&] { return deckA->IsLoopActive() == 0; }, 5s)) << button;
  }
  Click("deck_loop_in_end", 0);
  EXPECT_EQ(deckA->IsLoopInSet(), 1);
  Settle(600ms);
  Click("deck_loop_in_end", 0);
  EXPECT_EQ(deckA->IsLoopActive(), 1);
  Click("deck_loop_out", 0);
  EXPECT_TRUE(RunUntil([&] { return deckA->IsLoopActive() == 0; }, 5s));

  // Beat jumps move by one beat.
  Click("deck_play_pause", 0);
  ASSERT_TRUE(RunUntil([&] { return deckA->IsPlaying() == 0; }, 5s));
  const double beat = 60.0 / deckA->GetBPM() * kRate;
  double at = deckA->GetPlayPosition();
  Click("deck_skip_beat", 0);
  EXPECT_NEAR(deckA->GetPlayPosition() - at, beat, kRate / 50);
  at = deckA->GetPlayPosition();
  Click("deck_skip_beat_prev", 0);
  EXPECT_NEAR(at - deckA->GetPlayPosition(), beat, kRate / 50);

  // Reverse is a switch.
  Click("deck_reverse", 0);
  EXPECT_EQ(deckA->GetDirection(), -1);
  Click("deck_reverse", 0);
  EXPECT_EQ(deckA->GetDirection(), 1);

  // Cue on a paused deck stores the cue there; the position bar seeks.
  Click("deck_pos", 0, 0.25);
  EXPECT_TRUE(RunUntil([&] { return std::abs(deckA->GetPlayPosition() - 0.25 * kSeconds * kRate) < kRate / 2; }, 5s))
      << deckA->GetPlayPosition();
  Click("deck_cue", 0);
  EXPECT_EQ(deckA->IsPlaying(), 0);

  // Effect: on/off switch and its parameter knob on the deck's effect page;
  // the FX button shows the deck's page of the tabbed area.
  CQVMixerChannel* channel = g_deckChannels[0];
  ShowDeckPage(0, 3);
  Click("deck_fx_echo", 0);
  EXPECT_EQ(channel->IsEffectOn(9), 1);
  Turn("deck_fx_echo_param1", 0, 20);
  EXPECT_NE(Text("deck_fx_echo_param1_val", 0), "");
  const float param = channel->GetEffectParam1(9);
  Turn("deck_fx_echo_param1", 0, -60);
  EXPECT_LT(channel->GetEffectParam1(9), param);
  Click("deck_fx_echo", 0);
  EXPECT_EQ(channel->IsEffectOn(9), 0);
  ShowDeckPage(0, 0);
  Click("fx_sel", 0);
  EXPECT_EQ(g_mainGroup->GetCurrentIndex(), 1);
  Click("fx_sel", 0);
  EXPECT_EQ(g_mainGroup->GetCurrentIndex(), 0);

  // Filter knob: turning it left closes the low-pass; its label says so.
  const std::string open = Text("deck_cutoff", 0);
  Turn("deck_cutoff_filter", 0, -30);
  EXPECT_LT(SliderValue("deck_cutoff_filter", 0), 0);
  EXPECT_NE(Text("deck_cutoff", 0), open);

  // The waveform scratches: held, the deck follows the pointer.
  QVCustomControl* wave = Placed("sd_deck", 0);
  ASSERT_NE(wave, nullptr);
  const double before = deckA->GetPlayPosition();
  MoveTo(At(wave, 0.5));
  Down();
  Settle();
  EXPECT_EQ(deckA->IsScratching(), 1);
  for (int step = 1; step <= 10; ++step) MoveTo(At(wave, 0.5 + 0.03 * step));
  Settle(200ms);
  Up();
  Settle();
  EXPECT_EQ(deckA->IsScratching(), 0);
  EXPECT_NE(deckA->GetPlayPosition(), before) << "the scratch moved the song";

  // BPM tap/edit, and a click on the BPM itself, open the tempo dialog of
  // the deck.
  for (const char* name : {"deck_edit_bpm", "deck_bpm"}) {
    Click(name, 0);
    ASSERT_NE(g_bpmDialog, nullptr) << name;
    EXPECT_EQ(g_bpmDialog->FDeck, 0) << name;
    CloseBpmDialog();
    Settle();
  }
  // The time display switches between elapsed and remaining time.
  const int remaining = ReadSettingInt("RemainingTime");
  Click("deck_elapsed", 0);
  EXPECT_NE(ReadSettingInt("RemainingTime"), remaining);
  Click("deck_remained", 0);
  EXPECT_EQ(ReadSettingInt("RemainingTime"), remaining);
  // A click on the pitch value resets the pitch.
  ClickPitch(1, -400);
  EXPECT_NE(SliderValue("deck_pitch", 1), 0);
  Click("deck_pitch_tempo", 1);
  EXPECT_TRUE(RunUntil([] { return SliderValue("deck_pitch", 1) == 0; }, 20s));
}

// Key lock at rate 1.08 keeps a 440 Hz tone at 440 Hz, and without it the
// tone rises with the rate; the key buttons and knob shift the key. The
// key lock button writes the setting "KeyLockA", which the settings apply
// to the deck; key steps are semitones ("KeyStepperSemitone").
TEST_F(DefaultSkinMouseTest, KeyLockAndKeyShift) {
  // A steady tone with no beat: the beat's low thump would add zero
  // crossings of its own and pull the measured frequency down.
  const std::string a = FMusic / "a.wav";
  ASSERT_TRUE(hmtest::WriteBeatTrack(a, 120.0, 440.0, kSeconds, 0.0, 0.5));
  LoadTrack(0, a);
  CSoundSource* deckA = g_decks[0];
  ClickPitch(0, -800);
  const double keyRate = deckA->GetTargetRate();
  ASSERT_NEAR(keyRate, 1.08, 0.005);
  // Key lock is on by default: start from off, so the click turns it on.
  if (deckA->GetKeyLock() != 0) {
    Click("deck_key_lock", 0);
    ASSERT_TRUE(RunUntil([&] { return deckA->GetKeyLock() == 0; }, 5s));
  }
  Click("deck_key_lock", 0);
  int written = 0;
  EXPECT_TRUE(g_preferences->GetInt("KeyLockA", &written) && written == 1);
  EXPECT_TRUE(RunUntil([&] { return deckA->GetKeyLock() != 0; }, 5s));
  Turn("deck_pitch_key", 0, 10);
  EXPECT_GT(SliderValue("deck_pitch_key", 0), 0);
  EXPECT_GT(deckA->GetKeyShift(), 0);
  EXPECT_NE(Text("deck_pitch_key_label", 0), "=");
  Turn("deck_pitch_key", 0, -10);
  EXPECT_EQ(deckA->GetKeyShift(), 0);
  ASSERT_EQ(ReadSettingInt("KeyStepperSemitone"), 1) << "key steps are semitones by default";
  EXPECT_EQ(ButtonState("deck_key_lock", 0), 1);
  Click("deck_key_up", 0);
  EXPECT_GT(deckA->GetKeyShift(), 0);
  Click("deck_key_down", 0);
  Click("deck_key_down", 0);
  EXPECT_LT(deckA->GetKeyShift(), 0);
  Click("deck_key_up", 0);
  ASSERT_EQ(deckA->GetKeyShift(), 0);

  Click("deck_play_pause", 0);
  Settle(800ms);
  const std::size_t bytes = 4 * kRate / 2;
  platform::StartVirtualSoundCapture(bytes);
  ASSERT_TRUE(RunUntil([&] { return platform::GetVirtualSoundCaptureSize() >= bytes; }, 20s));
  const double locked = CapturedFrequency(platform::TakeVirtualSoundCapture());
  Click("deck_key_lock", 0);
  EXPECT_TRUE(RunUntil([&] { return deckA->GetKeyLock() == 0; }, 5s));
  Settle(500ms);
  platform::StartVirtualSoundCapture(bytes);
  ASSERT_TRUE(RunUntil([&] { return platform::GetVirtualSoundCaptureSize() >= bytes; }, 20s));
  const double free = CapturedFrequency(platform::TakeVirtualSoundCapture());
#if !defined(__SANITIZE_THREAD__)
  EXPECT_NEAR(locked, 440.0, 6.0) << "key lock on";
  EXPECT_NEAR(free, 440.0 * keyRate, 6.0) << "key lock off";
#endif
}

// A deck that plays to the end of its song stops; Load next onto a playing
// deck asks first, then loads the list's next song.
TEST_F(DefaultSkinMouseTest, SongEndAndLoadNextOntoAPlayingDeck) {
  hmtest::AnsweringDialogGateway& gateway = *FGateway;
  const std::string a = FMusic / "short.wav", b = FMusic / "next.wav";
  ASSERT_TRUE(WriteBeatTrack(a, 120.0, 440.0, 2));
  ASSERT_TRUE(WriteBeatTrack(b, 120.0, 660.0, 6));
  LoadTrack(0, a);
  CSoundSource* deck = g_decks[0];
  Click("deck_play_pause", 0);
  EXPECT_TRUE(RunUntil([&] { return deck->IsPlaying() != 0; }, 5s));
  EXPECT_TRUE(RunUntil([&] { return deck->IsPlaying() == 0; }, 20s)) << "the song ended";
  EXPECT_EQ(ButtonState("deck_play_pause", 0), 0);

  const std::string playing = FMusic / "long.wav";
  ASSERT_TRUE(WriteBeatTrack(playing, 120.0, 440.0, 10));
  LoadTrack(0, playing);
  auto* view = FindSkinControlAs<CQVPlaylist>("playlist", -1);
  ASSERT_NE(view, nullptr);
  // A list of its own in the playlist view, holding the next song.
  CQVAbstractList* shown = view->GetList();
  CQVAbstractList list;
  list.AddFile(wxString::FromUTF8(b), 0, wxString());
  ASSERT_EQ(list.GetCount(), 1);
  view->SetList(&list, 1);
  struct Restore {
    CQVPlaylist* view;
    CQVAbstractList* list;
    ~Restore() { view->SetList(list, 1); }
  } restore{view, shown};
  Click("deck_play_pause", 0);
  ASSERT_TRUE(RunUntil([&] { return deck->IsPlaying() != 0; }, 5s));
  const std::size_t asked = gateway.FCalls.size();
  Click("deck_load", 0);
  EXPECT_EQ(gateway.FCalls.size(), asked + 1) << "replacing a playing song asks first";
  EXPECT_TRUE(RunUntil([&] { return deck->GetFilePath() == wxString::FromUTF8(b) && deck->IsSongReady(); }, 30s));
  EXPECT_EQ(deck->IsPlaying(), 0);
  EXPECT_EQ(ButtonState("deck_play_pause", 0), 0);

  // Pre-listen plays the row under the cursor in the headphones; its light
  // follows the pre-listen player; a second press stops it.
  view->SetMainCursor(0);
  Click("ss_preview", -1);
  EXPECT_TRUE(RunUntil([] { return g_previewPlayer->IsPlaying() != 0; }, 10s));
  EXPECT_EQ(ButtonState("ss_preview", -1), 1);
  Click("ss_preview", -1);
  EXPECT_EQ(g_previewPlayer->IsPlaying(), 0);
  EXPECT_EQ(ButtonState("ss_preview", -1), 0);
}

// Nothing of the skin is cut off or hidden under another control: every
// control placed on the main window lies inside the 1280 x 720 skin and
// overlaps no other control nor a page of the skin's own groups (pages of
// the tabbed area are checked for the shown page); every control on such a
// page lies inside it and apart from the others there; and the skin fits
// the 1280 x 1024 test screen.
TEST_F(DefaultSkinMouseTest, EveryPlacedControlIsInsideTheSkinAndApart) {
  EXPECT_EQ(g_mainWindow->GetClientSize(), wxSize(1280, 720));
  auto placedOn = [](wxWindow* parent) {
    std::vector<std::pair<std::string, wxRect>> placed;
    for (const auto& table : {&g_controls, &g_namedControls})
      for (QVCustomControl* control : *table)
        if (control && control->IsLoaded() && control->IsShown() && control->GetParent() == parent)
          placed.emplace_back(std::to_string(control->GetControlId()) + "/" + std::to_string(control->GetOwnDeck()) +
                                  " " + control->GetName(),
                              control->GetRect());
    return placed;
  };
  auto inside = [](const std::vector<std::pair<std::string, wxRect>>& placed, const wxRect& area) {
    for (std::size_t i = 0; i < placed.size(); ++i) {
      const wxRect& r = placed[i].second;
      EXPECT_TRUE(area.Contains(r)) << placed[i].first << " at " << r.x << "," << r.y << " " << r.width << "x"
                                    << r.height;
      for (std::size_t j = i + 1; j < placed.size(); ++j)
        EXPECT_FALSE(r.Intersects(placed[j].second)) << placed[i].first << " and " << placed[j].first << " overlap";
    }
  };
  std::vector<std::pair<std::string, wxRect>> main = placedOn(g_mainWindow);
  EXPECT_GT(main.size(), 180u);
  int pages = 0, onPages = 0;
  for (QVCustomGroup* group : g_skinGroups) {
    if (!group) continue;
    for (int index = 0; index < kMaxGroupPages; ++index) {
      wxWindow* page = group->GetPanel(index);
      if (!page) continue;
      ++pages;
      if (index == 0) main.emplace_back(std::string("page of ") + group->FName, page->GetRect());
      const std::vector<std::pair<std::string, wxRect>> placed = placedOn(page);
      onPages += static_cast<int>(placed.size());
      inside(placed, wxRect(wxPoint(0, 0), page->GetClientSize()));
    }
  }
  EXPECT_EQ(pages, 4 * 5 + 3) << "five pages per deck, three of the side panel";
  EXPECT_GT(onPages, 300);
  inside(main, wxRect(0, 0, 1280, 720));
}

// Tab buttons show their pages; the title bar's full screen asks nothing.
TEST_F(DefaultSkinMouseTest, TabsAndTitleBar) {
  hmtest::AnsweringDialogGateway& gateway = *FGateway;
  // Everything on a shown page lies inside it: nothing cut off.
  auto pageFits = [](int index) -> int {
    wxWindow* page = g_mainGroup->GetPanel(index);
    if (!page) {
      ADD_FAILURE() << "no page " << index;
      return 0;
    }
    const wxRect inside(wxPoint(0, 0), page->GetClientSize());
    int shown = 0;
    for (wxWindow* child : page->GetChildren()) {
      if (!child->IsShown()) continue;
      ++shown;
      EXPECT_TRUE(inside.Contains(child->GetRect()))
          << "page " << index << ": " << child->GetName() << " at " << child->GetRect().x << ","
          << child->GetRect().y << " " << child->GetRect().width << "x" << child->GetRect().height;
    }
    return shown;
  };
  Click("fx_samples_sel", -1);
  EXPECT_EQ(g_mainGroup->GetCurrentIndex(), 7);
  EXPECT_GE(pageFits(7), 8) << "the eight sampler slots and their controls";
  // A deck's effect page holds the panels of the effects added to its
  // chain; Add FX offers the plug-ins for the deck.
  Click("fx_sel", 0);
  EXPECT_EQ(g_mainGroup->GetCurrentIndex(), 1);
  pageFits(1);
  static int menus = 0;
  SetEffectsMenuPopup([](wxWindow*, wxMenu*) { ++menus; });
  for (auto [name, deck, target] : {std::tuple{"fx_add", 1, 1}, {"fx_mic_add", -1, 4}, {"fx_master_add", -1, 5}}) {
    Click(name, deck);
    EXPECT_EQ(g_effectsMenuTarget, target) << name;
  }
  EXPECT_EQ(menus, 3);
  SetEffectsMenuPopup(nullptr);
  Click("fx_mic_sel", -1);
  EXPECT_EQ(g_mainGroup->GetCurrentIndex(), 5);
  EXPECT_EQ(ButtonState("fx_samples_sel", -1), 0);
  Click("fx_master_sel", -1);
  EXPECT_EQ(g_mainGroup->GetCurrentIndex(), 6);
  pageFits(6);
  Click("playlist_sel", -1);
  EXPECT_EQ(g_mainGroup->GetCurrentIndex(), 0);
  EXPECT_EQ(ButtonState("fx_master_sel", -1), 0);
  Placed("browser", -1);
  // Hints and labels say what the controls do.
  EXPECT_NE(Placed("playlist", -1)->GetToolTipText().Find("pre-listens"), wxNOT_FOUND);
  EXPECT_EQ(FindSkinControlAs<CQVButton>("deck_load", 0)->GetButtonLabel(), "Load next");
  Placed("et_search", -1);

  // Full screen on a screen larger than the skin: no question, the skin in
  // the middle of the screen; the button, moved with it, goes back.
  auto* main = dynamic_cast<wxTopLevelWindow*>(static_cast<wxWindow*>(g_mainWindow));
  ASSERT_NE(main, nullptr);
  const wxRect screen = wxDisplay(main).GetGeometry();
  Click("maximize", -1);
  ASSERT_TRUE(RunUntil([&] { return main->IsFullScreen(); }, 10s));
  Settle(500ms);
  EXPECT_TRUE(gateway.FCalls.empty()) << "full screen asked a question";
  EXPECT_EQ(g_mainWindow->FContentX, (screen.width - 1280) / 2);
  EXPECT_EQ(g_mainWindow->FContentY, (screen.height - 720) / 2);
  // Without a window manager the toolkit's idea of where the window is
  // lags; the pointer goes where the centred button must be on the screen.
  QVCustomControl* maximize = Placed("maximize", -1);
  ASSERT_NE(maximize, nullptr);
  const wxPoint inWindow = maximize->GetPosition() + wxPoint(maximize->GetSize().x / 2, maximize->GetSize().y / 2);
  EXPECT_EQ(inWindow.y, g_mainWindow->FContentY + 14);
  MoveTo(screen.GetPosition() + inWindow);
  Down();
  Settle(30ms);
  Up();
  Settle();
  EXPECT_TRUE(RunUntil([&] { return !main->IsFullScreen(); }, 10s));
  EXPECT_EQ(g_mainWindow->FContentX, 0);
  EXPECT_EQ(g_mainWindow->FContentY, 0);
}

// The search field takes typed text and Stop search clears it; Add opens
// the add-files dialog; Reload loads the skin again; Close ends the program.
TEST_F(DefaultSkinMouseTest, SearchAddReloadAndClose) {
  auto* search = FindSkinControlAs<CQVEditText>("et_search", -1);
  ASSERT_NE(search, nullptr);
  Click("et_search", -1);
  // Without a window manager the toolkit sees no focus change (which would
  // clear the hint): the hint is selected and typed over.
  FMouse.Char('a', wxMOD_CONTROL);
  FMouse.Text("dub");
  FMouse.MouseMove(FAt);
  Settle(300ms);
  EXPECT_EQ(search->GetText(), "dub");
  Click("search_stop", -1);
  EXPECT_EQ(search->GetText(), GetLanguageTextByName("txt_search_song_msg"));  // its hint

  static int dialogs = 0;
  SetDialogModalRunner([](wxDialog&) {
    ++dialogs;
    return static_cast<int>(wxID_CANCEL);
  });
  Click("add", -1);
  EXPECT_EQ(dialogs, 1) << "the add-files dialog opened";
  SetDialogModalRunner(nullptr);

  {
    hmtest::LogCapture log;
    Click("reload_skin", -1);
    ASSERT_TRUE(RunUntil([&] { return g_mainWindow->IsShown(); }, 10s));
    EXPECT_TRUE(log.Contains("loading skin")) << "the skin was loaded again";
  }
  Settle(300ms);
  Placed("deck_play_pause", 0);

  Click("close", -1);
  EXPECT_TRUE(RunUntil([] { return g_mainWindow == nullptr; }, 30s)) << "the program ended";
}

// The title bar's Learn: while it is on, a click picks a control instead
// of working it and the key pressed next becomes the control's shortcut;
// off again, that key works the control.
TEST_F(DefaultSkinMouseTest, LearnButtonTeachesAKeyToAControl) {
  const std::string a = FMusic / "a.wav";
  ASSERT_TRUE(WriteBeatTrack(a, 120.0, 440.0));
  LoadTrack(0, a);
  CSoundSource* deck = g_decks[0];
  // Keys reach the shortcuts from the application object, as in the program.
  wxTheApp->Bind(wxEVT_CHAR, &CharToShortcuts);
  struct Unbind {
    ~Unbind() { EXPECT_TRUE(wxTheApp->Unbind(wxEVT_CHAR, &CharToShortcuts)); }
  } unbind;
  Click("learn", -1);
  EXPECT_EQ(IsLearnMode(), 1);
  EXPECT_EQ(ButtonState("learn", -1), 1);
  Click("deck_play_pause", 0);
  Settle(300ms);
  EXPECT_EQ(deck->IsPlaying(), 0) << "in learn mode a click only picks the control";
  int id = -1, target = -2;
  GetLearnTarget(&id, &target);
  EXPECT_EQ(id, GetActionIdByName("deck_play_pause"));
  EXPECT_EQ(target, 0);
  FMouse.Char('j');
  FMouse.MouseMove(FAt);
  Settle(300ms);
  EXPECT_EQ(g_keyShortcuts['J'][0].controlId, GetActionIdByName("deck_play_pause"));
  EXPECT_EQ(deck->IsPlaying(), 0);

  Click("learn", -1);
  EXPECT_EQ(IsLearnMode(), 0);
  EXPECT_EQ(ButtonState("learn", -1), 0);
  FMouse.Char('j');
  FMouse.MouseMove(FAt);
  EXPECT_TRUE(RunUntil([&] { return deck->IsPlaying() != 0; }, 5s)) << "the learned key plays the deck";
}

// The pitch fader can be set by hand: at the default range of 16 % each
// pixel the pointer drags it moves the pitch, by at most 0.1 %; the bend
// buttons sit at its two ends, bend up at the fast (right) one.
TEST_F(DefaultSkinMouseTest, PitchFaderMovesATenthOfAPercentPerPixel) {
  auto* pitch = FindSkinControlAs<CQVSlider>("deck_pitch", 0);
  ASSERT_NE(pitch, nullptr);
  ASSERT_EQ(pitch->GetMax(), 1600) << "the default range, in hundredths of a percent";
  const wxRect r = Placed("deck_pitch", 0)->GetScreenRect();
  const wxPoint middle(r.x + r.width / 2, r.y + r.height / 2);
  ASSERT_EQ(SliderValue("deck_pitch", 0), 0);
  MoveTo(middle);  // on the cursor, so the press does not move it
  Down();
  Settle(30ms);
  int last = SliderValue("deck_pitch", 0);
  for (int pixel = 1; pixel <= 6; ++pixel) {
    MoveTo(middle + wxPoint(pixel, 0));
    ASSERT_TRUE(RunUntil([&] { return SliderValue("deck_pitch", 0) != last; }, 5s)) << "pixel " << pixel;
    const int value = SliderValue("deck_pitch", 0);
    EXPECT_LT(value, last) << "right is faster";
    EXPECT_LE(last - value, 10) << "pixel " << pixel << ": more than 0.1 %";
    last = value;
  }
  Up();
  Settle();
  EXPECT_NEAR(g_decks[0]->GetTargetRate(), 1.0 - last / 10000.0, 1e-4);

  const wxRect down = Placed("deck_bend_down", 0)->GetScreenRect();
  const wxRect up = Placed("deck_bend_up", 0)->GetScreenRect();
  EXPECT_EQ(down.y, r.y);
  EXPECT_EQ(up.y, r.y);
  EXPECT_LE(r.x - down.GetRight(), 6);
  EXPECT_LE(up.x - r.GetRight(), 6);
}

// Every button, slider and text of the action vocabulary is placed by the
// default skin (per-deck ones for all four decks), but for those it leaves
// out on purpose, each for its reason.
TEST_F(DefaultSkinMouseTest, EveryActionIsPlacedButThoseLeftOutForAReason) {
  struct LeftOut {
    std::vector<std::string> names;
    const char* reason;
  };
  std::vector<std::string> samplers;
  for (int slot = 1; slot <= 8; ++slot)
    for (const char* part : {"play", "loop", "load", "rec", "pos", "vol", "name"})
      samplers.push_back("sampler" + std::to_string(slot) + "_" + part);
  const LeftOut leftOut[] = {
      {{"special_dialog_ok", "special_dialog_cancel", "special_dialog_message"}, "the confirmation box's own"},
      {{"minimize2", "maximize2", "close2", "about2", "cfg2", "monitor_gain2", "cf_video_alt", "label_volume_a",
        "label_eqlow2", "label_eqmid2", "label_eqhigh2", "label_cuepoints"},
       "second names of placed controls, kept for older skins"},
      {samplers, "the sampler page's slot panels hold every sampler's controls"},
      {{"deck_artistname", "deck_titlename"}, "deck_songname shows artist and title"},
      {{"label_equalizer", "label_keylock", "label_editbpm", "label_analogin", "label_reverse", "label_brake",
        "label_autopan", "label_flanger", "label_phaser", "label_reverb", "label_echo", "label_delay",
        "label_beatwaw", "label_sampler", "label_cfg", "label_learn", "label_rec", "label_random",
        "label_automix"},
       "captions that repeat the words of the control they would caption"},
      {{"insert", "insert_all", "list_edit", "list_export", "drag_top", "drag_bottom", "autodj_more",
        "autodj_less", "sync_lock", "deck_boost", "deck_mute", "deck_in_master", "deck_slow_bpm",
        "deck_loop_song", "deck_fx_edit1", "deck_fx_edit2", "deck_fx_edit3", "deck_fx_edit4", "deck_fx_load1",
        "deck_fx_load2", "deck_fx_load3", "deck_fx_load4", "deck_fx_on1", "deck_fx_on2", "deck_fx_on3",
        "deck_fx_on4", "deck_fx_name1", "deck_fx_name2", "deck_fx_name3", "deck_fx_name4", "auto_dj_time"},
       "the program gives them no handler and writes no text into them: placed, they would do nothing"},
  };
  std::set<std::string> excluded;
  for (const LeftOut& group : leftOut) {
    ASSERT_STRNE(group.reason, "");
    excluded.insert(group.names.begin(), group.names.end());
  }
  std::vector<std::string> missing, listedButPlaced;
  for (int id = 1; id < kSkinActionCount - 1; ++id) {
    const int type = GetActionControlType(id);
    if (type < 1 || type > 3) continue;  // buttons, sliders, texts
    const std::string name = GetActionName(id);
    const bool global = IsActionGlobal(id) != 0;
    for (int deck = global ? -1 : 0; deck <= (global ? -1 : 3); ++deck) {
      QVCustomControl* control = g_controls[ControlSlot(id, deck)];
      const bool placed = control && control->IsLoaded();
      const std::string which = name + (global ? "" : "/" + std::to_string(deck));
      if (excluded.count(name)) {
        if (placed) listedButPlaced.push_back(which);
      } else if (!placed) {
        missing.push_back(which);
      }
    }
  }
  auto join = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += name + " ";
    return text;
  };
  EXPECT_TRUE(missing.empty()) << missing.size() << " not placed: " << join(missing);
  EXPECT_TRUE(listedButPlaced.empty()) << "placed, yet listed as left out: " << join(listedButPlaced);
}

// Two decks playing as a DJ sees them: names, BPM, key and times filled in,
// the waveforms moving. With HM_SCREENSHOT set, the skin is saved there as
// a PNG (docs/screenshot-started.png is made so).
TEST_F(DefaultSkinMouseTest, TwoPlayingDecks) {
  const std::string a = FMusic / "Night Drive.wav", b = FMusic / "Morning Run.wav";
  ASSERT_TRUE(WriteBeatTrack(a, 124.0, 440.0, 60));
  ASSERT_TRUE(WriteBeatTrack(b, 128.0, 330.0, 60));
  LoadTrack(0, a);
  LoadTrack(1, b);
  Click("deck_play_pause", 0);
  Click("deck_play_pause", 1);
  Click("crossfader", -1, 0.4);
  ASSERT_TRUE(RunUntil([] { return g_decks[0]->IsPlaying() && g_decks[1]->IsPlaying(); }, 5s));
  Settle(3s);
  for (int deck = 0; deck < 2; ++deck) {
    EXPECT_NE(Text("deck_songname", deck).find(deck == 0 ? "Night Drive" : "Morning Run"), std::string::npos)
        << Text("deck_songname", deck);
    EXPECT_NE(Text("deck_bpm", deck).find(deck == 0 ? "124" : "128"), std::string::npos) << Text("deck_bpm", deck);
    EXPECT_EQ(Text("deck_elapsed", deck).rfind("00:", 0), 0u) << Text("deck_elapsed", deck);
    EXPECT_NE(Text("deck_elapsed", deck), "00:00.0") << "the time runs";
  }
  if (const char* path = std::getenv("HM_SCREENSHOT")) {
    MoveTo(wxPoint(640, 1010));  // the pointer away, its tool tip gone
    Settle(2s);
    const wxPoint origin = g_mainWindow->ClientToScreen(wxPoint(0, 0));
    wxScreenDC screen;
    wxBitmap shot(1280, 720, 24);
    wxMemoryDC copy(shot);
    copy.Blit(0, 0, 1280, 720, &screen, origin.x, origin.y);
    copy.SelectObject(wxNullBitmap);
    EXPECT_TRUE(shot.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
  }
}

}  // namespace
