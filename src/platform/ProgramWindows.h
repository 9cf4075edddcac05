#pragma once
// Other programs' top-level windows on the X display, and starting a program
// by its argument vector (never through a shell): the Linux side of window
// enumeration, process module names and ShellExecute. GUI thread.
#include <string>
#include <vector>

namespace platform {

struct TTopWindow {
  unsigned long id = 0;
  int processId = 0;
  std::string title;   // UTF-8
  std::string module;  // the process's executable path, "(None)" when unknown
};

struct TProgramWindowsBackend {
  // The visible, titled top-level windows in the window manager's order.
  std::vector<TTopWindow> (*list)() = nullptr;
  int (*activate)(unsigned long id) = nullptr;
  // Starts argv[0] with argv; the process id or -1.
  int (*launch)(const std::vector<std::string>& argv) = nullptr;
};

// Null entries (or a null backend) use the X display and posix_spawn.
void SetProgramWindowsBackend(const TProgramWindowsBackend* backend);
std::vector<TTopWindow> ListTopLevelWindows();
int ActivateTopLevelWindow(unsigned long id);
int LaunchProgram(const std::vector<std::string>& argv);
// Collects the exit of every program LaunchProgram started that has ended,
// so none is left a zombie; never waits. Called by each launch and on the
// GUI tick. The count of those still running.
int ReapLaunchedPrograms();

}  // namespace platform
