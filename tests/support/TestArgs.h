#pragma once
// The test program's own name, for fixtures that start the toolkit.
namespace hmtest {
void SetProgramName(const char* name);
const char* ProgramName();
}  // namespace hmtest
