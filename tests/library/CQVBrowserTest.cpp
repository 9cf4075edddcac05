/*
 * Checks the library browser against a throwaway home folder: its tree of nodes, the list slots
 * behind them, favourites, drag and drop, mouse input, and the files the lists are saved to and
 * read from. A shared fixture replaces the home folder, the mount table and the language, so that
 * rows and captions come out the same on different machines. Tests then build a browser, act on it
 * by node id or row, and read its fields directly. Rows shift whenever a branch opens or closes,
 * so helpers look them up afresh by caption. The file tests write with one browser and load with
 * another, so that what is found must have come from disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/DriveTable.h"
#include "common/LanguageTexts.h"
#include "common/QVAttributeBag.h"
#include "common/QVFileNotices.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "library/CQVPlaylist.h"
#include "library/LibraryControls.h"
#include "library/ITunesLibrary.h"
#include "library/MediaFixtures.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/windows/QVBaseWindow.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/loading/SkinControlFactory.h"
#include "support/AnsweringDialogGateway.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

using hmtest::TempFolder;
using hmtest::Utf8;
namespace fs = std::filesystem;
using hmtest::Wx;

namespace {

// Two mounts in the layout of /proc/self/mountinfo: the root and a stick under /run/media. They
// become the last two rows of the browser, which is why the row counts and indexes below hold on
// machines with other drives.
const char kMountInfo[] =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "28 27 8:17 / /run/media/ann/Stick rw - exfat /dev/sdb1 rw\n";

// Makes one level only and ignores the result, so parents must be made first. A folder that
// already exists is left as it is.
void MakeFolder(const std::string& path) { ::mkdir(path.c_str(), 0755); }

// Column 1 carries the title, which the tests read back with GetText(1) to tell elements apart
// after a copy or a load.
TQVListElement Element(const std::string& path, const std::string& title, int selected) {
  TQVListElement element;
  element.SetText(kColumnFileName, Wx(path));
  element.SetText(1, Wx(title));
  element.FSelected = selected;
  return element;
}

// A toolkit assertion opens a modal dialog that nobody answers here: make it
// a test failure instead.
void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message) {
  ADD_FAILURE() << "toolkit assertion " << Utf8(condition) << " in " << Utf8(function) << " (" << Utf8(file) << ":"
                << line << "): " << Utf8(message);
}

// Gives each test its own home folder, drives and hidden frame. Browsers are children of the frame
// but are held by unique_ptr in the test bodies, so they are gone before TearDown destroys the
// frame and are not deleted twice.
class BrowserTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    WxAppTest::SetUp();
    // Without a toolkit (a display that refused the connection) nothing below
    // may run: the frame would be made on no display.
    if (HasFatalFailure() || IsSkipped()) return;
    // The previous handler may itself be null, so a separate flag records that it was replaced.
    // TearDown relies on that flag even when a later step here fails.
    FOldAssertHandler = wxSetAssertHandler(FailOnAssert);
    FAssertHandlerSet = true;
    InstallSkinLanguageVocabulary();
    // Captions such as "Lists" and "Favorites" are compared literally below, so the English texts
    // must be loaded before a browser is built. A failure returns from SetUp with FFrame still
    // null, and TearDown then leaves HOME alone.
    ASSERT_EQ(LoadLanguageFile(HM_SOURCE_DIR "/languages/english.xml"), 1);
    // Copied into a string before setenv, because the pointer from getenv need not stay valid once
    // the variable is changed.
    FOldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::string home = FHome / "home";
    MakeFolder(home);
    MakeFolder(home + "/Desktop");
    // A holds a sub-folder and B gets one below, through the file written to B/sub. A1 stays
    // empty, so the tree has both folders that can be opened and a leaf. The hidden folder is
    // there to be left out of the rows.
    MakeFolder(home + "/Desktop/A");
    MakeFolder(home + "/Desktop/A/A1");
    MakeFolder(home + "/Desktop/B");
    MakeFolder(home + "/Desktop/.hidden");
    TempFolder::WriteFile(home + "/Desktop/B/one.mp3", "x");
    TempFolder::WriteFile(home + "/Desktop/B/two.mp3", "x");
    TempFolder::WriteFile(home + "/Desktop/B/sub/deeper.mp3", "x");
    // Must come before the first browser is made, since its constructor already builds the folder
    // rows from the home folder. Moving XDG_CONFIG_HOME as well keeps the user-dirs settings of
    // the machine from redirecting Desktop or Music.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    // Names a file that is not created, so the browser adds no iTunes node and FITunesId stays -1.
    SetITunesLibraryPath(Wx(home + "/no-library.xml"));
    TQVDriveSources sources;
    sources.FMountInfo = [] { return std::string(kMountInfo); };
    sources.FOpticalDrives = [] { return std::vector<std::string>{}; };
    SetDriveSources(std::move(sources));
    // Made last, so that a non-null FFrame tells TearDown that the environment and the drive
    // sources were replaced too.
    FFrame = new wxFrame(nullptr, wxID_ANY, "browser");
  }

  void TearDown() override {
    if (FFrame) {
      // Destroy on a top-level window only queues its deletion. The events are processed here so
      // that the frame is really gone before the next test.
      FFrame->Destroy();
      ProcessEvents();
      SetDriveSources({});
      setenv("HOME", FOldHome.c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
    }
    // Outside the frame check because the handler is replaced long before the frame exists, and
    // has to be put back even when SetUp stopped in between.
    if (FAssertHandlerSet) wxSetAssertHandler(FOldAssertHandler);
  }

  // A browser a skin has placed (it has visible rows).
  CQVBrowser* MakeBrowser(int height = 600, CQVPlaylist* playlist = nullptr) {
    // The caller owns the result. LoadFromXml gives the browser its size, without which it has no
    // visible rows, and RefreshRows then builds the row table. The default height leaves room for
    // the starting rows; a small one forces scrolling.
    auto* browser = new CQVBrowser(FFrame, 422, -1, playlist, 0);
    QVAttributeBag bag;
    bag.Add("width", "240");
    bag.Add("height", std::to_string(height).c_str());
    bag.Add("fontcolor", "#C8CCD2");
    browser->LoadFromXml(&bag);
    browser->RefreshRows();
    return browser;
  }

  // Refreshes first, so that FRowCount matches the tree as it is now. Nodes inside a closed branch
  // have no row and do not appear.
  static std::vector<std::string> Captions(CQVBrowser& browser) {
    browser.RefreshRows();
    std::vector<std::string> out;
    for (int r = 0; r < browser.FRowCount; ++r) out.push_back(Utf8(browser.RowEntry(r).FRow.FCaption));
    return out;
  }

  // Returns the first match from the top, or -1 when the caption has no row. Favourites stand
  // above the folders, so a folder that is also a favourite is found under Favorites first.
  static int RowOf(CQVBrowser& browser, const std::string& caption) {
    browser.RefreshRows();
    for (int r = 0; r < browser.FRowCount; ++r)
      if (Utf8(browser.RowEntry(r).FRow.FCaption) == caption) return r;
    return -1;
  }

  // A node keeps its id while rows move, so tests take the id while the node is visible and go on
  // using it after its branch is closed. A node without a row gives -1 here even if it is still in
  // the tree.
  static int IdOf(CQVBrowser& browser, const std::string& caption) {
    const int row = RowOf(browser, caption);
    return row < 0 ? -1 : browser.RowEntry(row).FId;
  }

  // y of the middle of a row, for drops.
  static int RowY(const CQVBrowser& browser, int row) {
    // Rows repeat every line height plus spacing. With a line height of 16, a spacing of 2 and the
    // rows starting at 0, row 3 begins at 54 and its middle is 62. The scroll offset is not
    // included, so this fits an unscrolled browser.
    return row * (browser.FLineHeight + browser.FLineSpacing) + browser.FRowsTop + browser.FLineHeight / 2;
  }

  TempFolder FHome;
  std::string FOldHome;
  wxFrame* FFrame = nullptr;
  wxAssertHandler_t FOldAssertHandler = nullptr;
  bool FAssertHandlerSet = false;
};

// Ids count up from the root's 0: a is 1, b is 2 and the unnamed child is 3. The failed Add calls
// use up no id, so the node added after the removal gets 4, although 1 and 2 are free by then.
TEST(BrowserTree, AddsFindsAndRemovesWithIdsNeverReused) {
  TQVBrowserTree tree;
  TQVTreeRow row;
  EXPECT_EQ(tree.Add(row, 0), -1);  // no root yet
  const int root = tree.Add(row, -1);
  EXPECT_EQ(root, 0);
  EXPECT_EQ(tree.Add(row, -1), -1);  // a second root
  const int a = tree.Add(row, root);
  const int b = tree.Add(row, a);
  tree.Add(row, root);
  EXPECT_EQ(tree.Add(row, 99), -1);
  // Removing a node takes its whole branch along, so b, a child of a, can no longer be found.
  tree.Remove(a);
  EXPECT_EQ(tree.Find(b), nullptr);
  EXPECT_GT(tree.Add(row, root), b);
  std::vector<std::pair<int, int>> walked;
  // The walk visits a parent before its children and passes the depth, with the root at 0. Only
  // the root and the two children added outside the removed branch are left.
  tree.Walk([&](const TQVBrowserTreeItem& item, int depth) { walked.emplace_back(item.FId, depth); });
  EXPECT_EQ(walked, (std::vector<std::pair<int, int>>{{0, 0}, {3, 1}, {4, 1}}));
  tree.Remove(root);
  EXPECT_EQ(tree.Root(), nullptr);
}

// Fixes the starting layout that later tests count on: row 0 is the root, row 1 the selected
// Database, Lists and Folders are open, and the folders below are closed. Documents and Music have
// rows although SetUp never made those folders.
TEST_F(BrowserTest, RowsAfterConstructionAndDatabaseShown) {
  std::unique_ptr<CQVBrowser> browser(MakeBrowser());
  EXPECT_EQ(GetBrowser(), browser.get());
  EXPECT_EQ(Captions(*browser),
            (std::vector<std::string>{"Library", "Database", "Lists", "Automix", "History", "Favorites", "Folders",
                                      "Desktop", "Documents", "Home", "Music", "/", "/run/media/ann/Stick"}));
  EXPECT_EQ(browser->FSelectedRow, 1);
  EXPECT_EQ(browser->GetShownList(), browser->GetSlotList(browser->FSlotDatabase));
  // Slots in creation order: Database, Explorer, Automix, History.
  EXPECT_EQ(browser->FSlotDatabase, 0);
  EXPECT_EQ(browser->FSlotExplorer, 1);
  EXPECT_EQ(browser->FSlotAutomix, 2);
  EXPECT_EQ(browser->FSlotHistory, 3);
  EXPECT_EQ(browser->GetSlots()[1].FNodeId, browser->FExplorerId);
  // The Explorer list is refilled from whichever folder is selected and is not marked persistent,
  // unlike History.
  EXPECT_EQ(browser->GetSlots()[1].FPersistent, 0);
  EXPECT_EQ(browser->GetSlots()[3].FPersistent, 1);
  EXPECT_EQ(Utf8(browser->RowEntry(7).FRow.FPath), Utf8(FHome / "home") + "/Desktop");
  // The home and music folders stand beside the drive roots.
  EXPECT_EQ(Utf8(browser->RowEntry(9).FRow.FPath), Utf8(FHome / "home"));
  EXPECT_EQ(Utf8(browser->RowEntry(10).FRow.FPath), Utf8(FHome / "home") + "/Music");
  // The stored path ends in a slash while the caption of the same row does not, so the two cannot
  // be compared directly.
  EXPECT_EQ(browser->RowEntry(12).FRow.FPath, "/run/media/ann/Stick/");
  EXPECT_EQ(browser->FITunesId, -1);
}

// An answer equal to the default name "Playlist " gets a number, so two such answers give
// "Playlist 1" and "Playlist 2". The match is case-sensitive: "playlist " is kept as typed. An
// empty answer creates nothing and returns -1, and a name passed by the caller needs no answer
// from the dialog.
TEST_F(BrowserTest, NewPlaylistNumbersTheDefaultNameAndKeepsTheSelection) {
  hmtest::AnsweringDialogGateway answers;
  std::unique_ptr<CQVBrowser> browser(MakeBrowser());
  CQVAbstractList* shown = browser->GetShownList();
  answers.FTextAnswer = "Playlist ";
  EXPECT_GE(browser->NewPlaylist("", nullptr), 0);
  EXPECT_GE(browser->NewPlaylist("", nullptr), 0);
  answers.FTextAnswer = "playlist ";
  EXPECT_GE(browser->NewPlaylist("", nullptr), 0);
  answers.FTextAnswer = "";
  EXPECT_EQ(browser->NewPlaylist("", nullptr), -1);
  int id = -1;
  EXPECT_GE(browser->NewPlaylist("Given", &id), 0);
  EXPECT_EQ(browser->FindEntry(id)->FRow.FType, kNodePlaylist);
  const auto rows = Captions(*browser);
  // Rows 3 to 9, the children of Lists and the node after them. New lists are appended behind the
  // two built-in ones in the order they were made.
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 3, rows.begin() + 10),
            (std::vector<std::string>{"Automix", "History", "Playlist 1", "Playlist 2", "playlist ", "Given",
                                      "Favorites"}));
  // Creating a list drops the row mark but leaves the shown list as it was, so FSelectedRow and
  // GetShownList need not agree at this point.
  EXPECT_EQ(browser->FSelectedRow, -1);
  EXPECT_EQ(browser->GetShownList(), shown);

  // A closed Lists node is opened by the next new list.
  browser->OpenNode(browser->FListsId);
  EXPECT_EQ(RowOf(*browser, "Given"), -1);
  browser->NewPlaylist("Later", nullptr);
  EXPECT_GE(RowOf(*browser, "Later"), 0);
}

// The second argument of DeleteList decides whether the user is asked. With 1 the answer 0 keeps
// the list; with 0 the same pending answer has no effect and the list goes. History stays even
// without a question, because it is not a user playlist.
TEST_F(BrowserTest, DeleteAndRenameTouchOnlyUserPlaylists) {
  hmtest::AnsweringDialogGateway answers;
  std::unique_ptr<CQVBrowser> browser(MakeBrowser());
  int id = -1;
  const int slot = browser->NewPlaylist("Mine", &id);
  browser->SelectNode(id);
  EXPECT_EQ(browser->GetShownList(), browser->GetSlotList(slot));
  browser->RenameList(browser->FindEntry(browser->FListsId)->FId, "Nope");
  browser->RenameList(id, "Ours");
  EXPECT_EQ(browser->GetSlotList(slot)->GetName(), "Ours");
  EXPECT_GE(RowOf(*browser, "Ours"), 0);
  answers.FConfirmAnswer = 0;
  browser->DeleteList(id, 1);
  EXPECT_NE(browser->GetSlotList(slot), nullptr);
  browser->DeleteList(IdOf(*browser, "History"), 0);
  EXPECT_NE(browser->GetSlotList(browser->FSlotHistory), nullptr);
  browser->DeleteList(id, 0);
  // The slot number stays in range after the delete but yields null, so code holding a slot must
  // check the list it gets.
  EXPECT_EQ(browser->GetSlotList(slot), nullptr);
  EXPECT_EQ(RowOf(*browser, "Ours"), -1);
  // The deleted list was the one shown, so the browser falls back to Database rather than keep
  // pointing at it.
  EXPECT_EQ(browser->FSelectedRow, 1);
  EXPECT_EQ(browser->GetShownList(), browser->GetSlotList(browser->FSlotDatabase));
}

// Opening Desktop adds A and B to the 13 starting rows, which makes 15, with the children directly
// below row 7.
TEST_F(BrowserTest, FoldersOpenCloseAndFillTheExplorerList) {
  std::unique_ptr<CQVBrowser> browser(MakeBrowser());
  const int desktop = IdOf(*browser, "Desktop");
  browser->OpenNode(desktop);
  auto rows = Captions(*browser);
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[8], "A");
  EXPECT_EQ(rows[9], "B");  // hidden folders are not listed
  EXPECT_EQ(browser->RowEntry(8).FRow.FType, kNodeFolder);
  EXPECT_EQ(browser->RowEntry(9).FRow.FType, kNodeFolder);  // B holds "sub"
  EXPECT_EQ(Utf8(browser->RowEntry(9).FRow.FPath), Utf8(FHome / "home") + "/Desktop/B");

  browser->SelectNode(IdOf(*browser, "B"));
  CQVAbstractList* explorer = browser->GetSlotList(browser->FSlotExplorer);
  EXPECT_EQ(browser->GetShownList(), explorer);
  // Counts one.mp3 and two.mp3. The file in B/sub is not included, so selecting a folder does not
  // read its sub-folders.
  EXPECT_EQ(explorer->GetCount(), 2);  // its own files only

  // A node hidden in a closed branch opens the branch when selected.
  browser->OpenNode(IdOf(*browser, "A"));
  const int a1 = IdOf(*browser, "A1");
  EXPECT_EQ(browser->FindEntry(a1)->FRow.FType, kNodeFolderLeaf);
  browser->OpenNode(IdOf(*browser, "A"));
  browser->OpenNode(desktop);
  EXPECT_EQ(RowOf(*browser, "A1"), -1);
  browser->SelectNode(a1);
  EXPECT_EQ(RowOf(*browser, "A1"), browser->FSelectedRow);

  // A folder that cannot be listed stays closed.
  browser->AddFavorite("Gone", Wx(FHome / "missing"), kNodeFavoriteFolder, 0, 1);
  browser->OpenNode(IdOf(*browser, "Gone"));
  EXPECT_EQ(browser->FindEntry(IdOf(*browser, "Gone"))->FRow.FExpanded, 0);
}

// All 300 folders are equally empty, yet only the early one is known to be a leaf. Looking inside
// each child is bounded, and a child past the bound keeps the type of a folder that may have
// sub-folders. Desktop is closed, so the caption "Big" can only match the favourite.
TEST_F(BrowserTest, LargeFoldersAreClassifiedWithinABound) {
  const std::string big = FHome / "home/Desktop/Big";
  MakeFolder(big);
  for (int i = 0; i < 300; ++i) MakeFolder(big + "/" + std::to_string(1000 + i));
  std::unique_ptr<CQVBrowser> browser(MakeBrowser());
  browser->AddFavorite("Big", Wx(big), kNodeFavoriteFolder, 0, 1);
  browser->OpenNode(IdOf(*browser, "Big"));
  EXPECT_EQ(browser->FindEntry(IdOf(*browser, "1000"))->FRow.FType, kNodeFolderLeaf);
  EXPECT_EQ(browser->FindEntry(IdOf(*browser, "1299"))->FRow.FType, kNodeFolder);
}

TEST_F(BrowserTest, SelectionClampsAtTheFirstAndLastRow) {
  std::unique_ptr<CQVBrowser> browser(MakeBrowser());
  // Written directly to reach the end of the rows without stepping there. This does not change the
  // shown list; the SelectNextRow below does, when it arrives at Database.
  browser->FSelectedRow = 0;
  browser->SelectPreviousRow();
  EXPECT_EQ(browser->FSelectedRow, 0);
  browser->SelectNextRow();
  EXPECT_EQ(browser->FSelectedRow, 1);
  EXPECT_EQ(browser->GetShownList(), browser->GetSlotList(browser->FSlotDatabase));
  browser->FSelectedRow = browser->FRowCount - 1;
  browser->SelectNextRow();
  EXPECT_EQ(browser->FSelectedRow, browser->FRowCount - 1);

  // No visible rows without a skin: nothing happens.
  std::unique_ptr<CQVBrowser> unplaced(new CQVBrowser(FFrame, 422, -1, nullptr, 0));
  unplaced->SelectNextRow();
  EXPECT_EQ(unplaced->FSelectedRow, 1);
}

// OnDragOver hands back the proposed result, here 3, over a row that takes drops, and 0 elsewhere.
// It also stores the row in FHoverRow. The drop calls carry no position and use that row, so a
// drag-over must come before a drop.
TEST_F(BrowserTest, DropsGoOnlyToListNodes) {
  std::unique_ptr<CQVBrowser> browser(MakeBrowser());
  int id = -1;
  const int slot = browser->NewPlaylist("Target", &id);
  CQVAbstractList* target = browser->GetSlotList(slot);
  const int row = RowOf(*browser, "Target");
  EXPECT_EQ(browser->OnDragOver(5, RowY(*browser, row), 3), 3);
  EXPECT_EQ(browser->FHoverRow, row);
  EXPECT_EQ(browser->OnDragOver(5, RowY(*browser, RowOf(*browser, "Favorites")), 3), 0);

  // A selection in the Explorer list dropped onto the playlist: copies in
  // list order, unselected.
  CQVAbstractList* explorer = browser->GetSlotList(browser->FSlotExplorer);
  explorer->InsertElement(Element("/m/1.mp3", "one", 1), -1, "");
  explorer->InsertElement(Element("/m/2.mp3", "two", 0), -1, "");
  explorer->InsertElement(Element("/m/3.mp3", "three", 1), -1, "");
  // Moves the selection away from the target, because a drop onto the selected row is ignored, as
  // the next part shows.
  browser->FSelectedRow = RowOf(*browser, "Desktop");
  browser->OnDragOver(5, RowY(*browser, row), 3);
  // With 1 the whole selection is copied: elements 0 and 2 are selected, so "one" and "three"
  // arrive and "two" does not. The later drop on History passes 0 and adds just the element given.
  browser->OnDropElements(*explorer->GetElement(0), 1);
  ASSERT_EQ(target->GetCount(), 2);
  EXPECT_EQ(target->GetElement(0)->GetText(1), "one");
  EXPECT_EQ(target->GetElement(1)->GetText(1), "three");
  EXPECT_EQ(target->GetElement(1)->FSelected, 0);
  EXPECT_EQ(browser->FHoverRow, -1);

  // Onto the selected row itself: ignored.
  browser->FSelectedRow = row;
  browser->OnDragOver(5, RowY(*browser, row), 3);
  browser->OnDropElements(*explorer->GetElement(1), 0);
  EXPECT_EQ(target->GetCount(), 2);

  // Files dropped on History are ignored; elements are appended.
  browser->FSelectedRow = RowOf(*browser, "Desktop");
  const int history = RowOf(*browser, "History");
  browser->OnDragOver(5, RowY(*browser, history), 3);
  browser->OnDropFiles({"/m/4.mp3"});
  // The ignored file drop leaves the hover row in place, so the element drop that follows needs no
  // second drag-over. After an accepted drop it is back at -1.
  EXPECT_EQ(browser->FHoverRow, history);
  browser->OnDropElements(*explorer->GetElement(1), 0);
  EXPECT_EQ(browser->GetSlotList(browser->FSlotHistory)->GetCount(), 1);
}

// Favourites are stored in the order they are added, and their type follows the folder: B holds
// "sub" and can be opened, while "sub" itself has no sub-folders and becomes a leaf.
TEST_F(BrowserTest, FavoritesAndTheirMenus) {
  std::unique_ptr<CQVBrowser> browser(MakeBrowser());
  // "Add to favourites" on a folder without sub-folders makes a type 111.
  browser->OpenNode(IdOf(*browser, "Desktop"));
  browser->FSelectedRow = RowOf(*browser, "B");
  browser->OnMenuCommand(kBrowserMenuAddToFavorites);
  // Finds B by its place, the second row below Desktop, since a search for its caption would now
  // return the favourite of the same name.
  browser->OpenNode(browser->RowEntry(RowOf(*browser, "Desktop") + 2).FId);  // the folder B
  browser->FSelectedRow = RowOf(*browser, "sub");
  browser->OnMenuCommand(kBrowserMenuAddToFavorites);
  ASSERT_TRUE(browser->FFavorites[0] && browser->FFavorites[1]);
  EXPECT_EQ(browser->FFavorites[0]->FType, kNodeFavoriteFolder);  // B holds "sub"
  EXPECT_EQ(browser->FFavorites[1]->FType, kNodeFavoriteLeaf);
  EXPECT_EQ(Utf8(browser->FFavorites[1]->FPath), Utf8(FHome / "home/Desktop/B/sub"));
  // Closes Desktop, so that "B" and "sub" have rows under Favorites only. The lookups below then
  // hit the favourites, and the final -1 for "B" proves the removal.
  browser->OpenNode(IdOf(*browser, "Desktop"));
  // Both paths are copied before the first removal, because FFavorites changes as entries are
  // removed.
  const wxString subPath = browser->FFavorites[1]->FPath;
  const wxString bPath = browser->FFavorites[0]->FPath;
  browser->RemoveFavorite(IdOf(*browser, "sub"), subPath);
  browser->RemoveFavorite(IdOf(*browser, "B"), bPath);
  EXPECT_EQ(RowOf(*browser, "B"), -1);

  // There is room for 20 favourites: F0 to F19 are taken and F20 is dropped. Removing F3 frees a
  // place, which "Again" then fills.
  for (int i = 0; i < 21; ++i)
    browser->AddFavorite(wxString::Format("F%d", i), wxString::Format("/f/%d", i), kNodeFavoriteFolder, 0, 1);
  EXPECT_EQ(RowOf(*browser, "F19") >= 0, true);
  EXPECT_EQ(RowOf(*browser, "F20"), -1);
  browser->RemoveFavorite(IdOf(*browser, "F3"), "/f/3");
  EXPECT_EQ(RowOf(*browser, "F3"), -1);
  browser->AddFavorite("Again", "/again", kNodeFavoriteLeaf, 0, 1);
  EXPECT_GE(RowOf(*browser, "Again"), 0);

  EXPECT_EQ(browser->GetMenuForType(kNodeITunes), nullptr);
  EXPECT_EQ(browser->GetMenuForType(kNodeITunesPlaylist), nullptr);
  // Expected command ids in menu order, separators included. A folder starts with 5230 and a
  // favourite with 5240, the rest of the two menus being the same. Changing an id or the order of
  // items means changing this table too.
  const struct {
    int type;
    std::vector<int> ids;
  } menus[] = {{kNodeDatabase, {5010}},
               {kNodePlaylist, {5100, 5110, wxID_SEPARATOR, 5010}},
               {kNodeFolder, {5230, wxID_SEPARATOR, 5200, 5220, wxID_SEPARATOR, 5010}},
               {kNodeFavoriteLeaf, {5240, wxID_SEPARATOR, 5200, 5220, wxID_SEPARATOR, 5010}},
               {kNodeAutomix, {5010}}};
  for (const auto& menu : menus) {
    std::vector<int> ids;
    for (const wxMenuItem* item : browser->GetMenuForType(menu.type)->GetMenuItems())
      ids.push_back(item->IsSeparator() ? wxID_SEPARATOR : item->GetId());
    EXPECT_EQ(ids, menu.ids) << menu.type;
  }

}

// A non-zero step is added to the current value and limited: 4 + 9 gives 13, cut to 10, and -3
// then gives 7. Zero is no step but a reset; adding it would have left 7.
TEST_F(BrowserTest, FontSizeStepsStopAtTen) {
  std::unique_ptr<CQVBrowser> browser(MakeBrowser());
  browser->SetFontSizeAdjust(4, 1);
  browser->SetFontSizeAdjust(9, 1);
  EXPECT_EQ(browser->FFontAdjust, 10);
  browser->SetFontSizeAdjust(-3, 1);
  EXPECT_EQ(browser->FFontAdjust, 7);
  browser->SetFontSizeAdjust(0, 1);
  EXPECT_EQ(browser->FFontAdjust, 0);
}

// Builds an event in the form HandleInput takes. In these tests kind 0 is a press, 1 a release, 5
// a move and 6 the wheel; button 1 is left and 3 is right. Rotation comes last among the
// parameters but second in the struct.
QVInputEvent Mouse(int kind, int button, int x, int y, int rotation = 0) {
  return {kind, rotation, x, y, button, -1, 0, -1, -1, -1, 32, -1};
}

// Global because the hook is a plain function without a context. It holds borrowed pointers to the
// menus and is emptied in SetUp, so that one test does not see the menus of another.
std::vector<wxMenu*> g_menusShown;
void RecordMenu(CQVBrowser*, wxMenu* menu) { g_menusShown.push_back(menu); }

// Input as the toolkit would deliver it, on a frame that is on screen (only
// such a window can take the pointer); menus are recorded, never run.
class BrowserInputTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    // A return inside the base SetUp does not stop this one, so the same check is needed again
    // before windows are used.
    if (HasFatalFailure() || IsSkipped()) return;
    g_menusShown.clear();
    SetBrowserMenuHook(RecordMenu);
    // A skin picture (it lives with the main window): painting, which
    // measures the scroll ranges, needs one.
    FMain = new QVMainWindow("skin", 0, 0, 300, 650, nullptr, 0);
    wxImage picture(300, 650);
    const std::string path = FHome / "skin.bmp";
    ASSERT_TRUE(picture.SaveFile(Wx(path), wxBITMAP_TYPE_BMP));
    ASSERT_EQ(LoadSkinBitmap(Wx(path)), 1);
    FFrame->SetClientSize(300, 650);
    FFrame->Show();
    // Lets the toolkit handle the show request, so that the frame is on screen before a test
    // presses a button and expects a capture.
    ProcessEvents();
  }
  void TearDown() override {
    // The hook goes first, then the base class destroys the frame, and the main window goes last.
    // The skin picture thus outlives the windows that paint from it.
    SetBrowserMenuHook(nullptr);
    BrowserTest::TearDown();
    delete FMain;
    ProcessEvents();
  }
  QVMainWindow* FMain = nullptr;
  // An x of 20 lies over the rows, well left of the vertical scroll bar. Press and Release come in
  // pairs: a press takes the pointer and its release gives it back.
  static void Press(CQVBrowser& browser, int button, int row) {
    browser.HandleInput(Mouse(0, button, 20, RowY(browser, row)));
  }
  static void Release(CQVBrowser& browser, int button, int row) {
    browser.HandleInput(Mouse(1, button, 20, RowY(browser, row)));
  }
};

// The left button toggles the branch as well as selecting, while the right one selects and leaves
// the branch alone, with the menu waiting for the release. Rows are looked up again after each
// toggle, because those below an opened folder move.
TEST_F(BrowserInputTest, LeftPressOpensAndSelectsRightPressSelectsAndShowsTheMenu) {
  std::unique_ptr<CQVBrowser> browser(MakeBrowser());
  const int desktop = IdOf(*browser, "Desktop");
  Press(*browser, 1, RowOf(*browser, "Desktop"));
  EXPECT_TRUE(browser->HasCapture());
  Release(*browser, 1, RowOf(*browser, "Desktop"));
  EXPECT_FALSE(browser->HasCapture());
  EXPECT_EQ(browser->FindEntry(desktop)->FRow.FExpanded, 1);
  EXPECT_EQ(browser->FSelectedRow, RowOf(*browser, "Desktop"));
  EXPECT_EQ(RowOf(*browser, "A"), RowOf(*browser, "Desktop") + 1);
  EXPECT_EQ(browser->GetShownList(), browser->GetSlotList(browser->FSlotExplorer));
  EXPECT_TRUE(g_menusShown.empty());

  // A second left click closes it again and keeps it selected.
  Press(*browser, 1, RowOf(*browser, "Desktop"));
  Release(*browser, 1, RowOf(*browser, "Desktop"));
  EXPECT_EQ(browser->FindEntry(desktop)->FRow.FExpanded, 0);
  EXPECT_EQ(RowOf(*browser, "A"), -1);

  // Right: selects without opening; the release shows the node type's menu.
  const int lists = RowOf(*browser, "Lists");
  Press(*browser, 3, RowOf(*browser, "Desktop"));
  EXPECT_EQ(browser->FSelectedRow, RowOf(*browser, "Desktop"));
  EXPECT_TRUE(g_menusShown.empty());
  Release(*browser, 3, RowOf(*browser, "Desktop"));
  EXPECT_FALSE(browser->HasCapture());
  EXPECT_EQ(browser->FindEntry(desktop)->FRow.FExpanded, 0);
  ASSERT_EQ(g_menusShown.size(), 1u);
  EXPECT_EQ(g_menusShown[0], browser->GetMenuForType(kNodeFolder));
  Press(*browser, 3, lists);
  Release(*browser, 3, lists);
  EXPECT_EQ(browser->FindEntry(browser->FListsId)->FRow.FExpanded, 1);
  EXPECT_EQ(g_menusShown.back(), browser->GetMenuForType(kNodeLists));
  Press(*browser, 3, RowOf(*browser, "Database"));
  Release(*browser, 3, RowOf(*browser, "Database"));
  EXPECT_EQ(browser->GetShownList(), browser->GetSlotList(browser->FSlotDatabase));
  // One menu for each right click: Desktop, Lists and Database. The left clicks added none.
  EXPECT_EQ(g_menusShown.size(), 3u);

  // A capture lost during a left press ends it; the next press works.
  Press(*browser, 1, RowOf(*browser, "History"));
  browser->ReleaseMouse();  // what the toolkit has done when it reports the loss
  wxMouseCaptureLostEvent lost;
  // Stands in for the toolkit's report. The handler must clear FLeftDown without a release event,
  // otherwise the browser would go on treating the button as held. Losing the pointer opens no
  // menu either.
  browser->OnCaptureLost(lost);
  EXPECT_EQ(browser->FLeftDown, 0);
  EXPECT_EQ(g_menusShown.size(), 3u);
  Press(*browser, 1, RowOf(*browser, "Automix"));
  EXPECT_TRUE(browser->HasCapture());
  Release(*browser, 1, RowOf(*browser, "Automix"));
  EXPECT_EQ(browser->GetShownList(), browser->GetSlotList(browser->FSlotAutomix));
}

// A height of 140 is too small for the 13 rows, which gives the vertical bar something to scroll.
TEST_F(BrowserInputTest, WheelStepsAndThumbDrags) {
  std::unique_ptr<CQVBrowser> browser(MakeBrowser(140));
  TQVBrowserScroll& scroll = browser->FVScroll;
  ASSERT_GT(scroll.MaxOffset(), 0);
  // One wheel notch, 120 units, moves two and a half lines, rounded down: a line height of 15
  // gives 75 / 2 = 37. A negative rotation scrolls down. The min and max below cover a scroll
  // range shorter than one step.
  const int step = (5 * browser->FLineHeight) / 2;
  browser->HandleInput(Mouse(6, 0, 20, 50, -120));
  EXPECT_EQ(scroll.FDataOffset, std::min(step, scroll.MaxOffset()));
  for (int i = 0; i < 20; ++i) browser->HandleInput(Mouse(6, 0, 20, 50, -120));
  EXPECT_EQ(scroll.FDataOffset, scroll.MaxOffset());
  browser->HandleInput(Mouse(6, 0, 20, 50, 120));
  EXPECT_EQ(scroll.FDataOffset, std::max(0, scroll.MaxOffset() - step));
  for (int i = 0; i < 20; ++i) browser->HandleInput(Mouse(6, 0, 20, 50, 120));
  EXPECT_EQ(scroll.FDataOffset, 0);

  // The vertical thumb: dragged with the right button it snaps back (and no
  // menu opens), with the left it stays.
  const int x = browser->FWidth - browser->FBarSize / 2;
  // A point on the thumb while the offset is 0, which is why the wheel first brings the list back
  // to the top. The right-button drag must also end at 0, or the left-button drag after it would
  // miss the thumb.
  const int y = browser->FBarSize + 4;
  browser->HandleInput(Mouse(0, 3, x, y));
  browser->HandleInput(Mouse(5, 0, x, y + 30));
  EXPECT_GT(scroll.FDataOffset, 0);
  browser->HandleInput(Mouse(1, 3, x, y + 30));
  EXPECT_EQ(scroll.FDataOffset, 0);
  EXPECT_TRUE(g_menusShown.empty());
  browser->HandleInput(Mouse(0, 1, x, y));
  browser->HandleInput(Mouse(5, 0, x, y + 30));
  browser->HandleInput(Mouse(1, 1, x, y + 30));
  EXPECT_GT(scroll.FDataOffset, 0);
  EXPECT_FALSE(browser->HasCapture());
}

// A browser on a window that is not on screen takes input without taking
// the pointer (the toolkit refuses a capture there).
TEST_F(BrowserTest, InputOnAHiddenWindowTakesNoCapture) {
  std::unique_ptr<CQVBrowser> browser(MakeBrowser());
  const int y = RowY(*browser, RowOf(*browser, "Desktop"));
  browser->HandleInput(Mouse(0, 1, 20, y));
  EXPECT_FALSE(browser->HasCapture());
  browser->HandleInput(Mouse(1, 1, 20, y));
  EXPECT_EQ(browser->FindEntry(IdOf(*browser, "Desktop"))->FRow.FExpanded, 1);
}

// With the hooks registered, the playlist follows the browser's shown list through selecting,
// saving and deleting. Deleting the shown list has to move the playlist to Database, since it
// would otherwise keep a pointer to a list that is gone.
TEST_F(BrowserTest, RegisteredControlsShowTheBrowsersListInThePlaylist) {
  RegisterLibraryControls();
  std::unique_ptr<CQVBrowser> browser;
  std::unique_ptr<CQVPlaylist> playlist(new CQVPlaylist(FFrame, 420, -1));
  browser.reset(MakeBrowser(600, playlist.get()));
  EXPECT_EQ(playlist->GetList(), browser->GetSlotList(browser->FSlotDatabase));
  int id = -1;
  const int slot = browser->NewPlaylist("Mine", &id);
  browser->SelectNode(id);
  EXPECT_EQ(playlist->GetList(), browser->GetSlotList(slot));
  browser->SelectNode(IdOf(*browser, "Desktop"));
  EXPECT_EQ(playlist->GetList(), browser->GetSlotList(browser->FSlotExplorer));
  browser->SelectNode(id);
  browser->SaveLists(Wx(FHome / "data"));
  EXPECT_EQ(playlist->GetList(), browser->GetSlotList(slot));
  browser->DeleteList(id, 0);
  EXPECT_EQ(playlist->GetList(), browser->GetSlotList(browser->FSlotDatabase));
  // The playlist goes first while the browser is still alive. The hooks and creators are global,
  // so they are emptied here for the tests that follow.
  playlist.reset();
  SetBrowserPlaylistHooks({});
  SetListControlCreators({});
}

// Letters, digits, spaces, dots, hyphens, underscores and parentheses pass, and other bytes become
// an underscore. The replacement works on UTF-8 bytes, not characters: an accented e takes two
// bytes and gives two underscores, the euro sign three. Names are cut at 200.
TEST(BrowserFiles, MakeListFileNameTable) {
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"My Set: 90's", "My Set_ 90_s"},
      {"a/b:c", "a_b_c"},
      {"..\\..\\x", ".._.._x"},
      {"(Live) - v1.2_final", "(Live) - v1.2_final"},
      {"Caf\xC3\xA9", "Caf__"},
      {"\xE2\x82\xAC", "___"},
      {"tab\there", "tab_here"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(MakeListFileName(wxString::FromUTF8(c.name))), c.file) << c.name;
  EXPECT_EQ(MakeListFileName(wxString(300, 'x')).length(), 200u);
}

// Separators, line breaks, empty names and a double dot anywhere are rejected, so even "a..b"
// fails although it names no parent folder. Accented letters pass here, while MakeListFileName
// replaces them.
TEST(BrowserFiles, SafeNamesForPaths) {
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "../x", "x/..", "a..b", "line\nbreak"})
    EXPECT_FALSE(IsSafeListFileName(wxString::FromUTF8(bad))) << bad;
  for (const char* good : {"History", "Verlauf", "My list (2).zrl", "Caf\xC3\xA9"})
    EXPECT_TRUE(IsSafeListFileName(wxString::FromUTF8(good))) << good;
}

class BrowserFilesTest : public BrowserTest {};

// Saves, loads into a fresh browser and saves again. Equal bytes show that cursors, columns,
// sorting, view positions and favourites survive the trip. Names with &, <, > and quotes are used
// because they need escaping in the XML.
TEST_F(BrowserFilesTest, SaveLoadSaveIsByteEqual) {
  const std::string first = FHome / "data1";
  const std::string second = FHome / "data2";
  {
    std::unique_ptr<CQVBrowser> browser(MakeBrowser());
    CQVAbstractList* database = browser->GetSlotList(browser->FSlotDatabase);
    database->InsertElement(Element("/m/a.mp3", "A & B", 0), -1, "");
    database->InsertElement(Element("/m/b.mp3", "Quote \"q\"", 0), -1, "");
    database->SetMainCursor(1);
    database->GetColumn(3).FWidth = 77;
    database->GetColumn(4).FVisible = 0;
    database->SortByColumn(2, 0);
    database->FViewPositions[0] = 12;
    browser->GetSlotList(browser->FSlotAutomix)->InsertElement(Element("/m/c.mp3", "C", 0), -1, "");
    const int mine = browser->NewPlaylist("Mine: <1>", nullptr);
    browser->GetSlotList(mine)->InsertElement(Element("/m/d.mp3", "D", 0), -1, "");
    // An empty list reads its next cursor back as -1 (the list clamps it).
    browser->GetSlotList(browser->NewPlaylist("Empty", nullptr))->SetNextCursor(-1);
    browser->GetSlotList(browser->FSlotHistory)->SetNextCursor(-1);
    browser->AddFavorite("Music & more", "/home/ann/Music", kNodeFavoriteFolder, 0, 1);
    browser->AddFavorite("Leaf", "/leaf", kNodeFavoriteLeaf, 0, 1);
    browser->SaveLists(Wx(first));
  }
  const std::string lists = TempFolder::ReadFile(first + "/Database/lists.zrx");
  ASSERT_FALSE(lists.empty());
  // The file starts with the UTF-8 byte order mark.
  EXPECT_EQ(lists.compare(0, 3, "\xEF\xBB\xBF"), 0);
  EXPECT_NE(lists.find("\n<lists version=\"100\">\n<list name=\"Database\" type=\"1\" maincursor=\"1\" "),
            std::string::npos);
  EXPECT_NE(lists.find("name=\"Mine: &lt;1&gt;\" type=\"0\" "), std::string::npos);
  EXPECT_NE(lists.find("columnvisible11=\"1\" />\n</lists>\n"), std::string::npos);
  EXPECT_EQ(TempFolder::ReadFile(first + "/Database/favs.zrx").find(
                "<favs version=\"100\">\n<fav name=\"Music &amp; more\" path=\"/home/ann/Music\" type=\"121\" />\n"
                "<fav name=\"Leaf\" path=\"/leaf\" type=\"111\" />\n</favs>\n") != std::string::npos,
            true);
  // The colon and both angle brackets turn into underscores in the file name, while lists.zrx
  // keeps the real name, so the row comes back as "Mine: <1>".
  EXPECT_FALSE(TempFolder::ReadFile(first + "/Playlists/Mine_ _1_.zrl").empty());
  {
    std::unique_ptr<CQVBrowser> browser(MakeBrowser());
    browser->LoadLists(Wx(first));
    CQVAbstractList* database = browser->GetSlotList(browser->FSlotDatabase);
    EXPECT_EQ(database->GetCount(), 2);
    EXPECT_EQ(database->GetMainCursor(), 1);
    EXPECT_EQ(database->GetColumn(3).FWidth, 77);
    // An indicator of 2 stands for the sort with 0 as its direction; a non-zero direction gives 1,
    // as the next test shows.
    EXPECT_EQ(database->GetColumn(2).FSortIndicator, 2);
    EXPECT_EQ(browser->FSelectedRow, 1);
    EXPECT_EQ(browser->GetShownList(), database);
    EXPECT_GE(RowOf(*browser, "Mine: <1>"), 0);
    EXPECT_GE(RowOf(*browser, "Music & more"), 0);
    browser->SaveLists(Wx(second));
  }
  for (const char* file : {"/Database/lists.zrx", "/Database/favs.zrx", "/Database/Database.zrl",
                           "/Database/Automix.zrl", "/Database/History.zrl", "/Playlists/Mine_ _1_.zrl",
                           "/Playlists/Empty.zrl"})
    EXPECT_EQ(TempFolder::ReadFile(first + file), TempFolder::ReadFile(second + file)) << file;
}

// The file asks for width 10 and for hiding column 3, and neither is taken. FVisible is cleared
// beforehand, so the 1 found afterwards must come from loading. The name "x" does not replace the
// built-in name, and the unknown element and type 9 do not stop the load.
TEST_F(BrowserFilesTest, ColumnDefaultsForMissingAttributesAndEmptyRoot) {
  const std::string data = FHome / "data";
  TempFolder::WriteFile(data + "/Database/lists.zrx",
                        "<lists version=\"100\"><list name=\"x\" type=\"1\" columnwidth3=\"10\" "
                        "columnvisible3=\"0\" sortcolumn=\"5\" /><other type=\"1\"/><list type=\"9\"/></lists>");
  std::unique_ptr<CQVBrowser> browser(MakeBrowser());
  CQVAbstractList* database = browser->GetSlotList(browser->FSlotDatabase);
  const int width = database->GetColumn(3).FWidth;
  database->GetColumn(3).FVisible = 0;
  browser->LoadLists(Wx(data));
  EXPECT_EQ(database->GetColumn(3).FWidth, width);
  EXPECT_EQ(database->GetColumn(3).FVisible, 1);
  EXPECT_EQ(database->GetColumn(5).FSortIndicator, 1);  // no sortascending reads -1
  EXPECT_EQ(database->GetName(), "Database");

  TempFolder::WriteFile(data + "/Database/lists.zrx", "<lists version=\"100\">\n</lists>\n");
  std::unique_ptr<CQVBrowser> other(MakeBrowser());
  other->LoadLists(Wx(data));
  EXPECT_EQ(other->GetShownList(), other->GetSlotList(other->FSlotDatabase));
  EXPECT_EQ(other->GetSlotList(other->FSlotDatabase)->GetCount(), 0);
}

// The first two calls carry no duration, so the song goes through the loader and gives one History
// entry each, duplicates included. The third already has a duration and adds none. With
// FRememberHistory at 0 the saved History reads back empty.
TEST_F(BrowserFilesTest, HistoryKeptOrClearedOnSave) {
  for (int remember : {0, 1}) {
    const std::string data = FHome / ("data" + std::to_string(remember));
    std::unique_ptr<CQVBrowser> browser(MakeBrowser());
    browser->FRememberHistory = remember;
    const std::string song = FHome / "home/Desktop/B/one.mp3";
    browser->UpdateSongInLists("one.mp3", Wx(song), -1.0f, -1, 1, nullptr);
    browser->UpdateSongInLists("one.mp3", Wx(song), -1.0f, -1, 1, nullptr);
    browser->UpdateSongInLists("one.mp3", Wx(song), 120.0f, 180000, 1, "Am");  // known duration: no entry
    CQVAbstractList* history = browser->GetSlotList(browser->FSlotHistory);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loader works on another thread and its results enter the list only through
    // CollectLoaderResults, so the loop collects until both are there or ten seconds have passed.
    while (history->GetCount() < 2 && std::chrono::steady_clock::now() < until) {
      browser->CollectLoaderResults();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A short extra wait and one more collection, so that an unwanted third entry would have time
    // to show up before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    browser->CollectLoaderResults();
    ASSERT_EQ(history->GetCount(), 2);
    browser->SaveLists(Wx(data));
    std::unique_ptr<CQVBrowser> reader(MakeBrowser());
    reader->LoadLists(Wx(data));
    EXPECT_EQ(reader->GetSlotList(reader->FSlotHistory)->GetCount(), remember ? 2 : 0) << remember;
  }
}

TEST_F(BrowserFilesTest, CollidingNamesGetNumberedFiles) {
  const std::string data = FHome / "data";
  {
    std::unique_ptr<CQVBrowser> browser(MakeBrowser());
    browser->GetSlotList(browser->NewPlaylist("a/b", nullptr))->InsertElement(Element("/m/1.mp3", "one", 0), -1, "");
    browser->GetSlotList(browser->NewPlaylist("a:b", nullptr))->InsertElement(Element("/m/2.mp3", "two", 0), -1, "");
    browser->SaveLists(Wx(data));
  }
  EXPECT_FALSE(TempFolder::ReadFile(data + "/Playlists/a_b.zrl").empty());
  EXPECT_FALSE(TempFolder::ReadFile(data + "/Playlists/a_b (2).zrl").empty());
  EXPECT_NE(TempFolder::ReadFile(data + "/Database/lists.zrx").find("file=\"a_b (2).zrl\" />"), std::string::npos);
  std::unique_ptr<CQVBrowser> browser(MakeBrowser());
  browser->LoadLists(Wx(data));
  const int first = browser->FindEntry(IdOf(*browser, "a/b"))->FRow.FSlot;
  const int second = browser->FindEntry(IdOf(*browser, "a:b"))->FRow.FSlot;
  ASSERT_EQ(browser->GetSlotList(first)->GetCount(), 1);
  ASSERT_EQ(browser->GetSlotList(second)->GetCount(), 1);
  EXPECT_EQ(browser->GetSlotList(first)->GetElement(0)->GetText(1), "one");
  EXPECT_EQ(browser->GetSlotList(second)->GetElement(0)->GetText(1), "two");
}

// Real list files are placed where the names would lead: "../../secret" from data/Database reaches
// the home folder's secret.zrl, and "../secret" the one in data. Each has an element, so a count
// of 0 shows the name was refused and not merely that no file was found.
TEST_F(BrowserFilesTest, NamesThatLeaveTheirFolderAreRefused) {
  const std::string data = FHome / "data";
  {
    // Lists that would be read through the traversal.
    CQVAbstractList secret;
    secret.InsertElement(Element("/m/s.mp3", "secret", 0), -1, "");
    ASSERT_EQ(secret.SaveListContents(Wx(FHome / "secret.zrl"), 0), 1);
    // Written for its side effect: it creates the data folder, which must exist before the second
    // list can be saved there.
    TempFolder::WriteFile(data + "/Database/keep", "");
    ASSERT_EQ(secret.SaveListContents(Wx(data + "/secret.zrl"), 0), 1);
  }
  TempFolder::WriteFile(data + "/Database/lists.zrx",
                        "<lists version=\"100\">\n"
                        "<list name=\"../../secret\" type=\"1\" />\n"
                        "<list name=\"../secret\" type=\"3\" />\n"
                        "<list name=\"x\" type=\"0\" file=\"../secret.zrl\" />\n"
                        "<list name=\"y\" type=\"0\" file=\"/etc/passwd\" />\n"
                        "</lists>\n");
  hmtest::LogCapture log;
  std::unique_ptr<CQVBrowser> browser(MakeBrowser());
  browser->LoadLists(Wx(data));
  EXPECT_EQ(browser->GetSlotList(browser->FSlotDatabase)->GetCount(), 0);
  EXPECT_EQ(browser->GetSlotList(browser->FSlotHistory)->GetCount(), 0);
  // The playlists x and y still get their nodes and slots. Only their contents are refused, and
  // they stay empty.
  EXPECT_EQ(browser->GetSlotList(browser->FindEntry(IdOf(*browser, "x"))->FRow.FSlot)->GetCount(), 0);
  EXPECT_EQ(browser->GetSlotList(browser->FindEntry(IdOf(*browser, "y"))->FRow.FSlot)->GetCount(), 0);
  int refused = 0;
  for (const std::string& message : log.Messages()) refused += message.find("refused") != std::string::npos;
  EXPECT_EQ(refused, 4);
}

// With lists.zrx cut in half, the playlists are found by the files in their folder and named after
// them. "a/b" and "a:b" therefore come back as "a_b" and "a_b (2)", since their real names stood
// only in the damaged file.
TEST_F(BrowserFilesTest, DamagedListsFileIsSetAsideAndTheListsComeBackFromTheirFiles) {
  const std::string data = FHome / "data";
  {
    std::unique_ptr<CQVBrowser> browser(MakeBrowser());
    browser->GetSlotList(browser->FSlotAutomix)->InsertElement(Element("/m/c.mp3", "C", 0), -1, "");
    browser->GetSlotList(browser->FSlotAutomix)->InsertElement(Element("/m/d.mp3", "D", 0), -1, "");
    browser->GetSlotList(browser->NewPlaylist("Set one", nullptr))->InsertElement(Element("/m/1.mp3", "one", 0), -1, "");
    browser->GetSlotList(browser->NewPlaylist("a/b", nullptr))->InsertElement(Element("/m/2.mp3", "two", 0), -1, "");
    browser->GetSlotList(browser->NewPlaylist("a:b", nullptr))->InsertElement(Element("/m/3.mp3", "three", 0), -1, "");
    browser->AddFavorite("Music", "/home/ann/Music", kNodeFavoriteFolder, 0, 1);
    browser->SaveLists(Wx(data));
  }
  const std::string lists = TempFolder::ReadFile(data + "/Database/lists.zrx");
  const std::string cut = lists.substr(0, lists.size() / 2);
  TempFolder::WriteFile(data + "/Database/lists.zrx", cut);
  TempFolder::WriteFile(data + "/Database/favs.zrx", "<favs><fav");
  // Taking the notices also empties the store, so those left from earlier work do not disturb the
  // count of three below.
  TakeFileProblems();
  {
    std::unique_ptr<CQVBrowser> browser(MakeBrowser());
    browser->LoadLists(Wx(data));
    EXPECT_EQ(browser->GetSlotList(browser->FSlotAutomix)->GetCount(), 2);
    const struct {
      const char* name;
      const char* title;
    } recovered[] = {{"Set one", "one"}, {"a_b", "two"}, {"a_b (2)", "three"}};
    for (const auto& r : recovered) {
      const int id = IdOf(*browser, r.name);
      ASSERT_GE(id, 0) << r.name;
      CQVAbstractList* list = browser->GetSlotList(browser->FindEntry(id)->FRow.FSlot);
      ASSERT_EQ(list->GetCount(), 1) << r.name;
      EXPECT_EQ(list->GetElement(0)->GetText(1), r.title) << r.name;
    }
    EXPECT_EQ(browser->GetShownList(), browser->GetSlotList(browser->FSlotDatabase));
    const std::vector<wxString> told = TakeFileProblems();
    // The order is part of the check: favourites are read before the lists, and the rebuild is
    // reported last.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_TRUE(told[0].Contains("favs.zrx' could not be read. It was set aside as '"));
    EXPECT_TRUE(told[1].Contains("lists.zrx' could not be read. It was set aside as '"));
    EXPECT_TRUE(told[2].StartsWith("The lists were rebuilt from their files: 3 playlists"));
    browser->SaveLists(Wx(data));
  }
  // Both damaged files are kept; the new lists file names every list again.
  std::vector<std::string> aside;
  for (const auto& e : fs::directory_iterator(data + "/Database"))
    if (e.path().filename().string().find(".bad-") != std::string::npos)
      aside.push_back(TempFolder::ReadFile(e.path().string()));
  // Directory order is not defined, so the contents are sorted. The cut lists file begins with the
  // byte order mark, whose first byte 0xEF sorts after "<", which puts the favourites first.
  std::sort(aside.begin(), aside.end());
  EXPECT_EQ(aside, (std::vector<std::string>{"<favs><fav", cut}));
  const std::string rewritten = TempFolder::ReadFile(data + "/Database/lists.zrx");
  for (const char* name : {"name=\"Set one\"", "name=\"a_b\"", "name=\"a_b (2)\""})
    EXPECT_NE(rewritten.find(name), std::string::npos) << name;
  std::unique_ptr<CQVBrowser> browser(MakeBrowser());
  browser->LoadLists(Wx(data));
  EXPECT_EQ(browser->GetSlotList(browser->FSlotAutomix)->GetCount(), 2);
  // The save above wrote whole files again, so this second load has nothing to report.
  EXPECT_TRUE(TakeFileProblems().empty());
}

// A plain file named Database stands where the folder is needed, so lists.zrx cannot be written.
// The failure is kept as a notice for later and no dialog opens during the save.
TEST_F(BrowserFilesTest, UnwritableFolderNotesTheMessageAndWritesNoListFile) {
  hmtest::AnsweringDialogGateway answers;
  const std::string data = FHome / "data";
  TempFolder::WriteFile(data + "/Database", "a file where the folder should be");
  std::unique_ptr<CQVBrowser> browser(MakeBrowser());
  TakeFileProblems();
  browser->SaveLists(Wx(data));
  // Shown with every other failed save at the end of shutdown.
  EXPECT_TRUE(answers.FCalls.empty());
  const std::vector<wxString> told = TakeFileProblems();
  ASSERT_FALSE(told.empty());
  EXPECT_NE(told.back().Find("Database/lists.zrx"), wxNOT_FOUND);
  EXPECT_TRUE(TempFolder::ReadFile(data + "/Playlists/x.zrl").empty());
}

}  // namespace
