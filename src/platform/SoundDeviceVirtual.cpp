// The virtual sound device: a null output paced by the monotonic clock. Its
// device thread takes from the loop, every step, as many frames as the clock
// says have played, and hands them to the capture store when capture is on.
// A step is an eighth of the loop, as the ALSA buffer's period, between 1
// and 8 ms: the cursor moves period by period, as a card reports its
// position, and the writer that waits for it is woken once per period, not
// several times (each wake-up costs more than the step's work). Only one buffer
// of it exists at a time, so a capture is never a mix.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/SoundLoopBuffer.h"
#include "platform/ThreadPriority.h"

namespace platform {

namespace {

constexpr int kTimeCritical = 15;
// One step per period of the loop, as the ALSA buffer has one period per
// eighth of its loop.
constexpr int kStepsPerLoop = 8;
std::atomic<int> g_virtualChannels{2};
std::atomic<bool> g_virtualBufferAlive{false};

struct CaptureStore {
  std::mutex FLock;
  std::vector<uint8_t> FData;  // reserved when capture starts
  bool FOn = false;
};
CaptureStore& Capture() {
  static CaptureStore store;
  return store;
}

// The line input's loop and where the next read starts in it.
struct InputStore {
  std::mutex FLock;
  std::vector<int16_t> FLoop;
  int FChannels = 0;
  std::size_t FFrame = 0;
};
InputStore& Input() {
  static InputStore store;
  return store;
}

class VirtualSoundBuffer final : public SoundLoopBuffer {
 public:
  VirtualSoundBuffer(const TSoundFormat& format, uint32_t bytes)
      : SoundLoopBuffer(format, bytes), FStaging(bytes) {}
  ~VirtualSoundBuffer() override {
    EndThread();
    g_virtualBufferAlive = false;
  }
  bool Begin() { return StartThread(); }
  int32_t Restore() override {
    FLost = false;
    return kSoundOk;
  }
  bool ReadInput(int16_t* out, uint32_t frames, int channels) override {
    if (!out || channels <= 0) return false;
    InputStore& store = Input();
    std::lock_guard<std::mutex> guard(store.FLock);
    const std::size_t loopFrames = store.FChannels > 0 ? store.FLoop.size() / store.FChannels : 0;
    for (uint32_t k = 0; k < frames; ++k) {
      const int16_t* frame = loopFrames ? store.FLoop.data() + store.FFrame * store.FChannels : nullptr;
      for (int c = 0; c < channels; ++c) out[k * channels + c] = frame && c < store.FChannels ? frame[c] : 0;
      if (loopFrames) store.FFrame = (store.FFrame + 1) % loopFrames;
    }
    return true;
  }

 protected:
  void OnStart() override {
    // This thread stands for a sound card's clock: on a busy machine an
    // ordinary thread waits longer than a short loop, and its stalls would
    // count as the engine's drops. Time-critical, as the pump that feeds it.
    SetCallerThreadPriority(kTimeCritical);
    FStart = std::chrono::steady_clock::now();
    FFramesTaken = 0;
    const int64_t loopFrames = LoopBytes() / static_cast<uint32_t>(FFormat.BlockAlign());
    const std::chrono::nanoseconds part(loopFrames * 1000000000 / kStepsPerLoop / FFormat.FSampleRate);
    FStep = std::clamp<std::chrono::nanoseconds>(part, std::chrono::milliseconds(1), std::chrono::milliseconds(8));
  }

  bool Step() override {
    std::this_thread::sleep_for(FStep);
    const auto elapsed = std::chrono::steady_clock::now() - FStart;
    const int64_t due =
        std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() * FFormat.FSampleRate / 1000000000;
    const uint32_t align = static_cast<uint32_t>(FFormat.BlockAlign());
    const int64_t loopFrames = LoopBytes() / align;
    int64_t frames = due - FFramesTaken;
    if (frames <= 0 || StopRequested()) return true;
    // After a stall longer than the loop the missed time is skipped, and
    // counted.
    if (frames > loopFrames) {
      FFramesTaken += frames - loopFrames;
      frames = loopFrames;
      CountDrop("virtual device stalled longer than its loop");
      ForgetWrites();
    }
    const uint32_t bytes = static_cast<uint32_t>(frames) * align;
    Take(FStaging.data(), bytes);
    FFramesTaken += frames;
    CaptureStore& store = Capture();
    std::lock_guard<std::mutex> guard(store.FLock);
    if (store.FOn) {
      const std::size_t room = store.FData.capacity() - store.FData.size();
      store.FData.insert(store.FData.end(), FStaging.begin(), FStaging.begin() + std::min<std::size_t>(room, bytes));
    }
    return true;
  }

 private:
  std::vector<uint8_t> FStaging;
  std::chrono::steady_clock::time_point FStart;
  std::chrono::nanoseconds FStep{std::chrono::milliseconds(1)};  // device thread only
  int64_t FFramesTaken = 0;
};

class VirtualSoundDevice final : public QVSoundDevice {
 public:
  int32_t SetPrimaryFormat(const TSoundFormat& format) override {
    return format.FBitsPerSample == 16 && format.FChannels >= 1 && format.FChannels <= g_virtualChannels.load()
               ? kSoundOk
               : kSoundErrBadFormat;
  }
  int32_t CreateBuffer(const TSoundFormat& format, uint32_t bytes, std::unique_ptr<QVSoundBuffer>* out) override {
    if (!out) return kSoundErrInvalidArg;
    out->reset();
    const uint32_t align = static_cast<uint32_t>(format.BlockAlign());
    if (format.FSampleRate <= 0 || bytes == 0 || align == 0 || bytes % align != 0) return kSoundErrInvalidArg;
    if (SetPrimaryFormat(format) != kSoundOk) return kSoundErrBadFormat;
    if (g_virtualBufferAlive.exchange(true)) return kSoundErrAllocated;
    auto buffer = std::make_unique<VirtualSoundBuffer>(format, bytes);
    if (!buffer->Begin()) return kSoundErrOutOfMemory;  // its destructor frees the device again
    *out = std::move(buffer);
    return kSoundOk;
  }
};

}  // namespace

int32_t OpenVirtualSoundDevice(std::unique_ptr<QVSoundDevice>* out) {
  if (!out) return kSoundErrInvalidArg;
  *out = std::make_unique<VirtualSoundDevice>();
  return kSoundOk;
}

void SetVirtualSoundDeviceChannels(int channels) { g_virtualChannels = std::clamp(channels, 1, 64); }
int GetVirtualSoundDeviceChannels() { return g_virtualChannels.load(); }

void StartVirtualSoundCapture(std::size_t maxBytes) {
  std::vector<uint8_t> fresh;
  fresh.reserve(maxBytes);
  CaptureStore& store = Capture();
  std::lock_guard<std::mutex> guard(store.FLock);
  store.FData.swap(fresh);
  store.FOn = true;
}

std::vector<uint8_t> TakeVirtualSoundCapture() {
  std::vector<uint8_t> taken;
  CaptureStore& store = Capture();
  std::lock_guard<std::mutex> guard(store.FLock);
  store.FOn = false;
  taken.swap(store.FData);
  return taken;
}

std::size_t GetVirtualSoundCaptureSize() {
  CaptureStore& store = Capture();
  std::lock_guard<std::mutex> guard(store.FLock);
  return store.FData.size();
}

void SetVirtualSoundInput(std::vector<int16_t> loop, int loopChannels) {
  InputStore& store = Input();
  {
    std::lock_guard<std::mutex> guard(store.FLock);
    store.FLoop.swap(loop);
    store.FChannels = loopChannels > 0 ? loopChannels : 0;
    store.FFrame = 0;
  }
  // The old loop is freed here, outside the lock.
}

std::vector<TSoundDeviceInfo> ListSoundDevices() {
  std::vector<TSoundDeviceInfo> list = ListAlsaSoundDevices();
  TSoundDeviceInfo virtualDevice;
  virtualDevice.FId = kVirtualSoundDeviceId;
  virtualDevice.FDescription = "Null output (virtual)";
  virtualDevice.FModule = "virtual";
  virtualDevice.FOutputChannels = g_virtualChannels.load();
  virtualDevice.FInputChannels = kVirtualSoundInputChannels;
  list.push_back(std::move(virtualDevice));
  return list;
}

int32_t OpenSoundDevice(const std::string& id, std::unique_ptr<QVSoundDevice>* out) {
  if (id == kVirtualSoundDeviceId) return OpenVirtualSoundDevice(out);
  return OpenAlsaSoundDevice(id, out);
}

}  // namespace platform
