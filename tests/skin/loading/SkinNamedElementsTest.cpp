// Named skin elements and the skin script: the elements through the loader on
// the program's own tables (a plain frame as the main window), the script
// through a recording script host.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <string>
#include <vector>

#include "common/QVAttributeBag.h"
#include "skin/controls/CQVButton.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/windows/QVCustomPanel.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/loading/SkinLoader.h"
#include "skin/loading/SkinNamedElements.h"
#include "skin/loading/SkinScriptHost.h"
#include "skin/loading/SkinScriptText.h"
#include "skin/loading/SkinTableHost.h"
#include "SkinFixtures.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

namespace {

class RecordingScriptHost : public SkinScriptHost {
 public:
  int LoadSkinScript(const char* text, int timeLimitMs) override {
    FLoads.push_back(text);
    FLoadLimit = timeLimitMs;
    return 1;
  }
  int CallSkinScriptFunction(const char* name, int a, int b, int c, int timeLimitMs) override {
    FCalls.push_back(std::string(name) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                     std::to_string(c));
    FCallLimit = timeLimitMs;
    return 1;
  }
  std::vector<std::string> FLoads;
  std::vector<std::string> FCalls;
  int FLoadLimit = 0;
  int FCallLimit = 0;
};

const char* kNamedDesign = "targetversion=\"2\" screenwidth=\"1024\" screenheight=\"768\"";

class SkinNamedElementsTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    WxAppTest::SetUp();
    FFrame = new wxFrame(nullptr, wxID_ANY, "named", wxPoint(0, 0), wxSize(1024, 768));
    SetSkinScriptHost(&FHost);
  }
  void TearDown() override {
    SkinTableHost().DestroyNamedElements();
    SetSkinScriptHost(nullptr);
    FFrame->Destroy();
    ProcessEvents();
  }
  void Load(const std::string& elements) {
    const std::string body =
        "<window action=\"main\" width=\"1024\" height=\"768\" posx=\"0\">" + elements + "</window>";
    const std::string path = hmtest::WriteSkinFixture(FFolder.Path(), "named" + std::to_string(++FSkins),
                                                      kNamedDesign, body);
    LoadSkin(path.c_str(), FFrame);
  }
  int NamedControlCount() const {
    int count = 0;
    for (QVCustomControl* control : g_namedControls) count += control != nullptr;
    return count;
  }

  hmtest::TempFolder FFolder;
  wxFrame* FFrame = nullptr;
  RecordingScriptHost FHost;
  int FSkins = 0;
};

TEST(SkinScriptText, FunctionNamesAreCheckedBeforeTheyBecomeCode) {
  const std::string longest = "_" + std::string(62, 'a');
  const struct {
    std::string action;
    int ok;
  } cases[] = {
      {"_play", 1},     {"_a", 1},          {"__", 1},       {"_Deck_2_cue", 1}, {longest, 1},
      {longest + "b", 0}, {"_", 0},         {"play", 0},     {"", 0},            {"_pl ay", 0},
      {"_x(){};boom();function _y", 0},     {"_tab-1", 0},   {"_\xC3\xA9", 0},   {"_a\n", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSkinScriptFunctionName(c.action.c_str()), c.ok) << c.action;
  EXPECT_EQ(IsSkinScriptFunctionName(nullptr), 0);

  // The text never passes 65,535 bytes: a handler that does not fit is left out.
  const std::string handler = "\nfunction _a_onmouseup(clientX,clientY,button,value)\n{\n  x();\n}\n";
  std::string script(kSkinScriptMaxChars - handler.size() + 1, ' ');
  EXPECT_EQ(AppendSkinScriptHandler(&script, "_a", "onmouseup", "x();"), 0);
  EXPECT_EQ(script.size(), kSkinScriptMaxChars - handler.size() + 1);
  script.pop_back();
  EXPECT_EQ(AppendSkinScriptHandler(&script, "_a", "onmouseup", "x();"), 1);
  EXPECT_EQ(script.size(), static_cast<size_t>(kSkinScriptMaxChars));
  EXPECT_EQ(script.substr(script.size() - handler.size()), handler);
}

TEST_F(SkinNamedElementsTest, PlayButtonScriptTextPressAndRelease) {
  hmtest::LogCapture log;
  Load("<button action=\"_play\" posx=\"5\" posy=\"6\" width=\"30\" height=\"20\" graphics_mode=\"1\""
       " onmousedown=\"call('deck_play_pause', 0);\"/>"
       "<button action=\"_x(){};boom();function _y\" onmousedown=\"boom();\"/>"
       "<slider action=\"_fader\" onmouseup=\"fade();\"/>"
       "<textarea action=\"_quiet\"/>");
  ASSERT_EQ(FHost.FLoads.size(), 1u);
  EXPECT_EQ(FHost.FLoads[0],
            "\nfunction _play_onmousedown(clientX,clientY,button,value)\n{\n"
            "  call('deck_play_pause', 0);\n}\n"
            "\nfunction _fader_onmouseup(clientX,clientY,button,value)\n{\n  fade();\n}\n");
  EXPECT_EQ(FHost.FLoadLimit, kSkinScriptLoadTimeLimitMs);
  EXPECT_TRUE(log.Contains("handlers skipped"));

  // Named controls by slot, deck -1; the rejected action still names its control.
  EXPECT_EQ(FindSkinControlId("_play"), 0);
  EXPECT_EQ(FindSkinControlId("_fader"), 2);
  EXPECT_EQ(FindSkinControlId("_quiet"), 3);
  EXPECT_EQ(FindSkinControlId("_nothing"), -1);
  EXPECT_EQ(FindSkinGroupId("_nothing"), -1);
  {  // the main group's element is no named group: scripts do not find it
    QVCustomGroup main(FFrame, 10, 10, 100, 100, 0);
    g_mainGroup = &main;
    EXPECT_EQ(FindSkinGroupId("big_tab"), -1);
    g_mainGroup = nullptr;
  }
  auto* play = dynamic_cast<CQVButton*>(g_namedControls[0]);
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->GetControlId(), 0);
  EXPECT_EQ(play->GetOwnDeck(), -1);
  EXPECT_EQ(play->GetUserData(), 0);
  EXPECT_TRUE(play->IsShown());
  EXPECT_EQ(play->GetParent(), FFrame);

  // Press and release run the handlers with -1, -1, -1 under the call limit;
  // the missing onmouseup is still asked for (the host answers 0).
  play->HandleInput({0, 0, 3, 3, 1, -1, 0, -1, -1, -1, 32, -1});
  play->HandleInput({1, 0, 3, 3, 1, -1, 0, -1, -1, -1, 32, -1});
  EXPECT_EQ(FHost.FCalls,
            (std::vector<std::string>{"_play_onmousedown -1 -1 -1", "_play_onmouseup -1 -1 -1"}));
  EXPECT_EQ(FHost.FCallLimit, kSkinScriptCallTimeLimitMs);
  // No callbacks on the rejected button.
  auto* rejected = dynamic_cast<CQVButton*>(g_namedControls[1]);
  ASSERT_NE(rejected, nullptr);
  EXPECT_EQ(rejected->FPressCallback, nullptr);
  EXPECT_EQ(rejected->GetUserData(), -1);
  // A callback with a slot that holds nothing calls nothing.
  SkinScriptMouseDown(0, 2999, -1);
  SkinScriptMouseDown(0, -1, -1);
  EXPECT_EQ(FHost.FCalls.size(), 2u);

  // A reload keeps only the new skin's named controls, from slot 0 again.
  Load("<textarea action=\"_only\"/>");
  EXPECT_EQ(NamedControlCount(), 1);
  EXPECT_EQ(FindSkinControlId("_only"), 0);
  EXPECT_EQ(FindSkinControlId("_play"), -1);
  ASSERT_EQ(FHost.FLoads.size(), 2u);
  EXPECT_EQ(FHost.FLoads[1], "");
}

TEST_F(SkinNamedElementsTest, GroupsAreReusedByNameAndAnEleventhIsLeftOut) {
  std::string elements =
      "<group action=\"_tabs\" posx=\"10\" posy=\"20\" width=\"200\" height=\"100\" panels=\"2\">"
      "  <textarea action=\"_first\" panel=\"1\"/>"
      "</group>"
      "<group action=\"_tabs\" posx=\"10\" posy=\"20\" width=\"200\" height=\"100\">"
      "  <textarea action=\"_second\"/>"
      "</group>";
  for (int i = 1; i < 10; ++i)
    elements += "<group action=\"_g" + std::to_string(i) + "\" panels=\"1\"><textarea action=\"_in" +
                std::to_string(i) + "\"/></group>";
  elements += "<group action=\"_eleventh\" panels=\"1\"><textarea action=\"_lost\"/></group>";
  Load(elements);

  EXPECT_EQ(FindSkinGroupId("_tabs"), 0);
  EXPECT_EQ(FindSkinGroupId("_g9"), 9);
  EXPECT_EQ(FindSkinGroupId("_eleventh"), -1);
  EXPECT_EQ(FindSkinControlId("_lost"), -1);
  EXPECT_EQ(NamedControlCount(), 11);
  // Both elements' children are in the one group, the second keeping its pages.
  QVCustomGroup* tabs = g_skinGroups[0];
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->FCount, 2);
  EXPECT_EQ(g_namedControls[FindSkinControlId("_first")]->GetParent(),
            static_cast<wxWindow*>(tabs->GetPanel(1)));
  EXPECT_EQ(g_namedControls[FindSkinControlId("_second")]->GetParent(),
            static_cast<wxWindow*>(tabs->GetPanel(0)));
  // Elements of unknown kinds and kinds without a class make nothing.
  QVAttributeBag bag;
  std::string script;
  EXPECT_EQ(CreateSkinElement("gizmo", "_odd", &bag, FFrame, FFrame, &script), nullptr);
  EXPECT_EQ(CreateSkinElement("backsolid", "_odd", &bag, FFrame, FFrame, &script), nullptr);
  // Nor does a skin read while there is no window to put them in.
  for (const char* kind : {"button", "group"})
    EXPECT_EQ(CreateSkinElement(kind, "_orphan", &bag, nullptr, nullptr, &script), nullptr) << kind;
  EXPECT_EQ(FindSkinControlId("_orphan"), -1);
  EXPECT_EQ(FindSkinGroupId("_orphan"), -1);
  EXPECT_EQ(FindSkinControlId("_odd"), -1);
}

}  // namespace
