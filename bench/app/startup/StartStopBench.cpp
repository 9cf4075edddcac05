// Start-up to the first GUI tick and shutdown to exit of the whole program
// (default skin, virtual sound device, run under Xvfb) with a large library:
// a song database of 100,000 records, the browser's Database list with a row
// for each of them (the list users with large libraries have) and 50
// playlists of 1,000 rows. The peer, measured in the same run, is the same
// start and stop with an empty database and no lists. Counters: start_s,
// stop_s (seconds, mean of the iterations) and, on the large library,
// start_x_peer and stop_x_peer; rss_mb, the process's resident size once
// started (what the previous run freed is handed back to the system first,
// so only the started program's own memory counts), and on the large library
// rss_x_peer. The large library is measured twice: as its first run left it
// (the first stop without a change also makes the song database's backup a
// copy of the file) and settled, after one more start and stop, as most
// stops find it.
//
// The data folders are made once by the program itself: one run adds the
// records and lists through the song database and the browser and its
// shutdown saves them; a second run in another folder adds nothing; a third
// starts and stops in a copy of the first's. Every
// iteration starts from a fresh copy of one of them (copied outside the
// timed part), so no run sees what an earlier one wrote.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/init.h>

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "../../BenchSupport.h"
#include "StartedProgram.h"
#include "app/core/AppFolders.h"
#include "app/core/AppGlobals.h"
#include "app/startup/HalvorsmereApp.h"
#include "app/core/SkinControlAccess.h"
#include "app/main/SubsystemHooks.h"
#include "dialogs/DialogModal.h"
#include "common/SongDatabase.h"
#include "dialogs/DialogModal.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "library/TQVListElement.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/loading/QVMainWindow.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// HM_BENCH_TRACKS sizes the large library (100,000 by default) to check
// that the cost per track stays flat.
const int kRecordCount = [] {
  const char* value = std::getenv("HM_BENCH_TRACKS");
  const int tracks = value ? std::atoi(value) : 0;
  return tracks > 0 ? tracks : 100000;
}();
constexpr int kListCount = 50;
constexpr int kRowsPerList = 1000;
constexpr auto kWaitLimit = std::chrono::seconds(30);

struct Folders {
  std::string empty;   // HOME with a data folder of no records and no lists
  std::string filled;  // HOME with the large library
  // The same after one more start and stop without a change: the song
  // database's backup is already a copy of its file, as after most exits.
  std::string settled;
  std::string run;     // HOME of the timed runs
};

bool StartToolkit() {
  if (wxTheApp) return true;
  wxApp::SetInstance(new wxApp());
  static int argc = 1;
  static char name[] = "hm_bench_app";
  static char* argv[] = {name, nullptr};
  // No greeting box for the empty playlist: nobody is there to answer it.
  SetStartupGreetingEnabled(0);
  return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
}

void UseHome(const std::string& home) {
  fs::create_directories(home + "/Documents");
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
}

// Starts the program and runs its events until the first GUI tick ran.
bool StartUntilFirstTick() {
  if (!StartApplication()) return false;
  const auto end = Clock::now() + kWaitLimit;
  while (g_guiTickCounter == 0) {
    if (!g_mainWindow || Clock::now() > end) return false;
    ProcessProgramEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The resident size of this process in MB, from /proc/self/status.
double ResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0.0;
}

wxString SongName(int index) { return wxString::Format("song_%06d.mp3", index); }

void AddRecords() {
  for (int i = 0; i < kRecordCount; ++i) {
    TQVSongRecord record;
    InitSongRecord(record);
    record.FName = SongName(i);
    record.FDurationMs = 150000 + (i % 240) * 1000;
    record.FPitchKey = 1 + i % 24;
    record.FBpm = 80.0f + static_cast<float>(i % 900) / 10.0f;
    record.FPGain = 0.5f + static_cast<float>(i % 50) / 100.0f;
    record.FPGainSet = 1;
    record.FCues[0] = 44100 * (1 + i % 30);
    record.FCueIn = 4410;
    record.FCueOut = 44100 * 140;
    record.FLoopIn[0] = 44100 * 20;
    record.FLoopOut[0] = 44100 * 24;
    StoreSongRecord(record);
  }
}

void AddRow(CQVAbstractList* list, int song) {
  TQVListElement row;
  row.SetText(kColumnTitle, wxString::Format("Title %d", song));
  row.SetText(kColumnArtist, wxString::Format("Artist %d", song % 997));
  row.SetText(kColumnGenre, "House");
  row.SetText(kColumnAlbum, wxString::Format("Album %d", song % 4999));
  row.SetText(kColumnYear, wxString::Format("%d", 1980 + song % 45));
  row.SetText(kColumnFileName, "/music/library/" + SongName(song));
  row.FLengthMs = 150000 + (song % 240) * 1000;
  row.SetBPMText(80.0f + static_cast<float>(song % 900) / 10.0f);
  row.SetTimeText(row.FLengthMs);
  row.SetKeyText(1 + song % 24);
  list->InsertElement(row, -1, wxString());
}

bool AddLists() {
  CQVBrowser* browser = FindSkinControlAs<CQVBrowser>("browser", -1);
  CQVAbstractList* database = browser ? browser->GetSlotList(browser->FSlotDatabase) : nullptr;
  if (!database) return false;
  for (int song = 0; song < kRecordCount; ++song) AddRow(database, song);
  for (int l = 0; l < kListCount; ++l) {
    const int slot = browser->NewPlaylist(wxString::Format("List %02d", l + 1), nullptr);
    CQVAbstractList* list = browser->GetSlotList(slot);
    if (!list) return false;
    // Lists overlap in part, as a DJ's lists do.
    for (int r = 0; r < kRowsPerList; ++r) AddRow(list, (l * kRowsPerList * 2 + r) % kRecordCount);
  }
  return true;
}

// The user playlists the started program holds and their rows, and the
// Database list's rows.
void CountLists(int& lists, int& rows, int& databaseRows) {
  lists = rows = databaseRows = 0;
  const CQVBrowser* browser = FindSkinControlAs<CQVBrowser>("browser", -1);
  if (!browser) return;
  if (const CQVAbstractList* database = browser->GetSlots()[browser->FSlotDatabase].FList)
    databaseRows = database->GetCount();
  for (int s = 0; s < kBrowserSlotCount; ++s) {
    const TQVListSlot& slot = browser->GetSlots()[s];
    if (!slot.FList || !slot.FPersistent || s == browser->FSlotDatabase || s == browser->FSlotHistory ||
        s == browser->FSlotAutomix)
      continue;
    ++lists;
    rows += slot.FList->GetCount();
  }
}

// One run in home: with fill, the large library is added before the
// shutdown saves it. Empty when it went well, else what failed.
std::string MakeDataFolder(const std::string& home, bool fill) {
  UseHome(home);
  if (!StartUntilFirstTick()) {
    StopStartedProgram();
    return "the program did not start (no display?)";
  }
  std::string fault;
  if (fill) {
    AddRecords();
    if (GetSongRecordCount() != kRecordCount) fault = "the records were not stored";
    else if (!AddLists()) fault = "the skin has no browser";
  }
  if (!StopStartedProgram() && fault.empty()) fault = "a window of the program was left open";
  return fault;
}

// The two data folders, made once; the fault of the first attempt otherwise.
const Folders* GetFolders(std::string& fault) {
  static std::string made;
  static const Folders* folders = []() -> const Folders* {
    if (!StartToolkit()) {
      made = "the toolkit did not start (no display?)";
      return nullptr;
    }
    static const std::string root = benchsupport::MakeTempFolder("hm_bench_startstop");
    if (root.empty()) {
      made = "no temporary folder";
      return nullptr;
    }
    std::atexit([] { fs::remove_all(root); });
    auto* f = new Folders{root + "/empty", root + "/filled", root + "/settled", root + "/run"};
    SetInstallFolderOverride(HM_BINARY_DIR);
    InstallSubsystemHooks();
    // Nobody answers the add-files offer an empty list makes at start.
    SetStartupGreetingEnabled(0);
    InstallSkinLanguageVocabulary();
    made = MakeDataFolder(f->empty, false);
    if (made.empty()) made = MakeDataFolder(f->filled, true);
    if (made.empty()) {
      std::error_code error;
      fs::copy(f->filled, f->settled, fs::copy_options::recursive, error);
      made = error ? "cannot copy the data folder" : MakeDataFolder(f->settled, false);
    }
    // The folders of the last run are the settled HOME's.
    const wxString database = GetDatabaseFolder();
    if (made.empty() && (!wxFileExists(database + "db.zrx") || !wxFileExists(database + "lists.zrx")))
      made = "the library was not saved";
    return made.empty() ? f : nullptr;
  }();
  fault = made;
  return folders;
}

// A fresh copy of the prepared HOME as the run's HOME.
bool CopyHome(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::remove_all(to, error);
  fs::copy(from, to, fs::copy_options::recursive, error);
  if (error) return false;
  UseHome(to);
  return true;
}

struct Figures {
  double start = 0.0;
  double stop = 0.0;
  double residentMb = 0.0;
};

Figures g_peer;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

Figures TimeStartStop(benchmark::State& state, std::string Folders::*home) {
  Figures sum;
  // The program is one per process: the GUI tick benchmark's stays running.
  if (g_mainWindow) {
    state.SkipWithError("another benchmark's program is running: run with --benchmark_filter=StartStop");
    return sum;
  }
  std::string fault;
  const Folders* folders = GetFolders(fault);
  if (!folders) {
    state.SkipWithError(fault.c_str());
    return sum;
  }
  int64_t runs = 0;
  int lists = 0, rows = 0, records = 0, databaseRows = 0;
  for (auto _ : state) {
    if (!CopyHome(folders->*home, folders->run)) {
      state.SkipWithError("cannot copy the data folder");
      break;
    }
    malloc_trim(0);
    const Clock::time_point t0 = Clock::now();
    const bool started = StartUntilFirstTick();
    const Clock::time_point t1 = Clock::now();
    if (started) {
      sum.residentMb += ResidentMb();
      records = GetSongRecordCount();
      CountLists(lists, rows, databaseRows);
    }
    const Clock::time_point t2 = Clock::now();
    const bool stopped = StopStartedProgram();
    const Clock::time_point t3 = Clock::now();
    if (!started || !stopped) {
      state.SkipWithError(started ? "a window of the program was left open" : "the program did not start");
      break;
    }
    sum.start += Seconds(t0, t1);
    sum.stop += Seconds(t2, t3);
    state.SetIterationTime(Seconds(t0, t1) + Seconds(t2, t3));
    ++runs;
  }
  if (runs == 0) return sum;
  sum.start /= static_cast<double>(runs);
  sum.stop /= static_cast<double>(runs);
  sum.residentMb /= static_cast<double>(runs);
  state.counters["start_s"] = sum.start;
  state.counters["rss_mb"] = sum.residentMb;
  state.counters["stop_s"] = sum.stop;
  state.counters["records"] = records;
  state.counters["lists"] = lists;
  state.counters["rows"] = rows;
  state.counters["database_rows"] = databaseRows;
  return sum;
}

void BM_StartStopEmptyLibrary(benchmark::State& state) { g_peer = TimeStartStop(state, &Folders::empty); }

void StartStopLargeLibrary(benchmark::State& state, std::string Folders::*home) {
  const Figures figures = TimeStartStop(state, home);
  if (figures.start <= 0) return;
  if (g_peer.start > 0) state.counters["start_x_peer"] = figures.start / g_peer.start;
  if (g_peer.stop > 0) state.counters["stop_x_peer"] = figures.stop / g_peer.stop;
  if (g_peer.residentMb > 0) state.counters["rss_x_peer"] = figures.residentMb / g_peer.residentMb;
}

void BM_StartStopLargeLibrary(benchmark::State& state) { StartStopLargeLibrary(state, &Folders::filled); }
void BM_StartStopLargeLibrarySettled(benchmark::State& state) { StartStopLargeLibrary(state, &Folders::settled); }

}  // namespace

BENCHMARK(BM_StartStopEmptyLibrary)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartStopLargeLibrary)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartStopLargeLibrarySettled)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
