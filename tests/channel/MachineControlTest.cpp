/*
 * Exercises machine power control, the karaoke button and program launching. Power modes and
 * window actions go through installed functions that record into file-level vectors, so the tests
 * clear those vectors first and pass nullptr to the setters at the end. The launch tests start
 * real processes instead and wait for them, because argument handling and reaping show up only
 * there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "channel/EditionSettings.h"
#include "channel/KaraokeProgramButton.h"
#include "channel/PowerControl.h"
#include "platform/ProgramWindows.h"
#include "platform/SessionPower.h"
#include "support/LogCapture.h"

namespace {

std::vector<std::string> g_busCalls;
// What FakeBus answers: 1 for accepted, 0 for refused.
int g_busAnswer = 1;

// Joins method and session id into one string, so a single comparison checks both, as in
// "TerminateSession c7".
int FakeBus(const platform::TSessionPowerCall& call) {
  g_busCalls.push_back(call.method + (call.sessionId.empty() ? "" : " " + call.sessionId));
  return g_busAnswer;
}

TEST(PowerControlTest, ModesBecomeLoginManagerCalls) {
  platform::SetSessionPowerBus(&FakeBus);
  g_busCalls.clear();
  g_busAnswer = 1;
  setenv("XDG_SESSION_ID", "c7", 1);
  // Seven modes are tried and five calls expected, so two values must leave the bus alone. The
  // ascending order fixes the order of the expected list.
  for (int mode = -1; mode <= 5; ++mode) SetSystemPowerMode(mode);
  EXPECT_EQ(g_busCalls, (std::vector<std::string>{"PowerOff", "Reboot", "TerminateSession c7",
                                                  "Suspend", "Hibernate"}));
  // A refusal is reported, never taken for success.
  g_busAnswer = 0;
  hmtest::LogCapture log;
  EXPECT_EQ(SetSystemPowerMode(3), 0);
  EXPECT_TRUE(log.Contains("the login manager refused Suspend"));
  // Without a session there is nothing to log off.
  unsetenv("XDG_SESSION_ID");
  g_busCalls.clear();
  EXPECT_EQ(SetSystemPowerMode(2), 0);
  EXPECT_TRUE(g_busCalls.empty());
  platform::SetSessionPowerBus(nullptr);
}

std::vector<unsigned long> g_activated;
std::vector<std::vector<std::string>> g_launched;

// Window 12 fits by title and program, 13 by program alone, 11 by neither. A search by program
// name therefore has two candidates, and list order decides.
std::vector<platform::TTopWindow> FakeWindows() {
  return {{11, 100, "Terminal", "/usr/bin/xterm"},
          {12, 200, "Song Queue - Singalong", "/opt/kara/kplayer"},
          {13, 300, "Other", "/opt/kara/kplayer"}};
}

class KaraokeButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_activated.clear();
    g_launched.clear();
    platform::TProgramWindowsBackend b;
    b.list = &FakeWindows;
    b.activate = [](unsigned long id) {
      g_activated.push_back(id);
      return 1;
    };
    // No process starts here: the arguments are stored and an arbitrary positive number is
    // returned.
    b.launch = [](const std::vector<std::string>& argv) {
      g_launched.push_back(argv);
      return 42;
    };
    platform::SetProgramWindowsBackend(&b);
  }
  // The edition settings are process-wide and the test below enables the button in them, so they
  // are reset too.
  void TearDown() override {
    platform::SetProgramWindowsBackend(nullptr);
    ResetEditionSettings();
  }
};

TEST_F(KaraokeButtonTest, RaisesTheMatchingWindowOrStartsTheProgram) {
  hmtest::LogCapture log;
  // The title matches as a part of the window's title, whatever the case. A result of 1 means a
  // window was raised, 2 that the program was started.
  EXPECT_EQ(ActivateOrLaunchProgram("song queue", "", "/opt/kara/kplayer"), 1);
  // Both 12 and 13 run kplayer; the first in the list wins, hence 12 twice.
  EXPECT_EQ(ActivateOrLaunchProgram("", "KPLAYER", "/opt/kara/kplayer"), 1);
  EXPECT_EQ(g_activated, (std::vector<unsigned long>{12, 12}));
  // Only the matching window is logged.
  EXPECT_FALSE(log.Contains("title=Terminal"));
  // Empty criteria match nothing: the program is started, by its path alone.
  EXPECT_EQ(ActivateOrLaunchProgram("", "", "/opt/kara/kplayer"), 2);
  EXPECT_EQ(g_launched, (std::vector<std::vector<std::string>>{{"/opt/kara/kplayer"}}));

  // The separating slash is added when the folder lacks one, never doubled.
  EXPECT_EQ(KaraokeProgramPath("/opt/kara", "kplayer"), "/opt/kara/kplayer");
  EXPECT_EQ(KaraokeProgramPath("/opt/kara/", "kplayer"), "/opt/kara/kplayer");
  // The button does nothing until the cores file enables it.
  g_activated.clear();
  OnKaraokeProgramButton();
  TEditionSettings& edition = GetEditionSettings();
  edition.karaokeEnabled = 1;
  // No fake window runs this program, so the button has to fall through to launching.
  edition.karaokeExeName = "missing-player";
  edition.karaokeExePath = "/opt/kara";
  OnKaraokeProgramButton();
  EXPECT_TRUE(g_activated.empty());
  // The earlier direct launch is still recorded, so the button's own launch is the second entry.
  ASSERT_EQ(g_launched.size(), 2u);
  EXPECT_EQ(g_launched[1], std::vector<std::string>{"/opt/kara/missing-player"});
}

TEST(ProgramLaunchTest, AProgramIsStartedWithoutAShell) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("hm_launch_" + std::to_string(getpid()));
  fs::create_directories(folder);
  // A name full of shell syntax runs as the file it names, nothing else.
  const fs::path program = folder / "kara player;touch pwned $(touch pwned2)";
  // The script writes its marker beside itself under its own full name, which proves that this
  // very file ran. The temporary stream closes at the end of the statement; a file still open for
  // writing could not be executed.
  std::ofstream(program) << "#!/bin/sh\necho ran > \"$0.ran\"\n";
  fs::permissions(program, fs::perms::owner_all);
  const int pid = platform::LaunchProgram({program.string()});
  ASSERT_GT(pid, 0);
  int status = 0;
  // Waiting collects the child and also guarantees that the marker has been written before it is
  // looked for.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(fs::exists(program.string() + ".ran"));
  EXPECT_FALSE(fs::exists(folder / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists("pwned2"));
  EXPECT_EQ(platform::LaunchProgram({(folder / "missing").string()}), -1);
  fs::remove_all(folder);
}

TEST(ProgramLaunchTest, AStartedProgramThatEndedIsReaped) {
  const int pid = platform::LaunchProgram({"/bin/true"});
  ASSERT_GT(pid, 0);
  int running = 1;
  // Polls for at most 1000 times 5 ms, about five seconds of sleep, and stops as soon as nothing
  // is left running.
  for (int i = 0; i < 1000 && running; ++i) {
    running = platform::ReapLaunchedPrograms();
    if (running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(running, 0);
  // Collected: no zombie is left under our id, nothing left to wait for.
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));
  int status = 0;
  // A child still running would give 0 and an uncollected one its id; -1 with ECHILD leaves
  // neither.
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
