// The loader on the program's own control table: the shipped default skin
// placed on a real main window with every control the factory creates.
#include <gtest/gtest.h>

#include <string>

#include "skin/windows/QVCustomControl.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/windows/QVCustomPanel.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/loading/SkinLoader.h"
#include "skin/loading/SkinNamedElements.h"
#include "skin/loading/SkinTableHost.h"
#include "support/LogCapture.h"
#include "support/WxTestApp.h"

namespace {

class SkinLoaderTableTest : public hmtest::WxAppTest {
 protected:
  void TearDown() override {
    if (FMain && FMain->IsFullScreen()) FMain->ShowFullScreen(false);
    delete FMain;
    ProcessEvents();
  }
  QVMainWindow* FMain = nullptr;
};

int g_scripts = 0;
void CountScript(const char*) { ++g_scripts; }

TEST_F(SkinLoaderTableTest, DefaultSkinPlacesTheFactorysControls) {
  FMain = new QVMainWindow("test", 0, 0, 400, 300, nullptr, 0);
  TSkinLoaderHooks hooks;
  hooks.loadSkinScript = CountScript;
  SetSkinLoaderHooks(&hooks);
  const std::string path = std::string(HM_SOURCE_DIR) + "/skins/vorlentix_vj7.xml";
  LoadSkin(path.c_str(), FMain);
  SetSkinLoaderHooks(nullptr);

  EXPECT_TRUE(FMain->IsShown());
  EXPECT_EQ(FMain->GetClientSize(), wxSize(1280, 720));
  EXPECT_EQ(g_scripts, 1);
  struct Placed {
    const char* action;
    int deck;
    const char* group;  // a group of the skin's own, or null: the main window
    wxRect rect;        // in the client coordinates of the parent
  };
  const Placed placed[] = {
      {"deck_play_pause", 0, "_deck_a", wxRect(43, 17, 40, 18)},
      {"deck_play_pause", 3, "_deck_d", wxRect(43, 17, 40, 18)},
      {"deck_pitch", 0, nullptr, wxRect(41, 140, 340, 20)},
      {"deck_pos", 1, nullptr, wxRect(808, 104, 458, 16)},
      {"crossfader", -1, nullptr, wxRect(540, 367, 200, 22)},
      {"close", -1, nullptr, wxRect(1218, 4, 56, 20)},
  };
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.action);
    QVCustomControl* control = g_controls[ControlSlot(GetActionIdByName(p.action), p.deck)];
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->IsLoaded());
    EXPECT_TRUE(control->IsShown());
    wxWindow* parent = FMain;
    if (p.group) {
      const int group = FindSkinGroupByName(p.group);
      ASSERT_GE(group, 0);
      parent = g_skinGroups[group]->GetPanel(0);
    }
    EXPECT_EQ(control->GetParent(), parent);
    EXPECT_EQ(control->GetRect(), p.rect);
  }
  // The lists stay on the main group's first page, placed inside it.
  QVCustomControl* playlist = g_controls[GetActionIdByName("playlist")];
  ASSERT_NE(playlist, nullptr);
  ASSERT_NE(g_mainGroup, nullptr);
  EXPECT_EQ(playlist->GetParent(), static_cast<wxWindow*>(g_mainGroup->GetPanel(0)));
  EXPECT_TRUE(playlist->IsLoaded());
  EXPECT_EQ(g_mainGroup->FWidth, 934);
  // Template controls are read but never shown; unplaced controls stay hidden.
  EXPECT_FALSE(g_controls[GetActionIdByName("button_template")]->IsShown());
  QVCustomControl* unplaced = g_controls[ControlSlot(GetActionIdByName("deck_boost"), 0)];
  ASSERT_NE(unplaced, nullptr);
  EXPECT_FALSE(unplaced->IsShown());
  EXPECT_FALSE(unplaced->IsLoaded());
}

}  // namespace
