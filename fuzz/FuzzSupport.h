#pragma once
// Shared pieces of the fuzz targets: a quiet log and a scratch folder of this
// process where inputs that the code under test reads as files are written.
#include <cstddef>
#include <cstdint>
#include <functional>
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
// A data file as the program writes it: the file start, then the root
// element (version "100") around elements.
std::string XmlFileText(const char* root, const std::string& elements);
// What was read is saved (save gives the file's text), the saved file,
// written to name inside the scratch folder, is read back (readBack; false
// when it does not read) and saved again, as the next start and shutdown
// would: a save that does not read or does not come out the same stops the
// run like a crash, with the texts on stderr.
void CheckSavedAgain(const std::string& name, const std::function<std::string()>& save,
                     const std::function<bool(const std::string& path)>& readBack);
// The input as a text that ends at its first NUL.
std::string Text(const uint8_t* data, std::size_t size);

}  // namespace hmfuzz
