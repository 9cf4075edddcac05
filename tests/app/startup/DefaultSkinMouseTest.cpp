// The default skin as a DJ meets it: the program is started with it,
// generated tracks (and a video) are loaded on decks A and B, and every
// control the skin places, on the window and on the pages of the skin's own
// groups (reached with their tabs), is clicked, held or turned with the real
// pointer (XTest events through the X server), each checked by its effect on
// the engine, the files or the video output.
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
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <string>
#include <thread>
#include <vector>

#include "DeckVideoDrop.h"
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
#include "effects/EffectDynamics.h"
#include "app/core/AppSettings.h"
#include "dialogs/BpmDialog.h"
#include "dialogs/CCatchEventsDialog.h"
#include "platform/SoundDevice.h"
#include "library/CQVAbstractList.h"
#include "dialogs/KaraokeSingersListFrame.h"
#include "library/CQVBrowser.h"
#include "app/handlers/LibraryHandlers.h"
#include "audio/players/CSamplerPlayer.h"
#include "audio/recording/QVRecorder.h"
#include "skin/controls/CQVDropDownList.h"
#include "timecode/CLiveInputSource.h"
#include "video/QVVideoPreviewControl_GL.h"
#include "video/QVVideoPreviewFrame.h"
#include "video/VideoProgramSelection.h"
#include "video/VideoPrograms.h"
#include "video/VideoState.h"
#include "video/VideoWindow.h"
#include "library/CQVPlaylist.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVEditText.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/controls/CQVVUMeter.h"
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
#include "support/X11PointerStep.h"
#include "support/X11WindowImage.h"
#include "platform/NativeWindow.h"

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
    Settle();
  }

  // The program's lights, labels and queued work follow on its GUI tick: two
  // ticks have run once this returns (or the program has ended), and the
  // toolkit's own work meanwhile, as in the running program (pointer events
  // it holds back for its next frame).
  static void Settle() {
    for (int tick = 0; tick < 2; ++tick) {
      const int counter = g_guiTickCounter;
      ASSERT_TRUE(RunToolkitUntil([&] { return g_guiTickCounter != counter || !g_mainWindow; }, 10s))
          << "the GUI tick stopped";
    }
  }
  // A fixed time, only where a check must see that something does NOT
  // happen; the instrumented threads check runs several times slower.
#if defined(__SANITIZE_THREAD__)
  static constexpr int kSlow = 4;
#else
  static constexpr int kSlow = 1;
#endif
  static void SettleFor(std::chrono::milliseconds time) {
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

  // Each pointer step returns once the program has handled it.
  void MoveTo(const wxPoint& p) {
    FMouse.MouseMove(p);
    FAt = p;
    Delivered();
  }
  // The simulator's connection to the X server sends what it queued only
  // with its next request: a move to where the pointer already is pushes a
  // press or release out at once.
  void Down() {
    FMouse.MouseDown();
    FMouse.MouseMove(FAt);
    FDown = true;
    Delivered();
  }
  void Up() {
    FMouse.MouseUp();
    FMouse.MouseMove(FAt);
    FDown = false;
    Delivered();
  }
  // One still queued after a second is pushed out again.
  void Delivered() {
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (hmtest::AwaitX11PointerStep(FAt.x, FAt.y, FDown, 1s)) return;
      FMouse.MouseMove(FAt);
    }
    ADD_FAILURE() << "the pointer step to " << FAt.x << "," << FAt.y << (FDown ? " (held)" : "") << " never arrived";
  }

  // A left click at a point of the control (the middle unless told).
  void Click(const char* name, int deck, double fx = 0.5, double fy = 0.5) {
    QVCustomControl* control = Placed(name, deck);
    if (!control) return;
    MoveTo(At(control, fx, fy));
    Down();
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
    ASSERT_TRUE(ClickUntil(tab.c_str(), -1, [&] { return g->GetCurrentIndex() == page; })) << tab;
  }
  // The page of a deck's group: 0 the deck, 1 cue points, 2 loops, 3
  // effects, 4 line input.
  void ShowDeckPage(int deck, int page) {
    const std::string group = std::string("_deck_") + static_cast<char>('a' + deck);
    ShowPage(group.c_str(), page);
  }

  // A click whose effect done() tells, waited for; false when it did not
  // come.
  bool ClickUntil(const char* name, int deck, const std::function<bool()>& done, double fx = 0.5, double fy = 0.5) {
    QVCustomControl* control = Placed(name, deck);
    if (!control) return false;
    MoveTo(At(control, fx, fy));
    Down();
    Up();
    return RunUntil(done, 5s);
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
  // (negative: to the left), or as many up (negative: down) when
  // `vertically` (near the screen's edge); two degrees per pixel.
  void Turn(const char* name, int deck, int pixels, bool vertically = false, int steps = 8) {
    QVCustomControl* control = Placed(name, deck);
    if (!control) return;
    const wxPoint centre = At(control);
    MoveTo(centre);
    Down();
    for (int i = 1; i <= steps; ++i)
      MoveTo(vertically ? wxPoint(centre.x, centre.y - pixels * i / steps) : wxPoint(centre.x + pixels * i / steps, centre.y));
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
    Settle();
  }

  // Beat tracks at 120 and 125 BPM loaded and analysed on decks A and B.
  void LoadTracksAt120And125() {
    const std::string a = FMusic / "a.wav", b = FMusic / "b.wav";
    ASSERT_TRUE(WriteBeatTrack(a, 120.0, 440.0));
    ASSERT_TRUE(WriteBeatTrack(b, 125.0, 440.0));
    LoadTrack(0, a);
    LoadTrack(1, b);
    ASSERT_GT(g_decks[0]->GetBPM(), 100.0f);
    ASSERT_GT(g_decks[1]->GetBPM(), 100.0f);
  }

  void TearDown() override {
    StartedProgramFixture::TearDown();
    FGateway.reset();
  }

  std::unique_ptr<hmtest::AnsweringDialogGateway> FGateway;
  wxUIActionSimulator FMouse;
  wxPoint FAt;
  bool FDown = false;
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

  // Microphone gain and equaliser, each with its value; the kills; talk
  // over and on air.
  Turn("mic_gain", -1, 10);
  EXPECT_GT(g_mixer->GetMicGain(), 0.5f);
  EXPECT_NE(Text("mic_gain_val", -1), "");
  for (auto [knob, band, value, kill] :
       {std::tuple{"mic_eq_low", 1, "mic_eq_low_val", "mic_kill_low"}, {"mic_eq_mid", 2, "mic_eq_mid_val", "mic_kill_mid"},
        {"mic_eq_high", 3, "mic_eq_high_val", "mic_kill_high"}}) {
    Turn(knob, -1, -20);
    EXPECT_LT(g_micChannel->GetEQ(band), -1.0f) << knob;
    EXPECT_NE(Text(value, -1), "") << value;
    EXPECT_TRUE(ClickUntil(kill, -1, [band = band] { return g_micChannel->GetEQKill(band) == 1; })) << kill;
    EXPECT_TRUE(ClickUntil(kill, -1, [band = band] { return g_micChannel->GetEQKill(band) == 0; })) << kill;
  }
  EXPECT_TRUE(ClickUntil("talkover", -1, [] { return g_mixer->GetTalkOver() == 1; }));
  EXPECT_TRUE(ClickUntil("talkover", -1, [] { return g_mixer->GetTalkOver() == 0; }));
  EXPECT_TRUE(ClickUntil("onair", -1, [] { return g_mixer->GetMicOnAir() == 1; }));
  EXPECT_TRUE(ClickUntil("onair", -1, [] { return g_mixer->GetMicOnAir() == 0; }));
  Placed("vm_microphone", -1);
  for (const char* caption : {"label_gain_mic", "label_eqlow_mic", "label_eqmid_mic", "label_eqhigh_mic"})
    EXPECT_NE(Text(caption, -1), "") << caption;

  // The strips' values and names.
  for (int deck = 0; deck < 4; ++deck) {
    for (const char* value : {"deck_gain_val", "deck_eq_low_val", "deck_eq_mid_val", "deck_eq_high_val"}) {
      Placed(value, deck);
      EXPECT_NE(Text(value, deck), "") << value << " " << deck;
    }
    EXPECT_EQ(Text("label_deck", deck), std::string("Deck ") + static_cast<char>('A' + deck));
  }

  // The crossfader's lock to the video crossfader: on at start.
  EXPECT_EQ(ButtonState("lock_crossfaders", -1), 1);
  EXPECT_TRUE(ClickUntil("lock_crossfaders", -1, [] { return g_lockCrossfaders == 0; }));
  EXPECT_TRUE(ClickUntil("lock_crossfaders", -1, [] { return g_lockCrossfaders == 1; }));

  // The limiter switch shows and switches the master limiter.
  ASSERT_NE(g_masterDynamics, nullptr);
  const int limiter = g_masterDynamics->IsActive();
  EXPECT_EQ(ButtonState("limiter", -1), limiter);
  EXPECT_TRUE(ClickUntil("limiter", -1, [&] { return g_masterDynamics->IsActive() == !limiter; }));
  EXPECT_EQ(ButtonState("limiter", -1), !limiter);
  EXPECT_EQ(ReadSettingInt("Limiter"), !limiter);
  EXPECT_TRUE(ClickUntil("limiter", -1, [&] { return g_masterDynamics->IsActive() == limiter; }));

  // Headphones: the level knob turned down lowers the headphone level; the
  // split switch puts the cued channels on the left ear and the master on
  // the right (deck A not cued here: the left stays silent, the right
  // carries it).
  Turn("monitor_gain", -1, -20);
  EXPECT_LT(g_mixer->GetMonitorGain(), -1.0f);
  EXPECT_NE(Text("monitor_gain_val", -1), "");
  Click("deck_monitor", 0);
  ASSERT_EQ(g_mixer->GetCueLevel(0), 0.0f);
  auto headphoneSides = [&](double* left, double* right) {
    hmtest::ToneSource tone(1000.0);
    CAudioSignalSource* own = channel->GetSource();
    channel->SetSource(&tone);
    constexpr int kFrames = 1024;
    std::vector<float> decks[4], samplerMic(2 * kFrames), cue(2 * kFrames), master(2 * kFrames);
    float* deckBuses[4];
    for (int i = 0; i < 4; ++i) {
      decks[i].assign(2 * kFrames, 0.0f);
      deckBuses[i] = decks[i].data();
    }
    *left = *right = 0.0;
    for (int block = 0; block < 8; ++block) {
      g_mixer->Render(deckBuses, samplerMic.data(), cue.data(), master.data(), kFrames);
      if (block < 4) continue;  // past the gain ramps
      for (int f = 0; f < kFrames; ++f) {
        *left += std::fabs(cue[2 * f]);
        *right += std::fabs(cue[2 * f + 1]);
      }
    }
    channel->SetSource(own);
  };
  EXPECT_TRUE(ClickUntil("phones_split", -1, [] { return ButtonState("phones_split", -1) == 1; }));
  double left = 0.0, right = 0.0;
  headphoneSides(&left, &right);
  EXPECT_LT(left, right * 1e-3) << "split: the cue (nothing cued) left, the master right";
  EXPECT_TRUE(ClickUntil("phones_split", -1, [] { return ButtonState("phones_split", -1) == 0; }));
  headphoneSides(&left, &right);
  EXPECT_NEAR(left, right, right * 1e-3) << "not split: the same on both ears";
  Click("deck_monitor", 0);
}

// The master meters carry a clip light on top: dark while the output stays
// below full scale, lit red while a sample reached it in the last second.
TEST_F(DefaultSkinMouseTest, ClipLightShowsAFullScaleOutput) {
  g_audioRouter->OpenDevices(-1, -1, CQVAudioRouter::kDefaultBufferFrames, nullptr, 1);  // we render
  if (g_masterDynamics->IsActive()) ClickUntil("limiter", -1, [] { return !g_masterDynamics->IsActive(); });
  auto* meter = FindSkinControlAs<CQVVUMeter>("vm_masterl", -1);
  ASSERT_NE(meter, nullptr);
  Placed("vm_masterl", -1);
  // The clip light's middle, in the meter's own picture, and the gap below
  // it that keeps it apart from the bar.
  auto pixel = [&](int y) {
    wxColour colour;
    meter->FMemoryDC.GetPixel(meter->GetSize().GetWidth() / 2, y, &colour);
    return colour;
  };
  auto red = [&] { return pixel(4).Red() > 200 && pixel(4).Green() < 80; };
  CQVMixerChannel* channel = g_deckChannels[0];
  CAudioSignalSource* own = channel->GetSource();
  std::vector<float> out(2 * 512);
  // Each wait renders a block, so the meters keep reading the tone.
  auto renderUntil = [&](const std::function<bool()>& done) {
    return RunUntil(
        [&] {
          g_audioRouter->OutputStep(out.data(), 512, 2);
          return done();
        },
        10s);
  };
  hmtest::ToneSource quiet(1000.0, 0.3f);
  channel->SetSource(&quiet);
  EXPECT_TRUE(renderUntil([&] { return meter->GetLevelDb() > -30.0f; })) << "the meter shows the tone";
  EXPECT_FALSE(red()) << "a tone below full scale";
  EXPECT_EQ(g_audioRouter->IsClipping(), 0);
  hmtest::ToneSource loud(1000.0, 4.0f);
  channel->SetSource(&loud);
  EXPECT_TRUE(renderUntil(red)) << "the output clips";
  EXPECT_EQ(g_audioRouter->IsClipping(), 1);
  EXPECT_LT(pixel(8).Red() + pixel(8).Green() + pixel(8).Blue(), 60) << "a dark gap under the light";
  channel->SetSource(&quiet);
  EXPECT_TRUE(renderUntil([&] { return !red(); })) << "the light goes out when the output is back below full scale";
  channel->SetSource(own);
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
  // A second of the mix recorded, more than the half the file must hold.
  EXPECT_TRUE(RunUntil([] { return g_audioRouter->GetRecorder()->GetSeconds() >= 1.0f; }, 20s));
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
  ASSERT_NO_FATAL_FAILURE(LoadTracksAt120And125());
  CSoundSource* deckA = g_decks[0];
  CSoundSource* deckB = g_decks[1];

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
  // Reset puts the pitch back: slowly (a tenth of a percent every tenth GUI
  // tick, 15 s from the synced pitch), so deck A's controls are tried
  // meanwhile and the pitch is checked after them.
  Click("deck_reset_pitch", 1);
  EXPECT_NE(SliderValue("deck_pitch", 1), 0);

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
    // Each cue a tenth of a second of the song after the one before.
    const double set = deckA->GetPlayPosition();
    ASSERT_TRUE(RunUntil([&] { return deckA->GetPlayPosition() > set + kRate / 10; }, 10s));
  }
  EXPECT_GT(deckA->GetCuePoint(3), 44);

  // A 4-beat loop repeats: the position stays inside it past its length.
  Click("deck_loop_4", 0);
  ASSERT_EQ(deckA->IsLoopActive(), 1);
  EXPECT_EQ(ButtonState("deck_loop_4", 0), 1);
  const int start = deckA->GetLoopStart(), end = deckA->GetLoopEnd();
  EXPECT_NEAR(end - start, 4 * 60.0 / deckA->GetBPM() * kRate, kRate / 20);
  EXPECT_TRUE(RunUntil([&] { return deckA->GetLoopPassCount() > 0; }, 20s)) << "the loop repeats";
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
  const double loopIn = deckA->GetPlayPosition();
  ASSERT_TRUE(RunUntil([&] { return deckA->GetPlayPosition() > loopIn + 0.6 * kRate; }, 10s));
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
  EXPECT_TRUE(RunUntil([&] { return deckA->GetPlayPosition() != before; }, 10s)) << "the held scratch moves the song";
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
  EXPECT_TRUE(RunUntil([] { return SliderValue("deck_pitch", 1) == 0; }, 30s)) << "the reset ended at pitch 0";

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

  // A click on the pitch value resets the pitch (from 1 %: ten steps of the
  // slow reset).
  ClickPitch(1, -100);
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
  // Past the first 0.8 s of output (0.9 s of the song at this rate): the
  // stretcher and the device's buffer hold only the playing song.
  const double started = deckA->GetPlayPosition();
  ASSERT_TRUE(RunUntil([&] { return deckA->GetPlayPosition() > started + 0.9 * kRate; }, 20s));
  const std::size_t bytes = 4 * kRate / 2;
  platform::StartVirtualSoundCapture(bytes);
  ASSERT_TRUE(RunUntil([&] { return platform::GetVirtualSoundCaptureSize() >= bytes; }, 20s));
  const double locked = CapturedFrequency(platform::TakeVirtualSoundCapture());
  Click("deck_key_lock", 0);
  EXPECT_TRUE(RunUntil([&] { return deckA->GetKeyLock() == 0; }, 5s));
  const double unlocked = deckA->GetPlayPosition();
  ASSERT_TRUE(RunUntil([&] { return deckA->GetPlayPosition() > unlocked + 0.6 * kRate; }, 20s));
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
  // Hints on and off.
  const int hints = ReadSettingInt("ShowHints");
  EXPECT_EQ(ButtonState("show_hints", -1), hints);
  EXPECT_TRUE(ClickUntil("show_hints", -1, [&] { return ReadSettingInt("ShowHints") == !hints; }));
  EXPECT_TRUE(ClickUntil("show_hints", -1, [&] { return ReadSettingInt("ShowHints") == hints; }));

  // Full screen on a screen larger than the skin: no question, the skin in
  // the middle of the screen; the button, moved with it, goes back.
  auto* main = dynamic_cast<wxTopLevelWindow*>(static_cast<wxWindow*>(g_mainWindow));
  ASSERT_NE(main, nullptr);
  const wxRect screen = wxDisplay(main).GetGeometry();
  Click("maximize", -1);
  ASSERT_TRUE(RunUntil([&] { return main->IsFullScreen(); }, 10s));
  EXPECT_TRUE(RunUntil([&] { return g_mainWindow->FContentX == (screen.width - 1280) / 2 &&
                                    g_mainWindow->FContentY == (screen.height - 720) / 2; }, 10s));
  Settle();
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
  EXPECT_TRUE(RunToolkitUntil([&] { return search->GetText() == "dub"; }, 10s));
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
  EXPECT_TRUE(RunUntil([] {
    QVCustomControl* play = FindSkinControl("deck_play_pause", 0);
    return play && play->IsShownOnScreen();
  }, 10s));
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
  SettleFor(300ms);
  EXPECT_EQ(deck->IsPlaying(), 0) << "in learn mode a click only picks the control";
  int id = -1, target = -2;
  GetLearnTarget(&id, &target);
  EXPECT_EQ(id, GetActionIdByName("deck_play_pause"));
  EXPECT_EQ(target, 0);
  FMouse.Char('j');
  FMouse.MouseMove(FAt);
  EXPECT_TRUE(RunToolkitUntil([] { return g_keyShortcuts['J'][0].controlId == GetActionIdByName("deck_play_pause"); }, 10s));
  SettleFor(300ms);
  EXPECT_EQ(g_keyShortcuts['J'][0].controlId, GetActionIdByName("deck_play_pause"));
  EXPECT_EQ(deck->IsPlaying(), 0);

  Click("learn", -1);
  EXPECT_EQ(IsLearnMode(), 0);
  EXPECT_EQ(ButtonState("learn", -1), 0);
  FMouse.Char('j');
  FMouse.MouseMove(FAt);
  EXPECT_TRUE(RunUntil([&] { return deck->IsPlaying() != 0; }, 5s)) << "the learned key plays the deck";
}

// The cue points page of a deck: an empty hot cue stores the position, Set
// stores it into a cue, Clear deletes the chosen one, cue in and out; set
// cue, start; held fast search buttons move the song; a stored hot cue plays
// from there; scratch and brake switch; cue play goes back to the cue;
// Eject unloads the deck.
TEST_F(DefaultSkinMouseTest, CuePointsPageOfADeck) {
  const std::string a = FMusic / "a.wav";
  ASSERT_TRUE(WriteBeatTrack(a, 120.0, 440.0, 8));
  LoadTrack(0, a);
  CSoundSource* deck = g_decks[0];
  auto seek = [&](double seconds) {
    Click("deck_pos", 0, seconds / 8.0);
    ASSERT_TRUE(RunUntil([&] { return std::abs(deck->GetPlayPosition() - seconds * kRate) < kRate / 2; }, 5s))
        << deck->GetPlayPosition();
  };
  ShowDeckPage(0, 1);
  EXPECT_EQ(Text("label_cue_points", 0), "Cue points");
  auto near = [&](int slot, double seconds) { return std::abs(deck->GetCuePoint(slot) - seconds * kRate) < kRate / 2; };
  seek(2.0);
  EXPECT_TRUE(ClickUntil("deck_setcuepos_5", 0, [&] { return near(4, 2.0); }));
  // Empty cues take the position; a second set moves one.
  for (int slot = 5; slot < 10; ++slot) {
    const std::string name = "deck_cuepos_" + std::to_string(slot + 1);
    EXPECT_TRUE(ClickUntil(name.c_str(), 0, [&] { return near(slot, 2.0); })) << name;
  }
  seek(3.0);
  for (auto [name, slot] : {std::pair{"deck_setcuepos_10", 9}, {"deck_cue_in", 10}, {"deck_cue_out", 11}})
    EXPECT_TRUE(ClickUntil(name, 0, [&, slot = slot] { return near(slot, 3.0); })) << name;
  EXPECT_EQ(deck->GetCueSlot(), 11);
  EXPECT_TRUE(ClickUntil("deck_cuepos_clear", 0, [&] { return deck->GetCuePoint(11) <= 44; }));
  for (int slot = 1; slot <= 10; ++slot) {
    const std::string name = "deck_setcuepos_" + std::to_string(slot);
    Placed(name.c_str(), 0);
  }
  // Set cue stores the chosen cue at the position; Start goes to the top.
  seek(4.0);
  EXPECT_TRUE(ClickUntil("deck_setcue", 0, [&] { return near(deck->GetCueSlot(), 4.0); }));
  EXPECT_TRUE(ClickUntil("deck_back_to_top", 0, [&] { return deck->GetPlayPosition() < kRate / 10; }));
  // Held search buttons move the song while held.
  seek(4.0);
  for (auto [name, forward] : {std::pair{"deck_fwd", true}, {"deck_rev", false}}) {
    const double at = deck->GetPlayPosition();
    Press(name, 0);
    EXPECT_TRUE(RunUntil([&, forward = forward] { return forward ? deck->GetPlayPosition() > at + kRate / 4
                                                                 : deck->GetPlayPosition() < at - kRate / 4; },
                         5s))
        << name;
    Release();
  }
  // A stored hot cue plays from there; scratch mode and the brake switch.
  EXPECT_TRUE(ClickUntil("deck_cuepos_5", 0, [&] { return deck->IsPlaying() != 0; }));
  EXPECT_LT(deck->GetPlayPosition(), 2.5 * kRate);
  const int scratch = deck->GetScratchMode();
  EXPECT_TRUE(ClickUntil("deck_scratch", 0, [&] { return deck->GetScratchMode() != scratch; }));
  EXPECT_TRUE(ClickUntil("deck_scratch", 0, [&] { return deck->GetScratchMode() == scratch; }));
  EXPECT_TRUE(ClickUntil("deck_brake", 0, [&] { return deck->GetBrake() == 1; }));
  EXPECT_EQ(ButtonState("deck_brake", 0), 1);
  EXPECT_TRUE(ClickUntil("deck_brake", 0, [&] { return deck->GetBrake() == 0; }));
  // Cue play goes back to the chosen cue and plays.
  ASSERT_TRUE(RunUntil([&] { return deck->GetPlayPosition() > 4.5 * kRate || !deck->IsPlaying(); }, 10s));
  EXPECT_TRUE(ClickUntil("deck_cue_play", 0, [&] { return deck->IsPlaying() && deck->GetPlayPosition() < 4.4 * kRate; }));
  // Eject, on a playing deck after the question (answered yes).
  EXPECT_TRUE(ClickUntil("deck_unload", 0, [&] { return deck->IsLoaded() == 0; }));
}

// The loops page of a deck: the short and long beat loops, moving the loop
// by its length, leaving and re-entering it, storing it into the five loop
// slots and sending it to a sampler pad; bar jumps.
TEST_F(DefaultSkinMouseTest, LoopsPageOfADeck) {
  const std::string a = FMusic / "a.wav";
  ASSERT_TRUE(WriteBeatTrack(a, 120.0, 440.0, 40));
  LoadTrack(0, a);
  CSoundSource* deck = g_decks[0];
  // Playing from 2 s; each loop holds the deck near there, so even the
  // longest (16 s) ends inside the song.
  Click("deck_pos", 0, 2.0 / 40.0);
  ASSERT_TRUE(RunUntil([&] { return std::abs(deck->GetPlayPosition() - 2.0 * kRate) < kRate / 2; }, 5s));
  Click("deck_play_pause", 0);
  ASSERT_TRUE(RunUntil([&] { return deck->IsPlaying() != 0; }, 5s));
  ShowDeckPage(0, 2);
  EXPECT_EQ(Text("label_loop", 0), "Loop");
  for (auto [name, beats] : {std::pair{"deck_loop_sixteenth", 4}, {"deck_loop_eighth", 8}, {"deck_loop_quarter", 16},
                             {"deck_loop_half", 32}, {"deck_loop_16", 1024}, {"deck_loop_32", 2048}}) {
    EXPECT_TRUE(ClickUntil(name, 0, [&, beats = beats] { return deck->GetLoopBeats64() == beats; })) << name;
    EXPECT_TRUE(RunUntil([&, name = name] { return ButtonState(name, 0) == 1; }, 5s)) << name << " lit";
  }
  EXPECT_TRUE(ClickUntil("deck_loop_32", 0, [&] { return deck->IsLoopActive() == 0; })) << "the same size leaves it";
  // A half-beat loop moved forward and back by its length.
  ASSERT_TRUE(ClickUntil("deck_loop_half", 0, [&] { return deck->IsLoopActive() != 0; }));
  const int start = deck->GetLoopStart(), length = deck->GetLoopLength();
  EXPECT_TRUE(ClickUntil("deck_loop_next", 0, [&] { return std::abs(deck->GetLoopStart() - (start + length)) < 64; }));
  EXPECT_TRUE(ClickUntil("deck_loop_prev", 0, [&] { return std::abs(deck->GetLoopStart() - start) < 64; }));
  // Stored into each empty loop slot.
  for (int slot = 0; slot < 5; ++slot) {
    const std::string name = "deck_loop" + std::to_string(slot + 1);
    EXPECT_TRUE(ClickUntil(name.c_str(), 0, [&] { return deck->IsLoopSlotEmpty(slot) == 0; })) << name;
  }
  // Sent to the first sampler pad through the drop-down.
  static int pick = 0;
  SetPopupMenuHook([](wxWindow* window, wxMenu*) {
    wxCommandEvent event(wxEVT_MENU, 3000 + pick);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
  });
  pick = 1;
  EXPECT_TRUE(ClickUntil("dropdown_send_loop_to", 0, [] { return g_samplers[0] && g_samplers[0]->IsLoaded(); }));
  SetPopupMenuHook(nullptr);
  // Out, then in again.
  EXPECT_TRUE(ClickUntil("deck_loop_out_or_reloop", 0, [&] { return deck->IsLoopActive() == 0; }));
  EXPECT_TRUE(ClickUntil("deck_loop_out_or_reloop", 0, [&] { return deck->IsLoopActive() != 0; }));
  EXPECT_TRUE(ClickUntil("deck_loop_out_or_reloop", 0, [&] { return deck->IsLoopActive() == 0; }));
  // Bar jumps move by four beats.
  ShowDeckPage(0, 0);
  Click("deck_play_pause", 0);
  ASSERT_TRUE(RunUntil([&] { return deck->IsPlaying() == 0; }, 5s));
  ShowDeckPage(0, 2);
  EXPECT_EQ(Text("label_skipbeat", 0), "Skip");
  const double bar = 4 * 60.0 / deck->GetBPM() * kRate;
  for (auto [name, sign] : {std::pair{"deck_skip_bar", 1}, {"deck_skip_bar_prev", -1}}) {
    const double at = deck->GetPlayPosition();
    EXPECT_TRUE(ClickUntil(name, 0, [&, sign = sign] { return std::abs(deck->GetPlayPosition() - at - sign * bar) < kRate / 20; }))
        << name;
  }
}

// The effects page of a deck: each of the seven effects switched on and
// off, its mix and parameters turned, their values shown; the line input
// page: line in and timecode (each showing its state, timecode taking the
// line input along), relative mode, tempo match and sync to A or B, the jog
// slider; every deck's tabs reach every page.
TEST_F(DefaultSkinMouseTest, EffectsAndLineInputPagesOfADeck) {
  ASSERT_NO_FATAL_FAILURE(LoadTracksAt120And125());
  CSoundSource* deckA = g_decks[0];
  CSoundSource* deckB = g_decks[1];
  CQVMixerChannel* channel = g_deckChannels[0];
  ShowDeckPage(0, 3);
  EXPECT_EQ(Text("label_effects", 0), "Effects");
  for (auto [fx, type] : {std::pair{"flanger", 4}, {"echo", 9}, {"beatwaw", 0}, {"reverb", 8}, {"delay", 7},
                          {"pan", 1}, {"phaser", 10}}) {
    const std::string on = std::string("deck_fx_") + fx;
    EXPECT_TRUE(ClickUntil(on.c_str(), 0, [&, type = type] { return channel->IsEffectOn(type) == 1; })) << on;
    EXPECT_EQ(Text((on + "_drywet_val").c_str(), 0), "100%") << on;
    // Each parameter knob turned shows its value (the effects that have no
    // such parameter keep theirs at 0).
    for (const char* part : {"_param1", "_param2"}) {
      const std::string knob = on + part;
      const int value = SliderValue(knob.c_str(), 0);
      Turn(knob.c_str(), 0, value > 500 ? -30 : 30, false, 3);
      EXPECT_TRUE(RunUntil([&] { return SliderValue(knob.c_str(), 0) != value; }, 5s)) << knob;
      const int turned = SliderValue(knob.c_str(), 0);
      EXPECT_EQ(Text((knob + "_val").c_str(), 0), std::to_string(turned / 10) + "%") << knob;
    }
    // Turning the mix down below half switches the effect off.
    Turn((on + "_drywet").c_str(), 0, -200, true, 4);
    EXPECT_TRUE(RunUntil([&, type = type] { return channel->GetEffectMix(type) < 0.5f; }, 5s)) << on;
    EXPECT_EQ(ButtonState(on.c_str(), 0), 0) << on;
  }

  // Tempo: B synced to A; A sped up by 4 % and synced to B, back to 120;
  // A sped up again and B matched to it; each button where the deck's line
  // input page holds it.
  ShowDeckPage(0, 4);
  ShowDeckPage(1, 4);
  EXPECT_EQ(Text("label_sync", 0), "Sync");
  EXPECT_TRUE(ClickUntil("deck_sync_to_a", 1, [&] { return std::abs(deckB->GetTargetRate() - 120.0 / 125.0) < 0.002; }))
      << deckB->GetTargetRate();
  ClickPitch(0, -400);
  ASSERT_NEAR(deckA->GetTargetRate(), 1.04, 0.002);
  EXPECT_TRUE(ClickUntil("deck_sync_to_b", 0, [&] { return std::abs(deckA->GetTargetRate() - 1.0) < 0.002; }))
      << deckA->GetTargetRate();
  ClickPitch(0, -400);
  EXPECT_TRUE(ClickUntil("deck_match", 1, [&] { return std::abs(deckB->GetTargetRate() - 1.04 * 120.0 / 125.0) < 0.002; }))
      << deckB->GetTargetRate();

  CLiveInputSource* input = g_lineInputs[0];
  ASSERT_NE(input, nullptr);
  EXPECT_TRUE(ClickUntil("deck_analogin", 0, [&] { return channel->GetSource() == input; }));
  EXPECT_EQ(deckA->GetExternalControl(), 1);
  EXPECT_TRUE(ClickUntil("deck_analogin", 0, [&] { return channel->GetSource() == deckA; }));
  EXPECT_TRUE(ClickUntil("deck_timecodein", 0, [&] { return input->GetTimecodeControl() == 1; }));
  EXPECT_EQ(ButtonState("deck_timecodein", 0), 1);
  EXPECT_EQ(ButtonState("deck_analogin", 0), 1) << "timecode takes the line input along";
  EXPECT_EQ(channel->GetSource(), input);
  EXPECT_TRUE(ClickUntil("deck_timecode_relative", 0, [&] { return input->GetRelativeMode() == 1; }));
  EXPECT_TRUE(ClickUntil("deck_timecode_relative", 0, [&] { return input->GetRelativeMode() == 0; }));
  EXPECT_TRUE(ClickUntil("deck_timecodein", 0, [&] { return input->GetTimecodeControl() == 0; }));
  EXPECT_EQ(ButtonState("deck_analogin", 0), 0);
  EXPECT_EQ(channel->GetSource(), deckA);
  // The jog slider moves the paused song.
  ShowDeckPage(0, 0);
  if (deckA->IsPlaying()) Click("deck_play_pause", 0);
  ASSERT_TRUE(RunUntil([&] { return deckA->IsPlaying() == 0; }, 5s));
  ShowDeckPage(0, 4);
  Click("deck_pos", 0, 0.5);
  ASSERT_TRUE(RunUntil([&] { return std::abs(deckA->GetPlayPosition() - 0.5 * kSeconds * kRate) < kRate / 4; }, 5s));
  const double at = deckA->GetPlayPosition();
  QVCustomControl* jog = Placed("deck_jw", 0);
  ASSERT_NE(jog, nullptr);
  MoveTo(At(jog, 0.05));
  Down();
  double moved = 0.0;
  for (int step = 1; step <= 8; ++step) {
    MoveTo(At(jog, 0.05 + 0.05 * step));
    moved = std::max(moved, std::abs(deckA->GetPlayPosition() - at));
  }
  Up();
  Settle();
  EXPECT_GT(moved, kRate / 100.0) << "the paused deck moved with the jog";

  for (int deck = 1; deck < 4; ++deck)
    for (int page : {1, 2, 3, 0}) ShowDeckPage(deck, page);
}

// The side panel's list and automix pages: lists made and deleted, the
// playlist saved, cleared, loaded and filled from a folder, its rows
// removed, moved, shuffled, coloured and filtered, the tag editor, the
// information window, random order and the pre-listen position; automix
// and its fades, the crossfader curve, the headphones' cue/master mix.
TEST_F(DefaultSkinMouseTest, ListAndAutomixPages) {
  hmtest::AnsweringDialogGateway& gateway = *FGateway;
  auto* view = FindSkinControlAs<CQVPlaylist>("playlist", -1);
  auto* browser = FindSkinControlAs<CQVBrowser>("browser", -1);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(browser, nullptr);
  // Six songs in a folder.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(WriteBeatTrack(FMusic / ("song" + std::to_string(i) + ".wav"), 120.0 + i, 440.0, 1));
  struct Restore {
    ~Restore() {
      SetLibraryDialogChooser(nullptr);
      SetDialogModalRunner(nullptr);
      SetPopupMenuHook(nullptr);
    }
  } restore;
  static std::string chosen;
  SetLibraryDialogChooser([](const TLibraryDialogRequest&, wxArrayString* paths) {
    paths->Add(wxString::FromUTF8(chosen));
    return 1;
  });
  // A click on a row of the playlist view: the cursor goes there and the
  // row is selected.
  auto clickRow = [&](int wanted) {
    for (int y = 0; y < view->GetSize().GetHeight(); ++y) {
      int row = -1, column = -1, inColumn = -1;
      view->HitTest(40, y, &row, &column, &inColumn);
      if (row != wanted) continue;
      MoveTo(view->GetScreenPosition() + wxPoint(40, y + 3));
      Down();
      Up();
      ASSERT_TRUE(RunUntil([&] { return view->GetMainCursor() == wanted; }, 5s)) << wanted;
      return;
    }
    ADD_FAILURE() << "no row " << wanted;
  };

  ShowPage("_side", 0);
  // A new list, chosen in the browser with the pointer.
  auto listRow = [&] {
    browser->RefreshRows();
    for (int row = 0; row < browser->FRowCount; ++row)
      if (browser->RowEntry(row).FRow.FCaption == "Warm-up") return row;
    return -1;
  };
  gateway.FTextAnswer = "Warm-up";
  EXPECT_TRUE(ClickUntil("list_new", -1, [&] { return listRow() >= 0; }));
  const int row = listRow();
  ASSERT_GE(row, 0);
  int y = 0;
  while (y < browser->GetSize().GetHeight() && browser->RowUnderPointer(y) != row) ++y;
  CQVAbstractList* shown = view->GetList();
  MoveTo(browser->GetScreenPosition() + wxPoint(60, y + 2));
  Down();
  Up();
  ASSERT_TRUE(RunUntil([&] { return browser->FSelectedRow == row && view->GetList() != shown; }, 5s));

  // Filled from a folder, saved, cleared (after the question), loaded.
  chosen = FMusic.Path();
  EXPECT_TRUE(ClickUntil("add_dir", -1, [&] { return view->GetElementCount() == 6; })) << view->GetElementCount();
  chosen = FMusic / "set.zrl";
  EXPECT_TRUE(ClickUntil("list_saveas", -1, [] { return wxFileExists(wxString::FromUTF8(chosen)); }));
  EXPECT_TRUE(ClickUntil("clear", -1, [&] { return view->GetElementCount() == 0; }));
  EXPECT_TRUE(ClickUntil("list_load", -1, [&] { return view->GetElementCount() == 6; })) << view->GetElementCount();
  // Rows moved, shuffled, coloured, removed.
  auto path = [&](int index) {
    wxString text;
    view->GetElementText(index, kColumnFileName, text);
    return text;
  };
  clickRow(2);
  const wxString third = path(2);
  EXPECT_TRUE(ClickUntil("drag_up", -1, [&] { return path(1) == third; }));
  EXPECT_TRUE(ClickUntil("drag_down", -1, [&] { return path(2) == third; }));
  auto order = [&] {
    std::vector<wxString> now;
    for (int i = 0; i < 6; ++i) now.push_back(path(i));
    return now;
  };
  const std::vector<wxString> before = order();
  EXPECT_TRUE(ClickUntil("shuffle", -1, [&] { return order() != before; }));
  clickRow(0);
  for (int colour = 1; colour <= 7; ++colour) {
    const std::string name = "list_color_" + std::to_string(colour);
    EXPECT_TRUE(ClickUntil(name.c_str(), -1, [&] { return view->GetHighlight(0) == colour - 1; })) << name;
  }
  EXPECT_TRUE(ClickUntil("list_color_clear", -1, [&] { return view->GetHighlight(0) == -1; }));
  EXPECT_TRUE(ClickUntil("remove", -1, [&] { return view->GetElementCount() == 5; }));
  // Filters: video shows none of these songs, all shows them again.
  EXPECT_TRUE(ClickUntil("list_filter_video", -1, [&] { return view->GetElementCount() == 0; }));
  EXPECT_EQ(ButtonState("list_filter_video", -1), 1);
  EXPECT_TRUE(ClickUntil("list_filter_audio", -1, [&] { return view->GetElementCount() == 5; }));
  EXPECT_EQ(ButtonState("list_filter_video", -1), 0);
  Placed("list_filter_karaoke", -1);
  EXPECT_TRUE(ClickUntil("list_filter_all", -1, [&] { return view->GetElementCount() == 5; }));
  EXPECT_EQ(ButtonState("list_filter_audio", -1), 0);
  // The tag editor for the cursor's song, the information window, random.
  static int dialogs = 0;
  SetDialogModalRunner([](wxDialog&) {
    ++dialogs;
    return static_cast<int>(wxID_CANCEL);
  });
  clickRow(0);
  EXPECT_TRUE(ClickUntil("list_tag_edit", -1, [] { return dialogs == 1; }));
  EXPECT_TRUE(ClickUntil("show_info_window", -1, [] { return g_infoWindow && g_infoWindow->IsShown(); }));
  g_infoWindow->Hide();
  const int random = ReadSettingInt("Random");
  EXPECT_TRUE(ClickUntil("random", -1, [&] { return ReadSettingInt("Random") != random; }));
  EXPECT_TRUE(ClickUntil("random", -1, [&] { return ReadSettingInt("Random") == random; }));
  // The pre-listen position bar moves the pre-listened song.
  clickRow(0);
  Click("ss_preview", -1);
  ASSERT_TRUE(RunUntil([] { return g_previewPlayer->IsPlaying() != 0; }, 10s));
  EXPECT_TRUE(ClickUntil("preview", -1, [] { return g_previewPlayer->GetPosition() > 100; }, 0.8));
  Click("ss_preview", -1);
  // The list chosen in the browser deleted (after the question).
  EXPECT_TRUE(ClickUntil("list_delete", -1, [&] { return listRow() < 0; }));

  // Automix on and off, a fade to A and to B, the next song; the curve; the
  // cue/master mix in the headphones.
  ShowPage("_side", 1);
  EXPECT_TRUE(ClickUntil("autodj", -1, [] { return ReadSettingInt("AutoMixOn") == 1; }));
  EXPECT_TRUE(ClickUntil("autodj", -1, [] { return ReadSettingInt("AutoMixOn") == 0; }));
  // Fades to A, to B and to the other side (the next song) start at once;
  // a move of the crossfader by hand stops them.
  EXPECT_TRUE(ClickUntil("autodj_to_left", -1, [] { return g_mixer->GetCrossfader() < 55; }));
  Click("crossfader", -1, 0.5);
  int from = g_mixer->GetCrossfader();
  SettleFor(300ms);
  EXPECT_EQ(g_mixer->GetCrossfader(), from) << "the fade stopped";
  EXPECT_TRUE(ClickUntil("autodj_to_right", -1, [&] { return g_mixer->GetCrossfader() > from + 8; }));
  Click("crossfader", -1, 0.8);
  from = g_mixer->GetCrossfader();
  ASSERT_GT(from, 64);
  EXPECT_TRUE(ClickUntil("autodj_next", -1, [&] { return g_mixer->GetCrossfader() < from - 8; })) << "from B to A";
  Click("crossfader", -1, 0.5);
  const int curve = ReadSettingInt("CrossfaderCurve");
  EXPECT_TRUE(ClickUntil("cf_curve", -1, [&] { return ReadSettingInt("CrossfaderCurve") != curve; }, 0.9));
  EXPECT_EQ(Text("cf_curve_val", -1), "Hard");
  const float masterInCue = g_mixer->GetMasterInCue();
  EXPECT_TRUE(ClickUntil("cue_pgm_mix", -1, [&] { return g_mixer->GetMasterInCue() != masterInCue; }, 0.1));
  Placed("status_background_processing", -1);

}

// The side panel's video page: video on at start with the preview in place
// of the enable buttons; its window closed, either button turns it on
// again; the preview shows deck A's video and the effect chosen for it;
// deck B's effect and the transition are chosen; the audio and video
// crossfaders move on their own; the karaoke singers and the About box.
TEST_F(DefaultSkinMouseTest, VideoPage) {
  hmtest::AnsweringDialogGateway& gateway = *FGateway;
  struct Restore {
    ~Restore() { SetPopupMenuHook(nullptr); }
  } restore;
  const std::string video = FMusic / "bars.mp4";
  ASSERT_TRUE(hmtest::MakeBarsVideo(video));
  ShowPage("_side", 2);
  QVVideoPreviewFrame* frame = GetVideoFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(IsVideoEnabled(), 1);
  EXPECT_FALSE(FindSkinControl("enable_video", -1)->IsShown()) << "video is on";
  EXPECT_FALSE(FindSkinControl("enable_karaoke", -1)->IsShown());
  QVVideoPreviewControl_GL* preview = frame->GetPreviewGL();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->GetParent(), Group("_side")->GetPanel(2));
  EXPECT_TRUE(preview->IsShownOnScreen());
  // Its window closed, video is off and the buttons are there to turn it
  // on again: either does.
  for (const char* enable : {"enable_video", "enable_karaoke"}) {
    EXPECT_FALSE(frame->Close(false));
    ASSERT_TRUE(RunUntil([&] { return IsVideoEnabled() == 0 && !frame->IsShown(); }, 5s));
    EXPECT_FALSE(preview->IsShown());
    EXPECT_TRUE(ClickUntil(enable, -1, [&] { return IsVideoEnabled() == 1 && frame->IsShown(); })) << enable;
    EXPECT_TRUE(preview->IsShown()) << enable;
    EXPECT_FALSE(FindSkinControl(enable, -1)->IsShown()) << enable;
  }
  frame->Hide();  // out of the pointer's way; video stays on

  // The video crossfader all the way to deck A, then deck A's video: the
  // preview (its mix in the middle) shows the bars' green.
  EXPECT_TRUE(ClickUntil("cf_video", -1, [] { return g_videoCrossfader.load() < 0.05; }, 0.01));
  hmtest::DropFileOnDeck(0, video);
  const unsigned long previewWindow = platform::X11WindowIdOf(preview->GetHandle());
  auto previewCentre = [&](bool (*looks)(int)) {
    return RunToolkitUntil(
        [&] {
          const wxImage image = hmtest::ReadX11Window(previewWindow);
          return image.IsOk() && looks(hmtest::PixelAt(image, image.GetWidth() / 2, image.GetHeight() / 2));
        },
        60s);
  };
  EXPECT_TRUE(previewCentre(&hmtest::IsBarsGreen)) << "the preview shows deck A";
  // Deck A's effect picked from its drop-down: the preview turns magenta.
  static int pick = 0;
  SetPopupMenuHook([](wxWindow* window, wxMenu*) {
    wxCommandEvent event(wxEVT_MENU, 3000 + pick);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
  });
  pick = kVideoEffectInvert;
  EXPECT_TRUE(ClickUntil("dropdown_video_fx", 0, [] { return GetDeckVideoEffect(0) == kVideoEffectInvert; }));
  EXPECT_TRUE(previewCentre(&hmtest::IsMagenta)) << "deck A's effect shows in the preview";
  pick = 3;
  EXPECT_TRUE(ClickUntil("dropdown_video_fx", 1, [] { return GetDeckVideoEffect(1) == 3; }));
  pick = 1;
  EXPECT_TRUE(ClickUntil("dropdown_video_transition", -1, [] {
    return GetDeckVideoTransition(0) == 1 && GetDeckVideoTransition(1) == 1;
  }));
  // The video crossfader moves the video alone, the audio crossfader the
  // sound alone.
  const int audio = g_mixer->GetCrossfader();
  EXPECT_TRUE(ClickUntil("cf_video", -1, [] { return g_videoCrossfader.load() > 0.95; }, 0.99));
  EXPECT_EQ(g_mixer->GetCrossfader(), audio);
  EXPECT_TRUE(ClickUntil("cf_audio", -1, [] { return g_mixer->GetCrossfader() < 10; }, 0.02));
  EXPECT_GT(g_videoCrossfader.load(), 0.95);
  // The karaoke singers' list and the About box.
  EXPECT_TRUE(ClickUntil("karaoke_singers", -1, [] { return GetKaraokeSingersListFrame() && GetKaraokeSingersListFrame()->IsShown(); }));
  GetKaraokeSingersListFrame()->Hide();
  const std::size_t asked = gateway.FCalls.size();
  EXPECT_TRUE(ClickUntil("about", -1, [&] { return gateway.FCalls.size() == asked + 1; }));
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
  int last = SliderValue("deck_pitch", 0);
  for (int pixel = 1; pixel <= 6; ++pixel) {
    MoveTo(middle + wxPoint(pixel, 0));
    // The toolkit hands a drag's motion on with its next frame.
    ASSERT_TRUE(RunToolkitUntil([&] { return SliderValue("deck_pitch", 0) != last; }, 5s)) << "pixel " << pixel;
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
      {{"deck_search_left", "deck_search_right"},
       "their handlers only set hold counters that nothing reads: placed, they would do nothing"},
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
  EXPECT_TRUE(RunUntil([] { return Text("deck_elapsed", 0) != "00:00.0" && Text("deck_elapsed", 1) != "00:00.0"; }, 20s));
  for (int deck = 0; deck < 2; ++deck) {
    EXPECT_NE(Text("deck_songname", deck).find(deck == 0 ? "Night Drive" : "Morning Run"), std::string::npos)
        << Text("deck_songname", deck);
    EXPECT_NE(Text("deck_bpm", deck).find(deck == 0 ? "124" : "128"), std::string::npos) << Text("deck_bpm", deck);
    EXPECT_EQ(Text("deck_elapsed", deck).rfind("00:", 0), 0u) << Text("deck_elapsed", deck);
    EXPECT_NE(Text("deck_elapsed", deck), "00:00.0") << "the time runs";
  }
  if (const char* path = std::getenv("HM_SCREENSHOT")) {
    MoveTo(wxPoint(640, 1010));  // the pointer away, its tool tip gone
    SettleFor(2s);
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
