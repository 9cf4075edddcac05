// Data files damaged between two runs of the started program, as a user's
// disk, a crash or another program may leave them: each one is set aside
// (never overwritten), the user is told, the program goes on with a fresh
// file and writes it at close; the song database comes back whole from its
// backup, which is a copy of its own and never shares the database's bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/display.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "DeckVideoDrop.h"
#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/SoundSource.h"
#include "common/SongDatabase.h"
#include "library/CQVBrowser.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/windows/ToolkitDialogGateway.h"
#include "support/AnsweringDialogGateway.h"
#include "support/BoxWatcher.h"
#include "support/FilePermissionsEnforced.h"
#include "support/TempFolder.h"
#include "support/WavFile.h"

namespace {

using namespace std::chrono_literals;
using hmtest::AnsweringDialogGateway;
using hmtest::TempFolder;
namespace fs = std::filesystem;

enum class Damage { kTruncated, kMiddleOverwritten, kRandomBytes, kFolder, kUnreadable };

const char* NameOf(Damage damage) {
  switch (damage) {
    case Damage::kTruncated: return "Truncated";
    case Damage::kMiddleOverwritten: return "MiddleOverwritten";
    case Damage::kRandomBytes: return "RandomBytes";
    case Damage::kFolder: return "Folder";
    case Damage::kUnreadable: return "Unreadable";
  }
  return "";
}

void PrintTo(Damage damage, std::ostream* out) { *out << NameOf(damage); }

// Damages the file at path in place: its own inode keeps the damage.
void DamageFile(const std::string& path, Damage damage) {
  const auto size = static_cast<std::size_t>(fs::file_size(path));
  std::mt19937 random(static_cast<unsigned>(size));
  auto noise = [&random](std::size_t n) {
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
  };
  switch (damage) {
    case Damage::kTruncated:
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size * 2 / 5)), 0) << path;
      break;
    case Damage::kMiddleOverwritten: {
      const std::size_t block = std::min<std::size_t>(4096, size / 4);
      FILE* file = std::fopen(path.c_str(), "r+b");
      ASSERT_NE(file, nullptr) << path;
      std::fseek(file, static_cast<long>(size / 2 - block / 2), SEEK_SET);
      const std::string bytes = noise(block);
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
      break;
    }
    case Damage::kRandomBytes: {
      FILE* file = std::fopen(path.c_str(), "r+b");
      ASSERT_NE(file, nullptr) << path;
      const std::string bytes = noise(size);
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
      break;
    }
    case Damage::kFolder:
      ASSERT_TRUE(fs::remove(path)) << path;
      ASSERT_TRUE(fs::create_directory(path)) << path;
      TempFolder::WriteFile(path + "/inside.txt", "the user's");
      break;
    case Damage::kUnreadable:
      ASSERT_EQ(::chmod(path.c_str(), 0), 0) << path;
      break;
  }
}

// A database of count songs, each with its own first cue point.
std::string SongDatabaseText(int count) {
  std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n"
                     "<songdatabase version=\"100\">\r\n";
  for (int i = 0; i < count; ++i)
    text += "<song name=\"Track " + std::to_string(i) + ".mp3\" bpm=\"124.0000\" duration_ms=\"215000\" cue1=\"" +
            std::to_string(1000 + i) + "\" cue_in=\"0\" cue_out=\"0\" pitch_key=\"3\" />\r\n";
  text += "</songdatabase>\r\n";
  return text;
}

int SongLinesIn(const std::string& path) {
  const std::string text = TempFolder::ReadFile(path);
  int lines = 0;
  for (std::size_t at = text.find("<song "); at != std::string::npos; at = text.find("<song ", at + 1)) ++lines;
  return lines;
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class DataFileDamageProgramTest : public hmtest::StartedProgramFixture {
 protected:
  std::string Data(const std::string& name) const { return FHome / ("Documents/Vorlentix7/" + name); }

  // One run as a user makes it: start, look around (during), close. The
  // boxes shown go to the gateway the test installed.
  void Run(const std::function<void()>& during = {}) {
    QVMainWindow* main = StartApplication();
    ASSERT_NE(main, nullptr);
    const int first = g_guiTickCounter;
    ASSERT_TRUE(RunUntil([first] { return g_guiTickCounter != first; }, 30s)) << "the program runs";
    if (during) during();
    main->Close();
    ProcessEvents();
    ASSERT_EQ(g_mainWindow, nullptr);
    EndApplication();
    // The closed window goes before the next one fills the control table.
    wxTheApp->ProcessIdle();
  }

  // Names anywhere in the data folder that a save used on its way and left.
  std::vector<std::string> LeftTemporaries() const {
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(Data("")))
      if (entry.path().filename().string().find(".tmp-") != std::string::npos) left.push_back(entry.path());
    return left;
  }

  // The names path was set aside as.
  static std::vector<std::string> SetAsideNames(const std::string& path) {
    std::vector<std::string> names;
    const fs::path p(path);
    const std::string prefix = p.filename().string() + ".bad-";
    for (const auto& entry : fs::directory_iterator(p.parent_path()))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) names.push_back(entry.path());
    return names;
  }

  // Every message box shown, in one text.
  static wxString Told(const AnsweringDialogGateway& gateway) {
    wxString all;
    for (const auto& call : gateway.FCalls)
      if (call.kind == AnsweringDialogGateway::Kind::Message) all += call.message + "\n";
    return all;
  }
};

// ---------------------------------------------------------------------------
// The song database damaged in place after one or two runs that did not
// change it: every song comes back from the backup.

struct DatabaseCase {
  Damage damage;
  int unchangedRuns;
};

void PrintTo(const DatabaseCase& c, std::ostream* out) {
  *out << NameOf(c.damage) << " after " << c.unchangedRuns << " unchanged runs";
}

class DatabaseDamagedInPlace : public DataFileDamageProgramTest,
                               public ::testing::WithParamInterface<DatabaseCase> {};

constexpr int kSongs = 3000;

TEST_P(DatabaseDamagedInPlace, EverySongComesBackFromTheBackup) {
  const std::string db = Data("Database/db.zrx");
  const std::string backup = db + ".bak";
  TempFolder::WriteFile(db, SongDatabaseText(kSongs));
  AnsweringDialogGateway gateway;
  for (int run = 1; run <= GetParam().unchangedRuns; ++run) {
    Run([] { EXPECT_EQ(GetSongRecordCount(), kSongs); });
    ASSERT_TRUE(fs::is_regular_file(backup)) << "a backup after run " << run;
    EXPECT_NE(InodeOf(backup), InodeOf(db)) << "the backup is a copy, not another name of the database";
    EXPECT_EQ(SongLinesIn(backup), kSongs);
    EXPECT_EQ(LeftTemporaries(), std::vector<std::string>()) << "after run " << run;
  }
  EXPECT_EQ(Told(gateway), "");

  hmtest::FilePermissionsEnforced permissions;
  if (GetParam().damage == Damage::kUnreadable && !permissions.ok())
    GTEST_SKIP() << "a file of mode 000 stays readable here";
  DamageFile(db, GetParam().damage);
  gateway.FCalls.clear();
  Run([] {
    EXPECT_EQ(GetSongRecordCount(), kSongs);
    TQVSongRecord song;
    ASSERT_TRUE(GetSongRecord("Track 1234.mp3", song));
    EXPECT_EQ(song.FCues[0], 2234);
  });
  const wxString told = Told(gateway);
  EXPECT_NE(told.Find("db.zrx' could not be read. It was set aside as '"), wxNOT_FOUND) << told;
  EXPECT_NE(told.Find(wxString::Format("db.zrx.bak' (%d songs)", kSongs)), wxNOT_FOUND) << told;
  ASSERT_EQ(SetAsideNames(db).size(), 1u);
  EXPECT_EQ(SetAsideNames(backup).size(), 0u) << "the backup read whole";
  // Written anew at close, and the backup is still the one that saved the day.
  EXPECT_EQ(SongLinesIn(db), kSongs);
  EXPECT_EQ(SongLinesIn(backup), kSongs);
  EXPECT_NE(InodeOf(backup), InodeOf(db));
  EXPECT_EQ(LeftTemporaries(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(
    AfterUnchangedRuns, DatabaseDamagedInPlace,
    ::testing::Values(DatabaseCase{Damage::kTruncated, 1}, DatabaseCase{Damage::kTruncated, 2},
                      DatabaseCase{Damage::kMiddleOverwritten, 1}, DatabaseCase{Damage::kMiddleOverwritten, 2},
                      DatabaseCase{Damage::kUnreadable, 1}, DatabaseCase{Damage::kUnreadable, 2}),
    [](const ::testing::TestParamInfo<DatabaseCase>& info) {
      return std::string(NameOf(info.param.damage)) + "After" + std::to_string(info.param.unchangedRuns);
    });

// ---------------------------------------------------------------------------
// The backup follows the database the start read whole: made while the
// program runs, and there at close also when the program closes as soon as
// it runs or after a song changed.

TEST_F(DataFileDamageProgramTest, BackupBecomesACopyOfTheDatabaseTheStartRead) {
  const std::string db = Data("Database/db.zrx");
  const std::string backup = db + ".bak";
  const std::string read = SongDatabaseText(kSongs);
  const struct {
    const char* what;
    bool closedAtOnce;
  } cases[] = {{"closed as soon as it runs", true}, {"a song changed once the copy was made", false}};
  AnsweringDialogGateway gateway;
  for (const auto& c : cases) {
    TempFolder::WriteFile(db, read);
    TempFolder::WriteFile(backup, SongDatabaseText(10));
    Run([&] {
      if (c.closedAtOnce) return;
      ASSERT_TRUE(RunUntil([&] { return TempFolder::ReadFile(backup) == read; }, 30s)) << c.what;
      ASSERT_EQ(UpdateSongRecord("Track 7.mp3", [](TQVSongRecord& song) { song.FCues[0] = 77; }), 1);
    });
    EXPECT_TRUE(TempFolder::ReadFile(backup) == read) << c.what;
    EXPECT_NE(InodeOf(backup), InodeOf(db)) << c.what << ": a copy of its own";
    EXPECT_EQ(TempFolder::ReadFile(db) == read, c.closedAtOnce) << c.what;
    EXPECT_EQ(SongLinesIn(db), kSongs) << c.what;
    EXPECT_EQ(LeftTemporaries(), std::vector<std::string>()) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Every data file the program reads and writes, all damaged the same way at
// once.

// Inside the data folder; each is read at start and written at close.
const char* const kDataFiles[] = {
    "Database/db.zrx",         "Database/db.zrx.bak",          "Database/lists.zrx",
    "Database/favs.zrx",       "Database/Database.zrl",        "Database/History.zrl",
    "Database/Automix.zrl",    "Playlists/Warm-up.zrl",        "Settings/preferences.xml",
    "Settings/shortcuts_kb.xml", "Settings/shortcuts_midi.xml", "Settings/sampler.xml",
    "Settings/fx_decka.zfx",   "Settings/fx_deckb.zfx",        "Settings/fx_deckc.zfx",
    "Settings/fx_deckd.zfx",   "Settings/fx_mic.zfx",          "Settings/fx_master.zfx",
};

class EveryDataFileDamaged : public DataFileDamageProgramTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(EveryDataFileDamaged, IsSetAsideToldAndWrittenAnewAtClose) {
  AnsweringDialogGateway gateway;
  Run([] {
    auto* browser = FindSkinControlAs<CQVBrowser>("browser", -1);
    ASSERT_NE(browser, nullptr);
    ASSERT_GE(browser->NewPlaylist("Warm-up", nullptr), 0);
  });
  // A backup as an earlier run leaves it.
  fs::copy_file(Data("Database/db.zrx"), Data("Database/db.zrx.bak"));
  for (const char* name : kDataFiles) ASSERT_TRUE(fs::is_regular_file(Data(name))) << name << " written by a run";
  ASSERT_EQ(Told(gateway), "");

  hmtest::FilePermissionsEnforced permissions;
  if (GetParam() == Damage::kUnreadable && !permissions.ok()) GTEST_SKIP() << "a file of mode 000 stays readable here";
  for (const char* name : kDataFiles) DamageFile(Data(name), GetParam());
  Run();
  const wxString told = Told(gateway);
  for (const char* name : kDataFiles) {
    const std::string path = Data(name);
    const std::vector<std::string> aside = SetAsideNames(path);
    EXPECT_EQ(aside.size(), 1u) << name << " set aside";
    if (aside.size() != 1u) continue;
    if (GetParam() == Damage::kFolder) {
      EXPECT_TRUE(fs::is_regular_file(aside[0] + "/inside.txt")) << name;
    }
    EXPECT_NE(told.Find("'" + wxString::FromUTF8(path) + "' could not be read. It was set aside as '" +
                        wxString::FromUTF8(aside[0]) + "'."),
              wxNOT_FOUND)
        << name << " told in:\n" << told;
    // The backup has nothing to copy after a failed load: it stays away.
    if (std::string(name) == "Database/db.zrx.bak") continue;
    EXPECT_TRUE(fs::is_regular_file(path)) << name << " written anew at close";
  }
  EXPECT_EQ(std::count_if(gateway.FCalls.begin(), gateway.FCalls.end(),
                          [](const auto& call) { return call.kind == AnsweringDialogGateway::Kind::Message; }),
            1)
      << "one box at start, none at close:\n"
      << told;

  // The new files read as they were written.
  gateway.FCalls.clear();
  Run();
  EXPECT_EQ(Told(gateway), "");
  EXPECT_EQ(LeftTemporaries(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(AllAtOnce, EveryDataFileDamaged,
                         ::testing::Values(Damage::kTruncated, Damage::kRandomBytes, Damage::kFolder,
                                           Damage::kUnreadable),
                         [](const ::testing::TestParamInfo<Damage>& info) { return NameOf(info.param); });

// ---------------------------------------------------------------------------
// A song's waveform file is read when a deck loads the song, on the deck's
// own thread: a folder in its place goes aside as well, and the waveform
// made anew is written at close.

TEST_F(DataFileDamageProgramTest, AFolderInPlaceOfASongsWaveformIsSetAsideWhenADeckLoadsTheSong) {
  constexpr int kFrames = 44100;
  std::vector<int16_t> song(2 * kFrames);
  for (std::size_t i = 0; i < song.size(); ++i) song[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
  const std::string wav = FMusic / "pulse.wav";
  ASSERT_TRUE(hmtest::WriteWav16(wav, song, 2, 44100));
  // Analysed at an earlier run: the deck reads its waveform file.
  TempFolder::WriteFile(Data("Database/db.zrx"),
                        "<songdatabase version=\"100\">\n<song name=\"pulse.wav\" bpm=\"120.0000\" "
                        "duration_ms=\"1000\" pgain=\"1.0000\" cue_in=\"0\" cue_out=\"0\" />\n</songdatabase>\n");
  const std::string waveform = Data("Stripes/pulse.wav.zs2");
  TempFolder::WriteFile(waveform + "/inside.txt", "the user's");

  AnsweringDialogGateway gateway;
  Run([&] {
    hmtest::DropFileOnDeck(0, wav);
    ASSERT_TRUE(RunUntil([] { return g_decks[0]->FLoadState.load() == kDeckLoadAnalysed; }, 60s));
    // Told after the next GUI tick.
    EXPECT_TRUE(RunUntil([&] { return Told(gateway).Find("pulse.wav.zs2' could not be read") != wxNOT_FOUND; }, 30s))
        << Told(gateway);
  });
  const std::vector<std::string> aside = SetAsideNames(waveform);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(aside[0] + "/inside.txt"));
  EXPECT_TRUE(fs::is_regular_file(waveform)) << "the waveform made anew, written at close";
}

// ---------------------------------------------------------------------------
// The box that tells of a damaged file with a long name, as the toolkit shows
// it: the whole new name can be read, and the box lies on the screen.

TEST_F(DataFileDamageProgramTest, TheBoxAboutADamagedFileShowsItsWholeNewNameOnTheScreen) {
  // A list whose name fills a line twice over, damaged.
  const std::string list = Data("Playlists/" + std::string(120, 'W') + "-warm-up-" + std::string(60, 'x') + ".zrl");
  TempFolder::WriteFile(list, "<list version=\"100\"><song titl=\"cut");
  QVToolkitDialogGateway toolkit;
  struct Installed {
    QVDialogGateway* previous;
    ~Installed() { SetDialogGateway(previous); }
  } installed{SetDialogGateway(&toolkit)};
  hmtest::BoxWatcher watcher;
  ASSERT_NE(StartApplication(), nullptr);
  const std::vector<std::string> aside = SetAsideNames(list);
  ASSERT_EQ(aside.size(), 1u);
  ASSERT_EQ(watcher.FBoxes.size(), 1u);
  const hmtest::BoxWatcher::Box& box = watcher.FBoxes[0];
  EXPECT_NE(box.texts.Find(wxString::FromUTF8(aside[0])), wxNOT_FOUND) << box.texts;
  const wxRect screen = wxDisplay(0u).GetGeometry();
  EXPECT_TRUE(screen.Contains(box.rect)) << "box " << box.rect.x << "," << box.rect.y << " " << box.rect.width
                                         << "x" << box.rect.height << " on a screen of " << screen.width << "x"
                                         << screen.height;
  EXPECT_TRUE(box.textsWhole);
  EXPECT_TRUE(box.buttonsInside);
}

}  // namespace
