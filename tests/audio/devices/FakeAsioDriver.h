#pragma once
// ASIO drivers in memory for the sound-device tests. A table of specs is
// registered with the platform's driver registry while a FakeAsioDrivers
// object lives; each loaded driver is reachable by name so that a test can
// run its buffer switch and send its messages the way the driver's own thread
// would (here on the test's thread).
#include <map>
#include <string>
#include <vector>

#include "platform/AsioHost.h"

namespace hmtest {

struct FakeAsioDriverSpec {
  std::string FName;
  int FInputs = 2;
  int FOutputs = 2;
  int FType = 19;  // sample type of every channel
  double FRate = 44100.0;
  bool FAcceptsEngineRate = true;  // ASIOSetSampleRate(44,100) succeeds
  int FPreferredSize = 512;
  bool FLoads = true;  // the factory makes a driver
  bool FInits = true;
  bool FOutputReady = true;
  bool FCreateBuffersFails = false;
};

class FakeAsioDriver : public platform::AsioDriver {
 public:
  explicit FakeAsioDriver(const FakeAsioDriverSpec& spec);
  ~FakeAsioDriver() override;

  bool Init(platform::AsioDriverInfo& info) override;
  platform::AsioError Start() override;
  platform::AsioError Stop() override;
  platform::AsioError GetChannels(int& inputs, int& outputs) override;
  platform::AsioError GetLatencies(int& input, int& output) override;
  platform::AsioError GetBufferSize(int& minimum, int& maximum, int& preferred, int& granularity) override;
  platform::AsioError GetSampleRate(double& rate) override;
  platform::AsioError SetSampleRate(double rate) override;
  platform::AsioError GetChannelInfo(platform::AsioChannelInfo& info) override;
  platform::AsioError CreateBuffers(platform::AsioBufferInfo* infos, int count, int bufferSize,
                                    const platform::AsioCallbacks& callbacks) override;
  platform::AsioError DisposeBuffers() override;
  platform::AsioError ControlPanel() override;
  platform::AsioError OutputReady() override;

  // One buffer switch on half `index`, through bufferSwitchTimeInfo or the
  // plain bufferSwitch.
  void Switch(int index, bool timeInfo = true);
  // The host's answer to a message.
  int Message(int selector, int value = 0);
  // Channel `channel`'s half `index`; null when there are no buffers.
  unsigned char* Buffer(bool input, int channel, int index);
  int BytesPerSample() const;

  bool Started() const { return FStarted; }
  double Rate() const { return FRate; }
  int BufferSize() const { return FBufferSize; }
  int OutputReadyCalls() const { return FOutputReadyCalls; }
  int ControlPanelCalls() const { return FControlPanelCalls; }
  const void* SysRef() const { return FSysRef; }

 private:
  FakeAsioDriverSpec FSpec;
  double FRate;
  bool FStarted = false;
  int FBufferSize = 0;
  int FOutputReadyCalls = 0;
  int FControlPanelCalls = 0;
  const void* FSysRef = nullptr;
  bool FHaveCallbacks = false;
  platform::AsioCallbacks FCallbacks{};
  struct Channel {
    bool FInput;
    int FNumber;
    std::vector<unsigned char> FHalves[2];
  };
  std::vector<Channel> FChannels;
};

// Registers the specs (in order) while it lives.
class FakeAsioDrivers {
 public:
  explicit FakeAsioDrivers(const std::vector<FakeAsioDriverSpec>& specs);
  ~FakeAsioDrivers();
  FakeAsioDrivers(const FakeAsioDrivers&) = delete;
  FakeAsioDrivers& operator=(const FakeAsioDrivers&) = delete;

  // The loaded driver of that name, or null.
  static FakeAsioDriver* Live(const std::string& name);
  // How many times the named driver was made.
  static int Created(const std::string& name);

 private:
  std::vector<std::string> FNames;
};

}  // namespace hmtest
