// The skin loader over a fake control table: which elements place which
// controls, what a failed load leaves alone, templates, named elements, video
// previews, the script, full screen, and the shipped default skin.
#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <climits>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "FakeSkinHost.h"
#include "SkinFixtures.h"
#include "common/XmlAttributes.h"
#include "common/XmlFile.h"
#include "skin/vocabulary/LegacyControlNames.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/loading/SkinLoader.h"
#include "support/AnsweringDialogGateway.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

#include <libxml/tree.h>

using hmtest::FakeSkinHost;
using hmtest::SkinPicture;
using hmtest::WriteSkinFixture;

namespace {

// Reads one attribute as text for a comparison. The default is empty, so a missing attribute shows
// up as a mismatch with the expected text.
std::string Text(const QVAttributeBag& bag, const char* name) {
  char value[100];
  bag.GetString(name, value, sizeof value, "");
  return value;
}

// Root attributes of a version 2 skin designed for 1024 x 768, the size SetUp gives the main
// frame. They serve where a test is not about the version or the size.
const char* kDesign = "targetversion=\"2\" screenwidth=\"1024\" screenheight=\"768\"";

// Wraps the elements in a single main window. An argument for windowAttrs replaces the default
// posx of 20 instead of adding to it, so the centring test can pass its own posx without repeating
// the attribute, which would make the XML ill-formed.
std::string Window(const std::string& elements, const std::string& windowAttrs = "posx=\"20\"") {
  return "<window action=\"main\" width=\"1024\" height=\"768\" " + windowAttrs + ">" + elements +
         "</window>";
}

// Gives each test its own temporary folder, main frame and fake host. Results are read from the
// host, which records what the loader hands it, or from the loader's globals, which outlive a
// single test.
class SkinLoaderTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    WxAppTest::SetUp();
    FMain = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(0, 0), wxSize(1024, 768));
    FHost = std::make_unique<FakeSkinHost>(FMain);
  }
  // The order matters: full screen is left while the frame still exists, and the host goes before
  // the frame it was built on. Destroy only queues a top-level window for deletion, so events are
  // processed afterwards.
  void TearDown() override {
    if (FMain->IsFullScreen()) FMain->ShowFullScreen(false);
    FHost.reset();
    FMain->Destroy();
    ProcessEvents();
  }
  std::string Write(const std::string& name, const std::string& root, const std::string& body,
                    SkinPicture picture = SkinPicture::Png) {
    return WriteSkinFixture(FFolder.Path(), name, root, body, picture);
  }
  // Joins three conditions: the host has the control, the loader has marked it loaded, and it is
  // shown. A control the host lacks also gives 0, so a false result does not tell a hidden control
  // from an absent one.
  int Loaded(const char* action, int deck) {
    wxWindow* control = FHost->Control(action, deck);
    return control && FHost->IsLoaded(control) && control->IsShown();
  }

  hmtest::TempFolder FFolder;
  wxFrame* FMain = nullptr;
  std::unique_ptr<FakeSkinHost> FHost;
};

TEST_F(SkinLoaderTest, ElementCasesPlaceTheRightControls) {
  struct Case {
    const char* what;
    const char* root;
    const char* element;
    const char* action;  // the control that must be placed, or null
    int deck;
  };
  // Names come from the first row of the table, so the cases follow the table if its contents
  // change. The element with old name B carries no deck under version 1: the name alone stands for
  // deck 1 of the new name.
  static const TQVLegacyControlName& legacy = g_legacyControlNames[0];
  const std::string legacyB = std::string("<button action=\"") + legacy.oldNameB + "\"/>";
  const std::string legacyOnV2 = std::string("<button action=\"") + legacy.oldNameB + "\" deck=\"1\"/>";
  const std::string currentOnV1 = std::string("<button action=\"") + legacy.newName + "\" deck=\"1\"/>";
  // A deck that is missing, 9 or -7 places nothing; there is no fallback to another deck. For the
  // legacy pair the version decides: without targetversion only the old name is understood, with
  // version 2 only the new one.
  const Case cases[] = {
      {"os 2 is skipped", kDesign, "<button action=\"deck_cue\" deck=\"0\" os=\"2\"/>", nullptr, 0},
      {"os 3 is read", kDesign, "<button action=\"deck_cue\" deck=\"0\" os=\"3\"/>", "deck_cue", 0},
      {"os 0 is read", kDesign, "<button action=\"deck_cue\" deck=\"0\" os=\"0\"/>", "deck_cue", 0},
      {"no os is read", kDesign, "<button action=\"deck_cue\" deck=\"0\"/>", "deck_cue", 0},
      {"deck 2", kDesign, "<button action=\"deck_play_pause\" deck=\"2\"/>", "deck_play_pause", 2},
      {"per-deck action without deck", kDesign, "<button action=\"deck_play_pause\"/>", nullptr, 0},
      {"deck out of range", kDesign, "<button action=\"deck_play_pause\" deck=\"9\"/>", nullptr, 0},
      {"negative deck", kDesign, "<button action=\"deck_play_pause\" deck=\"-7\"/>", nullptr, 0},
      {"unknown action", kDesign, "<button action=\"no_such_thing\" deck=\"0\"/>", nullptr, 0},
      {"version 1, old name", "screenwidth=\"1024\"", legacyB.c_str(), legacy.newName, 1},
      {"no version, current name", "", currentOnV1.c_str(), nullptr, 0},
      {"version 2, old name", kDesign, legacyOnV2.c_str(), nullptr, 0},
      {"version 2, current name", kDesign, currentOnV1.c_str(), legacy.newName, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new host for each case starts with nothing loaded, so a control placed by the case before
    // cannot be counted. The number in the file name keeps the files apart: case0.xml, case1.xml
    // and so on.
    FakeSkinHost host(FMain);
    host.AddAllControls();
    const std::string path = Write("case" + std::to_string(n++), c.root, Window(c.element));
    LoadSkin(path.c_str(), FMain);
    // Counting all loaded and shown controls makes a case fail when a wrong control is placed
    // along with the right one, for example the same action on another deck.
    int placed = 0;
    for (wxWindow* control : host.FLoaded) placed += control->IsShown() ? 1 : 0;
    if (c.action) {
      wxWindow* control = host.Control(c.action, c.deck);
      ASSERT_NE(control, nullptr);
      EXPECT_TRUE(host.IsLoaded(control));
      EXPECT_TRUE(control->IsShown());
      EXPECT_EQ(placed, 1);
    } else {
      EXPECT_EQ(placed, 0);
    }
    // A skin whose only element is refused still counts as a good load, so the window is shown.
    EXPECT_TRUE(FMain->IsShown());
  }
}

TEST_F(SkinLoaderTest, DesignSizeDefaultsAndRootFlags) {
  struct Case {
    const char* root;
    int width, height, noLabels;
  };
  // Sizes of 5 and 9 are replaced by 800 and 600, just like missing ones, while 1000 x 700 is
  // taken as given. Both "yes" and "ok" switch the label flag on.
  const Case cases[] = {
      {"", 800, 600, 0},
      {"screenwidth=\"5\" screenheight=\"9\"", 800, 600, 0},
      {"screenwidth=\"1000\" screenheight=\"700\" dontuselabelsontimepitch=\"yes\"", 1000, 700, 1},
      {"screenwidth=\"1024\" screenheight=\"768\" dontuselabelsontimepitch=\"ok\"", 1024, 768, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    LoadSkin(Write("size" + std::to_string(n++), c.root, Window("")).c_str(), FMain);
    EXPECT_EQ(g_skinScreenWidth, c.width);
    EXPECT_EQ(g_skinScreenHeight, c.height);
    EXPECT_EQ(g_skinNoTimePitchLabels, c.noLabels);
  }
}

TEST_F(SkinLoaderTest, PictureRuleAndFailedLoadsChangeNothing) {
  FHost->AddControl("deck_cue", 0);
  FHost->AddControl("deck_load", 0);
  const std::string first = Write("first", kDesign, Window("<button action=\"deck_cue\" deck=\"0\"/>"),
                                  SkinPicture::Both);
  LoadSkin(first.c_str(), FMain);
  ASSERT_EQ(FHost->FPictures.size(), 1u);
  EXPECT_EQ(FHost->FPictures[0], FFolder / "first.bmp");  // BMP before PNG
  ASSERT_TRUE(Loaded("deck_cue", 0));

  const std::string other = Window("<button action=\"deck_load\" deck=\"0\"/>");
  // The first file is a valid skin that lacks a picture. Its 640 x 480 size and its deck_load
  // button would show in the checks below if the loader changed anything before it had looked for
  // the picture.
  const std::string failures[] = {
      Write("nopicture", "screenwidth=\"640\" screenheight=\"480\"", other, SkinPicture::None),
      WriteSkinFixture(FFolder.Path(), "badroot", "", "", SkinPicture::Png),
      FFolder / "missing.xml",
  };
  // Written over the valid XML of that name, so badroot keeps its PNG and the name of the root
  // element is what makes the load fail.
  hmtest::TempFolder::WriteFile(FFolder / "badroot.xml", "<notaskin><window/></notaskin>");
  hmtest::TempFolder::WriteFile(FFolder / "damaged.xml", "<skin><window action=\"main\">");
  for (const std::string& path : {failures[0], failures[1], failures[2], FFolder / "damaged.xml"}) {
    SCOPED_TRACE(path);
    LoadSkin(path.c_str(), FMain);
    EXPECT_EQ(FHost->FPictures.size(), 1u);
    EXPECT_TRUE(Loaded("deck_cue", 0));
    EXPECT_FALSE(Loaded("deck_load", 0));
    EXPECT_EQ(g_skinScreenWidth, 1024);
  }

  // PNG only: loads with that picture; the previous skin's control is hidden.
  const std::string second = Write("second", kDesign, other, SkinPicture::Png);
  LoadSkin(second.c_str(), FMain);
  ASSERT_EQ(FHost->FPictures.size(), 2u);
  EXPECT_EQ(FHost->FPictures[1], FFolder / "second.png");
  EXPECT_TRUE(Loaded("deck_load", 0));
  wxWindow* cue = FHost->Control("deck_cue", 0);
  EXPECT_FALSE(cue->IsShown());
  EXPECT_FALSE(FHost->IsLoaded(cue));
}

TEST_F(SkinLoaderTest, ControlsReturnToTheMainWindowUnlessFixed) {
  // The last argument is the flag that lets the loader move a control: 1 for movable, 0 for fixed.
  wxWindow* movable = FHost->AddControl("deck_cue", 0, 1);
  wxWindow* fixed = FHost->AddControl("playlist", -1, 0);
  // Both controls start under a parent that is not the main window. The skin names only playlist,
  // so deck_cue shows that a movable control goes back to the main window even when the new skin
  // does not use it.
  wxWindow* elsewhere = new wxWindow(FMain, wxID_ANY);
  movable->Reparent(elsewhere);
  fixed->Reparent(elsewhere);
  LoadSkin(Write("s", kDesign, Window("<list action=\"playlist\" posx=\"3\" posy=\"4\"/>")).c_str(),
           FMain);
  EXPECT_EQ(movable->GetParent(), FMain);
  EXPECT_EQ(fixed->GetParent(), elsewhere);  // placed where it is, not moved
  EXPECT_TRUE(Loaded("playlist", -1));
  EXPECT_EQ(FHost->FBags[fixed].GetInt("posx", -1), 3);
}

TEST_F(SkinLoaderTest, TemplatesDefaultOrOwn) {
  for (const char* action : {"button_template", "slider_template", "textarea_template"})
    FHost->AddControl(action, -1);
  // Before any skin the defaults exist.
  InitSkinLoader();
  EXPECT_EQ(g_buttonTemplateDefined, 1);
  EXPECT_EQ(Text(g_buttonTemplate, "backcolorsel"), "#FF583F");
  EXPECT_EQ(g_sliderTemplate.GetInt("cursorwidth", 0), 10);
  EXPECT_EQ(Text(g_textareaTemplate, "fontname"), "small");

  // This skin defines the button template alone. Its font colour and width of 80 take effect,
  // while the slider template still comes from the defaults, with a cursor width of 10.
  LoadSkin(Write("own", kDesign,
                 Window("<button action=\"button_template\" fontcolor=\"#123456\" width=\"80\"/>"))
               .c_str(),
           FMain);
  EXPECT_EQ(Text(FHost->FTemplates[SkinTemplateKind::Button], "fontcolor"),
            "#123456");
  EXPECT_EQ(g_buttonTemplate.GetInt("width", 0), 80);
  EXPECT_EQ(FHost->FTemplates[SkinTemplateKind::Slider].GetInt("cursorwidth", 0), 10);
  wxWindow* buttonTemplate = FHost->Control("button_template", -1);
  // A template is marked loaded but stays hidden, so the Loaded helper would return 0 for it and
  // the two states are checked apart.
  EXPECT_TRUE(FHost->IsLoaded(buttonTemplate));
  EXPECT_FALSE(buttonTemplate->IsShown());

  // A skin without templates must not inherit those of the skin before: the font colour goes from
  // #123456 back to the default #AAAAAA.
  LoadSkin(Write("none", kDesign, Window("")).c_str(), FMain);
  EXPECT_EQ(Text(g_buttonTemplate, "fontcolor"), "#AAAAAA");
  EXPECT_EQ(Text(FHost->FTemplates[SkinTemplateKind::Button], "action"),
            "button_template");
}

// A downloaded skin may put a group's child anywhere: its position inside the
// group holds to the int range instead of wrapping (an input of the skin
// file fuzz target).
TEST_F(SkinLoaderTest, PositionsInsideAGroupHoldToTheIntRange) {
  FHost->AddControl("deck_cue", 0);
  // With childposabsolute the group's corner is subtracted from the child's position. Here
  // -2147483648 - 10 would fall below the int range and 2147483647 - (-10) would rise above it, so
  // each result is held at the nearer limit.
  const std::string body = Window(
      "<group action=\"_box\" posx=\"10\" posy=\"-10\" childposabsolute=\"yes\">"
      "  <button action=\"deck_cue\" deck=\"0\" posx=\"-2147483648\" posy=\"2147483647\"/>"
      "</group>");
  LoadSkin(Write("far", kDesign, body).c_str(), FMain);
  const QVAttributeBag& bag = FHost->FBags[FHost->Control("deck_cue", 0)];
  EXPECT_EQ(bag.GetInt("posx", 0), INT_MIN);
  EXPECT_EQ(bag.GetInt("posy", 0), INT_MAX);
  // The element gives no upx or upy, so they take its position as written, before the group's
  // corner is taken off.
  EXPECT_EQ(bag.GetInt("upx", 0), INT_MIN);
  EXPECT_EQ(bag.GetInt("upy", 0), INT_MAX);
}

TEST_F(SkinLoaderTest, NamedElementsGroupsBigTabVideoAndScript) {
  FHost->AddControl("deck_cue", 0);
  FHost->AddControl("deck_load", 1);
  FHost->AddControl("label_deck", 2);
  FHost->FVideoOn = 1;
  // One skin with an element of each special kind. The last button names deck_cue again for os 2;
  // if it were read, its onmousedown would add a second function to the script compared below.
  const std::string body = Window(
      "<button action=\"_hello\" onmousedown=\"say(1)\"/>"
      "<group action=\"_box\" posx=\"100\" posy=\"50\" childposabsolute=\"yes\">"
      "  <button action=\"deck_cue\" deck=\"0\" panel=\"1\" posx=\"130\" posy=\"70\"/>"
      "  <button action=\"deck_load\" deck=\"1\" panel=\"-4\" posx=\"110\" posy=\"60\" upx=\"5\"/>"
      "</group>"
      "<group action=\"big_tab\" posx=\"8\" posy=\"400\" width=\"1008\" height=\"360\">"
      "  <textarea action=\"label_deck\" deck=\"2\" panel=\"8\" posx=\"4\" posy=\"6\"/>"
      "</group>"
      "<video action=\"video_preview\" posx=\"-1\" posy=\"10\" width=\"320\" height=\"240\"/>"
      "<button action=\"deck_cue\" deck=\"0\" os=\"2\" onmousedown=\"never()\"/>");
  LoadSkin(Write("named", kDesign, body).c_str(), FMain);

  // Names that begin with an underscore are the skin's own and become named elements, in file
  // order. The group big_tab is not among them: it is the main group, and its attributes reach the
  // host as a bag.
  ASSERT_EQ(FHost->FNamedElements.size(), 2u);
  EXPECT_EQ(FHost->FNamedElements[0], "button:_hello");
  EXPECT_EQ(FHost->FNamedElements[1], "group:_box");
  ASSERT_EQ(FHost->FScripts.size(), 1u);
  // A mouse handler becomes a function named after its element with _down added, and the skin's
  // handlers reach the host as one script.
  EXPECT_EQ(FHost->FScripts[0], "function _hello_down(){say(1)}\n");

  ASSERT_EQ(FHost->FGroups.size(), 1u);
  wxWindow* cue = FHost->Control("deck_cue", 0);
  EXPECT_EQ(cue->GetParent(), FHost->FGroups[0]->FPages[1]);
  const QVAttributeBag& cueBag = FHost->FBags[cue];
  // The group stands at 100, 50 and its children give absolute positions, so 130, 70 becomes 30,
  // 20 inside the page. The missing upx and upy keep the absolute 130 and 70.
  EXPECT_EQ(cueBag.GetInt("posx", 0), 30);
  EXPECT_EQ(cueBag.GetInt("posy", 0), 20);
  EXPECT_EQ(cueBag.GetInt("upx", 0), 130);
  EXPECT_EQ(cueBag.GetInt("upy", 0), 70);
  wxWindow* load = FHost->Control("deck_load", 1);
  // Panel -4 falls back to the first page, and a upx that is given, here 5, is kept as written.
  EXPECT_EQ(load->GetParent(), FHost->FGroups[0]->FPages[0]);
  EXPECT_EQ(FHost->FBags[load].GetInt("upx", 0), 5);

  ASSERT_EQ(FHost->FMainGroupBags.size(), 1u);
  EXPECT_EQ(FHost->FMainGroupBags[0].GetInt("height", 0), 360);
  // The main group's element is no named group: its children are not read.
  EXPECT_FALSE(FHost->IsLoaded(FHost->Control("label_deck", 2)));

  // First the reset (hidden, into the main window), then the element's call.
  ASSERT_EQ(FHost->FVideoCalls.size(), 2u);
  EXPECT_EQ(FHost->FVideoCalls[0].show, 0);
  EXPECT_EQ(FHost->FVideoCalls[0].parent, FMain);
  const auto& placed = FHost->FVideoCalls[1];
  EXPECT_EQ(placed.show, 1);
  // The -1 is passed on to the host unchanged.
  EXPECT_EQ(placed.x, -1);
  EXPECT_EQ(placed.width, 320);
  EXPECT_EQ(placed.parent, FMain);
  EXPECT_EQ(GetVideoPreviewPlacement().placed, 1);

  // A reload drops the named elements of the skin before.
  const int destroyed = FHost->FDestroyed;
  LoadSkin(Write("plain", kDesign, Window("")).c_str(), FMain);
  // The count rises by one for the whole reload, although the old skin had two named elements.
  EXPECT_EQ(FHost->FDestroyed, destroyed + 1);
  EXPECT_TRUE(FHost->FGroups.empty());
  // A skin without handlers still hands over a script, an empty one, so the last entry is not the
  // function of the skin before.
  EXPECT_EQ(FHost->FScripts.back(), "");
}

TEST_F(SkinLoaderTest, WindowAttributesAndCentring) {
  // A posx of -1 asks for a centred window. Only upx is given, so upy reads -1, and the border
  // colour that is left out stays an invalid wxColour instead of turning into a real colour.
  LoadSkin(Write("w", kDesign,
                 Window("", "posx=\"-1\" upx=\"3\" usecolors=\"Y\" backcolor=\"#102030\" dialog=\"no\""))
               .c_str(),
           FMain);
  ASSERT_EQ(FHost->FWindows.size(), 1u);
  const TQVSkinWindowRecord& attrs = FHost->FWindows[0];
  EXPECT_EQ(attrs.width, 1024);
  EXPECT_EQ(attrs.upx, 3);
  EXPECT_EQ(attrs.upy, -1);
  EXPECT_EQ(attrs.useColors, 1);
  EXPECT_EQ(attrs.backColor, wxColour(0x10, 0x20, 0x30));
  EXPECT_FALSE(attrs.borderColor.IsOk());
  EXPECT_TRUE(FMain->IsShown());
  // Centred: the main window sits in the middle of the screen.
  const wxRect screen = wxDisplay(0u).GetGeometry();
  // Half of the free width lies on the left: a 1024 wide frame on a 1280 wide screen belongs at
  // (1280 - 1024) / 2 = 128. A difference of two pixels is accepted.
  const wxRect frame = FMain->GetRect();
  EXPECT_NEAR(frame.x, (screen.width - frame.width) / 2, 2);
}

TEST_F(SkinLoaderTest, FullScreenWhenTheDesignSizeIsTheDisplayMode) {
  // The design size is taken from the display at run time, so it matches on whatever screen the
  // test runs.
  const wxSize mode = GetCurrentDisplaySize(nullptr);
  // Dialog requests are recorded in FCalls, so an empty list shows that the user was asked
  // nothing.
  hmtest::AnsweringDialogGateway gateway;
  const std::string size = "screenwidth=\"" + std::to_string(mode.GetWidth()) +
                           "\" screenheight=\"" + std::to_string(mode.GetHeight()) + "\"";
  LoadSkin(Write("exact", "targetversion=\"2\" " + size, Window("")).c_str(), FMain);
  EXPECT_TRUE(FMain->IsFullScreen());
  EXPECT_EQ(g_skinFullScreenRequest, 1);
  EXPECT_TRUE(gateway.FCalls.empty());

  // Cleared by hand, since a 1 left from the first load would hide whether the second one sets it.
  // The second load must also leave the full screen that the first one entered.
  g_skinFullScreenRequest = 0;
  LoadSkin(Write("small", "screenwidth=\"640\" screenheight=\"480\"", Window("")).c_str(), FMain);
  EXPECT_FALSE(FMain->IsFullScreen());
  EXPECT_EQ(g_skinFullScreenRequest, 0);

  // maximize on a skin of another size asks nothing: no mode is changed.
  gateway.FConfirmAnswer = 0;
  // The same call enters full screen and, made again, leaves it, so its result depends on the
  // state of the window before it.
  ToggleFullScreen(0, 0, 0);
  EXPECT_TRUE(FMain->IsFullScreen());
  EXPECT_TRUE(gateway.FCalls.empty());
  ToggleFullScreen(0, 0, 0);
  EXPECT_FALSE(FMain->IsFullScreen());
}

TEST_F(SkinLoaderTest, ExternalEntitiesAreNeverLoaded) {
  // The entity points at a real file with known text, so that text would appear in the button's
  // font name if the entity were expanded.
  const std::string secret = FFolder / "secret.txt";
  hmtest::TempFolder::WriteFile(secret, "SECRET");
  FHost->AddControl("deck_cue", 0);
  hmtest::TempFolder::WriteFile(
      FFolder / "ent.xml",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE skin [<!ENTITY leak SYSTEM \"file://" + secret +
          "\">]>\n<skin targetversion=\"2\">" +
          Window("<button action=\"deck_cue\" deck=\"0\" fontname=\"&leak;\"/>") + "</skin>");
  // The loader needs a picture with the skin's own base name. Calling WriteSkinFixture for "ent"
  // would overwrite the XML just written, so the picture is made under another name and then
  // renamed.
  WriteSkinFixture(FFolder.Path(), "ent_picture", "", "", SkinPicture::Png);
  std::rename((FFolder / "ent_picture.png").c_str(), (FFolder / "ent.png").c_str());
  LoadSkin((FFolder / "ent.xml").c_str(), FMain);
  wxWindow* cue = FHost->Control("deck_cue", 0);
  // Two results pass: the skin is not loaded at all, or deck_cue is loaded with a font name that
  // lacks the file's text.
  if (FHost->IsLoaded(cue))
    EXPECT_EQ(Text(FHost->FBags[cue], "fontname").find("SECRET"),
              std::string::npos);
}

// The shipped skin: every element names a known action, every control it
// names is placed, nothing is logged beyond the two usual lines, and the
// picture is a readable image 1280 wide and at least 720 high.
TEST_F(SkinLoaderTest, ShippedDefaultSkinPlacesEveryControl) {
  const std::string path = std::string(HM_SOURCE_DIR) + "/skins/vorlentix_vj7.xml";
  FHost->AddAllControls();
  hmtest::LogCapture log;
  LoadSkin(path.c_str(), FMain);
  for (const std::string& line : log.Messages()) {
    // With a start position of 0, rfind matches only at the beginning of the line, so whatever
    // follows the fixed words is accepted.
    const bool usual = line.rfind("loading skin", 0) == 0 || line.rfind("found window", 0) == 0;
    EXPECT_TRUE(usual) << line;
  }
  EXPECT_TRUE(FMain->IsShown());
  EXPECT_EQ(g_skinScreenWidth, 1280);
  EXPECT_EQ(g_skinScreenHeight, 720);
  EXPECT_FALSE(FMain->IsFullScreen());  // the 1280 x 1024 test screen keeps a window
  EXPECT_EQ(FHost->FMainGroupBags.size(), 1u);
  EXPECT_GE(FHost->FMainGroupBags[0].GetInt("width", 0), 859);
  EXPECT_GE(FHost->FMainGroupBags[0].GetInt("height", 0), 212);

  // The file is parsed a second time, apart from the loader, so that the expected controls come
  // from the XML itself. The document belongs to this test, which closes it after the walk.
  xmlDoc* document = ReadXmlDocument(path.c_str());
  ASSERT_NE(document, nullptr);
  xmlNode* root = xmlDocGetRootElement(document);
  EXPECT_EQ(GetXmlAttrInt(root, "targetversion", nullptr), 2);
  // Holds each element as action/deck, for example deck_cue/0. A missing deck reads as -1, which
  // gives crossfader/-1 for a global control.
  std::set<std::string> named;
  int elements = 0, ownElements = 0;
  // The skin's own groups (their names start with "_") hold controls of the
  // action table and the skin's own tab buttons.
  std::function<void(xmlNode*)> walk = [&](xmlNode* first) {
    for (xmlNode* node = first; node; node = node->next) {
      // The line breaks and spaces between elements are nodes too, and they have no action to
      // read.
      if (node->type != XML_ELEMENT_NODE) continue;
      ++elements;
      XmlText action(GetXmlAttr(node, "action"));
      ASSERT_TRUE(action);
      const std::string name = XmlChars(action);
      const int deck = GetXmlAttrInt(node, "deck", nullptr);
      named.insert(name + "/" + std::to_string(deck));
      // The main group is already in named, which the check for big_tab/-1 relies on. The loader
      // does not read its children, so the walk does not enter it.
      if (name == "big_tab") continue;
      // The skin's own names have no action id to look up, so they are only counted, and a group
      // is searched for the controls inside it.
      if (name[0] == '_') {
        ++ownElements;
        if (IsXmlElement(node, "group")) walk(node->children);
        continue;
      }
      ASSERT_GT(GetActionIdByName(name.c_str()), 0) << name;
      wxWindow* control = FHost->Control(name.c_str(), deck);
      ASSERT_NE(control, nullptr) << name;
      EXPECT_TRUE(FHost->IsLoaded(control)) << name;
      const bool isTemplate = name.find("_template") != std::string::npos;
      // The zone's playlist view shows only in the venue edition.
      EXPECT_EQ(control->IsShown(), !isTemplate && name != "lh_playlist") << name;
    }
  };
  for (xmlNode* window = root->children; window; window = window->next)
    if (IsXmlElement(window, "window")) walk(window->children);
  EXPECT_GT(ownElements, 4) << "the skin's own groups and their tabs";
  CloseXmlFile(document);
  // The lower bounds keep the test from passing when the walk finds next to nothing.
  EXPECT_GT(elements, 60);
  // A set holds each name once, so a count of 1 means that the skin has the element for this deck,
  // not how often it appears.
  for (int deck = 0; deck < 4; ++deck) {
    for (const char* action :
         {"deck_play_pause", "deck_cue", "deck_load", "deck_songname", "deck_elapsed",
          "deck_remained", "deck_bpm", "deck_pos", "deck_volume", "deck_pitch", "sd_deck",
          "vm_deck", "deck_gain", "deck_eq_low", "deck_kill_low", "deck_monitor", "deck_key_lock",
          "deck_cuepos_1", "deck_loop_4", "deck_skip_beat", "deck_fx_echo", "deck_cutoff_filter"})
      EXPECT_EQ(named.count(std::string(action) + "/" + std::to_string(deck)), 1u)
          << action << " " << deck;
  }
  for (const char* action : {"crossfader", "master_gain", "vm_masterl", "vm_masterr", "playlist",
                             "browser", "et_search", "close", "minimize", "maximize", "cfg",
                             "reload_skin", "big_tab", "cue_pfl_mix", "recording", "mic_gain",
                             "playlist_sel", "fx_samples_sel"})
    EXPECT_EQ(named.count(std::string(action) + "/-1"), 1u) << action;
  EXPECT_EQ(Text(FHost->FTemplates[SkinTemplateKind::Button], "backcolor"),
            "#2A2E35");

  // Reading the PNG needs its handler, which an earlier test may already have added.
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  wxImage picture(wxString::FromUTF8(std::string(HM_SOURCE_DIR) + "/skins/vorlentix_vj7.png"),
                  wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(picture.IsOk());
  EXPECT_EQ(picture.GetWidth(), 1280);
  EXPECT_GE(picture.GetHeight(), 720);  // below the window's rows: the pages' backgrounds
}

}  // namespace
