/*
 * Takes one plug-in through a short host session and writes its progress to a descriptor, line by
 * line. VSTProbeMain prepares the process and hands over to RunVSTProbe, which loads and opens the
 * plug-in, lets RunBlocks feed it a test tone, and closes it. A stage line goes out before the
 * step it names, so the last one in the report tells where a broken run stopped. The result line
 * comes last, and its absence means the run did not reach its end. The two text functions put
 * stages and results into words for whoever reads the report.
 */
#include "effects/VSTProbe.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "effects/Effect.h"
#include "effects/VSTEffect.h"
#include "effects/VSTLibrary.h"
#include "platform/Vst2.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers reserve far more address space than the limit allows, so VSTProbeMain sets no
// limit in such a build.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Address space the helper may use: a plug-in that allocates without end
// fails its allocations instead of taking the machine's memory.
constexpr rlim_t kProbeAddressSpace = rlim_t{4} << 30;
constexpr double kToneHz = 440.0;
// A block size outside 1 to kEffectMaxFrames stops the build instead of failing in a probe run.
static_assert([] {
  for (int frames : kVSTProbeCallSizes)
    if (frames < 1 || frames > kEffectMaxFrames) return false;
  return true;
}());

// The host as a plug-in sees it in the probe: the answers of the player's
// host callback for no effect in particular (the probe's plug-in is the
// first one loaded).
std::intptr_t ProbeHostCallback(vst::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void* ptr,
                                float) {
  return AnswerVSTHostRequest(opcode, ptr, kEffectDefaultTempo, 1);
}

class TReport {
 public:
  explicit TReport(int fd) : FFd(fd) {}
  // One write per line, so a crash right after keeps it.
  void Line(const std::string& text) const {
    const std::string line = text + "\n";
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
      // write may take only part of the line, so the loop sends the rest. On an error the line is
      // given up and the probe goes on.
      const ssize_t n = write(FFd, p, left);
      if (n <= 0) return;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  // Stage(2) writes "stage 2" and Stage(3, 5) writes "stage 3 5". Parameter 0 is a real index, so
  // -1 stands for none.
  void Stage(int stage, int parameter = -1) const {
    Line("stage " + std::to_string(stage) + (parameter >= 0 ? " " + std::to_string(parameter) : ""));
  }

 private:
  int FFd;
};

// A line break inside a plug-in's name would start a report line of its own: "A", a break and
// "result 0" must stay one name. The cast keeps UTF-8 bytes from 0x80 up, which would be negative
// and so below 0x20 where char is signed.
std::string Printable(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

// The blocks of kVSTProbeCallSizes through the plug-in's processing entry
// point, chosen as CVSTEffect chooses it, with a parameter changed before
// every block but the first, each parameter once. False when an output
// sample was not a finite number.
bool RunBlocks(vst::AEffect* plugin, int version, const TReport& report) {
  std::vector<float> inL(kVSTBufferFrames), inR(kVSTBufferFrames), outL(kVSTBufferFrames),
      outR(kVSTBufferFrames);
  float* inputs[2] = {inL.data(), inR.data()};
  float* outputs[2] = {outL.data(), outR.data()};
  const int blocks = static_cast<int>(std::size(kVSTProbeCallSizes));
  const int params = plugin->numParams > 0 ? plugin->numParams : 0;
  // Runs on across the blocks, so the tone has no jump where one block ends and the next begins.
  long long position = 0;
  bool finite = true;
  for (int b = 0; b < blocks; ++b) {
    // With 8 blocks the step is 7: parameters 0, 7, 14 and so on change before block 1, and 6, 13
    // and so on before block 7. A plug-in with three parameters has them changed before blocks 1,
    // 2 and 3.
    if (b > 0 && plugin->setParameter && plugin->getParameter) {
      // Parameters b-1, b-1 + (blocks-1), ... change before block b.
      for (int i = b - 1; i < params; i += blocks - 1) {
        report.Stage(kVSTProbeChangingParameter, i);
        const float now = plugin->getParameter(plugin, i);
        // Moves the value by half the range and stays within 0 to 1: 0.25 becomes 0.75, and 0.75
        // becomes 0.25.
        plugin->setParameter(plugin, i, now < 0.5f ? now + 0.5f : now - 0.5f);
      }
    }
    report.Stage(kVSTProbeProcessing);
    const int count = kVSTProbeCallSizes[b];
    for (int i = 0; i < count; ++i, ++position) {
      const float v = static_cast<float>(0.5 * std::sin(2.0 * M_PI * kToneHz * static_cast<double>(position) / 44100.0));
      inL[i] = v;
      // The right channel is the left one inverted, so the two inputs differ.
      inR[i] = -v;
    }
    // process adds to what the output buffers hold, so the previous block's samples must be gone
    // first.
    std::memset(outL.data(), 0, sizeof(float) * static_cast<size_t>(count));
    std::memset(outR.data(), 0, sizeof(float) * static_cast<size_t>(count));
    // A plug-in that reports 2400 but has no processReplacing falls back to process. With neither,
    // the outputs stay zero and count as finite.
    if (version >= 2400 && plugin->processReplacing)
      plugin->processReplacing(plugin, inputs, outputs, count);
    else if (plugin->process)
      plugin->process(plugin, inputs, outputs, count);
    // After the first bad sample the checks stop, but the remaining blocks still run, so a later
    // crash is found too.
    for (int i = 0; i < count && finite; ++i) finite = std::isfinite(outL[i]) && std::isfinite(outR[i]);
  }
  return finite;
}

}  // namespace

const char* VSTProbeStageText(int stage) {
  switch (stage) {
    case kVSTProbeLoading: return "loading";
    case kVSTProbeOpening: return "opening";
    case kVSTProbeProcessing: return "processing audio";
    case kVSTProbeChangingParameter: return "changing parameter";
    case kVSTProbeClosing: return "closing";
    default: return "starting";
  }
}

const char* VSTProbeResultText(int result) {
  switch (result) {
    case kVSTProbeNoPlugin: return "it gives no plug-in";
    case kVSTProbeInstrument: return "it is an instrument";
    case kVSTProbeNonFinite: return "it gave samples that are not numbers";
    default: return "";
  }
}

int RunVSTProbe(const std::string& path, int fd) {
  const TReport report(fd);
  // Reported before the library is opened, because loading already runs its static initializers.
  report.Stage(kVSTProbeLoading);
  void* library = nullptr;
  vst::AEffect* plugin = OpenVSTLibrary(path, &library, 1, ProbeHostCallback);
  // OpenVSTLibrary has freed the library by now. The exit status is 0 because the report is
  // complete, even though the plug-in is not usable.
  if (!plugin) {
    report.Line("result " + std::to_string(kVSTProbeNoPlugin));
    return 0;
  }
  plugin->resvd1 = 0;
  plugin->resvd2 = 0;
  auto dispatch = [plugin](std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr, float opt = 0.0f) {
    return plugin->dispatcher(plugin, opcode, index, value, ptr, opt);
  };
  report.Stage(kVSTProbeOpening);
  dispatch(vst::effOpen);
  dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  dispatch(vst::effSetBlockSize, 0, kVSTAnnouncedBlockSize);
  const int version = static_cast<int>(dispatch(vst::effGetVstVersion));
  dispatch(vst::effGetPlugCategory);
  dispatch(vst::effIdentify);
  std::string name = GetPluginNameFromPath(path);
  int result = kVSTProbeUsable;
  if (version >= 2) {
    char text[kVSTTextSize] = {};
    dispatch(vst::effGetEffectName, 0, 0, text);
    // Keeps strlen inside the array even if the plug-in filled every byte.
    text[kVSTTextSize - 1] = '\0';
    // An empty or one-character answer is not used, and the name from the path stays.
    if (std::strlen(text) > 1) name = text;
    // This also makes runs false below, so an instrument is opened and closed without getting
    // audio.
    if (plugin->flags & vst::effFlagsIsSynth) result = kVSTProbeInstrument;
  }
  // Name and layout go out before any audio, so they are known even if processing crashes.
  report.Line("name " + Printable(name));
  report.Line("layout " + std::to_string(plugin->numInputs) + " " + std::to_string(plugin->numOutputs));
  // Only what the host would run is run: its buffers are two channels.
  const bool runs = result == kVSTProbeUsable && plugin->numInputs >= 1 && plugin->numInputs <= 2 &&
                    plugin->numOutputs == 2;
  if (version >= 2300) dispatch(vst::effSetPanLaw, 0, 0, nullptr, 0.707107f);
  dispatch(vst::effSetProgram);
  if (runs) {
    // Switched on first, then processing started; the closing part undoes the two in reverse
    // order.
    dispatch(vst::effMainsChanged, 0, 1);
    if (version >= 2300) dispatch(vst::effStartProcess);
    if (!RunBlocks(plugin, version, report)) result = kVSTProbeNonFinite;
  }
  report.Stage(kVSTProbeClosing);
  // Only a plug-in that was resumed is suspended.
  if (runs) {
    if (version >= 2300) dispatch(vst::effStopProcess);
    dispatch(vst::effMainsChanged, 0, 0);
  }
  // The record is closed while its code is still loaded.
  CloseVSTPlugin(plugin);
  dlclose(library);
  // Written after dlclose, since unloading runs the library's own clean-up code and a crash there
  // must not look like a finished run.
  report.Line("result " + std::to_string(result));
  return 0;
}

int VSTProbeMain(int argc, char** argv) {
  // F_GETFD fails when the descriptor is not open, so a start without the report pipe ends here
  // with status 2.
  if (argc != 2 || fcntl(kVSTProbeReportFd, F_GETFD) < 0) {
    std::fprintf(stderr, "usage: %s <plug-in path>, with the report on descriptor %d\n",
                 argc > 0 ? argv[0] : "probe", kVSTProbeReportFd);
    return 2;
  }
  // Descriptors the starting program left open are none of the plug-in's.
  closefrom(kVSTProbeReportFd + 1);
  // If the reader has closed its end, write then returns an error that Line handles, instead of
  // the signal ending the probe.
  signal(SIGPIPE, SIG_IGN);
  if (!kSanitized) {
    // 4 << 30 bytes is 4 GiB. It is set before the plug-in is loaded, so it covers the library's
    // start-up code as well.
    const rlimit limit{kProbeAddressSpace, kProbeAddressSpace};
    setrlimit(RLIMIT_AS, &limit);
  }
  return RunVSTProbe(argv[1], kVSTProbeReportFd);
}
