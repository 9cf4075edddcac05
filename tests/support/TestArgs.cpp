/*
 * Keeps the pointer it is given, not a copy, so the string must outlive its use.
 */
#include "support/TestArgs.h"

namespace hmtest {
namespace {
const char* g_programName = "hm-tests";
}
void SetProgramName(const char* name) { g_programName = name; }
const char* ProgramName() { return g_programName; }
}  // namespace hmtest
