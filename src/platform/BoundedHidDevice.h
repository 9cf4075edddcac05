#pragma once
// A HID device whose writes run on a thread of their own, so that a device
// that stops taking reports (a write to it can block in the system for
// seconds) cannot hold its caller: Write waits at most its time limit and
// then gives kStalled; while that write still hangs, every later one gives
// kStalled at once and the report is dropped. Reads never wait either: while
// a write holds the device, Read finds no report.
//
// Threads: the caller's (the GUI thread) for every member; the writer thread
// only calls the wrapped device's Write. The wrapped device is used by one
// thread at a time (its own layer need not be thread-safe): every call into
// it is made under the device lock, which the caller only ever tries. The
// state both threads share lives in one block the writer thread co-owns, so
// a device closed while a write hangs is closed by that thread once the
// write returns.
#include <memory>
#include <thread>

#include "platform/HidDevices.h"

namespace platform {

class BoundedHidDevice : public HidDevice {
 public:
  // Write's result when the device took no report within the time limit.
  static constexpr int kStalled = -2;

  BoundedHidDevice(std::unique_ptr<HidDevice> device, int writeLimitMs);
  ~BoundedHidDevice() override;
  BoundedHidDevice(const BoundedHidDevice&) = delete;
  BoundedHidDevice& operator=(const BoundedHidDevice&) = delete;

  int Read(uint8_t* buffer, size_t size) override;
  int Write(const uint8_t* bytes, size_t count) override;
  std::string LastError() override;
  bool ReportDescriptor(std::vector<uint8_t>* bytes) override;

 private:
  struct Shared;
  std::shared_ptr<Shared> FShared;
  int FWriteLimitMs;
  std::thread FWriter;
};

}  // namespace platform
