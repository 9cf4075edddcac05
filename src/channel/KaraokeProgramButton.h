#pragma once
// The karaoke-program button: brings the venue's karaoke program to the
// front, or starts it (by its path alone, never through a shell) when no
// window of it is found. GUI thread.
#include <string>

#include "platform/ProgramWindows.h"

// folder + '/' (unless it ends with a separator) + executable.
std::string KaraokeProgramPath(const std::string& folder, const std::string& executable);
// The first window whose title contains windowText or whose executable path
// contains executable (both without case); an empty text matches nothing.
// 1 and the window, or 0.
int FindProgramWindow(const std::string& windowText, const std::string& executable,
                      platform::TTopWindow* out);
// 1 raised, 2 started, 0 failed.
int ActivateOrLaunchProgram(const std::string& windowText, const std::string& executable,
                            const std::string& path);
// The button's press: does nothing unless the cores file enabled it.
void OnKaraokeProgramButton();
