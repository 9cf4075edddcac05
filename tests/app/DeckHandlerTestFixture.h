#pragma once
// The handler fixture with what the deck handlers need around them: four
// decks over generated songs, a settings store, the deck rows wired, the
// crossfader's range, and a record of the states told to the controller
// scripts. Line inputs and deck channels a test makes go on tear-down.
#include <string>
#include <vector>

#include "AppHandlerFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/core/SkinControlAccess.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "common/QVPreferences.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/loading/SkinLoader.h"
#include "timecode/CLiveInputSource.h"

namespace hmtest {

// One controller-state notification.
struct TStateNote {
  std::string name;
  int deck;
  int value;
  std::string text;
  bool operator==(const TStateNote& o) const {
    return name == o.name && deck == o.deck && value == o.value && text == o.text;
  }
};

class DeckHandlerTestFixture : public AppHandlerFixture {
 protected:
  static constexpr int kSong = 44100 * 20;

  void SetUp() override {
    AppHandlerFixture::SetUp();
    g_preferences = new QVPreferences(nullptr, nullptr);
    TAppSubsystemHooks hooks;
    hooks.setControllerState = &RecordNote;
    SetAppSubsystemHooks(&hooks);
    Notes().clear();
    CreateDecksAndMixer(kSong);
    WireDeckTransportRows(kWiringFirstPass);
    WireDeckTransportRows(kWiringAfterLists);
    Slider("crossfader", -1)->SetMin(0);
    Slider("crossfader", -1)->SetMax(127);
    Slider("crossfader", -1)->SetValue(63, 0);
    for (int& play : g_loadAndPlay) play = 0;
  }
  void TearDown() override {
    for (auto& input : g_lineInputs) {
      delete input;
      input = nullptr;
    }
    for (auto& channel : g_deckChannels) {
      delete channel;
      channel = nullptr;
    }
    g_skinNoTimePitchLabels = 0;
    g_guiTickCounter = 0;
    SetAppSubsystemHooks(nullptr);
    delete g_preferences;
    g_preferences = nullptr;
    AppHandlerFixture::TearDown();
  }

  static std::vector<TStateNote>& Notes() {
    static std::vector<TStateNote> notes;
    return notes;
  }
  static void RecordNote(const char* name, int deck, int value, double, const char* text) {
    Notes().push_back({name, deck, value, text ? text : ""});
  }
  static CQVSlider* Slider(const char* action, int deck) { return FindSkinControlAs<CQVSlider>(action, deck); }
  static CQVButton* Button(const char* action, int deck) { return FindSkinControlAs<CQVButton>(action, deck); }
  static std::string Text(const char* action, int deck) {
    auto* label = FindSkinControlAs<CQVStaticText>(action, deck);
    return label ? label->GetText() : "<none>";
  }
  static void SetCrossfader(int value) { Slider("crossfader", -1)->SetValue(value, 0); }
  // Runs the deck's loader until its load request is done.
  static void FinishLoad(int deck) {
    for (int pass = 0; pass < 64 && (g_decks[deck]->IsLoadPending() || !g_decks[deck]->IsLoaded()); ++pass)
      g_decks[deck]->LoaderTick();
  }
};

}  // namespace hmtest
