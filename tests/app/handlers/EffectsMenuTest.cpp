// The effects menu: its shape for the registry it is built from, the add
// buttons that pop it up for a channel, commands arriving through the main
// window, stale commands, and the rescan's question.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/AppHandlerFixture.h"
#include "app/core/AppGlobals.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/handlers/EffectsMenu.h"
#include "app/handlers/MixerHandlers.h"
#include "app/handlers/PluginScanWindow.h"
#include "app/core/SkinControlAccess.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "common/LanguageTexts.h"
#include "effects/Effect.h"
#include "effects/ExtEffects.h"
#include "effects/VSTEffect.h"
#include "skin/controls/CQVButton.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/windows/SkinCoreHooks.h"
#include "support/AnsweringDialogGateway.h"

namespace {

// RecordPopup is a free function, so what it saw has to live outside the fixture. SetUp zeroes the
// count and the menu so that one test's popup cannot satisfy another's checks.
int g_popups = 0;
wxWindow* g_popupWindow = nullptr;
wxMenu* g_popupMenu = nullptr;

// Installed in place of the real popup, so releasing an add button opens no menu on screen; the
// test then sends the chosen command itself.
void RecordPopup(wxWindow* window, wxMenu* menu) {
  ++g_popups;
  g_popupWindow = window;
  g_popupMenu = menu;
}

class EffectsMenuTest : public hmtest::AppHandlerFixture {
 protected:
  void SetUp() override {
    AppHandlerFixture::SetUp();
    InstallSkinLanguageVocabulary();
    ASSERT_EQ(LoadLanguageFile(HM_SOURCE_DIR "/languages/english.xml"), 1);
    ClearExtEffects();
    g_micChannel = new CQVMixerChannel(nullptr, FMain, 0);
    g_masterChannel = new CQVMixerChannel(nullptr, FMain, 1);
    // Deck 2 gets a channel here and deck 1 does not, which the test of refused targets relies on.
    g_deckChannels[2] = new CQVMixerChannel(nullptr, FMain, 0);
    SetEffectsMenuPopup(&RecordPopup);
    g_popups = 0;
    g_popupMenu = nullptr;
    WireMixerRows(kWiringFirstPass);
    WireEffectsMenuRows(kWiringFirstPass);
  }

  void TearDown() override {
    SetEffectsMenuPopup(nullptr);
    SetSkinCoreHooks(nullptr);
    // The menu and the registry it was built from go before the channels, and the base fixture
    // comes last because the channels were created on its main window.
    DestroyEffectsMenu();
    ClearExtEffects();
    delete g_micChannel;
    delete g_masterChannel;
    delete g_deckChannels[2];
    // These globals outlive the test; left alone they would point at deleted channels when the
    // next one starts.
    g_micChannel = g_masterChannel = g_deckChannels[2] = nullptr;
    g_effectsMenuTarget = 0;
    AppHandlerFixture::TearDown();
  }

  // Entry n later gets the menu id 1550 + n, so three entries give 1550 to 1552. The tests need no
  // plug-in on disk, since they only count what was added.
  static void Register(int count) {
    for (int n = 0; n < count; ++n) {
      ExtEffectEntry entry;
      entry.type = kEffectTypeVST;
      entry.name = "Plug-in " + std::to_string(n);
      entry.filename = "/nowhere/plugin" + std::to_string(n) + ".so";
      ASSERT_EQ(AddExtEffect(entry), 1);
    }
  }

  // The menu as "id:text" items, separators as "-", submenus in brackets.
  static std::string Shape(wxMenu* menu) {
    // The space goes in front of every item but the first, so a menu ending in a separator reads
    // "... -" without a trailing blank. A submenu is described by the same function, called
    // recursively.
    std::string shape;
    for (wxMenuItem* item : menu->GetMenuItems()) {
      if (!shape.empty()) shape += " ";
      if (item->IsSeparator()) {
        shape += "-";
        continue;
      }
      // GetItemLabelText leaves out mnemonic marks and accelerators, so the expected strings hold
      // the plain words.
      shape += std::to_string(item->GetId()) + ":" + item->GetItemLabelText().utf8_string();
      if (item->GetSubMenu()) shape += "[" + Shape(item->GetSubMenu()) + "]";
    }
    return shape;
  }

  void Release(const char* name, int deck) {
    CQVButton* button = FindSkinControlAs<CQVButton>(name, deck);
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_NE(button, nullptr);
    // The first field is the kind of event: 0 is the press and 1 the release that completes the
    // click.
    button->HandleInput(QVInputEvent{0, 0, -1, -1, 1, -1, 0, -1, -1, -1, 32, deck});
    button->HandleInput(QVInputEvent{1, 0, -1, -1, 1, -1, 0, -1, -1, -1, 32, deck});
  }

  // A menu command as the toolkit delivers it to the main window.
  void Command(int id) {
    // ProcessEvent runs the handlers before it returns, so the effect counts can be checked right
    // after a call.
    wxCommandEvent event(wxEVT_MENU, id);
    FMain->GetEventHandler()->ProcessEvent(event);
  }
};

TEST_F(EffectsMenuTest, MenuHoldsOnlyTheRescanWithoutPluginsAndASubmenuWithThem) {
  BuildEffectsMenu();
  EXPECT_EQ(Shape(GetEffectsMenu()), "1501:Scan for VST plug-ins");
  Register(3);
  BuildEffectsMenu();
  EXPECT_EQ(Shape(GetEffectsMenu()),
            "1501:Scan for VST plug-ins - 1510:VST[1550:Plug-in 0 1551:Plug-in 1 1552:Plug-in 2]");
  // Entries of another type give the separator but no submenu.
  ClearExtEffects();
  ExtEffectEntry other;
  other.type = 7;
  other.name = "Other";
  AddExtEffect(other);
  BuildEffectsMenu();
  EXPECT_EQ(Shape(GetEffectsMenu()), "1501:Scan for VST plug-ins -");
}

TEST_F(EffectsMenuTest, MicAddShowsItsPanelPopsTheMenuAndTheChosenEntryJoinsTheMicChannel) {
  while (g_mainGroup && g_mainGroup->FCount < 8) g_mainGroup->AddPanel();
  // The loop above skips a null group so that a missing one is reported here. Its eight panels
  // make the indices 5 and 3 checked below reachable.
  ASSERT_NE(g_mainGroup, nullptr);
  Register(3);
  BuildEffectsMenu();
  Release("fx_mic_add", -1);
  EXPECT_EQ(FindSkinControlAs<CQVButton>("fx_mic_sel", -1)->GetState(), 1);
  EXPECT_EQ(g_mainGroup->GetCurrentIndex(), 5);
  EXPECT_EQ(g_popups, 1);
  EXPECT_EQ(g_popupWindow, FMain);
  EXPECT_EQ(g_popupMenu, GetEffectsMenu());
  // The button leaves its target here for the later command: 4 for the microphone, 5 for the
  // master and the deck's own number for a deck.
  EXPECT_EQ(g_effectsMenuTarget, 4);

  // The command carries only the entry's id, here entry 1; the channel comes from the target the
  // button stored.
  Command(1551);
  EXPECT_EQ(g_micChannel->GetAddedEffectCount(), 1);
  EXPECT_EQ(g_masterChannel->GetAddedEffectCount(), 0);

  Release("fx_add", 2);
  EXPECT_EQ(g_effectsMenuTarget, 2);
  EXPECT_EQ(g_mainGroup->GetCurrentIndex(), 3);
  Command(1550);
  EXPECT_EQ(g_deckChannels[2]->GetAddedEffectCount(), 1);
  Release("fx_master_add", -1);
  EXPECT_EQ(g_effectsMenuTarget, 5);
  Command(1552);
  EXPECT_EQ(g_masterChannel->GetAddedEffectCount(), 1);
}

TEST_F(EffectsMenuTest, StaleAndForeignIdsAreRefused) {
  Register(3);
  BuildEffectsMenu();
  // The target is valid at first, so only the ids can cause the refusals in the loop; afterwards
  // the id is valid and the target is not.
  g_effectsMenuTarget = 4;
  // With three entries 1552 is the last valid id, so 1553 and 1549 test both edges of the range.
  for (int id : {1550 + 3, 1549, 1500, 3000, 2500})
    OnEffectsMenuCommand(id);
  EXPECT_EQ(g_micChannel->GetAddedEffectCount(), 0);
  g_effectsMenuTarget = 6;  // no such channel
  OnEffectsMenuCommand(1550);
  g_effectsMenuTarget = 1;  // a deck without a channel
  OnEffectsMenuCommand(1550);
  EXPECT_EQ(g_micChannel->GetAddedEffectCount(), 0);
  EXPECT_EQ(g_masterChannel->GetAddedEffectCount(), 0);
}

TEST_F(EffectsMenuTest, RescanAsksFirstAndReportsWhatItFound) {
  Register(3);
  BuildEffectsMenu();
  hmtest::AnsweringDialogGateway gateway;
  gateway.FConfirmAnswer = 0;
  Command(1501);
  ASSERT_EQ(gateway.FCalls.size(), 1u);
  EXPECT_EQ(gateway.FCalls[0].caption, "Continue?");
  EXPECT_EQ(GetExtEffectCount(-1), 3);

  // Only an empty folder and missing ones are scanned (the system's plug-in
  // folders are not the test's).
  const char* home = std::getenv("HOME");
  // The value is copied at once because the setenv below may invalidate the pointer getenv
  // returned.
  const std::string savedHome = home ? home : "";
  setenv("HOME", FData.Path().c_str(), 1);
  setenv("VST_PATH", FData.Path().c_str(), 1);
  const std::vector<std::string> noFolders;
  // The vector lives until the scan has ended, and the override is withdrawn only after the wait.
  SetVSTSystemFolders(&noFolders);
  gateway.FConfirmAnswer = 1;
  Command(1501);
  // The scan runs on a worker; the menu is rebuilt once it ended.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Events are processed while waiting so that the main thread can take the worker's result. The
  // deadline turns a hanging scan into a failed check.
  while (IsPluginScanRunning() && std::chrono::steady_clock::now() < end) {
    ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(IsPluginScanRunning(), 0);
  // The folders and the environment are restored before the next fatal assertion, which would
  // otherwise leave them changed for later tests.
  SetVSTSystemFolders(nullptr);
  setenv("HOME", savedHome.c_str(), 1);
  unsetenv("VST_PATH");
  const int found = GetExtEffectCount(-1);
  // The declined question, the accepted question and the closing message make three calls, so the
  // message has index 2.
  ASSERT_EQ(gateway.FCalls.size(), 3u);
  EXPECT_EQ(gateway.FCalls[2].kind, hmtest::AnsweringDialogGateway::Kind::Message);
  EXPECT_EQ(gateway.FCalls[2].message, wxString::Format("%d plug-ins were found.", found));
  if (found == 0) EXPECT_EQ(Shape(GetEffectsMenu()), "1501:Scan for VST plug-ins");
}

}  // namespace
