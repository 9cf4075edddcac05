// The deck transport, pitch and scratch handlers over real decks reading
// generated songs: pitch and key texts, key steps, sync partners, zoom,
// the line-input switches, unloading and the wiring of the four deck rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/DeckHandlerTestFixture.h"
#include "app/handlers/DeckTransportHandlers.h"
#include "audio/deck/SoundSource.h"
#include "skin/controls/CQVSoundDisplay.h"
#include "support/AnsweringDialogGateway.h"

namespace {

using hmtest::TStateNote;

class DeckTransportTest : public hmtest::DeckHandlerTestFixture {
 protected:
  // Loads the generated song and runs the loader until the request is done
  // (the base fixture's load stops early on a deck that already holds a song).
  void Settle(int deck) {
    LoadAndSettle(deck);
    FinishLoad(deck);
  }
  // The names and values told to the scripts.
  static std::vector<std::pair<std::string, int>> NamesAndValues() {
    std::vector<std::pair<std::string, int>> out;
    for (const TStateNote& note : Notes()) out.emplace_back(note.name, note.value);
    return out;
  }
};

// The pitch slider sets the negated pitch on the deck and shows it.
TEST_F(DeckTransportTest, PitchSliderSetsTheDeckAndItsText) {
  const struct {
    int value;
    int shortLabels;
    const char* text;
  } cases[] = {
      {250, 0, "PITCH -2.50"}, {-5, 0, "PITCH  0.05"}, {0, 0, "PITCH  0.00"},
      {-1600, 0, "PITCH  16.00"}, {250, 1, "-2.50"}, {-5, 1, "0.05"},
  };
  for (const auto& c : cases) {
    g_skinNoTimePitchLabels = c.shortLabels;
    Slider("deck_pitch", 2)->SetValue(c.value + 1, 0);
    Slider("deck_pitch", 2)->SetValue(c.value, 0);
    EXPECT_EQ(g_decks[2]->GetPitch(), -c.value);
    EXPECT_EQ(Text("deck_pitch_tempo", 2), c.text) << c.value;
  }
}

// The key slider shifts the deck's key in quarter semitones and labels it;
// the key buttons step by the setting's size, clamped at 48, and warn once
// while the high-quality stretcher is off.
TEST_F(DeckTransportTest, KeyShiftLabelAndSteps) {
  const struct {
    int value;
    int shortLabels;
    const char* label;
  } labels[] = {{4, 0, "KEY +1.00"}, {-2, 0, "KEY -0.50"}, {0, 0, "KEY ="}, {-48, 1, "-12.00"}, {0, 1, "="}};
  for (const auto& c : labels) {
    g_skinNoTimePitchLabels = c.shortLabels;
    Slider("deck_pitch_key", 0)->SetValue(c.value, 0);
    EXPECT_EQ(g_decks[0]->GetKeyShift(), c.value * 25);
    EXPECT_EQ(Text("deck_pitch_key_label", 0), c.label) << c.value;
  }

  hmtest::AnsweringDialogGateway gateway;
  const struct {
    int stepper;
    int from;
    int button;  // 1 up, -1 down
    int to;
  } steps[] = {{2, 47, 1, 48}, {1, 0, 1, 4}, {1, 0, -1, -4}, {3, 5, -1, 4}, {0, 7, 1, 7}, {1, -46, -1, -48}};
  for (const auto& c : steps) {
    g_preferences->SetInt("KeyStepperSemitone", c.stepper, 0, 0);
    Slider("deck_pitch_key", 1)->SetValue(c.from, 0);
    CQVButton* button = Button(c.button > 0 ? "deck_key_up" : "deck_key_down", 1);
    button->FPressCallback(0, button->GetUserData(), 1);
    EXPECT_EQ(Slider("deck_pitch_key", 1)->GetValue(), c.to) << c.stepper << " " << c.from;
    EXPECT_EQ(g_decks[1]->GetKeyShift(), c.to * 25);
  }
  EXPECT_EQ(gateway.FCalls.size(), 1u) << "the stretcher warning once per run";
}

// `deck_sync` prefers the decks on air; sync and match set the pitch slider
// from the deck's new pitch.
TEST_F(DeckTransportTest, SyncPartnerChoice) {
  const struct {
    int deck;
    std::vector<int> playing;
    int crossfader;
    int partner;
  } cases[] = {
      {2, {3}, 63, 3},     // only D plays, both sides on air
      {0, {}, 63, 1},      // nobody plays: B
      {0, {3}, 100, 3},    // D on air
      {0, {3}, 20, 1},     // D plays but is off air
      {0, {2, 3}, 100, 3}, // D before C
      {1, {2}, 63, 2},     // C for B
      {3, {1, 2}, 63, 1},  // B before C for D
      {1, {0}, 90, 0},     // A at 90 is off air; falls back to A anyway
  };
  for (const auto& c : cases) {
    for (CSoundSource* deck : g_decks) deck->PlayPause(0);
    for (int d : c.playing) {
      Settle(d);
      g_decks[d]->PlayPause(1);
    }
    SetCrossfader(c.crossfader);
    EXPECT_EQ(ChooseSyncPartner(c.deck), c.partner) << c.deck << " at " << c.crossfader;
  }

  Settle(0);
  Settle(1);
  g_slowPitchReset[1] = 1;
  Slider("deck_pitch", 1)->SetValue(300, 0);
  Button("deck_match", 0)->FPressCallback(0, -1, 0);
  EXPECT_EQ(g_slowPitchReset[1], 0) << "the pair's slow resets stop";
  EXPECT_EQ(Slider("deck_pitch", 0)->GetValue(), -g_decks[0]->GetPitch());
}

// The waveform zoom doubles up to 16 and halves down to 1.
TEST_F(DeckTransportTest, SoundDisplayZoomLimits) {
  auto* display = FindSkinControlAs<CQVSoundDisplay>("sd_deck", 3);
  EXPECT_EQ(display->GetZoomFactor(), 8);
  const struct {
    int from;
    int value;
    int to;
  } cases[] = {{8, 1, 16}, {16, 1, 16}, {8, 2, 4}, {1, 2, 1}, {3, 2, 1}, {8, 5, 8}, {8, 6, 8}};
  for (const auto& c : cases) {
    display->SetZoomFactor(c.from);
    display->OnZoomCallback(c.value, display->GetUserData(), 3);
    EXPECT_EQ(display->GetZoomFactor(), c.to) << c.from << " " << c.value;
  }
}

// Timecode on switches analogue input on; timecode off switches it off
// again, each state told to the scripts exactly once.
TEST_F(DeckTransportTest, AnalogueAndTimecodeInputSwitchEachOtherOffOnce) {
  g_deckChannels[1] = new CQVMixerChannel(g_decks[1], nullptr, 0);
  g_lineInputs[1] = new CLiveInputSource(g_decks[1], 4410);
  std::vector<float> block(2 * 441);

  Button("deck_timecodein", 1)->SetState(1, 1);
  EXPECT_EQ(Button("deck_analogin", 1)->GetState(), 1);
  EXPECT_EQ(g_decks[1]->GetExternalControl(), 1);
  EXPECT_EQ(IsDeckTimecodeOn(1), 1);
  g_deckChannels[1]->Render(block.data(), 441);
  EXPECT_EQ(g_deckChannels[1]->GetSource(), g_lineInputs[1]);
  EXPECT_EQ(NamesAndValues(), (std::vector<std::pair<std::string, int>>{{"analogIn", 1}, {"timecodeIn", 1}}));

  Notes().clear();
  Button("deck_timecodein", 1)->SetState(0, 1);
  EXPECT_EQ(Button("deck_analogin", 1)->GetState(), 0);
  EXPECT_EQ(g_decks[1]->GetExternalControl(), 0);
  EXPECT_EQ(IsDeckTimecodeOn(1), 0);
  g_deckChannels[1]->Render(block.data(), 441);
  EXPECT_EQ(g_deckChannels[1]->GetSource(), g_decks[1]);
  EXPECT_EQ(NamesAndValues(), (std::vector<std::pair<std::string, int>>{{"analogIn", 0}, {"timecodeIn", 0}}));

  // Analogue off from its own button also ends timecode control, once.
  Button("deck_timecodein", 1)->SetState(1, 1);
  Notes().clear();
  Button("deck_analogin", 1)->SetState(0, 1);
  EXPECT_EQ(IsDeckTimecodeOn(1), 0);
  EXPECT_EQ(NamesAndValues(), (std::vector<std::pair<std::string, int>>{{"timecodeIn", 0}, {"analogIn", 0}}));
}

// Unloading asks only while the deck plays on air with time left; the deck
// ends empty and its controls reset.
TEST_F(DeckTransportTest, UnloadAsksOnlyWhileOnAir) {
  const struct {
    int crossfader;
    int answer;
    int asks;
    int unloaded;
  } cases[] = {{120, 0, 0, 1}, {63, 0, 1, 0}, {63, 1, 1, 1}};
  for (const auto& c : cases) {
    hmtest::AnsweringDialogGateway gateway;
    gateway.FConfirmAnswer = c.answer;
    Settle(0);
    g_decks[0]->PlayPause(1);
    g_decks[0]->SetReverse(-1);
    Button("deck_reverse", 0)->SetState(1, 0);
    SetCrossfader(c.crossfader);
    Notes().clear();
    Button("deck_unload", 0)->FReleaseCallback(0, -1, 0);
    EXPECT_EQ(static_cast<int>(gateway.FCalls.size()), c.asks) << c.crossfader;
    // The deck is asked to load the placeholder path, which leaves it empty.
    EXPECT_EQ(g_decks[0]->IsLoadPending(), c.unloaded) << c.crossfader;
    EXPECT_EQ(g_decks[0]->IsPlaying(), c.unloaded ? 0 : 1);
    for (int pass = 0; pass < 8 && g_decks[0]->IsLoadPending(); ++pass) g_decks[0]->LoaderTick();
    EXPECT_EQ(Button("deck_reverse", 0)->GetState(), c.unloaded ? 0 : 1);
    EXPECT_EQ(Notes().size(), c.unloaded ? 2u : 0u);
  }
}

// The four deck rows get the same handlers, each working on its own deck;
// reverse and brake are switches.
TEST_F(DeckTransportTest, EachDeckRowDrivesItsOwnDeck) {
  for (int d = 0; d < kDeckCount; ++d) Settle(d);
  CQVButton* play = Button("deck_play_pause", 2);
  play->FPressCallback(play->GetState(), play->GetUserData(), 2);
  for (int d = 0; d < kDeckCount; ++d) EXPECT_EQ(g_decks[d]->IsPlaying(), d == 2 ? 1 : 0);

  CQVButton* reverse = Button("deck_reverse", 3);
  reverse->SetState(1, 1);
  EXPECT_EQ(g_decks[3]->GetDirection(), -1);
  reverse->SetState(0, 1);
  EXPECT_EQ(g_decks[3]->GetDirection(), 1);
  EXPECT_EQ(NamesAndValues(), (std::vector<std::pair<std::string, int>>{{"reverse", 1}, {"reverse", 0}}));

  Button("deck_rev", 1)->FPressCallback(0, -1, 1);
  EXPECT_EQ(g_searchBackHold[1], 0);
  Button("deck_fwd", 1)->FPressCallback(0, -1, 1);
  EXPECT_EQ(g_searchBackHold[1], -1);
  EXPECT_EQ(g_searchForwardHold[1], 0);
  Button("deck_fwd", 1)->FReleaseCallback(0, -1, 1);
  EXPECT_EQ(g_searchForwardHold[1], -1);
}

}  // namespace
