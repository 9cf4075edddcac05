/*
 * Routes the host's ASIO calls to one loaded driver and refuses those that come in the wrong
 * state. A driver is registered with a factory, made by loadDriver, and then taken through
 * ASIOInit, ASIOCreateBuffers and ASIOStart; ASIOExit undoes these steps in reverse. The registry
 * has its own lock, while the current driver has none and relies on the threading rule given at
 * its type. That driver is shared by the whole process, so destroying any AsioDriverManager drops
 * it.
 */
#include "platform/AsioHost.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

struct RegisteredDriver {
  std::string FName;
  AsioDriverFactory FFactory;
};

std::mutex g_registryLock;
// The position in this vector is the index asioGetDriverName takes, so an unregistration shifts
// later drivers down.
std::vector<RegisteredDriver> g_registry;

// The current driver and how far the host has taken it. Changed only on the
// GUI thread while the driver is stopped; the driver's thread reads
// g_current through ASIOOutputReady.
struct CurrentDriver {
  std::unique_ptr<AsioDriver> FDriver;
  bool FInitialised = false;
  bool FBuffersCreated = false;
  bool FStarted = false;
};
CurrentDriver g_current;

// The gate for every call but ASIOInit: a driver that is loaded but not initialised counts as
// absent.
AsioDriver* Ready() { return g_current.FInitialised ? g_current.FDriver.get() : nullptr; }

}  // namespace

void RegisterAsioDriver(const std::string& name, AsioDriverFactory factory) {
  std::lock_guard<std::mutex> lock(g_registryLock);
  for (auto& d : g_registry) {
    if (d.FName == name) {
      // Affects later loads only; a driver already made by the old factory stays current.
      d.FFactory = std::move(factory);
      return;
    }
  }
  g_registry.push_back({name, std::move(factory)});
}

void UnregisterAsioDriver(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_registryLock);
  g_registry.erase(std::remove_if(g_registry.begin(), g_registry.end(),
                                  [&](const RegisteredDriver& d) { return d.FName == name; }),
                   g_registry.end());
}

AsioDriverManager::~AsioDriverManager() { removeCurrentDriver(); }

int AsioDriverManager::asioGetNumDev() const {
  std::lock_guard<std::mutex> lock(g_registryLock);
  return static_cast<int>(g_registry.size());
}

AsioError AsioDriverManager::asioGetDriverName(int index, char* name, int maxLength) const {
  if (!name || maxLength <= 0) return ASE_InvalidParameter;
  // Emptied before the index check so that a failing call still leaves a terminated string.
  name[0] = '\0';
  std::lock_guard<std::mutex> lock(g_registryLock);
  if (index < 0 || index >= static_cast<int>(g_registry.size())) return ASE_NotPresent;
  const std::string& n = g_registry[static_cast<size_t>(index)].FName;
  // Room is kept for the NUL: with maxLength 5, "Example" becomes "Exam".
  const size_t len = std::min(n.size(), static_cast<size_t>(maxLength - 1));
  std::memcpy(name, n.data(), len);
  name[len] = '\0';
  return ASE_OK;
}

bool AsioDriverManager::loadDriver(const char* name) {
  // Comes first, so a null or unknown name also leaves no driver loaded.
  removeCurrentDriver();
  if (!name) return false;
  AsioDriverFactory factory;
  {
    std::lock_guard<std::mutex> lock(g_registryLock);
    for (const auto& d : g_registry) {
      if (d.FName == name) {
        // Copied so that the factory runs after the lock is released; it may then use the registry
        // itself without deadlock.
        factory = d.FFactory;
        break;
      }
    }
  }
  if (!factory) return false;
  g_current.FDriver = factory();
  return g_current.FDriver != nullptr;
}

void AsioDriverManager::removeCurrentDriver() {
  // Must precede the reset below, which destroys the driver: a running one has to be stopped and
  // its buffers disposed first. Without a successful ASIOInit this call does nothing.
  ASIOExit();
  g_current = CurrentDriver{};
}

AsioError ASIOInit(AsioDriverInfo* info) {
  if (!info) return ASE_InvalidParameter;
  if (!g_current.FDriver) {
    std::strcpy(info->FErrorMessage, "No ASIO driver loaded");
    return ASE_NotPresent;
  }
  // A repeated call succeeds without reaching the driver, and info is left untouched.
  if (g_current.FInitialised) return ASE_OK;
  info->FErrorMessage[0] = '\0';
  // After a failure the driver stays loaded, so ASIOInit can be tried again.
  if (!g_current.FDriver->Init(*info)) return ASE_NotPresent;
  g_current.FInitialised = true;
  return ASE_OK;
}

AsioError ASIOExit() {
  AsioDriver* d = Ready();
  if (!d) return ASE_NotPresent;
  // Stopping comes before disposal because Stop returns only once the last buffer switch is over;
  // until then the driver may still use the buffers. The results of both calls are ignored, and
  // the driver stays loaded for another ASIOInit.
  if (g_current.FStarted) d->Stop();
  if (g_current.FBuffersCreated) d->DisposeBuffers();
  g_current.FStarted = g_current.FBuffersCreated = g_current.FInitialised = false;
  return ASE_OK;
}

AsioError ASIOStart() {
  AsioDriver* d = Ready();
  if (!d) return ASE_NotPresent;
  if (!g_current.FBuffersCreated) return ASE_InvalidMode;
  const AsioError e = d->Start();
  if (e == ASE_OK) g_current.FStarted = true;
  return e;
}

AsioError ASIOStop() {
  AsioDriver* d = Ready();
  if (!d) return ASE_NotPresent;
  if (!g_current.FStarted) return ASE_OK;
  const AsioError e = d->Stop();
  // Cleared even when the driver reports an error, so a second ASIOStop answers ASE_OK without
  // calling it.
  g_current.FStarted = false;
  return e;
}

AsioError ASIOGetChannels(int* inputs, int* outputs) {
  AsioDriver* d = Ready();
  if (!d) return ASE_NotPresent;
  // The driver takes references, so null pointers have to be refused here; the other queries do
  // the same.
  if (!inputs || !outputs) return ASE_InvalidParameter;
  return d->GetChannels(*inputs, *outputs);
}

AsioError ASIOGetLatencies(int* input, int* output) {
  AsioDriver* d = Ready();
  if (!d) return ASE_NotPresent;
  if (!input || !output) return ASE_InvalidParameter;
  return d->GetLatencies(*input, *output);
}

AsioError ASIOGetBufferSize(int* minimum, int* maximum, int* preferred, int* granularity) {
  AsioDriver* d = Ready();
  if (!d) return ASE_NotPresent;
  if (!minimum || !maximum || !preferred || !granularity) return ASE_InvalidParameter;
  return d->GetBufferSize(*minimum, *maximum, *preferred, *granularity);
}

AsioError ASIOGetSampleRate(double* rate) {
  AsioDriver* d = Ready();
  if (!d) return ASE_NotPresent;
  if (!rate) return ASE_InvalidParameter;
  return d->GetSampleRate(*rate);
}

AsioError ASIOSetSampleRate(double rate) {
  AsioDriver* d = Ready();
  return d ? d->SetSampleRate(rate) : ASE_NotPresent;
}

AsioError ASIOGetChannelInfo(AsioChannelInfo* info) {
  AsioDriver* d = Ready();
  if (!d) return ASE_NotPresent;
  if (!info) return ASE_InvalidParameter;
  return d->GetChannelInfo(*info);
}

AsioError ASIOCreateBuffers(AsioBufferInfo* infos, int count, int bufferSize, const AsioCallbacks* callbacks) {
  AsioDriver* d = Ready();
  if (!d) return ASE_NotPresent;
  if (g_current.FBuffersCreated) return ASE_InvalidMode;
  if (!infos || count <= 0 || bufferSize <= 0 || !callbacks) return ASE_InvalidParameter;
  const AsioError e = d->CreateBuffers(infos, count, bufferSize, *callbacks);
  // Set only on success, so a failed creation can be repeated with other sizes.
  if (e == ASE_OK) g_current.FBuffersCreated = true;
  return e;
}

AsioError ASIODisposeBuffers() {
  AsioDriver* d = Ready();
  if (!d) return ASE_NotPresent;
  if (!g_current.FBuffersCreated) return ASE_InvalidMode;
  // Buffers may be disposed while running; the driver is stopped first so that no buffer switch is
  // left using them.
  if (g_current.FStarted) {
    d->Stop();
    g_current.FStarted = false;
  }
  g_current.FBuffersCreated = false;
  return d->DisposeBuffers();
}

AsioError ASIOControlPanel() {
  AsioDriver* d = Ready();
  return d ? d->ControlPanel() : ASE_NotPresent;
}

// Runs on the driver's thread without a lock, which is why g_current may change only after the
// driver has stopped.
AsioError ASIOOutputReady() {
  AsioDriver* d = Ready();
  return d ? d->OutputReady() : ASE_NotPresent;
}

}  // namespace platform
