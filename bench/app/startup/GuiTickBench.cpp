// One whole GUI tick of the started program (default skin, virtual sound
// device, run under Xvfb) with a song playing on each of the four decks.
// The peer, measured in the same run, is the same tick with the four decks
// loaded but paused: the tick's fixed part (meters, texts, rings, markers of
// decks that do not move). Counters: ms_per_tick, tick_share_pct (of the
// 38 ms tick period) and x_peer (time over the paused tick's).
//
// The idle runs keep the program in its real event loop for five seconds
// (HM_BENCH_IDLE_SECONDS sets another length), a tick every 38 ms and every
// paint the ticks ask for done by the toolkit: as started with nothing
// loaded, then with the four decks loaded, paused and two of them playing.
// Counters: cpu_pct (the whole process, in percent of one core) and gui_pct
// (the GUI thread alone).
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <string>
#include <thread>
#include <vector>

#include "../../BenchSupport.h"
#include "app/core/AppFolders.h"
#include "app/core/AppGlobals.h"
#include "app/startup/ApplicationCore.h"
#include "app/startup/HalvorsmereApp.h"
#include "app/main/SubsystemHooks.h"
#include "dialogs/DialogModal.h"
#include "audio/deck/SoundSource.h"
#include "common/QVThread.h"
#include "dialogs/DialogModal.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/loading/QVMainWindow.h"

namespace {

constexpr double kTickMs = 38.0;
constexpr int kSongSeconds = 180;

struct Program {
  QVMainWindow* main = nullptr;
  std::string home;
};

// A three-minute tone per deck, a little detuned from deck to deck.
bool WriteSong(const std::string& path, int deck) {
  std::vector<short> stereo(static_cast<size_t>(kSongSeconds) * 44100 * 2);
  const double step = 2.0 * M_PI * (220.0 + 30.0 * deck) / 44100.0;
  for (size_t i = 0; i < stereo.size() / 2; ++i) {
    const short v = static_cast<short>(8000.0 * std::sin(step * static_cast<double>(i)));
    stereo[2 * i] = stereo[2 * i + 1] = v;
  }
  return benchsupport::WriteWav16(path, stereo);
}

// The toolkit and the program with HOME in a fresh folder, made once; the
// tick poster is stopped so only the benchmark runs ticks. Nothing is loaded.
Program* GetEmptyProgram() {
  static Program* program = []() -> Program* {
    wxApp::SetInstance(new wxApp());
    static int argc = 1;
    static char name[] = "hm_bench_app";
    static char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return nullptr;
    auto* p = new Program;
    p->home = benchsupport::MakeTempFolder("hm_bench_app");
    if (p->home.empty()) return nullptr;
    static std::string made = p->home;
    std::atexit([] { std::filesystem::remove_all(made); });
    std::filesystem::create_directories(p->home + "/Documents");
    setenv("HOME", p->home.c_str(), 1);
    SetInstallFolderOverride(HM_BINARY_DIR);
    InstallSubsystemHooks();
    // Nobody answers the add-files offer an empty list makes at start.
    SetStartupGreetingEnabled(0);
    InstallSkinLanguageVocabulary();
    // No greeting box for the empty playlist: nobody is there to answer it.
    SetStartupGreetingEnabled(0);
    p->main = StartApplication();
    if (!p->main || !g_decks[0]) return nullptr;
    if (g_guiTickThread) {
      g_guiTickThread->Stop();
      delete g_guiTickThread;
      g_guiTickThread = nullptr;
    }
    return p;
  }();
  return program;
}

// The program with a song loaded on each deck, loaded once.
Program* GetProgram() {
  static Program* program = []() -> Program* {
    Program* p = GetEmptyProgram();
    if (!p) return nullptr;
    for (int d = 0; d < kDeckCount; ++d) {
      const std::string song = p->home + "/song" + std::to_string(d) + ".wav";
      if (!WriteSong(song, d)) return nullptr;
      g_decks[d]->LoadSong(wxString::FromUTF8(song), 0, nullptr, 0);
    }
    for (int wait = 0; wait < 500; ++wait) {
      int loaded = 0;
      for (int d = 0; d < kDeckCount; ++d) loaded += g_decks[d]->IsSongReady() ? 1 : 0;
      if (loaded == kDeckCount) break;
      wxTheApp->ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return p;
  }();
  return program;
}

void SetPlaying(int on) {
  for (int d = 0; d < kDeckCount; ++d)
    if (g_decks[d]->IsPlaying() != on) g_decks[d]->PlayPause(on);
}

double TimeTicks(benchmark::State& state) {
  int64_t ticks = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    OnGuiTick();
    ++ticks;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return ticks > 0 ? ms / static_cast<double>(ticks) : 0.0;
}

double g_peerMs = 0.0;

void BM_GuiTickPausedDecks(benchmark::State& state) {
  Program* p = GetProgram();
  if (!p) {
    state.SkipWithError("the program did not start (no display?)");
    return;
  }
  SetPlaying(0);
  g_peerMs = TimeTicks(state);
  state.counters["ms_per_tick"] = g_peerMs;
}

void BM_GuiTickFourPlayingDecks(benchmark::State& state) {
  Program* p = GetProgram();
  if (!p) {
    state.SkipWithError("the program did not start (no display?)");
    return;
  }
  SetPlaying(1);
  const int start = g_decks[0]->GetPosition();
  const double ms = TimeTicks(state);
  int playing = 0;
  for (int d = 0; d < kDeckCount; ++d) playing += g_decks[d]->IsPlaying() ? 1 : 0;
  state.counters["decks_playing"] = playing;
  state.counters["deck_a_moved_s"] = (g_decks[0]->GetPosition() - start) / 44100.0;
  SetPlaying(0);
  state.counters["ms_per_tick"] = ms;
  state.counters["tick_share_pct"] = ms / kTickMs * 100.0;
  if (g_peerMs > 0) state.counters["x_peer"] = ms / g_peerMs;
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

constexpr int kSettleMs = 20000;
const int kIdleRunMs = [] {
  const char* value = std::getenv("HM_BENCH_IDLE_SECONDS");
  const int seconds = value ? std::atoi(value) : 0;
  return (seconds > 0 ? seconds : 5) * 1000;
}();

// The toolkit's event loop for ms milliseconds with a GUI tick every period.
void RunEventLoop(int ms) {
  wxGUIEventLoop loop;
  wxTimer tick;
  tick.Bind(wxEVT_TIMER, [](wxTimerEvent&) { OnGuiTick(); });
  wxTimer stop;
  stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
  tick.Start(static_cast<int>(kTickMs));
  stop.StartOnce(ms);
  loop.Run();
  tick.Stop();
}

// Runs the event loop with the tick's own period and reports the share of a
// core the process and the GUI thread used; playingDecks < 0: the program as
// started, nothing loaded.
void RunIdle(benchmark::State& state, int playingDecks) {
  Program* p = playingDecks < 0 ? GetEmptyProgram() : GetProgram();
  if (!p) {
    state.SkipWithError("the program did not start (no display?)");
    return;
  }
  for (int d = 0; d < kDeckCount && playingDecks >= 0; ++d)
    if (g_decks[d]->IsPlaying() != (d < playingDecks)) g_decks[d]->PlayPause(d < playingDecks ? 1 : 0);
  // The decks' background analysis, the first paints and the meters' fall
  // from their start level (the peak falls a pixel every third tick) end
  // before the measured part.
  RunEventLoop(kSettleMs);
  double cpu = 0.0, gui = 0.0, wall = 0.0;
  for (auto _ : state) {
    const double cpu0 = ProcessCpuSeconds();
    const double gui0 = benchsupport::ThreadCpu();
    const auto start = std::chrono::steady_clock::now();
    RunEventLoop(kIdleRunMs);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += ProcessCpuSeconds() - cpu0;
    gui += benchsupport::ThreadCpu() - gui0;
  }
  if (playingDecks > 0) SetPlaying(0);
  if (wall <= 0) return;
  state.counters["cpu_pct"] = cpu / wall * 100.0;
  state.counters["gui_pct"] = gui / wall * 100.0;
}

void BM_IdleProgramNothingLoaded(benchmark::State& state) { RunIdle(state, -1); }
void BM_IdleProgramPausedDecks(benchmark::State& state) { RunIdle(state, 0); }
void BM_IdleProgramTwoPlayingDecks(benchmark::State& state) { RunIdle(state, 2); }

}  // namespace

// Before any benchmark loads the decks.
BENCHMARK(BM_IdleProgramNothingLoaded)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_IdleProgramPausedDecks)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_IdleProgramTwoPlayingDecks)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GuiTickPausedDecks)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GuiTickFourPlayingDecks)->Unit(benchmark::kMillisecond)->MinTime(2.0);
