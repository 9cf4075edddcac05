/*
 * Simulates ASIO drivers in memory, so host code can be driven without hardware. FakeAsioDrivers
 * registers a factory under each spec's name, and every driver built enters itself in a shared map
 * where a test can find it through Live. Once the host has created buffers and started, the test
 * plays the hardware's part with Switch and Message, and reaches the sample memory through Buffer.
 * There is no thread or clock here: host callbacks run inside those calls, on the caller's thread,
 * and the shared maps have no lock.
 */
#include "FakeAsioDriver.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "audio/codecs/SampleFormats.h"

namespace hmtest {
namespace {

using namespace platform;

// Non-owning pointers; the newest driver built under a name replaces the earlier entry.
std::map<std::string, FakeAsioDriver*> g_live;
std::map<std::string, int> g_created;

}  // namespace

FakeAsioDriver::FakeAsioDriver(const FakeAsioDriverSpec& spec) : FSpec(spec), FRate(spec.FRate) {
  g_live[FSpec.FName] = this;
  ++g_created[FSpec.FName];
}

FakeAsioDriver::~FakeAsioDriver() {
  auto it = g_live.find(FSpec.FName);
  // If A and then B were built under one name, the entry is B's, so destroying A must leave it in
  // place.
  if (it != g_live.end() && it->second == this) g_live.erase(it);
}

bool FakeAsioDriver::Init(AsioDriverInfo& info) {
  FSysRef = info.FSysRef;
  info.FDriverVersion = 1;
  std::snprintf(info.FName, sizeof info.FName, "%s", FSpec.FName.c_str());
  return FSpec.FInits;
}

AsioError FakeAsioDriver::Start() {
  if (FChannels.empty()) return ASE_InvalidMode;
  FStarted = true;
  return ASE_OK;
}

AsioError FakeAsioDriver::Stop() {
  FStarted = false;
  return ASE_OK;
}

AsioError FakeAsioDriver::GetChannels(int& inputs, int& outputs) {
  inputs = FSpec.FInputs;
  outputs = FSpec.FOutputs;
  return ASE_OK;
}

AsioError FakeAsioDriver::GetLatencies(int& input, int& output) {
  input = output = FSpec.FPreferredSize;
  return ASE_OK;
}

AsioError FakeAsioDriver::GetBufferSize(int& minimum, int& maximum, int& preferred, int& granularity) {
  minimum = 32;
  maximum = 16384;
  preferred = FSpec.FPreferredSize;
  granularity = -1;
  return ASE_OK;
}

AsioError FakeAsioDriver::GetSampleRate(double& rate) {
  rate = FRate;
  return ASE_OK;
}

AsioError FakeAsioDriver::SetSampleRate(double rate) {
  // The current rate is always accepted. From 48000, a spec that accepts the engine rate allows
  // 44100, but going back to 48000 is then refused.
  if (rate != FRate && !(rate == 44100.0 && FSpec.FAcceptsEngineRate)) return ASE_NoClock;
  FRate = rate;
  return ASE_OK;
}

AsioError FakeAsioDriver::GetChannelInfo(AsioChannelInfo& info) {
  const int count = info.FIsInput ? FSpec.FInputs : FSpec.FOutputs;
  if (info.FChannel < 0 || info.FChannel >= count) return ASE_InvalidParameter;
  info.FType = FSpec.FType;
  info.FIsActive = FStarted ? 1 : 0;
  std::snprintf(info.FName, sizeof info.FName, "%s %d", info.FIsInput ? "In" : "Out", info.FChannel + 1);
  return ASE_OK;
}

int FakeAsioDriver::BytesPerSample() const {
  const int bytes = AsioSampleTypeBytes(FSpec.FType);
  return bytes > 0 ? bytes : 4;
}

AsioError FakeAsioDriver::CreateBuffers(AsioBufferInfo* infos, int count, int bufferSize,
                                        const AsioCallbacks& callbacks) {
  // Refusing before the clear leaves earlier buffers and callbacks as they were.
  if (FSpec.FCreateBuffersFails) return ASE_InvalidMode;
  FChannels.clear();
  const size_t bytes = static_cast<size_t>(bufferSize) * BytesPerSample();
  for (int k = 0; k < count; ++k) {
    Channel c{infos[k].FIsInput != 0, infos[k].FChannelNum, {}};
    for (int h = 0; h < 2; ++h) c.FHalves[h].assign(bytes, 0);
    FChannels.push_back(std::move(c));
  }
  // Pointers are handed out only after FChannels has stopped growing; they hold until the buffers
  // are next created or disposed.
  for (int k = 0; k < count; ++k)
    for (int h = 0; h < 2; ++h) infos[k].FBuffers[h] = FChannels[static_cast<size_t>(k)].FHalves[h].data();
  FBufferSize = bufferSize;
  FCallbacks = callbacks;
  FHaveCallbacks = true;
  return ASE_OK;
}

AsioError FakeAsioDriver::DisposeBuffers() {
  FChannels.clear();
  FHaveCallbacks = false;
  FBufferSize = 0;
  return ASE_OK;
}

AsioError FakeAsioDriver::ControlPanel() {
  ++FControlPanelCalls;
  return ASE_OK;
}

AsioError FakeAsioDriver::OutputReady() {
  ++FOutputReadyCalls;
  return FSpec.FOutputReady ? ASE_OK : ASE_NotPresent;
}

void FakeAsioDriver::Switch(int index, bool timeInfo) {
  // Without buffers or before Start, the call does nothing and the host sees no callback.
  if (!FHaveCallbacks || !FStarted) return;
  if (timeInfo) {
    AsioTime time;
    time.FSampleRate = FRate;
    FCallbacks.bufferSwitchTimeInfo(&time, index, 1);
  } else {
    FCallbacks.bufferSwitch(index, 1);
  }
}

int FakeAsioDriver::Message(int selector, int value) {
  // Needs callbacks but not a started driver, unlike Switch.
  return FHaveCallbacks ? FCallbacks.asioMessage(selector, value, nullptr, nullptr) : 0;
}

unsigned char* FakeAsioDriver::Buffer(bool input, int channel, int index) {
  // Input and output channels may share a number, so both fields must match.
  for (auto& c : FChannels)
    if (c.FInput == input && c.FNumber == channel) return c.FHalves[index].data();
  return nullptr;
}

FakeAsioDrivers::FakeAsioDrivers(const std::vector<FakeAsioDriverSpec>& specs) {
  for (const auto& spec : specs) {
    FNames.push_back(spec.FName);
    // Restarts the count for this set of drivers; a spec that doesn't load stays at 0.
    g_created[spec.FName] = 0;
    RegisterAsioDriver(spec.FName, [spec]() -> std::unique_ptr<AsioDriver> {
      if (!spec.FLoads) return nullptr;
      return std::make_unique<FakeAsioDriver>(spec);
    });
  }
}

FakeAsioDrivers::~FakeAsioDrivers() {
  for (const auto& name : FNames) UnregisterAsioDriver(name);
}

FakeAsioDriver* FakeAsioDrivers::Live(const std::string& name) {
  auto it = g_live.find(name);
  return it == g_live.end() ? nullptr : it->second;
}

int FakeAsioDrivers::Created(const std::string& name) {
  auto it = g_created.find(name);
  return it == g_created.end() ? 0 : it->second;
}

}  // namespace hmtest
