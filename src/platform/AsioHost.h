#pragma once
// Host side of the ASIO driver interface, declared here from the documented
// behaviour of its calls (no SDK header is used). Linux has no ASIO drivers:
// drivers live in an in-process registry that is empty in production; tests
// register fake drivers. One driver can be loaded at a time, as with the SDK's
// driver manager. Functions report by result and never log.
#include <functional>
#include <memory>
#include <string>

namespace platform {

using AsioError = int;
constexpr AsioError ASE_OK = 0;
constexpr AsioError ASE_SUCCESS = 0x3f4847a0;  // answer of a future() call that was understood
constexpr AsioError ASE_NotPresent = -1000;    // no driver, or no such input/output
constexpr AsioError ASE_HWMalfunction = -999;
constexpr AsioError ASE_InvalidParameter = -998;
constexpr AsioError ASE_InvalidMode = -997;  // call not allowed in the driver's state
constexpr AsioError ASE_SPNotAdvancing = -996;
constexpr AsioError ASE_NoClock = -995;  // the sample rate cannot be set
constexpr AsioError ASE_NoMemory = -994;

// Selectors of the host's message callback.
enum : int {
  kAsioSelectorSupported = 1,
  kAsioEngineVersion = 2,
  kAsioResetRequest = 3,
  kAsioBufferSizeChange = 4,
  kAsioResyncRequest = 5,
  kAsioLatenciesChanged = 6,
  kAsioSupportsTimeInfo = 7,
};

struct AsioDriverInfo {
  int FAsioVersion = 0;    // in: the host's interface version (2)
  int FDriverVersion = 0;  // out
  char FName[32] = {};
  char FErrorMessage[124] = {};
  void* FSysRef = nullptr;  // in: the host's window
};

struct AsioChannelInfo {
  int FChannel = 0;  // in
  int FIsInput = 0;  // in
  int FIsActive = 0;
  int FChannelGroup = 0;
  int FType = 0;  // sample type number (see the sample-format helpers)
  char FName[32] = {};
};

// One channel's double buffer; the driver fills FBuffers in ASIOCreateBuffers.
struct AsioBufferInfo {
  int FIsInput = 0;
  int FChannelNum = 0;
  void* FBuffers[2] = {nullptr, nullptr};
};

// Time information handed to bufferSwitchTimeInfo; this host reads none of it.
struct AsioTime {
  double FSamplePosition = 0.0;
  double FSystemTime = 0.0;
  double FSampleRate = 0.0;
  int FFlags = 0;
};

// The host's callbacks, called by the driver on its own thread.
struct AsioCallbacks {
  void (*bufferSwitch)(int doubleBufferIndex, int directProcess);
  void (*sampleRateDidChange)(double rate);
  int (*asioMessage)(int selector, int value, void* message, double* opt);
  AsioTime* (*bufferSwitchTimeInfo)(AsioTime* params, int doubleBufferIndex, int directProcess);
};

// What a driver implements. The host layer calls it only between a
// successful Init and the driver's destruction.
class AsioDriver {
 public:
  virtual ~AsioDriver() = default;
  // False when the hardware is not usable (FErrorMessage may tell why).
  virtual bool Init(AsioDriverInfo& info) = 0;
  virtual AsioError Start() = 0;
  // Returns only after the last buffer switch has finished.
  virtual AsioError Stop() = 0;
  virtual AsioError GetChannels(int& inputs, int& outputs) = 0;
  virtual AsioError GetLatencies(int& input, int& output) = 0;
  virtual AsioError GetBufferSize(int& minimum, int& maximum, int& preferred, int& granularity) = 0;
  virtual AsioError GetSampleRate(double& rate) = 0;
  virtual AsioError SetSampleRate(double rate) = 0;
  virtual AsioError GetChannelInfo(AsioChannelInfo& info) = 0;
  virtual AsioError CreateBuffers(AsioBufferInfo* infos, int count, int bufferSize,
                                  const AsioCallbacks& callbacks) = 0;
  virtual AsioError DisposeBuffers() = 0;
  virtual AsioError ControlPanel() = 0;
  virtual AsioError OutputReady() = 0;
};

// Makes a driver; null when the driver cannot be loaded.
using AsioDriverFactory = std::function<std::unique_ptr<AsioDriver>()>;
// Adds a driver at the end of the registry (replacing one of the same name in
// place). Registration order is the driver manager's order.
void RegisterAsioDriver(const std::string& name, AsioDriverFactory factory);
void UnregisterAsioDriver(const std::string& name);

// The driver manager: lists the registry and holds the one loaded driver.
class AsioDriverManager {
 public:
  AsioDriverManager() = default;
  ~AsioDriverManager();
  AsioDriverManager(const AsioDriverManager&) = delete;
  AsioDriverManager& operator=(const AsioDriverManager&) = delete;

  int asioGetNumDev() const;
  // The name cut to maxLength - 1 bytes; ASE_NotPresent for an index outside
  // the registry (name emptied).
  AsioError asioGetDriverName(int index, char* name, int maxLength) const;
  // Removes the current driver, then makes the named one current; false
  // when no driver has that name or its factory made none.
  bool loadDriver(const char* name);
  // Stops, disposes and exits the current driver as needed, then drops it.
  void removeCurrentDriver();
};

// The calls on the current driver. Without a loaded driver (or, for all but
// ASIOInit, without a successful ASIOInit) they answer ASE_NotPresent.
AsioError ASIOInit(AsioDriverInfo* info);
AsioError ASIOExit();
AsioError ASIOStart();
AsioError ASIOStop();
AsioError ASIOGetChannels(int* inputs, int* outputs);
AsioError ASIOGetLatencies(int* input, int* output);
AsioError ASIOGetBufferSize(int* minimum, int* maximum, int* preferred, int* granularity);
AsioError ASIOGetSampleRate(double* rate);
AsioError ASIOSetSampleRate(double rate);
AsioError ASIOGetChannelInfo(AsioChannelInfo* info);
// ASE_InvalidMode when buffers exist already.
AsioError ASIOCreateBuffers(AsioBufferInfo* infos, int count, int bufferSize, const AsioCallbacks* callbacks);
AsioError ASIODisposeBuffers();
AsioError ASIOControlPanel();
// Called from the buffer switch on the driver's thread.
AsioError ASIOOutputReady();

}  // namespace platform
