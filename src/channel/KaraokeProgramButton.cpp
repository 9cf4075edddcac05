/*
 * Finds a running program by a piece of its window title or executable path and raises that
 * window, or starts the program when the search finds none. A press reads the edition settings,
 * joins folder and executable into one path, and hands both search texts and the path to
 * ActivateOrLaunchProgram. Nothing is remembered between presses, so each one searches the window
 * list afresh.
 */
#include "channel/KaraokeProgramButton.h"

#include <cctype>

#include "channel/EditionSettings.h"
#include "common/DebugLog.h"

namespace {

std::string LowerText(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// find() reports an empty part at position 0, so without the first test an unset search text would
// match every window.
int Contains(const std::string& text, const std::string& part) {
  return !part.empty() && text.find(part) != std::string::npos;
}

}  // namespace

// "/opt/k" and "app" give "/opt/k/app", "/opt/k/" gives the same, and an empty folder leaves the
// bare executable name.
std::string KaraokeProgramPath(const std::string& folder, const std::string& executable) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + executable;
  return folder + "/" + executable;
}

int FindProgramWindow(const std::string& windowText, const std::string& executable,
                      platform::TTopWindow* out) {
  const std::string text = LowerText(windowText);
  const std::string module = LowerText(executable);
  if (text.empty() && module.empty()) return 0;
  for (const platform::TTopWindow& w : platform::ListTopLevelWindows()) {
    if (Contains(LowerText(w.title), text) || Contains(LowerText(w.module), module)) {
      DebugLog("window handle=%lu, processId=%d, title=%s, process=%s", w.id, w.processId,
               w.title.c_str(), w.module.c_str());
      *out = w;
      return 1;
    }
  }
  return 0;
}

int ActivateOrLaunchProgram(const std::string& windowText, const std::string& executable,
                            const std::string& path) {
  platform::TTopWindow window;
  if (FindProgramWindow(windowText, executable, &window)) {
    DebugLog("window found, switching to it");
    // A window that cannot be raised gives 0 and does not fall through to the launch, so no second
    // copy is started.
    return platform::ActivateTopLevelWindow(window.id) ? 1 : 0;
  }
  DebugLog("window not found, running the process");
  if (platform::LaunchProgram({path}) < 0) {
    DebugLog("the program '%s' could not be started", path.c_str());
    return 0;
  }
  return 2;
}

void OnKaraokeProgramButton() {
  const TEditionSettings& e = GetEditionSettings();
  if (!e.karaokeEnabled) return;
  ActivateOrLaunchProgram(e.karaokeWindow, e.karaokeExeName,
                          KaraokeProgramPath(e.karaokeExePath, e.karaokeExeName));
}
