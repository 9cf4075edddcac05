// The skin catalogue: keys and tags, what is skipped, the best-fit rule and
// the fallbacks of LoadBestSkin, answered through the dialog gateway.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/choice.h>
#include <wx/frame.h>

#include <string>

#include "FakeSkinHost.h"
#include "SkinFixtures.h"
#include "common/QVPreferences.h"
#include "skin/windows/MainWindowLookup.h"
#include "skin/loading/QVSkinCatalogue.h"
#include "skin/loading/SkinLoader.h"
#include "support/AnsweringDialogGateway.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

using hmtest::SkinPicture;
using hmtest::WriteSkinFixture;

namespace {

// Builds the attributes of the root element. A size of -1 leaves its attribute out, which the
// catalogue then reports as -1 in the key, as in "Bare (-1x-1)".
std::string Root(const char* name, int width, int height) {
  std::string root = std::string("skinname=\"") + name + "\" targetversion=\"2\"";
  if (width != -1) root += " screenwidth=\"" + std::to_string(width) + "\"";
  if (height != -1) root += " screenheight=\"" + std::to_string(height) + "\"";
  return root;
}

const std::string kMain = "<window action=\"main\" width=\"100\" height=\"100\"/>";

class SkinCatalogueTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    WxAppTest::SetUp();
    // The catalogue outlives a single test, so it is emptied on both sides; otherwise skins of an
    // earlier test's folder would still be listed.
    GetOrCreateSkinCatalogue().Clear();
  }
  void TearDown() override {
    GetOrCreateSkinCatalogue().Clear();
    SetUserSkinsFolder("");
  }
  void AddSkin(const std::string& folder, const std::string& file, const char* name, int width,
               int height) {
    WriteSkinFixture(folder, file, Root(name, width, height), kMain);
  }
  hmtest::TempFolder FFolder;
};

TEST_F(SkinCatalogueTest, KeysTagsAndSkippedFiles) {
  const std::string program = FFolder / "skins";
  const std::string user = FFolder / "user";
  AddSkin(program, "one", "Night", 1024, 768);
  AddSkin(user, "one", "Night", 1024, 768);
  AddSkin(program, "nosize", "Bare", -1, -1);
  AddSkin(program, "bmponly", "Bitmap", 800, 600);
  // A skin whose picture is a .bmp is accepted as well as one with a .png.
  std::rename((program + "/bmponly.png").c_str(), (program + "/bmponly.bmp").c_str());
  WriteSkinFixture(program, "nopicture", Root("Lost", 800, 600), kMain, SkinPicture::None);
  WriteSkinFixture(program, "noname", "screenwidth=\"800\"", kMain);
  WriteSkinFixture(program, "damaged", "", "", SkinPicture::Png);
  hmtest::TempFolder::WriteFile(program + "/damaged.xml", "<skin skinname=\"Broken\"><window>");
  WriteSkinFixture(program, "wrongroot", "", "", SkinPicture::Png);
  hmtest::TempFolder::WriteFile(program + "/wrongroot.xml", "<skinz skinname=\"Other\"/>");
  // A folder whose name ends in .xml must be neither read as a skin nor searched.
  hmtest::TempFolder::WriteFile(program + "/sub.xml/inner.xml", "<skin skinname=\"Deep\"/>");

  QVSkinCatalogue& catalogue = GetOrCreateSkinCatalogue();
  // Passed with a trailing slash here and without one below; the path found later has a single
  // slash. The absent folder adds nothing.
  catalogue.ScanFolder((program + "/").c_str(), nullptr);
  catalogue.ScanFolder(user.c_str(), "[u]");
  catalogue.ScanFolder((FFolder / "absent").c_str(), "[x]");

  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "choice");
  wxChoice* choice = new wxChoice(frame, wxID_ANY);
  choice->Append("stale");
  catalogue.FillChoice(choice, 1);
  // "stale" is gone and four skins remain, in the order of their keys. The tag keeps the two Night
  // skins of equal size apart.
  ASSERT_EQ(choice->GetCount(), 4u);
  EXPECT_EQ(choice->GetString(0), "Bare (-1x-1)");
  EXPECT_EQ(choice->GetString(1), "Bitmap (800x600)");
  EXPECT_EQ(choice->GetString(2), "Night (1024x768)");
  EXPECT_EQ(choice->GetString(3), "Night (1024x768) [u]");
  frame->Destroy();

  std::string path, name;
  int width = 0, height = 0;
  ASSERT_EQ(catalogue.FindByKey("Night (1024x768) [u]", &path, &name, &width, &height), 1);
  EXPECT_EQ(path, user + "/one.xml");
  EXPECT_EQ(name, "Night");
  EXPECT_EQ(width, 1024);
  // Keys are compared with case, and a failed lookup clears the results left by the lookup before.
  EXPECT_EQ(catalogue.FindByKey("night (1024x768)", &path, &name, &width, &height), 0);
  EXPECT_TRUE(path.empty());
  EXPECT_TRUE(name.empty());
  EXPECT_EQ(width, 0);
  EXPECT_EQ(catalogue.FindByKey("Night (1024x768)", nullptr, nullptr, nullptr, nullptr), 1);

  std::string key;
  EXPECT_EQ(catalogue.FindByFileName("user/one", &key), 1);
  EXPECT_EQ(key, "Night (1024x768) [u]");
  // Any part of the path matches, so this fits several skins, and the first in key order is
  // returned.
  EXPECT_EQ(catalogue.FindByFileName("skins/", &key), 1);
  EXPECT_EQ(key, "Bare (-1x-1)");
  EXPECT_EQ(catalogue.FindByFileName("ONE", &key), 0);
  EXPECT_TRUE(key.empty());
}

TEST_F(SkinCatalogueTest, BestFitTable) {
  struct Skin {
    const char* file;
    const char* name;
    int width, height;
  };
  const Skin skins[] = {
      {"a", "vorlentix_vj7", 800, 600},   {"b", "vorlentix_vj7", 1024, 768},
      {"c", "vorlentix_vj7", 1280, 1024}, {"d", "Wide", 1280, 600},
      {"e", "Wide", 1024, 768},          {"f", "Half", 640, -1},
      {"g", "Any", -1, -1},              {"h", "Huge", 1920, 1080},
  };
  for (const Skin& s : skins) AddSkin(FFolder.Path(), s.file, s.name, s.width, s.height);
  QVSkinCatalogue& catalogue = GetOrCreateSkinCatalogue();
  catalogue.ScanFolder(FFolder.Path().c_str(), nullptr);

  struct Case {
    const char* name;
    const char* second;
    int width, height;
    const char* key;  // null: nothing fits
  };
  // Among the skins of the wanted name that fit, the largest area wins, and a size equal to the
  // display fits. The second name is tried when the first gives nothing, then skins of any name:
  // at 1280 x 700 the Wide of 1024 x 768 is too high, so 1280 x 600 is taken. The skin without a
  // size answers when no sized one fits.
  const Case cases[] = {
      {"vorlentix_vj7", nullptr, 1280, 1024, "vorlentix_vj7 (1280x1024)"},
      {"VORLENTIX_VJ7", nullptr, 1024, 768, "vorlentix_vj7 (1024x768)"},
      {"Wide", nullptr, 1280, 1024, "Wide (1024x768)"},  // 786,432 beats 768,000
      {"Missing", "Wide", 1280, 700, "Wide (1280x600)"},
      {"Missing", nullptr, 1920, 1080, "Huge (1920x1080)"},
      {"Half", nullptr, 700, 500, "Any (-1x-1)"},  // a negative size is never chosen
      {nullptr, nullptr, 100, 100, "Any (-1x-1)"},
      {"Any", nullptr, 100, 100, "Any (-1x-1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name ? c.name : "-") + " " + std::to_string(c.width));
    // Starts with text that no skin has, so a result left unwritten is noticed.
    std::string key = "junk";
    EXPECT_EQ(catalogue.FindBestFit(c.name, c.second, c.width, c.height, &key), c.key ? 1 : 0);
    EXPECT_EQ(key, c.key ? c.key : "");
  }
  catalogue.Clear();
  // The one skin left matches by name but is too large, so there is nothing to fall back on and
  // the key comes back empty.
  AddSkin(FFolder / "only", "z", "Huge", 1920, 1080);
  catalogue.ScanFolder((FFolder / "only").c_str(), nullptr);
  std::string key = "junk";
  EXPECT_EQ(catalogue.FindBestFit("Huge", nullptr, 1024, 768, &key), 0);
  EXPECT_TRUE(key.empty());
}

TEST_F(SkinCatalogueTest, ScanSkinFoldersScansOnceFromTheProgramFolder) {
  AddSkin(FFolder / "skins", "s", "Plain", 800, 600);
  AddSkin(FFolder / "skins-vrel", "s", "Plain", 800, 600);
  AddSkin(FFolder / "skins-tazel", "s", "Plain", 800, 600);
  AddSkin(FFolder / "skins-pinwhar", "s", "Plain", 800, 600);
  AddSkin(FFolder / "mine", "s", "Plain", 800, 600);
  SetUserSkinsFolder(FFolder / "mine/");
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  // ScanSkinFolders finds the skins folders relative to the working folder, so the test moves
  // there for the call.
  ASSERT_EQ(chdir(FFolder.Path().c_str()), 0);
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "choice");
  wxChoice* choice = new wxChoice(frame, wxID_ANY);
  ScanSkinFolders(choice);
  // Restored before the assertion below, which would leave the test on failure with the whole
  // process still in the temporary folder.
  EXPECT_EQ(chdir(previous), 0);
  ASSERT_EQ(choice->GetCount(), 5u);
  EXPECT_EQ(choice->GetString(0), "Plain (800x600)");
  EXPECT_EQ(choice->GetString(1), "Plain (800x600) [pinwhar]");
  EXPECT_EQ(choice->GetString(4), "Plain (800x600) [vrel]");
  choice->Clear();
  ScanSkinFolders(choice);  // the catalogue holds entries: the control is left alone
  EXPECT_EQ(choice->GetCount(), 0u);
  frame->Destroy();
}

// The lookup is a plain function without state, so the window it returns has to be a global.
wxWindow* g_main = nullptr;
wxWindow* LookUpMain() { return g_main; }

class SkinChoiceTest : public SkinCatalogueTest {
 protected:
  void SetUp() override {
    SkinCatalogueTest::SetUp();
    FMain = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(640, 480));
    g_main = FMain;
    SetMainWindowLookup(LookUpMain);
    // Made last, since the host keeps the frame and creates its controls as children of it.
    FHost = std::make_unique<hmtest::FakeSkinHost>(FMain);
  }
  void TearDown() override {
    // The host goes first because it destroys children of the frame, and the lookup is withdrawn
    // before the frame it returns. wxWidgets delays the deletion of a top-level window, so events
    // are processed to complete it before the next test.
    FHost.reset();
    SetMainWindowLookup(nullptr);
    g_main = nullptr;
    if (FMain->IsFullScreen()) FMain->ShowFullScreen(false);
    FMain->Destroy();
    ProcessEvents();
    SkinCatalogueTest::TearDown();
  }
  // Names the skin loaded last, since the fake host records each picture path in order.
  std::string LastPicture() const {
    return FHost->FPictures.empty() ? "" : FHost->FPictures.back();
  }
  wxFrame* FMain = nullptr;
  std::unique_ptr<hmtest::FakeSkinHost> FHost;
  hmtest::AnsweringDialogGateway FGateway;
};

TEST_F(SkinChoiceTest, FallbacksToTheDefaultSkin) {
  AddSkin(FFolder.Path(), "default", kDefaultSkinName, 1024, 768);
  AddSkin(FFolder.Path(), "big", "Big", 1920, 1080);
  AddSkin(FFolder.Path(), "mine", "Mine", 800, 600);
  AddSkin(FFolder.Path(), "broken", "Broken", 640, 480);
  GetOrCreateSkinCatalogue().ScanFolder(FFolder.Path().c_str(), nullptr);
  // The catalogue still lists the skin, so choosing it gets as far as the load and fails there.
  hmtest::TempFolder::WriteFile(FFolder / "broken.xml", "<skin");  // damaged after the scan

  std::string key;
  GetDefaultSkinName(&key);
  EXPECT_EQ(key, "vorlentix_vj7 (1024x768)");

  struct Case {
    const char* key;
    const char* picture;  // the skin loaded last
  };
  const Case cases[] = {
      {"Mine (800x600)", "mine.png"},
      {"Big (1920x1080)", "default.png"},      // larger than the display
      {"No such skin (1x1)", "default.png"},   // removed since it was chosen
      {"Broken (640x480)", "default.png"},     // the load ends early
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Hidden before each case so that the check below shows LoadBestSkin itself made the window
    // visible.
    FMain->Hide();
    LoadBestSkin(c.key);
    EXPECT_EQ(LastPicture(), FFolder / c.picture);
    EXPECT_TRUE(FMain->IsShown());
  }
  // Falling back to a default that loads is silent.
  EXPECT_TRUE(FGateway.FCalls.empty());

  // ChangeSkin takes a key or a skin name, never a path.
  EXPECT_EQ(ChangeSkin("mine"), 1);
  EXPECT_EQ(LastPicture(), FFolder / "mine.png");
  EXPECT_EQ(ChangeSkin((FFolder / "big.xml").c_str()), 0);
  EXPECT_EQ(ChangeSkin("Big"), 0);  // does not fit the display
}

TEST_F(SkinChoiceTest, MessagesWhenNothingCanBeLoaded) {
  // Empty catalogue at start-up: the window is shown centred without a skin.
  FMain->Hide();
  LoadBestSkin("Anything (1x1)");
  EXPECT_TRUE(FMain->IsShown());
  ASSERT_EQ(FGateway.FCalls.size(), 1u);
  EXPECT_EQ(FGateway.FCalls[0].message, "error - NO SKIN WAS LOADED");
  // A reload with an empty catalogue keeps the skin and says nothing.
  FGateway.FCalls.clear();
  // The same call as above, but now the window is already shown.
  LoadBestSkin("Anything (1x1)");
  EXPECT_TRUE(FGateway.FCalls.empty());

  // A chosen skin larger than the display, and no default that fits.
  AddSkin(FFolder.Path(), "big", "Big", 4000, 3000);
  GetOrCreateSkinCatalogue().ScanFolder(FFolder.Path().c_str(), nullptr);
  LoadBestSkin("Big (4000x3000)");
  ASSERT_EQ(FGateway.FCalls.size(), 1u);
  EXPECT_EQ(FGateway.FCalls[0].message, "error - can not load any skin for your screen resolution!");
  EXPECT_TRUE(FHost->FPictures.empty());
}

TEST_F(SkinChoiceTest, ReloadReadsTheSetting) {
  AddSkin(FFolder.Path(), "mine", "Mine", 800, 600);
  GetOrCreateSkinCatalogue().ScanFolder(FFolder.Path().c_str(), nullptr);
  OnReloadSkin(0, 0, -1);  // no store yet: nothing happens
  EXPECT_TRUE(FHost->FPictures.empty());
  QVPreferences store(nullptr, nullptr);
  // The setting holds a full catalogue key, name and size, not a path.
  store.SetString("UserInterface", "Mine (800x600)", 0, 0);
  SetSkinChoicePreferences(&store);
  OnReloadSkin(0, 0, -1);
  // The store is a local, so the pointer to it is withdrawn before the check and before the store
  // goes out of scope.
  SetSkinChoicePreferences(nullptr);
  EXPECT_EQ(LastPicture(), FFolder / "mine.png");
}

}  // namespace
