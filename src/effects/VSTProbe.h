#pragma once
// The probe of one plug-in as the scan's helper program runs it, in a process
// of its own: the plug-in is loaded, opened at the host's sample rate and
// block size, resumed, run through a few blocks of audio in the host's call
// sizes with each parameter changed once between blocks, suspended and
// closed, the way CVSTEffect runs it. Each step is reported on a descriptor
// before it begins, so the scan can say where a plug-in that crashed, hung or
// ended the process stopped.
//
// Report lines (text, one write each):
//   "stage <n>" or "stage <n> <parameter>"   a step begins (TVSTProbeStage)
//   "layout <inputs> <outputs>"
//   "name <display name>"                    control characters made blanks
//   "result <r>"                             the run ended (TVSTProbeResult)
//
// Threads: the helper program's only thread.
#include <string>

enum TVSTProbeStage {
  kVSTProbeLoading = 0,
  kVSTProbeOpening,
  kVSTProbeProcessing,
  kVSTProbeChangingParameter,
  kVSTProbeClosing,
  kVSTProbeStageCount
};

enum TVSTProbeResult {
  kVSTProbeUsable = 0,
  kVSTProbeNoPlugin,    // no library, entry point or plug-in record
  kVSTProbeInstrument,  // an instrument, not an effect
  kVSTProbeNonFinite,   // it gave samples that are not finite numbers
  kVSTProbeResultCount
};

// "loading", "opening", "processing audio", "changing parameter",
// "closing"; "starting" for any other value.
const char* VSTProbeStageText(int stage);
// Why a plug-in that ran to the end is not listed; empty for usable.
const char* VSTProbeResultText(int result);

// The frames of the blocks the probe runs, in order: the host's calls come
// in pieces of up to kEffectMaxFrames of any size.
constexpr int kVSTProbeCallSizes[] = {4410, 441, 512, 1, 333, 4096, 4410, 128};

// The descriptor the scan hands the helper program its report pipe on.
constexpr int kVSTProbeReportFd = 3;

// Runs the probe of the plug-in at path and reports on fd. The plug-in's
// channel layout is reported before it runs; one the host does not run
// (other than 1 or 2 inputs and 2 outputs) is not run, nor is an instrument.
// Returns the helper program's exit status: 0 when the report is complete.
int RunVSTProbe(const std::string& path, int fd);

// The helper program's entry: one argument, the plug-in's path; the report
// goes to descriptor 3. Bounds the program's memory (without the sanitizers)
// and closes every other inherited descriptor above 3 first.
int VSTProbeMain(int argc, char** argv);
