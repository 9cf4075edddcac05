// "Add folder" in the started program: a folder holding links back to itself,
// to its parent and to an absolute ancestor is added with each song once and
// the adding ends; a long add shows a window whose button stops it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/button.h>

#include <chrono>
#include <mutex>
#include <set>
#include <string>

#include "app/StartedProgramFixture.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/LibraryHandlers.h"
#include "app/startup/HalvorsmereApp.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "library/CQVPlaylist.h"
#include "library/MediaFixtures.h"
#include "library/QVScanProgressWindow.h"
#include "library/TQVListElement.h"
#include "skin/controls/CQVButton.h"
#include "support/ClippedTexts.h"

namespace {

using namespace std::chrono_literals;

std::string g_folder;

int ChooseTheFolder(const TLibraryDialogRequest& request, wxArrayString* paths) {
  if (request.kind != LibraryDialogKind::kFolder) return 0;
  paths->Add(wxString::FromUTF8(g_folder));
  return 1;
}

class FolderAddProgramTest : public hmtest::StartedProgramFixture {
 protected:
  void TearDown() override {
    SetLibraryDialogChooser(nullptr);
    StartedProgramFixture::TearDown();
  }
  // songs silent MP3s, half of them one folder down.
  static void WriteSongs(const std::string& folder, int songs) {
    for (int i = 0; i < songs; ++i)
      hmtest::WriteSilentMp3(folder + (i % 2 ? "/sub/" : "/") + std::to_string(i) + ".mp3");
  }
};

TEST_F(FolderAddProgramTest, ALoopingFolderAddsEachSongOnceAndALongAddCanBeStopped) {
  constexpr int kSongs = 200;
  const std::string library = FMusic / "Library";
  const std::string loop = library + "/Loop";
  WriteSongs(loop, kSongs);
  ASSERT_EQ(::symlink(".", (loop + "/self").c_str()), 0);
  ASSERT_EQ(::symlink("..", (loop + "/sub/up").c_str()), 0);
  ASSERT_EQ(::symlink(library.c_str(), (loop + "/sub/library").c_str()), 0);
  const std::string other = FMusic / "Other";
  WriteSongs(other, 20);
  const std::string after = FMusic / "After";
  WriteSongs(after, 2);
  SetLibraryDialogChooser(&ChooseTheFolder);
  ASSERT_NE(StartApplication(), nullptr);
  auto* playlist = FindSkinControlAs<CQVPlaylist>("playlist", -1);
  auto* browser = FindSkinControlAs<CQVBrowser>("browser", -1);
  auto* addFolder = FindSkinControlAs<CQVButton>("add_dir", -1);
  ASSERT_NE(playlist, nullptr);
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(addFolder, nullptr);
  CQVAbstractList* list = playlist->GetList();
  ASSERT_NE(list, nullptr);
  const int before = list->GetCount();
  // The search field's hint is no search: added songs are shown.
  EXPECT_FALSE(list->IsSearchActive());

  g_folder = loop;
  PressAndRelease(addFolder);
  int songs = 0;
  ASSERT_TRUE(RunUntil([&] { return !list->IsScanningFolders(&songs); }, 60s)) << "the add never ended";
  ASSERT_TRUE(RunUntil([&] { return list->GetCount() >= before + kSongs; }, 10s));
  std::set<std::string> paths;
  for (int i = before; i < list->GetCount(); ++i) paths.insert(list->GetElement(i)->GetPath().utf8_string());
  EXPECT_EQ(list->GetCount() - before, kSongs);
  EXPECT_EQ(paths.size(), static_cast<size_t>(kSongs));
  // The folder the ancestor link leads back into is the same folder: its
  // songs keep their first names.
  for (const std::string& path : paths) EXPECT_EQ(path.rfind(loop + "/", 0), 0u) << path;

  // A long add: the worker is held at its first song (as by a slow drive)
  // until the window that can stop it has appeared and been used.
  const int atSecondAdd = list->GetCount();
  std::unique_lock<std::mutex> slowDrive(list->GetTagReaderLock());
  g_folder = other;
  PressAndRelease(addFolder);
  ASSERT_TRUE(RunUntil([&] { return browser->GetScanWindow() != nullptr; }, 30s));
  QVScanProgressWindow* window = browser->GetScanWindow();
  EXPECT_TRUE(window->IsShown());
  EXPECT_TRUE(hmtest::FindClippedTexts(window).empty()) << ::testing::PrintToString(hmtest::FindClippedTexts(window));
  auto* stop = wxDynamicCast(window->FindWindow(wxID_CANCEL), wxButton);
  ASSERT_NE(stop, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
  click.SetEventObject(stop);
  stop->GetEventHandler()->ProcessEvent(click);
  slowDrive.unlock();
  EXPECT_EQ(browser->GetScanWindow(), nullptr);
  EXPECT_FALSE(list->IsScanningFolders(&songs));
  // An add after the stop is carried out: once its song is there, the
  // stopped add has ended too.
  g_folder = after;
  PressAndRelease(addFolder);
  auto fromFolder = [&](const std::string& folder) {
    int rows = 0;
    for (int i = atSecondAdd; i < list->GetCount(); ++i)
      if (list->GetElement(i)->GetPath().utf8_string().rfind(folder + "/", 0) == 0) ++rows;
    return rows;
  };
  ASSERT_TRUE(RunUntil([&] { return fromFolder(after) == 2 && !list->IsScanningFolders(&songs); }, 30s));
  const int fromStopped = fromFolder(other);
  EXPECT_LE(fromStopped, 1) << "the stopped add went on past the song it was on";
}

}  // namespace
