// Shortcuts in the started program: the learn button, a click on deck A's
// play button, then a key and a controller's pad learn both; after learn
// mode each plays deck A, and the shortcut files keep them for the next start.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/weakref.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/core/SkinControlAccess.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/SoundSource.h"
#include "controllers/MidiQueue.h"
#include "skin/controls/CQVButton.h"
#include "skin/loading/QVMainWindow.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

// The application object hands every character event to the shortcuts;
// the test program's own application object is given the same handler.
void PassCharToShortcuts(wxKeyEvent& event) {
  if (auto fn = GetAppSubsystemHooks().processKeyboardShortcut)
    fn(event, 0);
  else
    event.Skip();
}

class ShortcutProgramTest : public hmtest::StartedProgramFixture {
 protected:
  void SetUp() override {
    StartedProgramFixture::SetUp();
    wxTheApp->Bind(wxEVT_CHAR, &PassCharToShortcuts);
  }
  void TearDown() override {
    wxTheApp->Unbind(wxEVT_CHAR, &PassCharToShortcuts);
    StartedProgramFixture::TearDown();
  }
  static void Click(QVCustomControl* control) {
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
      wxMouseEvent event(type);
      event.m_x = 2;
      event.m_y = 2;
      event.SetEventObject(control);
      control->GetEventHandler()->ProcessEvent(event);
    }
  }
  // A typed character, delivered where the toolkit delivers it: to the
  // window with the focus, and from there on to the application object.
  static void Type(wxWindow* window, int character) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = character;
    event.m_uniChar = static_cast<wxChar>(character);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
  }
  std::string Settings(const std::string& name) const {
    return FHome / ("Documents/Vorlentix7/Settings/" + name);
  }
};

TEST_F(ShortcutProgramTest, ALearnedKeyAndPadPlayDeckAAndAreKeptForTheNextStart) {
  ASSERT_NE(StartApplication(), nullptr);
  auto* learn = FindSkinControlAs<CQVButton>("learn", -1);
  auto* play = FindSkinControlAs<CQVButton>("deck_play_pause", 0);
  ASSERT_NE(learn, nullptr);
  ASSERT_NE(play, nullptr);
  // Skins make the learn button a switch (isswitch), so it turns learn mode
  // on and off.
  learn->SetSwitchMode(1);
  Click(learn);
  ASSERT_EQ(play->FLearnMode, 1);
  // Clicked in learn mode, the play button asks for the focus and, with it,
  // becomes the learn target. Tests share one display, so another program's
  // window may keep the focus: the focus event the click asks for is then
  // handed to the button as the window system would.
  Click(play);
  int id = -1, deck = -1;
  const auto isTarget = [&] {
    GetLearnTarget(&id, &deck);
    return id == play->GetControlId();
  };
  if (!RunUntil(isTarget, 3s)) {
    wxFocusEvent focus(wxEVT_SET_FOCUS, play->GetId());
    focus.SetEventObject(play);
    play->GetEventHandler()->ProcessEvent(focus);
  }
  ASSERT_TRUE(isTarget());
  EXPECT_EQ(deck, 0);
  Type(play, 'k');
  int code = 0, modifiers = -1, character = 0;
  play->GetKeySlot(0, &code, &modifiers, &character);
  EXPECT_EQ(code, 'K');
  EXPECT_EQ(modifiers, 0);
  EXPECT_EQ(character, 'k');
  // A pad of a controller without a script: note 36 on channel 2, on then off.
  PushMidiQueueMessage(nullptr, 0x90, 2, 36, 127, 0);
  PushMidiQueueMessage(nullptr, 0x80, 2, 36, 0, 0);
  int channel = -1, isNote = -1, number = -1, toggle = -1;
  EXPECT_TRUE(RunUntil(
      [&] {
        play->GetMidiMapping(&channel, &isNote, &number, &toggle);
        return number == 36;
      },
      10s));
  EXPECT_EQ((std::vector<int>{channel, isNote, toggle}), (std::vector<int>{2, 1, 0}));
  Click(learn);
  ASSERT_EQ(play->FLearnMode, 0);

  CSoundSource* deckA = g_decks[0];
  ASSERT_NE(deckA, nullptr);
  EXPECT_EQ(deckA->IsPlaying(), 0);
  Type(g_mainWindow, 'k');
  EXPECT_EQ(deckA->IsPlaying(), 1);
  Type(g_mainWindow, 'K');
  EXPECT_EQ(deckA->IsPlaying(), 0);
  PushMidiQueueMessage(nullptr, 0x90, 2, 36, 127, 0);
  EXPECT_TRUE(RunUntil([&] { return deckA->IsPlaying() == 1; }, 10s)) << "the learned pad plays deck A";

  // Closed, and the window gone (with it, its controls' table entries).
  wxWeakRef<QVMainWindow> first(g_mainWindow);
  g_mainWindow->Close(true);
  ASSERT_TRUE(RunUntil(
      [&] {
        wxTheApp->ProcessIdle();  // deletes the closed window
        return !first;
      },
      30s));
  EndApplication();
  EXPECT_NE(hmtest::TempFolder::ReadFile(Settings("shortcuts_kb.xml"))
                .find("<shortcut_kb action=\"deck_play_pause\" deck=\"0\" keys=\"1\">\n"
                      "\t<key code=\"75\" shift=\"0\" ch=\"107\" />\n"),
            std::string::npos);

  ASSERT_NE(StartApplication(), nullptr);
  CSoundSource* again = g_decks[0];
  ASSERT_NE(again, nullptr);
  Type(g_mainWindow, 'k');
  EXPECT_EQ(again->IsPlaying(), 1);
  PushMidiQueueMessage(nullptr, 0x90, 2, 36, 127, 0);
  EXPECT_TRUE(RunUntil([&] { return again->IsPlaying() == 0; }, 10s)) << "the pad is kept too";
}

}  // namespace
