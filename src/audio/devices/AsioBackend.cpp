/*
 * Runs one ASIO driver at a time as a sound device: it lists the drivers with their channels,
 * opens one of them and moves audio between it and two engine callbacks. Opening goes from loading
 * and initialising through rate and size queries, scratch allocation and buffer creation to the
 * start; closing undoes this in reverse. Each buffer switch turns device samples into interleaved
 * floats, resamples to 44,100 Hz where needed, calls the engine and converts its output back. The
 * open driver's state sits in g_asio, and the driver list has to be built before a driver can be
 * opened by index.
 */
#include "audio/devices/AsioBackend.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/codecs/Resample.h"
#include "audio/codecs/SampleFormats.h"
#include "common/DebugLog.h"
#include "effects/CpuFeatures.h"
#include "platform/AsioHost.h"

namespace {

// The host's names one by one: a using-directive would also reach the
// sources compiled after this one in the same batch.
using platform::ASE_OK;
using platform::ASIOControlPanel;
using platform::ASIOCreateBuffers;
using platform::ASIODisposeBuffers;
using platform::ASIOExit;
using platform::ASIOGetBufferSize;
using platform::ASIOGetChannelInfo;
using platform::ASIOGetChannels;
using platform::ASIOGetLatencies;
using platform::ASIOGetSampleRate;
using platform::ASIOInit;
using platform::ASIOOutputReady;
using platform::ASIOSetSampleRate;
using platform::ASIOStart;
using platform::ASIOStop;
using platform::AsioBufferInfo;
using platform::AsioCallbacks;
using platform::AsioChannelInfo;
using platform::AsioDriverInfo;
using platform::AsioDriverManager;
using platform::AsioError;
using platform::AsioTime;
using platform::kAsioBufferSizeChange;
using platform::kAsioEngineVersion;
using platform::kAsioLatenciesChanged;
using platform::kAsioResetRequest;
using platform::kAsioResyncRequest;
using platform::kAsioSelectorSupported;
using platform::kAsioSupportsTimeInfo;

constexpr int kMaxAsioDrivers = 16;
constexpr int kMaxAsioChannels = 64;
constexpr int kAsioNameLimit = 100;
// A floor for each scratch buffer, not a cap: with 64 channels it holds 4,800 frames.
constexpr int kAsioScratchFloats = 307200;
constexpr int kEngineRate = 44100;

struct TQVAsioChannel {
  std::string FName;
  // Stays -1 when the driver does not answer for the channel.
  int FType = -1;
};

struct TQVAsioDriver {
  std::string FName;
  // The count the driver reports, which can exceed the number of recorded channels below.
  int FInputs = 0;
  int FOutputs = 0;
  // At most 64 of each are recorded.
  std::vector<TQVAsioChannel> FInputChannels;
  std::vector<TQVAsioChannel> FOutputChannels;
};

std::vector<TQVAsioDriver> g_asioDrivers;
// Created on first use and kept for the life of the process.
std::unique_ptr<AsioDriverManager> g_asioManager;
// Atomic because the application stores it while PostReopen may read it on the driver's thread.
std::atomic<QVAsioReopenHook> g_asioReopenHook{nullptr};

// The one open driver. Written on the GUI thread while the driver is not
// running; the buffer switch only reads it.
struct TQVAsioOpen {
  // Set as soon as the driver is loaded, even if a later step fails; it blocks a second open and a
  // rebuild of the list.
  bool FLoaded = false;
  bool FStarted = false;
  // Index into g_asioDrivers. It stays valid while loaded because BuildAsioDriverList will not
  // rebuild the list then.
  int FDriver = -1;
  QVAudioInputCallback FInput = nullptr;
  QVAudioOutputCallback FOutput = nullptr;
  void* FUser = nullptr;
  void* FWindow = nullptr;
  AsioDriverInfo FInfo;
  int FInputs = 0;
  int FOutputs = 0;
  int FMinSize = 0;
  int FMaxSize = 0;
  // Frames per buffer switch. Zero makes the switch return without touching any buffer.
  int FPreferredSize = 0;
  int FGranularity = 0;
  double FRate = 0.0;
  bool FPostOutput = false;
  // One sample type serves all channels in both directions.
  int FType = -1;
  int FInputRecords = 0;
  int FOutputRecords = 0;
  // Inputs come first and outputs follow directly, so output k is at FInputRecords + k.
  AsioBufferInfo FBuffers[2 * kMaxAsioChannels];
  AsioChannelInfo FChannelInfos[2 * kMaxAsioChannels];
  int FInputLatency = 0;
  int FOutputLatency = 0;
  // Frames exchanged with the engine per switch: the preferred size, or its
  // length at 44,100 Hz when the driver runs at another rate.
  int FEngineFrames = 0;
  bool FResample = false;
  // A: interleaved input, then the final output; B: audio at 44,100 Hz.
  std::vector<float> FScratchA;
  std::vector<float> FScratchB;
};
TQVAsioOpen g_asio;

// The match is exact and case-sensitive. A driver named here still gets its place in the list, but
// listing does not load it, so its channel counts stay 0.
bool IsWrapperDriverName(const std::string& name) {
  static const char* const kWrappers[] = {"ASIO Multimedia",          "ASIO Multimedia Driver",
                                          "ASIO DirectX",             "ASIO DirectX Driver",
                                          "ASIO DirectX Full Duplex", "ASIO DirectX Full Duplex Driver"};
  for (const char* w : kWrappers)
    if (name == w) return true;
  return false;
}

// Allows one hertz either way, because drivers report the rate as a double: 44,100.4 passes and
// needs no resampling, 48,000 does not.
bool IsEngineRate(double rate) { return rate >= 44099.0 && rate <= 44101.0; }

TQVAsioChannel ReadChannel(int channel, bool input) {
  AsioChannelInfo info;
  info.FChannel = channel;
  info.FIsInput = input ? 1 : 0;
  TQVAsioChannel c;
  if (ASIOGetChannelInfo(&info) == ASE_OK) {
    // Terminates the name before it becomes a string, in case the driver filled the whole array.
    info.FName[sizeof(info.FName) - 1] = '\0';
    c.FName = info.FName;
    c.FType = info.FType;
  }
  return c;
}

// Expects the driver to be loaded already and leaves unloading to the caller. If initialisation
// fails, the counts stay 0 and the channel lists empty.
void ReadDriverChannels(TQVAsioDriver& d) {
  AsioDriverInfo info;
  info.FAsioVersion = 2;
  if (ASIOInit(&info) != ASE_OK) return;
  int inputs = 0, outputs = 0;
  if (ASIOGetChannels(&inputs, &outputs) == ASE_OK) {
    d.FInputs = std::max(inputs, 0);
    d.FOutputs = std::max(outputs, 0);
    // Only the records are capped: a driver with 80 inputs keeps FInputs at 80 but gets 64
    // entries.
    for (int k = 0; k < std::min(d.FInputs, kMaxAsioChannels); ++k) d.FInputChannels.push_back(ReadChannel(k, true));
    for (int k = 0; k < std::min(d.FOutputs, kMaxAsioChannels); ++k)
      d.FOutputChannels.push_back(ReadChannel(k, false));
  }
  ASIOExit();
}

// The pointer holds only until the list is rebuilt; null means the index is out of range.
const TQVAsioDriver* DriverAt(int driver) {
  if (driver < 0 || driver >= static_cast<int>(g_asioDrivers.size())) return nullptr;
  return &g_asioDrivers[static_cast<size_t>(driver)];
}

void PostReopen(int wparam) {
  // Loaded once into a local so that the test and the call see the same hook even if it is
  // replaced in between.
  QVAsioReopenHook hook = g_asioReopenHook.load();
  if (hook && g_asio.FWindow) hook(g_asio.FWindow, wparam);
}

// Hands a long device buffer to the engine in pieces its buffers can hold.
void CallInput(const float* samples, int frames, int channels) {
  if (!g_asio.FInput) return;
  for (int done = 0; done < frames;) {
    // For example, 10,000 frames go out as 4,410, 4,410 and 1,180.
    const int f = std::min(frames - done, kDeviceMaxInputFrames);
    g_asio.FInput(samples + static_cast<size_t>(done) * channels, f, channels, g_asio.FUser);
    done += f;
  }
}

void CallOutput(float* samples, int frames, int channels) {
  // Cleared first, so a missing callback, or one that writes fewer frames than asked, leaves
  // silence instead of old samples. That is why the callback's frame count can be ignored.
  std::fill(samples, samples + static_cast<size_t>(frames) * channels, 0.0f);
  if (!g_asio.FOutput) return;
  for (int done = 0; done < frames;) {
    const int f = std::min(frames - done, kDeviceMaxOutputFrames);
    g_asio.FOutput(samples + static_cast<size_t>(done) * channels, f, channels, g_asio.FUser);
    done += f;
  }
}

// Called by the driver for each half of its double buffer. It works entirely in the preallocated
// scratch buffers, so it does not resize anything.
AsioTime* AsioBufferSwitchBody(AsioTime*, int index, int) {
  // Kept per thread because the mode is set for the calling thread; a driver that switches threads
  // gets it set again on the new one.
  static thread_local bool denormalsSet = false;
  if (!denormalsSet) {
    SetThreadDenormalMode();
    denormalsSet = true;
  }
  const int n = g_asio.FPreferredSize;
  // The index picks one of the two buffer halves, so only 0 and 1 are valid. An empty scratch
  // buffer means the open did not get as far as allocating.
  if (n <= 0 || index < 0 || index > 1 || g_asio.FScratchA.empty()) return nullptr;
  const int ci = g_asio.FInputRecords;
  const int co = g_asio.FOutputRecords;
  const int m = g_asio.FEngineFrames;
  float* a = g_asio.FScratchA.data();
  float* b = g_asio.FScratchB.data();

  // A channel whose type has no conversion is heard as silence.
  std::fill(a, a + static_cast<size_t>(n) * ci, 0.0f);
  // Channel k is written at offset k with a stride of ci, which makes the buffer interleaved.
  for (int k = 0; k < ci; ++k) AsioSamplesToFloat(g_asio.FBuffers[k].FBuffers[index], g_asio.FType, a, ci, k, n);
  if (g_asio.FResample) {
    // A holds device frames and B engine frames. At 48,000 Hz, 512 device frames become about 470
    // in B. Once the input callback has returned, B is free to take the output, which is then
    // stretched back to exactly n frames in A.
    ResampleLinear(a, n, b, m, ci);
    CallInput(b, m, ci);
    CallOutput(b, m, co);
    ResampleLinear(b, m, a, n, co);
  } else {
    CallInput(a, n, ci);
    CallOutput(a, n, co);
  }
  for (int k = 0; k < co; ++k)
    FloatToAsioSamples(g_asio.FBuffers[ci + k].FBuffers[index], g_asio.FType, a, co, k, n);
  // Tells a driver that supports it that the output half is filled, so it must come after the
  // conversion loop.
  if (g_asio.FPostOutput) ASIOOutputReady();
  return nullptr;
}

// Entry for drivers that pass no time information. The body ignores the time argument, so an empty
// one will do.
void AsioBufferSwitch(int index, int directProcess) {
  AsioTime empty;
  AsioBufferSwitchBody(&empty, index, directProcess);
}

void AsioSampleRateChanged(double) {}

int AsioMessage(int selector, int, void*, double*) {
  switch (selector) {
    case kAsioSelectorSupported: return 1;
    // The same version that is passed to ASIOInit.
    case kAsioEngineVersion: return 2;
    case kAsioResetRequest:
    // Only posts a request: reopening here would tear down the driver from inside its own
    // callback.
    case kAsioBufferSizeChange: PostReopen(0); return 1;
    case kAsioResyncRequest:
    case kAsioLatenciesChanged: PostReopen(1); return 1;
    case kAsioSupportsTimeInfo: return 1;
    default: return 0;
  }
}

// Has static lifetime because the driver keeps calling through it for as long as its buffers
// exist.
const AsioCallbacks g_asioCallbacks = {AsioBufferSwitch, AsioSampleRateChanged, AsioMessage, AsioBufferSwitchBody};

// Needs the counts and preferred size from PrepareAsioDriver. An error after the buffers were
// created leaves them in place for CloseAsioDevice to dispose of; the caller then does not start
// the driver.
AsioError CreateAsioBuffers() {
  g_asio.FInputRecords = std::min(g_asio.FInputs, kMaxAsioChannels);
  g_asio.FOutputRecords = std::min(g_asio.FOutputs, kMaxAsioChannels);
  int count = 0;
  for (int k = 0; k < g_asio.FInputRecords; ++k) g_asio.FBuffers[count++] = AsioBufferInfo{1, k, {nullptr, nullptr}};
  for (int k = 0; k < g_asio.FOutputRecords; ++k) g_asio.FBuffers[count++] = AsioBufferInfo{0, k, {nullptr, nullptr}};
  AsioError e = ASIOCreateBuffers(g_asio.FBuffers, count, g_asio.FPreferredSize, &g_asioCallbacks);
  if (e != ASE_OK) {
    DebugLog("ASIOCreateBuffers - ERROR");
    return e;
  }
  for (int k = 0; k < count; ++k) {
    AsioChannelInfo& info = g_asio.FChannelInfos[k];
    info = AsioChannelInfo{};
    info.FChannel = g_asio.FBuffers[k].FChannelNum;
    info.FIsInput = g_asio.FBuffers[k].FIsInput;
    e = ASIOGetChannelInfo(&info);
    if (e != ASE_OK) return e;
  }
  return ASIOGetLatencies(&g_asio.FInputLatency, &g_asio.FOutputLatency);
}

// The driver's channels, buffer size and rate; false stops the open.
bool PrepareAsioDriver() {
  if (ASIOGetChannels(&g_asio.FInputs, &g_asio.FOutputs) != ASE_OK) return false;
  g_asio.FInputs = std::max(g_asio.FInputs, 0);
  g_asio.FOutputs = std::max(g_asio.FOutputs, 0);
  if (ASIOGetBufferSize(&g_asio.FMinSize, &g_asio.FMaxSize, &g_asio.FPreferredSize, &g_asio.FGranularity) != ASE_OK)
    return false;
  if (ASIOGetSampleRate(&g_asio.FRate) != ASE_OK) return false;
  // 22,050 Hz itself is rejected while 96,000 is accepted. A driver at 192,000 Hz that refuses to
  // change therefore ends the open here.
  if (g_asio.FRate <= 22050.0 || g_asio.FRate > 96000.0) {
    // Too far from the engine's rate to resample well: 44,100 Hz or nothing.
    if (ASIOSetSampleRate(kEngineRate) != ASE_OK) return false;
    if (ASIOGetSampleRate(&g_asio.FRate) != ASE_OK) return false;
  } else if (!IsEngineRate(g_asio.FRate)) {
    // A refusal is acceptable in this range: a driver that stays at 48,000 Hz is resampled. After
    // a successful change the rate is read back, since the driver has the last word.
    if (ASIOSetSampleRate(kEngineRate) == ASE_OK && ASIOGetSampleRate(&g_asio.FRate) != ASE_OK) return false;
  }
  // Called here as a probe: only a driver that answers ASE_OK gets the call after each switch.
  g_asio.FPostOutput = ASIOOutputReady() == ASE_OK;
  return g_asio.FPreferredSize > 0 && g_asio.FRate > 0.0;
}

// Sized from the driver so that any buffer size fits (at least the usual
// 307,200 floats each).
void AllocateAsioScratch() {
  const int n = g_asio.FPreferredSize;
  g_asio.FResample = !IsEngineRate(g_asio.FRate);
  g_asio.FEngineFrames = g_asio.FResample ? ResampledLength(static_cast<int>(std::lround(g_asio.FRate)), n, kEngineRate) : n;
  // Uses the same 64-channel cap as CreateAsioBuffers; the two must agree or the switch could run
  // past the scratch buffers. The 1 keeps the size nonzero without channels.
  const size_t channels = static_cast<size_t>(std::max({std::min(g_asio.FInputs, kMaxAsioChannels),
                                                        std::min(g_asio.FOutputs, kMaxAsioChannels), 1}));
  // Either length can be the larger: below 44,100 Hz the engine side has more frames than the
  // device. 8,192 frames of 64 channels need 524,288 floats, above the floor.
  const size_t need = static_cast<size_t>(std::max(n, g_asio.FEngineFrames)) * channels;
  const size_t size = std::max(need, static_cast<size_t>(kAsioScratchFloats));
  g_asio.FScratchA.assign(size, 0.0f);
  g_asio.FScratchB.assign(size, 0.0f);
}

}  // namespace

int BuildAsioDriverList() {
  if (g_asio.FLoaded) {
    // Listing loads every driver in turn, which would unload the open one.
    DebugLog("ASIO: driver list kept while \"%s\" is open", g_asioDrivers[static_cast<size_t>(g_asio.FDriver)].FName.c_str());
    return GetAsioDriverCount();
  }
  g_asioDrivers.clear();
  if (!g_asioManager) g_asioManager = std::make_unique<AsioDriverManager>();
  const int count = std::min(g_asioManager->asioGetNumDev(), kMaxAsioDrivers);
  for (int i = 0; i < count; ++i) {
    char name[kAsioNameLimit];
    g_asioManager->asioGetDriverName(i, name, kAsioNameLimit);
    TQVAsioDriver d;
    d.FName = name;
    if (!IsWrapperDriverName(d.FName)) {
      if (g_asioManager->loadDriver(name)) ReadDriverChannels(d);
      // Unloads before the next pass, since only one driver can be loaded at a time.
      g_asioManager->removeCurrentDriver();
    }
    // Added even when loading failed, so list positions match the driver manager's numbering.
    g_asioDrivers.push_back(std::move(d));
  }
  return count;
}

int GetAsioDriverCount() { return static_cast<int>(g_asioDrivers.size()); }

bool GetAsioDriverName(int driver, std::string& out) {
  out.clear();
  const TQVAsioDriver* d = DriverAt(driver);
  if (!d) return false;
  out = d->FName;
  return true;
}

int GetAsioInputChannels(int driver) {
  const TQVAsioDriver* d = DriverAt(driver);
  return d ? d->FInputs : 0;
}

int GetAsioOutputChannels(int driver) {
  const TQVAsioDriver* d = DriverAt(driver);
  return d ? d->FOutputs : 0;
}

bool GetAsioChannelName(bool isOutput, int driver, int channel, std::string& out) {
  out.clear();
  const TQVAsioDriver* d = DriverAt(driver);
  if (!d) return false;
  const std::vector<TQVAsioChannel>& channels = isOutput ? d->FOutputChannels : d->FInputChannels;
  // Tested against the recorded channels, so channel 64 and above have no name even if the
  // driver's count includes them.
  if (channel < 0 || channel >= static_cast<int>(channels.size())) return false;
  out = channels[static_cast<size_t>(channel)].FName;
  return true;
}

bool OpenAsioDevice(int driver, QVAudioInputCallback input, QVAudioOutputCallback output, void* windowHandle,
                    void* user) {
  const TQVAsioDriver* d = DriverAt(driver);
  if (g_asio.FLoaded) {
    // Loading another driver would silently take the open one away from its device.
    DebugLog("ASIO: \"%s\" refused, \"%s\" is already open", d ? d->FName.c_str() : "?",
             g_asioDrivers[static_cast<size_t>(g_asio.FDriver)].FName.c_str());
    return false;
  }
  if (!d) return false;
  // Resets everything, so no size, buffer or callback from an earlier open survives into this one.
  g_asio = TQVAsioOpen{};
  g_asio.FUser = user;
  if (!g_asioManager) g_asioManager = std::make_unique<AsioDriverManager>();
  g_asio.FInput = input;
  g_asio.FOutput = output;
  g_asio.FWindow = windowHandle;
  if (!g_asioManager->loadDriver(d->FName.c_str())) return false;
  // From here on every exit answers true, because the loaded driver now has to be released with
  // CloseAsioDevice.
  g_asio.FLoaded = true;
  g_asio.FDriver = driver;
  if (!d->FInputChannels.empty())
    g_asio.FType = d->FInputChannels[0].FType;
  else if (!d->FOutputChannels.empty())
    g_asio.FType = d->FOutputChannels[0].FType;

  g_asio.FInfo.FAsioVersion = 2;
  g_asio.FInfo.FSysRef = windowHandle;
  if (ASIOInit(&g_asio.FInfo) != ASE_OK) return true;
  if (!PrepareAsioDriver()) {
    // Clears a size the driver may already have reported, so the latency getter answers 0.
    g_asio.FPreferredSize = 0;
    return true;
  }
  // Must come before the start: the first buffer switch can arrive as soon as the driver runs.
  AllocateAsioScratch();
  if (CreateAsioBuffers() == ASE_OK) g_asio.FStarted = ASIOStart() == ASE_OK;
  return true;
}

// The order matters: stopping first ends the switches before their buffers go, and g_asio, which
// owns the scratch memory, is cleared last. FStarted is not consulted, so a partly opened driver
// takes the same path.
void CloseAsioDevice() {
  if (g_asioManager) {
    ASIOStop();
    ASIODisposeBuffers();
    ASIOExit();
    g_asioManager->removeCurrentDriver();
  }
  g_asio = TQVAsioOpen{};
}

bool IsAsioDeviceOpen() { return g_asio.FLoaded; }
bool IsAsioDeviceStarted() { return g_asio.FStarted; }
// Answers the buffer size, not the FOutputLatency value the driver reported.
int GetAsioOutputLatency() { return g_asio.FPreferredSize; }
int OpenAsioControlPanel() { return ASIOControlPanel(); }
void SetAsioReopenHook(QVAsioReopenHook hook) { g_asioReopenHook.store(hook); }
