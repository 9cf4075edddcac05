#pragma once
// The program's own command-line options, read by its entry before the
// toolkit starts: "--venue SYSTEM CORE" starts the venue edition with the
// installation's system number and this program's core id (-1: the cores
// that name this application), "--help" (or "-h") shows what they are. Every
// other argument is left to the toolkit. Main thread, before anything else.
#include <string>

struct TProgramOptions {
  int help = 0;
  int venue = 0;
  int systemNumber = -1;
  int coreId = -1;
};

// 1 with the options read, or 0 with *error saying what is wrong.
int ParseProgramOptions(int argc, const char* const* argv, TProgramOptions* options, std::string* error);
// The text "--help" shows.
std::string ProgramUsageText(const char* programName);
