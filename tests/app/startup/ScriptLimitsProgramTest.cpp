// Hostile controller scripts in the started program: a script that loops,
// re-enters itself or hoards memory is stopped within its bounds, a script
// stopped again and again is unloaded and its controller's messages go to
// the MIDI shortcuts, and the program (and every other script) goes on.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/startup/HalvorsmereApp.h"
#include "controllers/ControllerHost.h"
#include "controllers/MidiDevices.h"
#include "platform/DebugOutput.h"
#include "platform/MidiBackendVirtual.h"
#include "skin/controls/CQVSlider.h"
#include "skin/loading/QVMainWindow.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The debug log's messages with the time each was written (any thread).
class TimedLog {
 public:
  struct Line {
    Clock::time_point at;
    std::string text;
  };
  TimedLog() {
    {
      std::lock_guard<std::mutex> lock(s_mutex);
      s_lines.clear();
    }
    FPrevious = platform::SetDebugSink(&Sink);
  }
  ~TimedLog() { platform::SetDebugSink(FPrevious); }
  std::vector<Line> Lines() const {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_lines;
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const Line& line : Lines()) n += line.text.find(text) != std::string::npos;
    return n;
  }


 private:
  static void Sink(const char* line, std::size_t length) {
    std::string text(line, length);
    if (text.rfind("-- qdl: ", 0) == 0) text.erase(0, 8);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    std::lock_guard<std::mutex> lock(s_mutex);
    s_lines.push_back({Clock::now(), text});
  }
  static inline std::mutex s_mutex;
  static inline std::vector<Line> s_lines;
  platform::DebugSink FPrevious = nullptr;
};

// Resident memory of the process.
uint64_t ResidentBytes() {
  unsigned long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lu %lu", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE));
}

constexpr const char* kDescription =
    "function getLanguageVersion() { return 1; }\n"
    "function getControllerUserFriendlyName() { return NAME; }\n"
    "function getSupportedMidiDeviceNameForInput() { return PORT; }\n"
    "function getSupportedMidiDeviceNameForOutput() { return PORT; }\n";

class ScriptLimitsProgramTest : public hmtest::StartedProgramFixture {
 protected:
  void SetUp() override {
    StartedProgramFixture::SetUp();
    platform::SetMidiBackend(&FMidi);
  }
  void TearDown() override {
    StartedProgramFixture::TearDown();
    FreeMidiDeviceLists();
    platform::SetMidiBackend(nullptr);
  }
  // Closes the program and waits until its window is gone (with it, its
  // controls' table entries), so that the next start is a fresh one.
  void CloseProgram() {
    wxWeakRef<QVMainWindow> window(g_mainWindow);
    g_mainWindow->Close(true);
    ASSERT_TRUE(RunUntil(
        [&] {
          wxTheApp->ProcessIdle();
          return !window;
        },
        30s));
    EndApplication();
    FreeMidiDeviceLists();
  }
  // A script in the user's Controllers folder bound by name to its own
  // input port (no output: bound at once).
  std::string AddScript(const std::string& file, const std::string& port, const std::string& body) {
    FMidi.AddInput(port);
    const std::string path = FHome / ("Documents/Vorlentix7/Controllers/" + file);
    hmtest::TempFolder::WriteFile(path, "var NAME = '" + file + "', PORT = '" + port + "';\n" +
                                            kDescription + body);
    return path;
  }
  platform::VirtualMidiBackend FMidi;
};

// Every budget stop ends at most this long after the outermost call began:
// the budget and the time to stop the script and log it (longer under
// ThreadSanitizer, which slows every step of the program several times).
#if defined(__SANITIZE_THREAD__)
constexpr auto kBudgetAndSlack = 500ms + 400ms;
#else
constexpr auto kBudgetAndSlack = 500ms + 100ms;
#endif

// From each "enter" line to the next stop line; every stop line must follow
// an "enter" line.
std::vector<Clock::duration> StopTimes(const std::vector<TimedLog::Line>& lines) {
  std::vector<Clock::duration> times;
  bool entered = false;
  Clock::time_point since;
  for (const TimedLog::Line& line : lines) {
    if (line.text.find("js debug 'enter'") != std::string::npos && !entered) {
      entered = true;
      since = line.at;
    } else if (line.text.find("stopped after its time budget") != std::string::npos) {
      times.push_back(entered ? line.at - since : Clock::duration::max());
      entered = false;
    }
  }
  return times;
}

TEST_F(ScriptLimitsProgramTest, ReEntryFromInitAndFromTheTickIsStoppedWithinTheBudgetEveryTime) {
  // A notification nested in the callback that asked for all of them loops
  // before it reaches any native; one of the state table's own returns (it
  // tells them apart by its stack).
  const std::string loop =
      "function notificationReceived(id, n, d, i, v, t) {\n"
      "  if (/controllerInit|timerTick/.test(new Error().stack)) for (;;) {}\n"
      "}\n";
  const struct {
    const char* name;
    std::string body;
    size_t stops;   // before the program goes on
    bool unloaded;  // the tick re-enters on every tick: unloaded after three
  } cases[] = {
      {"init", "function controllerInit(id) { debug('enter'); callSendAllNotifications(id, 1); }\n"
               "var ticks = 0;\nfunction timerTick(id) { if (++ticks == 4) debug('alive'); }\n" + loop,
       1, false},
      {"tick", "function controllerInit(id) {}\n"
               "function timerTick(id) { debug('enter'); callSendAllNotifications(id, 1); }\n" + loop,
       3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimedLog log;
    const std::string path = AddScript(std::string(c.name) + ".js", std::string("hm ") + c.name, c.body);
    ASSERT_NE(StartApplication(), nullptr) << "start-up returns";
    const std::string unloaded = "js script '" + path + "' stopped by its time budget in '";
    EXPECT_TRUE(RunUntil([&] { return log.Count(c.unloaded ? unloaded : "js debug 'alive'") > 0; }, 60s));
    const std::vector<Clock::duration> times = StopTimes(log.Lines());
    Clock::duration longest{};
    for (const Clock::duration took : times) longest = std::max(longest, took);
    std::printf("%s: %zu budget stops, the longest %lld ms after its call began\n", c.name, times.size(),
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(longest).count());
    EXPECT_EQ(times.size(), c.stops);
    EXPECT_LE(longest, kBudgetAndSlack);
    EXPECT_EQ(log.Count(unloaded + "timerTick' 3 times in a row: unloaded"), c.unloaded ? 1 : 0);
    // The program goes on; an unloaded script is called no more.
    const int entered = log.Count("js debug 'enter'");
    const int tick = GetControllerTickCounter();
    ASSERT_TRUE(RunUntil([&] { return GetControllerTickCounter() == (tick + 8) % 16; }, 30s));
    if (c.unloaded) EXPECT_EQ(log.Count("js debug 'enter'"), entered);
    CloseProgram();
    std::remove(path.c_str());
  }
}

TEST_F(ScriptLimitsProgramTest, AScriptStoppedThreeTimesIsUnloadedAndItsMessagesGoToTheShortcuts) {
  hmtest::TempFolder::WriteFile(FHome / "Documents/Vorlentix7/Settings/shortcuts_midi.xml",
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"101\">\n"
                                "<shortcut_midi action=\"deck_volume\" deck=\"1\" keys=\"1\">\n"
                                "\t<midi channel=\"0\" iskey=\"0\" keyorcc=\"7\" togglemode=\"0\" />\n"
                                "</shortcut_midi>\n</settings>\n");
  const std::string path =
      AddScript("slow.js", "hm slow",
                "function controllerInit(id) {}\n"
                "function messageReceived(id, st, ch, d1, d2) { debug('enter'); for (;;) {} }\n"
                "function timerTick(id) {}\nfunction notificationReceived(id, n, d, i, v, t) {}\n");
  TimedLog log;
  ASSERT_NE(StartApplication(), nullptr);
  auto* fader = FindSkinControlAs<CQVSlider>("deck_volume", 1);
  ASSERT_NE(fader, nullptr);
  ASSERT_EQ(fader->GetValue(), 127);
  // Six moves of the fader's knob on the controller, each message on its own.
  const int input = FindMidiInput("hm slow");
  const auto start = Clock::now();
  for (int value = 100; value >= 0; value -= 20) {
    const int entered = log.Count("js debug 'enter'");
    const int shown = fader->GetValue();
    ASSERT_TRUE(FMidi.Play(input, {0xB0, 7, uint8_t(value)}));
    RunUntil([&] { return log.Count("js debug 'enter'") > entered || fader->GetValue() != shown; }, 30s);
  }
  const auto took = Clock::now() - start;
  std::printf("six messages to a script that never returns held the GUI thread %lld ms\n",
              (long long)std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
  EXPECT_EQ(log.Count("js debug 'enter'"), 3);
  EXPECT_EQ(log.Count("js script '" + path + "' stopped by its time budget in 'messageReceived' 3 times in a row: unloaded"), 1);
  EXPECT_TRUE(RunUntil([&] { return fader->GetValue() == 0; }, 30s)) << "the last moves reach the fader";
}

TEST_F(ScriptLimitsProgramTest, AScriptHoardingMemoryIsStoppedAndTheOthersGoOn) {
  const struct {
    const char* name;
    const char* hoard;
  } cases[] = {
      // Every page written, so that they take memory.
      {"arrays", "for (var i = 0; i < 20; ++i) {\n"
                 "  var a = new Uint8Array(512 * 1024);\n"
                 "  for (var j = 0; j < a.length; j += 4096) a[j] = 1;\n"
                 "  keep.push(a);\n"
                 "}"},
      {"objects", "for (var i = 0; i < 5000; ++i) keep.push({ n: i, s: 'x'.repeat(200) + i, a: [i, i] });"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string hoarder =
        AddScript(std::string(c.name) + ".js", std::string("hm ") + c.name,
                  std::string("var keep = [];\nfunction timerTick(id) { ") + c.hoard + " }\n" +
                      "function notificationReceived(id, n, d, i, v, t) {}\n");
    const std::string calm = AddScript("calm.js", "hm calm",
                                       "var ticks = 0;\n"
                                       "function timerTick(id) { if (++ticks % 5 == 0) debug('calm ' + ticks); }\n"
                                       "function notificationReceived(id, n, d, i, v, t) {}\n");
    TimedLog log;
    ASSERT_NE(StartApplication(), nullptr);
    const uint64_t before = ResidentBytes();
    const bool stopped =
        RunUntil([&] { return log.Count("js script '" + hoarder + "' went over its memory bound") > 0; }, 60s);
    const uint64_t grown = ResidentBytes() - before;
    std::printf("%s: resident memory grew %llu MB in %s\n", c.name, (unsigned long long)(grown >> 20),
                stopped ? "the time until the script was stopped" : "60 s, the script still running");
    EXPECT_TRUE(stopped);
    EXPECT_LT(grown, 100u << 20);
    EXPECT_EQ(log.Count("went over its memory bound"), 1);
    const int calmLines = log.Count("js debug 'calm");
    ASSERT_TRUE(RunUntil([&] { return log.Count("js debug 'calm") >= calmLines + 3; }, 30s)) << "the other script goes on";
    CloseProgram();
    std::remove(hoarder.c_str());
    std::remove(calm.c_str());
  }
}

}  // namespace
