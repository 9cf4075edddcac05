// Mixer and effect handlers reached through their skin controls, over a real
// mixer, real deck channels and a microphone channel; texts from the
// English language file.
#include <gtest/gtest.h>
#include <wx/string.h>
#include <wx/utils.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/AppHandlerFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/handlers/MixerHandlers.h"
#include "app/core/SkinControlAccess.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "audio/devices/QVAudioRouter.h"
#include "common/LanguageTexts.h"
#include "common/QVFileSystem.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVDropDownList.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/windows/SkinControlTable.h"

namespace {

// Moves and presses skin controls found by name and deck number, then checks what arrives in the
// mixer, the channels, the value labels and the subsystem hooks. The hooks are plain function
// pointers, so the recorders write into file-level vectors, which SetUp empties. SetUp builds the
// decks, mixer and channels and installs the hooks before it wires the controls, and TearDown puts
// back the settings that tests change. The formatting and path functions need none of this and are
// tested without the fixture.
struct TStateCall {
  std::string name;
  int deck;
  int value;
};
std::vector<TStateCall> g_states;
std::vector<float> g_videoCrossfader;

void RecordState(const char* name, int deck, int value, double, const char*) {
  g_states.push_back({name, deck, value});
}
void RecordVideoCrossfader(float position) { g_videoCrossfader.push_back(position); }

class MixerHandlersTest : public hmtest::AppHandlerFixture {
 protected:
  void SetUp() override {
    AppHandlerFixture::SetUp();
    InstallSkinLanguageVocabulary();
    ASSERT_EQ(LoadLanguageFile(HM_SOURCE_DIR "/languages/english.xml"), 1);
    CreateDecksAndMixer(44100 * 2);
    for (int d = 0; d < kDeckCount; ++d) g_deckChannels[d] = new CQVMixerChannel(g_decks[d], FMain, 0);
    g_micChannel = new CQVMixerChannel(nullptr, FMain, 0);
    TAppSubsystemHooks hooks;
    hooks.setControllerState = &RecordState;
    hooks.setVideoCrossfader = &RecordVideoCrossfader;
    SetAppSubsystemHooks(&hooks);
    g_states.clear();
    g_videoCrossfader.clear();
    // The pass after the lists is the one that fills the drop-downs: the video test repeats it
    // alone to get its items.
    WireMixerRows(kWiringFirstPass);
    WireMixerRows(kWiringAfterLists);
  }

  // The router was built on the mixer and the channels on the decks, so they are deleted before
  // the base class takes down its part. Hooks and file chooser go first.
  void TearDown() override {
    SetAppSubsystemHooks(nullptr);
    SetRecordingFileChooser(nullptr);
    delete g_audioRouter;
    g_audioRouter = nullptr;
    for (auto& channel : g_deckChannels) {
      delete channel;
      channel = nullptr;
    }
    delete g_micChannel;
    g_micChannel = nullptr;
    // These globals outlive a test. The crossfader test clears the lock and the pad test changes
    // an axis, and the latter expects to start from 2 and 1.
    g_lockCrossfaders = 1;
    for (int d = 0; d < kDeckCount; ++d) {
      g_padEffectX[d] = 2;
      g_padEffectY[d] = 1;
    }
    AppHandlerFixture::TearDown();
  }

  CQVButton* Button(const char* name, int deck) { return FindSkinControlAs<CQVButton>(name, deck); }
  CQVSlider* Slider(const char* name, int deck) { return FindSkinControlAs<CQVSlider>(name, deck); }
  std::string Label(const char* name, int deck) {
    auto* text = FindSkinControlAs<CQVStaticText>(name, deck);
    return text ? text->GetText() : "(none)";
  }
  // The two events differ in their first field, 0 and then 1. They pass through the button's own
  // input handling, so a switch button changes its state itself, unlike with SetState. The button
  // must exist.
  void Press(const char* name, int deck) {
    Button(name, deck)->HandleInput(QVInputEvent{0, 0, -1, -1, 1, -1, 0, -1, -1, -1, 32, deck});
    Button(name, deck)->HandleInput(QVInputEvent{1, 0, -1, -1, 1, -1, 0, -1, -1, -1, 32, deck});
  }
  // Loads a song and waits for the deck's one-shot analysis, which would
  // otherwise overwrite the song's gain while a test reads it.
  void LoadAnalysed(int deck) {
    LoadAndSettle(deck);
    for (int i = 0; i < 1000 && !(g_decks[deck]->FLoadState.load() & kDeckLoadAnalysed); ++i)
      wxMilliSleep(10);
    ASSERT_NE(g_decks[deck]->FLoadState.load() & kDeckLoadAnalysed, 0);
  }
  // A move by the user: both slots of the slider run.
  void Move(const char* name, int deck, int value) { Slider(name, deck)->SetValue(value, 1); }
};

TEST(FormatGainText, TenthsWithTheSignAndInfinityAtMinus38) {
  // Covers rounding to one decimal (-3.26 gives -3.3), positive values without a plus sign, and
  // both sides of the limit at -38. A small negative value keeps its minus sign (-0.03), but
  // -0.005 shows none.
  const struct {
    float dB;
    const char* text;
  } cases[] = {{6.04f, "6.0 dB"},    {-3.26f, "-3.3 dB"},  {-0.03f, "-0.0 dB"}, {-0.005f, "0.0 dB"},
               {-37.9f, "-37.9 dB"}, {-38.0f, "- oo"},     {-60.0f, "- oo"},    {12.0f, "12.0 dB"}};
  for (const auto& c : cases) EXPECT_EQ(FormatGainText(c.dB), c.text) << c.dB;
}

TEST(FillLanguageFormat, FillsTheFirstConversionOnly) {
  EXPECT_EQ(FillLanguageFormat("Deck %c", "A"), "Deck A");
  EXPECT_EQ(FillLanguageFormat("%d found, 100%%", "3"), "3 found, 100%");
  // Just the first conversion is replaced; %s and %n after it stay as plain characters, because
  // there is one value to insert.
  EXPECT_EQ(FillLanguageFormat("%s and %s %n", "x"), "x and %s %n");
  EXPECT_EQ(FillLanguageFormat("trailing %", "x"), "trailing %");
}

TEST_F(MixerHandlersTest, EqualiserTriplesCutsAndKillsShowMinusInfinity) {
  LoadAnalysed(2);
  // The slider counts tenths of a decibel and cuts are tripled: -120 is -12.0, times 3 gives -36.0
  // dB. Boosts are not, so 120 gives 12.0 dB.
  Move("deck_eq_low", 2, -120);
  EXPECT_FLOAT_EQ(g_deckChannels[2]->GetEQ(1), -36.0f);
  EXPECT_EQ(Label("deck_eq_low_val", 2), "-36.0 dB");
  float low, mid, high, gain;
  g_decks[2]->GetSongEQ(&low, &mid, &high, &gain);
  EXPECT_FLOAT_EQ(low, -36.0f);
  EXPECT_FLOAT_EQ(mid, 0.0f);
  Move("deck_eq_high", 2, 120);
  EXPECT_EQ(Label("deck_eq_high_val", 2), "12.0 dB");

  Press("deck_kill_low", 2);  // switch mode: on
  EXPECT_EQ(g_deckChannels[2]->GetEQKill(1), 1);
  // The kill changes the label but not the stored gain, which is why the second press can bring
  // back -36.0 dB.
  EXPECT_EQ(Label("deck_eq_low_val", 2), "- oo");
  Press("deck_kill_low", 2);
  EXPECT_EQ(Label("deck_eq_low_val", 2), "-36.0 dB");
  // Exactly two calls: the kill presses are reported, while wiring the controls and moving the
  // equaliser sliders sent nothing.
  ASSERT_EQ(g_states.size(), 2u);
  EXPECT_EQ(g_states[0].name, "killLow");
  EXPECT_EQ(g_states[0].deck, 2);
  EXPECT_EQ(g_states[0].value, 1);
  EXPECT_EQ(g_states[1].value, 0);

  Move("mic_eq_mid", -1, -60);
  EXPECT_FLOAT_EQ(g_micChannel->GetEQ(2), -18.0f);
  EXPECT_EQ(Label("mic_eq_mid_val", -1), "-18.0 dB");
  Press("mic_kill_mid", -1);
  EXPECT_EQ(g_states.back().name, "micKillMid");
  EXPECT_EQ(g_states.back().deck, -1);
}

TEST_F(MixerHandlersTest, GainStoresTheSongGainAndTheHeadphoneSlidersFollowEachOther) {
  LoadAnalysed(0);
  Move("deck_gain", 0, 35);
  EXPECT_NEAR(g_mixer->GetChannelGain(0), 3.5f, 0.01f);
  EXPECT_EQ(Label("deck_gain_val", 0), "3.5 dB");
  float low, mid, high, gain;
  g_decks[0]->GetSongEQ(&low, &mid, &high, &gain);
  // The song stores its gain 7.5 below the channel's, so 3.5 is kept as -4.0.
  EXPECT_FLOAT_EQ(gain, 3.5f - 7.5f);
  // Moving the second headphone slider carries the first along. These count whole decibels, unlike
  // the deck's gain slider: -12 is -12.0 dB and not -1.2.
  Move("monitor_gain2", -1, -12);
  EXPECT_EQ(Slider("monitor_gain", -1)->GetValue(), -12);
  EXPECT_EQ(Label("monitor_gain_val", -1), "-12.0 dB");
}

TEST_F(MixerHandlersTest, PflMixRoutesDecksToTheHeadphonesAt29And30And97And98) {
  // The rows sit at the limits: at 29 decks 0 and 2 are heard, from 30 to 97 all four, at 98 decks
  // 1 and 3. They run in order, so the step to 30 must switch decks 1 and 3 back on.
  const struct {
    int value;
    const char* label;
    int on[4];
  } cases[] = {{29, "Deck A", {1, 0, 1, 0}},
               {30, "Both", {1, 1, 1, 1}},
               {97, "Both", {1, 1, 1, 1}},
               {98, "Deck B", {0, 1, 0, 1}}};
  for (const auto& c : cases) {
    Move("cue_pfl_mix", -1, c.value);
    EXPECT_EQ(Label("pfl_mix_val", -1), c.label) << c.value;
    for (int d = 0; d < kDeckCount; ++d) {
      EXPECT_EQ(Button("deck_monitor", d)->GetState(), c.on[d]) << c.value << " deck " << d;
      EXPECT_EQ(g_mixer->GetCueLevel(d) > 0.0f, c.on[d] == 1) << c.value << " deck " << d;
    }
  }
}

TEST_F(MixerHandlersTest, EffectSwitchSetsItsDryWetAndDryWetAt500SwitchesItOff) {
  Press("deck_fx_flanger", 3);
  EXPECT_FLOAT_EQ(g_deckChannels[3]->GetEffectMix(4), 1.0f);
  EXPECT_EQ(Slider("deck_fx_flanger_drywet", 3)->GetValue(), 1000);
  EXPECT_EQ(Label("deck_fx_flanger_drywet_val", 3), "100%");
  EXPECT_EQ(Button("deck_fx_flanger", 3)->GetState(), 1);
  ASSERT_FALSE(g_states.empty());
  EXPECT_EQ(g_states[0].name, "fxFlanger");
  EXPECT_EQ(g_states[0].deck, 3);

  // The button is lit above 500: at exactly 500 the effect is still mixed in at 0.5 but the button
  // goes off, and 501 lights it again.
  Move("deck_fx_flanger_drywet", 3, 500);
  EXPECT_FLOAT_EQ(g_deckChannels[3]->GetEffectMix(4), 0.5f);
  EXPECT_EQ(Button("deck_fx_flanger", 3)->GetState(), 0);
  EXPECT_EQ(Label("deck_fx_flanger_drywet_val", 3), "50%");
  Move("deck_fx_flanger_drywet", 3, 501);
  EXPECT_EQ(Button("deck_fx_flanger", 3)->GetState(), 1);

  // Percentages are cut off, not rounded: 255 of 1000 is 25.5 and shows as 25%.
  Move("deck_fx_flanger_param1", 3, 255);
  EXPECT_EQ(Label("deck_fx_flanger_param1_val", 3), "25%");

  Press("deck_fx_flanger", 3);  // off again
  EXPECT_FLOAT_EQ(g_deckChannels[3]->GetEffectMix(4), 0.0f);
  EXPECT_EQ(Label("deck_fx_flanger_drywet_val", 3), "0%");
}

TEST_F(MixerHandlersTest, StartValuesOfTheEffectSlidersComeFromTheChannel) {
  // The values go straight into the channel, past the sliders, so the controls are stale until the
  // sync call. Effect 8 is the reverb; 0.75 becomes 750, which lights the button.
  g_deckChannels[0]->SetEffectMix(8, 0.75f);
  g_deckChannels[0]->SetEffectParam1(8, 0.3f);
  SyncDeckEffectSliders();
  EXPECT_EQ(Slider("deck_fx_reverb_drywet", 0)->GetValue(), 750);
  EXPECT_EQ(Label("deck_fx_reverb_drywet_val", 0), "75%");
  EXPECT_EQ(Button("deck_fx_reverb", 0)->GetState(), 1);
  // The expected position is read back from the channel, so the test holds even if the channel
  // stores something other than the 0.3 it was given.
  EXPECT_EQ(Slider("deck_fx_reverb_param1", 0)->GetValue(),
            static_cast<int>(std::lrint(g_deckChannels[0]->GetEffectParam1(8) * 1000)));
  EXPECT_EQ(Button("deck_fx_pan", 0)->GetState(), 0);
}

TEST_F(MixerHandlersTest, PadAxisChangeSwitchesTheOldEffectsOffFirst) {
  auto* x = FindSkinControlAs<CQVDropDownList>("dropdown_audio_fx_x", 1);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->GetItemCount(), 10);
  EXPECT_EQ(x->GetSelection(), 2);
  EXPECT_EQ(FindSkinControlAs<CQVDropDownList>("dropdown_audio_fx_y", 1)->GetSelection(), 1);

  // The first argument tells press (1), drag (-1) and release (0) apart, and x counts thousandths.
  // List item 2 drives channel effect 4 and item 3 effect 9, so the two numberings must not be
  // mixed up.
  OnPadDeckFxChange(1, 400, 250, 1, -1, 1);  // press: flanger at 0.4
  EXPECT_FLOAT_EQ(g_deckChannels[1]->GetEffectMix(4), 0.4f);
  OnPadDeckFxChange(-1, 700, 250, 1, -1, 1);  // drag
  EXPECT_FLOAT_EQ(g_deckChannels[1]->GetEffectMix(4), 0.7f);

  // The change has to silence the flanger at once: a later release acts on the newly chosen echo
  // and could leave the flanger sounding at 0.7.
  x->SetSelection(3, 1);  // Echo on x while the flanger plays
  EXPECT_EQ(g_padEffectX[1], 3);
  EXPECT_FLOAT_EQ(g_deckChannels[1]->GetEffectMix(4), 0.0f);
  OnPadDeckFxChange(1, 600, 0, 1, -1, 1);
  EXPECT_FLOAT_EQ(g_deckChannels[1]->GetEffectMix(9), 0.6f);
  EXPECT_FLOAT_EQ(g_deckChannels[1]->GetEffectMix(4), 0.0f);
  OnPadDeckFxChange(0, 600, 0, 1, -1, 1);  // release: off
  EXPECT_FLOAT_EQ(g_deckChannels[1]->GetEffectMix(9), 0.0f);

  char name[16];
  GetPadEffectName(6, name);
  EXPECT_STREQ(name, "Bit Crusher");
  GetPadEffectName(10, name);
  EXPECT_STREQ(name, "");
}

TEST_F(MixerHandlersTest, LockedCrossfadersMoveTogetherAndUnlockedOnlyTheVideoOne) {
  // While locked, this one move reaches the mixer, the other sliders and the video hook, which
  // takes a fraction of 127: 100 arrives as about 0.787.
  Move("cf_video_alt", -1, 100);
  EXPECT_EQ(Slider("crossfader", -1)->GetValue(), 100);
  EXPECT_EQ(g_mixer->GetCrossfader(), 100);
  EXPECT_EQ(Slider("cf_audio", -1)->GetValue(), 100);
  EXPECT_EQ(Slider("cf_video", -1)->GetValue(), 100);
  ASSERT_FALSE(g_videoCrossfader.empty());
  EXPECT_FLOAT_EQ(g_videoCrossfader.back(), 100 / 127.0f);

  Button("lock_crossfaders", -1)->SetState(0, 1);
  EXPECT_EQ(g_lockCrossfaders, 0);
  Move("cf_video_alt", -1, 20);
  EXPECT_EQ(g_mixer->GetCrossfader(), 100);
  EXPECT_FLOAT_EQ(g_videoCrossfader.back(), 20 / 127.0f);

  g_autoMixFading = 1;
  Move("crossfader", -1, 10);  // the user's move stops an automix fade
  EXPECT_EQ(g_autoMixFading, 0);
  EXPECT_EQ(GetCrossfaderValue(), 10);
}

// -1 marks a setter that was not called; 0 could not, being a valid index.
int g_videoEffectSet[2] = {-1, -1};
int g_videoTransitionSet = -1;
int ThreeNames() { return 3; }
const char* EffectName(int i) { return i == 0 ? "Plain" : i == 1 ? "Mirror" : "Blur"; }
const char* TransitionName(int i) { return i == 0 ? "Cut" : i == 1 ? "Fade" : "Wipe"; }
void SetVideoEffect(int deck, int index) { g_videoEffectSet[0] = deck, g_videoEffectSet[1] = index; }
void SetVideoTransition(int index) { g_videoTransitionSet = index; }

TEST_F(MixerHandlersTest, VideoListsComeFromTheVideoHooksAndMonitorsStartOn) {
  // Without the video hooks the lists stay empty.
  EXPECT_EQ(FindSkinControlAs<CQVDropDownList>("dropdown_video_fx", 0)->GetItemCount(), 0);
  for (int d = 0; d < kDeckCount; ++d) {
    EXPECT_EQ(Button("deck_monitor", d)->GetState(), 1);
    EXPECT_GT(g_mixer->GetCueLevel(d), 0.0f);
  }
  // This set replaces the recording hooks of SetUp. The lists are filled during the wiring pass,
  // so it has to run again before the new names show.
  TAppSubsystemHooks hooks;
  hooks.getVideoEffectCount = &ThreeNames;
  hooks.getVideoEffectName = &EffectName;
  hooks.getVideoTransitionCount = &ThreeNames;
  hooks.getVideoTransitionName = &TransitionName;
  hooks.setVideoEffect = &SetVideoEffect;
  hooks.setVideoTransition = &SetVideoTransition;
  SetAppSubsystemHooks(&hooks);
  WireMixerRows(kWiringAfterLists);
  auto* effects = FindSkinControlAs<CQVDropDownList>("dropdown_video_fx", 1);
  auto* transitions = FindSkinControlAs<CQVDropDownList>("dropdown_video_transition", -1);
  EXPECT_EQ(effects->GetItemCount(), 3);
  EXPECT_EQ(effects->GetSelection(), 0);
  EXPECT_EQ(transitions->GetItemCount(), 3);
  effects->SetSelection(2, 1);
  EXPECT_EQ(g_videoEffectSet[0], 1);
  EXPECT_EQ(g_videoEffectSet[1], 2);
  transitions->SetSelection(1, 1);
  EXPECT_EQ(g_videoTransitionSet, 1);
}

TEST(RecordingPathFor, KeepsWavAndMp3InAnyCaseAndAppendsWavOtherwise) {
  // The ending is compared without regard to case, but the path comes back as typed. Another
  // ending is kept and .wav added after it.
  EXPECT_EQ(RecordingPathFor("/music/set.MP3"), "/music/set.MP3");
  EXPECT_EQ(RecordingPathFor("/music/set.Wav"), "/music/set.Wav");
  EXPECT_EQ(RecordingPathFor("/music/set"), "/music/set.wav");
  EXPECT_EQ(RecordingPathFor("/music/set.aiff"), "/music/set.aiff.wav");
}

wxString g_chosenPath;
int ChooseTestPath(wxString& path) {
  if (g_chosenPath.empty()) return 0;
  path = g_chosenPath;
  return 1;
}

TEST_F(MixerHandlersTest, RecordingStartsUnderTheChosenNameAndAFailureSwitchesTheButtonOff) {
  g_audioRouter = new CQVAudioRouter(g_mixer, nullptr, nullptr);
  SetRecordingFileChooser(&ChooseTestPath);
  CQVButton* recording = Button("recording", -1);
  const wxString base = wxString::FromUTF8(FData.Path()) + "/take";

  g_chosenPath = base;
  // The handler is called directly, so the button is first set as a click would leave it, with 0
  // to keep its slot from running.
  recording->SetState(1, 0);
  OnRecordingClick(1, -1, -1);
  EXPECT_EQ(g_audioRouter->IsRecording(), 1);
  EXPECT_EQ(recording->GetState(), 1);
  OnRecordingClick(0, -1, -1);
  EXPECT_EQ(g_audioRouter->IsRecording(), 0);
  EXPECT_TRUE(QVFileSystem::FileExists((base + ".wav").utf8_str().data()));

  // The folder does not exist, so the file cannot be created; a button left on would show a
  // recording that is not running.
  g_chosenPath = wxString::FromUTF8(FData.Path()) + "/missing/folder/take.wav";
  OnRecordingClick(1, -1, -1);
  EXPECT_EQ(g_audioRouter->IsRecording(), 0);
  EXPECT_EQ(recording->GetState(), 0);

  g_chosenPath.clear();  // cancelled
  recording->SetState(1, 0);
  OnRecordingClick(1, -1, -1);
  EXPECT_EQ(recording->GetState(), 0);
}

TEST_F(MixerHandlersTest, EffectPanelButtonsShowOnePanelAndSwitchTheOthersOff) {
  while (g_mainGroup && g_mainGroup->FCount < 8) g_mainGroup->AddPanel();
  ASSERT_NE(g_mainGroup, nullptr);
  // The skin makes these switches.
  Button("fx_sel", 2)->SetSwitchMode(1);
  Button("fx_mic_sel", -1)->SetSwitchMode(1);
  // Two buttons start lit without running their slots, so that the press has something to switch
  // off. Deck 2 then shows panel 3.
  Button("fx_sel", 0)->SetState(1, 0);
  Button("fx_master_sel", -1)->SetState(1, 0);
  Press("fx_sel", 2);
  EXPECT_EQ(g_mainGroup->GetCurrentIndex(), 3);
  EXPECT_EQ(Button("fx_sel", 0)->GetState(), 0);
  EXPECT_EQ(Button("fx_master_sel", -1)->GetState(), 0);
  Press("fx_mic_sel", -1);
  EXPECT_EQ(g_mainGroup->GetCurrentIndex(), 5);
  EXPECT_EQ(Button("fx_sel", 2)->GetState(), 0);
  OnFxSamplesSelPress(0, -1, -1);
  EXPECT_EQ(g_mainGroup->GetCurrentIndex(), 0);
}

}  // namespace
