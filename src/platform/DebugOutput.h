#pragma once
// Where finished debug-log lines go. The default sink writes each line to
// standard error with a single write(2); tests install their own sink.
#include <cstddef>

namespace platform {

// Receives one complete line (with its line feed). Called from any thread,
// including audio threads: a sink must not allocate or block for long.
using DebugSink = void (*)(const char* line, std::size_t length);

// Installs a sink; nullptr restores the default. Returns the previous sink.
DebugSink SetDebugSink(DebugSink sink);

// Hands one line to the current sink.
void DebugOutput(const char* line, std::size_t length);

// The default sink: one write(2) to standard error, retried on EINTR.
void DefaultDebugSink(const char* line, std::size_t length);

}  // namespace platform
