#pragma once
// Shared pieces of the fuzz targets: a quiet log and a scratch folder of this
// process where inputs that the code under test reads as files are written.
#include <cstddef>
#include <cstdint>
#include <string>

namespace hmfuzz {

// Sends the debug log nowhere: the code under test logs every bad input.
void QuietLog();
// The process's own scratch folder (created on first use, removed at exit).
const std::string& ScratchFolder();
// Writes data to name inside the scratch folder; the file's path.
std::string WriteInput(const uint8_t* data, std::size_t size, const std::string& name);
// Removes everything inside the scratch folder, so files the code under test
// made or set aside, and the notes about them, do not pile up from one
// input to the next.
void ClearScratch();
// The input as a text that ends at its first NUL.
std::string Text(const uint8_t* data, std::size_t size);

}  // namespace hmfuzz
