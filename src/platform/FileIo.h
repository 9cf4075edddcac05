#pragma once
// Whole reads and writes on file descriptors, resuming after short transfers
// and signals.
#include <cstddef>
#include <string>

namespace platform {

// false when a write fails (errno tells why).
bool WriteAll(int fd, const void* data, std::size_t size);
// Appends everything up to the end of the file to out; false on a read error.
bool ReadAll(int fd, std::string& out);

}  // namespace platform
