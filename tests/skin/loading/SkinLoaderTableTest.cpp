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
    wxRect rect;  // in the main window's client coordinates
  };
  const Placed placed[] = {
      {"deck_play_pause", 0, wxRect(59, 153, 42, 20)},
      {"deck_play_pause", 3, wxRect(853, 351, 42, 20)},
      {"deck_pos", 1, wxRect(808, 114, 414, 18)},
      {"crossfader", -1, wxRect(540, 360, 200, 24)},
      {"close", -1, wxRect(1218, 4, 56, 20)},
  };
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.action);
    QVCustomControl* control = g_controls[ControlSlot(GetActionIdByName(p.action), p.deck)];
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->IsLoaded());
    EXPECT_TRUE(control->IsShown());
    EXPECT_EQ(control->GetParent(), FMain);
    EXPECT_EQ(control->GetRect(), p.rect);
  }
  // The lists stay on the main group's first page, placed inside it.
  QVCustomControl* playlist = g_controls[GetActionIdByName("playlist")];
  ASSERT_NE(playlist, nullptr);
  ASSERT_NE(g_mainGroup, nullptr);
  EXPECT_EQ(playlist->GetParent(), static_cast<wxWindow*>(g_mainGroup->GetPanel(0)));
  EXPECT_TRUE(playlist->IsLoaded());
  EXPECT_EQ(g_mainGroup->FWidth, 1268);
  // Template controls are read but never shown; unplaced controls stay hidden.
  EXPECT_FALSE(g_controls[GetActionIdByName("button_template")]->IsShown());
  QVCustomControl* unplaced = g_controls[ControlSlot(GetActionIdByName("deck_brake"), 0)];
  ASSERT_NE(unplaced, nullptr);
  EXPECT_FALSE(unplaced->IsShown());
  EXPECT_FALSE(unplaced->IsLoaded());
}

}  // namespace
