#include "platform/SoundDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(SoundDevice, ListEndsWithTheVirtualDevice) {
  const auto list = platform::ListSoundDevices();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().FId, platform::kVirtualSoundDeviceId);
  EXPECT_EQ(list.back().FOutputChannels, 2);
  for (const auto& device : list) {
    EXPECT_FALSE(device.FDescription.empty());
    EXPECT_GT(device.FOutputChannels, 0);
  }
}

// The virtual device's line input records its loop over and over (a mono
// loop on the left only), and silence without one.
TEST(SoundDevice, VirtualLineInputRecordsItsLoop) {
  EXPECT_EQ(platform::ListSoundDevices().back().FInputChannels, platform::kVirtualSoundInputChannels);
  std::unique_ptr<platform::QVSoundDevice> device;
  ASSERT_EQ(platform::OpenSoundDevice(platform::kVirtualSoundDeviceId, &device), platform::kSoundOk);
  std::unique_ptr<platform::QVSoundBuffer> buffer;
  ASSERT_EQ(device->CreateBuffer(platform::TSoundFormat{}, 4 * 441, &buffer), platform::kSoundOk);
  platform::SetVirtualSoundInput({1, 2, 3}, 1);
  int16_t in[10];
  ASSERT_TRUE(buffer->ReadInput(in, 5, 2));
  const int16_t looped[10] = {1, 0, 2, 0, 3, 0, 1, 0, 2, 0};
  EXPECT_EQ(std::memcmp(in, looped, sizeof in), 0);
  platform::SetVirtualSoundInput({}, 0);
  ASSERT_TRUE(buffer->ReadInput(in, 5, 2));
  for (int16_t v : in) EXPECT_EQ(v, 0);
}

TEST(SoundDevice, UnknownAlsaDeviceFailsCleanly) {
  std::unique_ptr<platform::QVSoundDevice> device;
  EXPECT_NE(platform::OpenSoundDevice("hm_no_such_pcm", &device), platform::kSoundOk);
  EXPECT_EQ(device, nullptr);
}

// ALSA's "null" PCM needs no sound card: the looping buffer hands its loop to
// ALSA, the cursor moves, and stopping lets go of the device.
TEST(SoundDevice, AlsaBufferFeedsThePcmAndStops) {
  std::unique_ptr<platform::QVSoundDevice> device;
  if (platform::OpenSoundDevice("null", &device) != platform::kSoundOk) GTEST_SKIP() << "no ALSA null PCM here";
  platform::TSoundFormat format;
  ASSERT_EQ(device->SetPrimaryFormat(format), platform::kSoundOk);
  std::unique_ptr<platform::QVSoundBuffer> buffer;
  ASSERT_EQ(device->CreateBuffer(format, 8 * 1024, &buffer), platform::kSoundOk);
  std::unique_ptr<platform::QVSoundBuffer> second;
  EXPECT_EQ(device->CreateBuffer(format, 8 * 1024, &second), platform::kSoundErrAllocated);
  ASSERT_EQ(buffer->Play(), platform::kSoundOk);
  uint32_t cursor = 0;
  for (int i = 0; i < 2000 && cursor == 0; ++i) {
    std::this_thread::sleep_for(1ms);
    buffer->GetPlayCursor(&cursor);
  }
  EXPECT_NE(cursor, 0u);
  EXPECT_EQ(cursor % 4, 0u);
  buffer->Stop();
  uint32_t status = platform::kSoundStatusPlaying;
  for (int i = 0; i < 1000 && (status & platform::kSoundStatusPlaying); ++i) {
    std::this_thread::sleep_for(1ms);
    buffer->GetStatus(&status);
  }
  EXPECT_FALSE(status & platform::kSoundStatusPlaying);
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  ASSERT_EQ(buffer->Lock(6 * 1024, 4 * 1024, &p1, &n1, &p2, &n2), platform::kSoundOk);
  EXPECT_EQ(n1, 2u * 1024);
  EXPECT_EQ(n2, 2u * 1024);
  EXPECT_NE(p2, nullptr);
  EXPECT_EQ(buffer->Unlock(), platform::kSoundOk);
}

// The virtual device takes the loop at 44,100 frames a second and captures
// exactly what was in it, in order, wrapping at the loop's end.
TEST(SoundDevice, VirtualDevicePlaysTheLoopByTheClockAndCapturesIt) {
  std::unique_ptr<platform::QVSoundDevice> device;
  ASSERT_EQ(platform::OpenSoundDevice(platform::kVirtualSoundDeviceId, &device), platform::kSoundOk);
  platform::TSoundFormat format;
  EXPECT_EQ(device->SetPrimaryFormat(format), platform::kSoundOk);
  platform::TSoundFormat eight = format;
  eight.FChannels = 8;
  EXPECT_EQ(device->SetPrimaryFormat(eight), platform::kSoundErrBadFormat);

  const uint32_t loopBytes = 4 * 1024;  // 1,024 frames
  std::unique_ptr<platform::QVSoundBuffer> buffer;
  ASSERT_EQ(device->CreateBuffer(format, loopBytes, &buffer), platform::kSoundOk);
  std::unique_ptr<platform::QVSoundBuffer> second;
  EXPECT_EQ(device->CreateBuffer(format, loopBytes, &second), platform::kSoundErrAllocated);

  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  ASSERT_EQ(buffer->Lock(0, loopBytes, &p1, &n1, &p2, &n2), platform::kSoundOk);
  ASSERT_EQ(n1, loopBytes);
  auto* samples = static_cast<int16_t*>(p1);
  for (uint32_t i = 0; i < loopBytes / 2; ++i) samples[i] = static_cast<int16_t>(i);
  ASSERT_EQ(buffer->Unlock(), platform::kSoundOk);

  platform::StartVirtualSoundCapture(3 * loopBytes);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(buffer->Play(), platform::kSoundOk);
  uint32_t status = 0;
  buffer->GetStatus(&status);
  EXPECT_TRUE(status & platform::kSoundStatusPlaying);
  while (platform::GetVirtualSoundCaptureSize() < 3 * loopBytes && std::chrono::steady_clock::now() - start < 5s)
    std::this_thread::sleep_for(1ms);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  buffer->Stop();
  for (int i = 0; i < 1000; ++i) {
    buffer->GetStatus(&status);
    if (!(status & platform::kSoundStatusPlaying)) break;
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(status & platform::kSoundStatusPlaying);
  const std::vector<uint8_t> captured = platform::TakeVirtualSoundCapture();
  ASSERT_EQ(captured.size(), 3 * loopBytes);
  // 3,072 frames take about 70 ms at 44,100 Hz.
  EXPECT_GT(seconds, 0.05);
  for (uint32_t i = 0; i < captured.size() / 2; ++i) {
    int16_t v;
    std::memcpy(&v, captured.data() + 2 * i, 2);
    ASSERT_EQ(v, static_cast<int16_t>(i % (loopBytes / 2))) << "sample " << i;
  }
  buffer.reset();
  // The device is free again once its buffer is gone.
  EXPECT_EQ(device->CreateBuffer(format, loopBytes, &second), platform::kSoundOk);
}

// The virtual device with one looping buffer of 16-bit stereo.
struct VirtualLoop {
  std::unique_ptr<platform::QVSoundDevice> device;
  std::unique_ptr<platform::QVSoundBuffer> buffer;
  explicit VirtualLoop(uint32_t loopBytes) {
    EXPECT_EQ(platform::OpenSoundDevice(platform::kVirtualSoundDeviceId, &device), platform::kSoundOk);
    if (device) {
      EXPECT_EQ(device->CreateBuffer(platform::TSoundFormat{}, loopBytes, &buffer), platform::kSoundOk);
    }
  }
};

// The consumer held up longer than the loop (the writer keeps the data
// locked): the virtual device skips the missed time and counts each such
// stall once; playing on at its pace adds no drop.
TEST(SoundDevice, VirtualDeviceCountsStallsLongerThanItsLoop) {
  const uint32_t loopBytes = 4 * 4410;  // 100 ms
  VirtualLoop loop(loopBytes);
  auto& buffer = loop.buffer;
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(buffer->Play(), platform::kSoundOk);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(buffer->GetDropCount(), 0u);
  for (uint64_t stall = 1; stall <= 2; ++stall) {
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(buffer->Lock(0, loopBytes, &p1, &n1, &p2, &n2), platform::kSoundOk);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(buffer->Unlock(), platform::kSoundOk);
    for (int i = 0; i < 1000 && buffer->GetDropCount() < stall; ++i) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(buffer->GetDropCount(), stall);
  }
  buffer->Stop();
}

// A writer that keeps up (it rewrites what just played, as the pump does)
// costs no drop. One that stops costs one drop once the device reaches sound
// it has not written anew, however long it stays away, and one more each time
// it falls behind again. The loop is long so that a loaded machine's
// scheduling delays do not look like a writer falling behind.
TEST(SoundDevice, VirtualDeviceCountsAWriterFallingBehind) {
  const uint32_t loopBytes = 4 * 22050;  // 500 ms
  VirtualLoop loop(loopBytes);
  auto& buffer = loop.buffer;
  ASSERT_NE(buffer, nullptr);
  auto keepUp = [&](std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
      uint32_t cursor = 0;
      ASSERT_EQ(buffer->GetPlayCursor(&cursor), platform::kSoundOk);
      void* p1 = nullptr;
      uint32_t n1 = 0;
      // The frame that just played: the sound up to it is written anew.
      ASSERT_EQ(buffer->Lock((cursor + loopBytes - 4) % loopBytes, 4, &p1, &n1, nullptr, nullptr),
                platform::kSoundOk);
      ASSERT_EQ(buffer->Unlock(), platform::kSoundOk);
      std::this_thread::sleep_for(2ms);
    }
  };
  ASSERT_EQ(buffer->Play(), platform::kSoundOk);
  keepUp(300ms);
  EXPECT_EQ(buffer->GetDropCount(), 0u);
  for (uint64_t behind = 1; behind <= 2; ++behind) {
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(buffer->GetDropCount(), behind);
    keepUp(300ms);
    EXPECT_EQ(buffer->GetDropCount(), behind);
  }
  buffer->Stop();
}

// A writer waiting for the cursor to leave a range is woken as the device
// moves it out, not after its time limit; stopping or losing playback ends
// the wait too, even for a range the cursor never leaves (the whole loop).
TEST(SoundDevice, WaitForTheCursorEndsWhenItLeavesOrPlaybackStops) {
  const uint32_t loopBytes = 4 * 4410;  // 100 ms
  VirtualLoop loop(loopBytes);
  auto& buffer = loop.buffer;
  ASSERT_NE(buffer, nullptr);
  constexpr int kLimitMs = 60000;
  auto waitedSeconds = [&](uint32_t from, uint32_t to) {
    const auto start = std::chrono::steady_clock::now();
    buffer->WaitForCursorToLeave(from, to, kLimitMs);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  ASSERT_EQ(buffer->Play(), platform::kSoundOk);
  for (int segment = 0; segment < 16; ++segment) {
    uint32_t cursor = 0;
    ASSERT_EQ(buffer->GetPlayCursor(&cursor), platform::kSoundOk);
    const uint32_t from = cursor / (loopBytes / 8) * (loopBytes / 8);
    EXPECT_LT(waitedSeconds(from, from + loopBytes / 8), 10.0);
    ASSERT_EQ(buffer->GetPlayCursor(&cursor), platform::kSoundOk);
    EXPECT_TRUE(cursor < from || cursor >= from + loopBytes / 8) << cursor;
  }
  std::thread stopper([&] {
    std::this_thread::sleep_for(20ms);
    buffer->Stop();
  });
  EXPECT_LT(waitedSeconds(0, loopBytes), 10.0);
  stopper.join();
  // Stopped: each wait is a short pause (a writer calling it in a loop
  // does not spin), never the whole limit.
  double stopped = 0;
  for (int i = 0; i < 20; ++i) stopped += waitedSeconds(0, loopBytes);
  EXPECT_GE(stopped, 0.02);
  EXPECT_LT(stopped, 10.0);
}

}  // namespace
