// The program binary asked to end by SIGTERM or Ctrl-C (SIGINT) while one of
// its modal boxes waits for the user: the box closes, the program shuts down
// as its close button would, saves its files and exits with status 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempFolder.h"
#include "support/X11ProgramWindows.h"

extern char** environ;
extern "C" const char* __tsan_default_options();

namespace {

using namespace std::chrono_literals;
using hmtest::TempFolder;
using hmtest::X11ProgramWindow;

enum class Box { AddFilesOffer, StartupNotice, QuitQuestion };

struct TCase {
  Box box;
  int signal;
  const char* name;
};

const TCase kCases[] = {
    {Box::AddFilesOffer, SIGTERM, "AddFilesOfferSigterm"}, {Box::AddFilesOffer, SIGINT, "AddFilesOfferCtrlC"},
    {Box::StartupNotice, SIGTERM, "StartupNoticeSigterm"}, {Box::StartupNotice, SIGINT, "StartupNoticeCtrlC"},
    {Box::QuitQuestion, SIGTERM, "QuitQuestionSigterm"},   {Box::QuitQuestion, SIGINT, "QuitQuestionCtrlC"},
};

constexpr const char* kProgramTitle = "Vorlentix";

class CloseSignalProgramTest : public ::testing::TestWithParam<TCase> {
 protected:
  void TearDown() override {
    if (FPid > 0) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
  }

  std::string Data(const std::string& name) const { return FHome / ("Documents/Vorlentix7/" + name); }
  std::string Log() const { return TempFolder::ReadFile(FHome / "stderr.txt"); }

  // Starts the program from the build folder (its install folder) with the
  // temporary home; advice: the boxes that only advise at start are shown.
  bool Start(bool advice) {
    mkdir((FHome / "Documents").c_str(), 0755);
    auto replaced = [](const std::string& entry) {
      for (const char* name : {"HOME=", "HM_NO_STARTUP_DIALOG=", "XDG_CONFIG_HOME="})
        if (entry.rfind(name, 0) == 0) return true;
      return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (!replaced(*e)) env.push_back(*e);
    env.push_back("HOME=" + FHome.Path());
#if defined(__SANITIZE_THREAD__)
    // The program binary has the same runtime but not the test programs'
    // hook: it gets their options (the desktop libraries' suppressions)
    // unless the caller gave its own.
    if (!std::getenv("TSAN_OPTIONS")) env.push_back(std::string("TSAN_OPTIONS=") + __tsan_default_options());
#endif
    if (!advice) env.push_back("HM_NO_STARTUP_DIALOG=1");
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = std::string(HM_BINARY_DIR) + "/halvorsmere";
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, HM_BINARY_DIR);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string log = FHome / "stderr.txt";
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int failed = posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) FPid = -1;
    return !failed;
  }

  // Waits while the program runs; false when it ended or time ran out.
  bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      int status = 0;
      if (waitpid(FPid, &status, WNOHANG) == FPid) {
        FPid = -1;
        return false;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // A window titled title other than the main window.
  bool BoxShown(const std::string& title) {
    const unsigned long main = MainWindow();
    for (const X11ProgramWindow& window : hmtest::ListX11ProgramWindows(FPid))
      if (window.id != main && window.title == title) return true;
    return false;
  }

  std::string Windows() {
    std::ostringstream out;
    for (const X11ProgramWindow& window : hmtest::ListX11ProgramWindows(FPid))
      out << "window '" << window.title << "' " << window.width << " x " << window.height << "\n";
    return out.str();
  }

  // The largest window of the program's name (a box may carry the name too).
  unsigned long MainWindow() {
    unsigned long main = 0;
    long largest = 0;
    for (const X11ProgramWindow& window : hmtest::ListX11ProgramWindows(FPid)) {
      const long area = static_cast<long>(window.width) * window.height;
      if (window.title == kProgramTitle && area > largest) {
        largest = area;
        main = window.id;
      }
    }
    return main;
  }

  // The exit status once the program ended, -1 when it did not end in time.
  int WaitForExit(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(FPid, &status, WNOHANG) == FPid) {
        FPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }

  TempFolder FHome;
  pid_t FPid = -1;
};

TEST_P(CloseSignalProgramTest, TheOpenBoxClosesAndTheProgramSavesAndExitsZero) {
  const TCase& c = GetParam();
  std::string title = kProgramTitle;
  switch (c.box) {
    case Box::AddFilesOffer:  // a first start: the playlist is empty
      title = "Add songs";
      ASSERT_TRUE(Start(true));
      break;
    case Box::StartupNotice:  // the lists' settings are damaged: rebuilt, and told (no caption)
      title.clear();
      TempFolder::WriteFile(Data("Database/lists.zrx"), "<lists version=\"100\"><list");
      ASSERT_TRUE(Start(false));
      break;
    case Box::QuitQuestion:
      ASSERT_TRUE(Start(false));
      ASSERT_TRUE(WaitFor([&] { return Log().find("dbg13 (init finished ok)") != std::string::npos && MainWindow(); },
                          180s))
          << Log();
      ASSERT_TRUE(hmtest::SendX11CloseRequest(MainWindow()));
      break;
  }
  ASSERT_TRUE(WaitFor([&] { return BoxShown(title); }, 180s)) << "no box '" << title << "'\n" << Windows() << Log();

  ASSERT_EQ(kill(FPid, c.signal), 0);
  EXPECT_EQ(WaitForExit(180s), 0) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("UninitializeApplication finished ok"), std::string::npos) << log;
  for (const char* file : {"Settings/preferences.xml", "Database/db.zrx", "Database/lists.zrx"}) {
    struct stat st{};
    EXPECT_EQ(stat(Data(file).c_str(), &st), 0) << file;
  }
  if (c.box == Box::StartupNotice) {
    EXPECT_EQ(TempFolder::ReadFile(Data("Database/lists.zrx")).find("<list\n"), std::string::npos)
        << "the damaged file was replaced by a whole one";
  }
}

INSTANTIATE_TEST_SUITE_P(Boxes, CloseSignalProgramTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.name); });

}  // namespace
