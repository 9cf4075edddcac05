/*
 * Walks the arguments once and fills a TProgramOptions that starts from its defaults. Arguments it
 * does not know are passed over without an error. The first bad value ends the walk with a
 * message, and what was read before it stays in the options.
 */
#include "app/main/ProgramOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// A whole decimal number within [lowest, INT_MAX], or 0.
int ReadNumber(const char* text, int lowest, int* value) {
  // Empty text must be refused here: strtol would return 0 with end on the terminator, which looks
  // like a valid 0.
  if (!text || !*text) return 0;
  // strtol sets errno on overflow but does not clear it, so an older error would spoil the test.
  errno = 0;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  // "12x" stops at the x and fails. The INT_MAX test matters where long is wider than int.
  if (errno != 0 || *end != '\0' || n < lowest || n > INT_MAX) return 0;
  *value = static_cast<int>(n);
  return 1;
}

}  // namespace

int ParseProgramOptions(int argc, const char* const* argv, TProgramOptions* options, std::string* error) {
  *options = TProgramOptions();
  error->clear();
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      options->help = 1;
    } else if (std::strcmp(arg, "--venue") == 0) {
      // With i at 1 and argc at 3 only one value follows, and 1 + 2 >= 3 refuses it.
      if (i + 2 >= argc) {
        *error = "--venue needs the system number and the core id";
        return 0;
      }
      if (!ReadNumber(argv[i + 1], 0, &options->systemNumber)) {
        *error = std::string("--venue: the system number must be a whole number from 0 up, not '") +
                 argv[i + 1] + "'";
        return 0;
      }
      if (!ReadNumber(argv[i + 2], -1, &options->coreId)) {
        *error = std::string("--venue: the core id must be a whole number from -1 up, not '") + argv[i + 2] +
                 "'";
        return 0;
      }
      // Set only after both numbers passed.
      options->venue = 1;
      // Skips the two values; the loop's own step passes the option, so i goes from 1 to 4.
      i += 2;
    }
  }
  return 1;
}

std::string ProgramUsageText(const char* programName) {
  // Tested first because a std::string cannot be built from null.
  const std::string name = programName && *programName ? programName : "halvorsmere";
  return "Usage: " + name +
         " [--venue SYSTEM CORE] [--help]\n"
         "\n"
         "  --venue SYSTEM CORE  start as the venue edition: read the cores file of\n"
         "                       installation system SYSTEM (the newest configuration\n"
         "                       folder of /opt/lumenharbor/systems/SYSTEM/config/lh),\n"
         "                       take the settings of core CORE (-1: every core that\n"
         "                       names this application), show the zone's lists and\n"
         "                       serve its scheduling service\n"
         "  --help, -h           show this text and end\n"
         "\n"
         "Without options the program starts as the standard edition.\n";
}
