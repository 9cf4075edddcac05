#include "platform/BoundedHidDevice.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

struct BoundedHidDevice::Shared {
  std::mutex deviceLock;  // held around every call into the device
  std::unique_ptr<HidDevice> device;

  // The hand-off of one write, under lock.
  std::mutex lock;
  std::condition_variable wake;  // the writer: a report, or quit
  std::condition_variable done;  // the caller: a write has returned
  std::vector<uint8_t> report;
  bool pending = false;  // report waits for the writer
  bool writing = false;  // the writer is in the device's Write
  bool quit = false;
  unsigned long submitted = 0;
  unsigned long finished = 0;
  int result = 0;

  void WriteLoop() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      wake.wait(guard, [this] { return quit || pending; });
      if (quit) return;
      const std::vector<uint8_t> bytes = std::move(report);
      pending = false;
      writing = true;
      guard.unlock();
      int n;
      {
        std::lock_guard<std::mutex> device(deviceLock);
        n = this->device->Write(bytes.data(), bytes.size());
      }
      guard.lock();
      writing = false;
      result = n;
      ++finished;
      done.notify_all();
    }
  }
};

BoundedHidDevice::BoundedHidDevice(std::unique_ptr<HidDevice> device, int writeLimitMs)
    : FShared(std::make_shared<Shared>()), FWriteLimitMs(writeLimitMs) {
  FShared->device = std::move(device);
  FWriter = std::thread([shared = FShared] { shared->WriteLoop(); });
}

BoundedHidDevice::~BoundedHidDevice() {
  bool hangs;
  {
    std::lock_guard<std::mutex> guard(FShared->lock);
    FShared->quit = true;
    hangs = FShared->pending || FShared->writing;
    FShared->wake.notify_all();
  }
  // An idle writer ends at once; one whose write hangs keeps the device
  // until the write returns, and closes it then.
  if (hangs) {
    FWriter.detach();
  } else {
    FWriter.join();
  }
}

int BoundedHidDevice::Read(uint8_t* buffer, size_t size) {
  std::unique_lock<std::mutex> device(FShared->deviceLock, std::try_to_lock);
  return device ? FShared->device->Read(buffer, size) : 0;
}

int BoundedHidDevice::Write(const uint8_t* bytes, size_t count) {
  std::unique_lock<std::mutex> guard(FShared->lock);
  // An earlier write still hangs: this report is dropped.
  if (FShared->pending || FShared->writing) return kStalled;
  FShared->report.assign(bytes, bytes + count);
  FShared->pending = true;
  const unsigned long mine = ++FShared->submitted;
  FShared->wake.notify_all();
  const bool returned = FShared->done.wait_for(guard, std::chrono::milliseconds(FWriteLimitMs),
                                               [&] { return FShared->finished == mine; });
  return returned ? FShared->result : kStalled;
}

std::string BoundedHidDevice::LastError() {
  std::unique_lock<std::mutex> device(FShared->deviceLock, std::try_to_lock);
  return device ? FShared->device->LastError() : "the device takes no reports";
}

bool BoundedHidDevice::ReportDescriptor(std::vector<uint8_t>* bytes) {
  std::unique_lock<std::mutex> device(FShared->deviceLock, std::try_to_lock);
  return device && FShared->device->ReportDescriptor(bytes);
}

}  // namespace platform
