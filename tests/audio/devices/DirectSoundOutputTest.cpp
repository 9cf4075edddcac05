#include "audio/devices/DirectSoundOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "support/LogCapture.h"

namespace {

using namespace std::chrono_literals;

// A looping buffer whose play cursor only the test moves; it records what
// was done to it.
struct FakeState {
  std::mutex FLock;
  std::vector<std::string> FEvents;
  std::vector<uint8_t> FData;
  std::atomic<uint32_t> FCursor{0};
  std::atomic<bool> FPlaying{false};
  bool FNeverStops = false;
  std::vector<int> FLockedSegments;
  uint32_t FSegmentBytes = 0;
  platform::TSoundFormat FPrimaryFormat;
  platform::TSoundFormat FBufferFormat;
  void Event(const std::string& e) {
    std::lock_guard<std::mutex> g(FLock);
    FEvents.push_back(e);
  }
};
FakeState* g_fake = nullptr;

class FakeBuffer final : public platform::QVSoundBuffer {
 public:
  ~FakeBuffer() override { g_fake->Event("buffer released"); }
  int32_t Play() override {
    g_fake->FPlaying = true;
    g_fake->Event("play");
    return platform::kSoundOk;
  }
  int32_t Stop() override {
    g_fake->Event("stop");
    if (!g_fake->FNeverStops) g_fake->FPlaying = false;
    return platform::kSoundOk;
  }
  int32_t GetStatus(uint32_t* status) override {
    *status = g_fake->FPlaying ? platform::kSoundStatusPlaying : 0;
    return platform::kSoundOk;
  }
  int32_t GetPlayCursor(uint32_t* position) override {
    *position = g_fake->FCursor.load();
    return platform::kSoundOk;
  }
  int32_t SetPlayCursor(uint32_t position) override {
    g_fake->FCursor = position;
    return platform::kSoundOk;
  }
  int32_t Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2) override {
    g_fake->FLock.lock();
    g_fake->FEvents.push_back("lock");
    g_fake->FLockedSegments.push_back(static_cast<int>(offset / g_fake->FSegmentBytes));
    *p1 = g_fake->FData.data() + offset;
    *n1 = bytes;
    *p2 = nullptr;
    *n2 = 0;
    return platform::kSoundOk;
  }
  int32_t Unlock() override {
    g_fake->FLock.unlock();
    return platform::kSoundOk;
  }
  int32_t Restore() override { return platform::kSoundOk; }
};

class FakeDevice final : public platform::QVSoundDevice {
 public:
  ~FakeDevice() override { g_fake->Event("device released"); }
  int32_t SetPrimaryFormat(const platform::TSoundFormat& format) override {
    g_fake->FPrimaryFormat = format;
    return platform::kSoundOk;
  }
  int32_t CreateBuffer(const platform::TSoundFormat& format, uint32_t bytes,
                       std::unique_ptr<platform::QVSoundBuffer>* out) override {
    g_fake->FBufferFormat = format;
    g_fake->FData.assign(bytes, 0);
    g_fake->FSegmentBytes = bytes / 8;
    *out = std::make_unique<FakeBuffer>();
    return platform::kSoundOk;
  }
};

int32_t OpenFake(const std::string&, std::unique_ptr<platform::QVSoundDevice>* out) {
  *out = std::make_unique<FakeDevice>();
  return platform::kSoundOk;
}

// The output callback: every sample is the value set on it; counts calls.
struct Source {
  std::atomic<int> FCalls{0};
  float FValue = 0.5f;
  int FAnswer = -1;  // -1: the frame count
  std::atomic<int> FLastFrames{0};
  std::atomic<int> FLastChannels{0};
  static int Output(float* out, int frames, int channels, void* user) {
    auto* self = static_cast<Source*>(user);
    for (int i = 0; i < frames * channels; ++i) out[i] = self->FValue;
    self->FLastFrames = frames;
    self->FLastChannels = channels;
    if (g_fake) g_fake->Event("callback");
    self->FCalls++;
    return self->FAnswer < 0 ? frames : self->FAnswer;
  }
};

class DirectSoundOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { g_fake = &FFake; }
  void TearDown() override { g_fake = nullptr; }
  static bool WaitFor(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  int16_t SampleAt(uint32_t byte) {
    std::lock_guard<std::mutex> g(FFake.FLock);
    int16_t v;
    std::memcpy(&v, FFake.FData.data() + byte, 2);
    return v;
  }
  std::vector<int> LockedSegments() {
    std::lock_guard<std::mutex> g(FFake.FLock);
    return FFake.FLockedSegments;
  }
  FakeState FFake;
  Source FSource;
};

TEST_F(DirectSoundOutputTest, SegmentsOfAStereoDevice) {
  TDSDeviceRecord record;
  TDSoutput out(record, 0, 2048, 1, nullptr, &Source::Output, &FSource, &OpenFake);
  ASSERT_TRUE(out.IsOpen());
  EXPECT_EQ(out.GetSegmentFrames(), 256);
  EXPECT_EQ(out.GetSegmentBytes(), 1024);
  EXPECT_EQ(FFake.FData.size(), 8192u);
  EXPECT_EQ(out.GetOutputLatency(), 2048);
  EXPECT_EQ(out.IsMultichannel(), 0);
  EXPECT_EQ(FFake.FBufferFormat.FChannels, 2);
}

TEST_F(DirectSoundOutputTest, RolesAndChannelCounts) {
  TDSDeviceRecord record;
  record.FOutputChannels = 8;
  {
    TDSoutput secondary(record, 0, 2048, 0, nullptr, &Source::Output, &FSource, &OpenFake);
    EXPECT_EQ(secondary.GetOutputChannels(), 2);
    EXPECT_EQ(secondary.IsMultichannel(), 0);
    EXPECT_EQ(FFake.FBufferFormat.FChannels, 2);
  }
  {
    TDSoutput primary(record, 0, 2048, 1, nullptr, &Source::Output, &FSource, &OpenFake);
    EXPECT_EQ(primary.IsMultichannel(), 1);
    EXPECT_EQ(FFake.FPrimaryFormat.FChannels, 8);
    EXPECT_EQ(FFake.FPrimaryFormat.FChannelMask, 0xFFu);
    EXPECT_EQ(primary.GetSegmentBytes(), 8 * 256 * 2);
  }
  // A request larger than the scratch is cut to what it holds.
  TDSoutput big(record, 0, 8 * 44100, 1, nullptr, &Source::Output, &FSource, &OpenFake);
  EXPECT_EQ(big.GetSegmentFrames(), TDSoutput::kScratchFloats / 8);
}

TEST(DirectSoundConversion, FullScaleIs32000AndClamps) {
  const struct {
    float in;
    int16_t out;
  } cases[] = {{1.0f, 32000},   {1.1f, 32767}, {-2.0f, -32768}, {-1.0f, -32000},
               {0.5f, 16000},   {0.0f, 0},     {1e-5f, 0},      {std::nanf(""), 0},
               {0.00003f, 1}, {-0.00005f, -2}};
  for (const auto& c : cases) EXPECT_EQ(TDSoutput::ConvertSample(c.in), c.out) << c.in;
}

// At start the cursor sits in segment 0, so segments 0..7 are filled; each
// segment the cursor leaves is filled once; a jump fills every segment passed.
TEST_F(DirectSoundOutputTest, PumpFillsTheSegmentsTheCursorLeft) {
  FSource.FValue = 1.0f;
  TDSDeviceRecord record;
  TDSoutput out(record, 0, 2048, 1, nullptr, &Source::Output, &FSource, &OpenFake);
  ASSERT_TRUE(WaitFor([&] { return FSource.FCalls.load() == 8; }));
  EXPECT_EQ(FSource.FLastFrames.load(), 256);
  EXPECT_EQ(FSource.FLastChannels.load(), 2);
  EXPECT_EQ(LockedSegments(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(SampleAt(0), 32000);
  EXPECT_EQ(SampleAt(8190), 32000);

  FSource.FValue = -0.5f;
  FFake.FCursor = 1024 + 10;  // into segment 1: segment 0 finished
  ASSERT_TRUE(WaitFor([&] { return FSource.FCalls.load() == 9; }));
  EXPECT_EQ(SampleAt(0), -16000);
  EXPECT_EQ(SampleAt(1024), 32000);

  FFake.FCursor = 4 * 1024;  // a late wake-up: 1, 2 and 3 finished
  ASSERT_TRUE(WaitFor([&] { return FSource.FCalls.load() == 12; }));
  FFake.FCursor = 1 * 1024;  // wrapped past the end: 4 .. 0
  ASSERT_TRUE(WaitFor([&] { return FSource.FCalls.load() == 17; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(FSource.FCalls.load(), 17);
  EXPECT_EQ(LockedSegments(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0}));
}

TEST_F(DirectSoundOutputTest, CallbackAnsweringZeroGivesASilentSegment) {
  FSource.FValue = 0.75f;
  FSource.FAnswer = 0;
  TDSDeviceRecord record;
  TDSoutput out(record, 0, 2048, 1, nullptr, &Source::Output, &FSource, &OpenFake);
  ASSERT_TRUE(WaitFor([&] { return FSource.FCalls.load() == 8; }));
  std::this_thread::sleep_for(5ms);
  for (uint32_t b = 0; b < 8192; b += 2) ASSERT_EQ(SampleAt(b), 0);
}

// Stopping pauses the pump, stops the buffer and waits for it, ends the pump
// thread, and only then releases the buffer and the device.
TEST_F(DirectSoundOutputTest, StopEndsThePumpBeforeReleasing) {
  TDSDeviceRecord record;
  TDSoutput out(record, 0, 2048, 1, nullptr, &Source::Output, &FSource, &OpenFake);
  ASSERT_TRUE(WaitFor([&] { return FSource.FCalls.load() == 8; }));
  out.Stop();
  EXPECT_FALSE(out.IsOpen());
  std::vector<std::string> events;
  {
    std::lock_guard<std::mutex> g(FFake.FLock);
    events = FFake.FEvents;
  }
  const auto stop = std::find(events.begin(), events.end(), "stop");
  ASSERT_NE(stop, events.end());
  EXPECT_EQ(std::find(stop, events.end(), "lock"), events.end()) << "the pump filled after the stop";
  EXPECT_EQ(std::vector<std::string>(stop, events.end()),
            (std::vector<std::string>{"stop", "buffer released", "device released"}));
  out.Stop();  // harmless twice
}

TEST_F(DirectSoundOutputTest, StatusWaitHasATimeLimit) {
  FFake.FNeverStops = true;
  hmtest::LogCapture log;
  TDSDeviceRecord record;
  TDSoutput out(record, 0, 2048, 1, nullptr, &Source::Output, &FSource, &OpenFake);
  const auto start = std::chrono::steady_clock::now();
  out.Stop();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 3.0);
  EXPECT_TRUE(log.Contains("still plays"));
  std::lock_guard<std::mutex> g(FFake.FLock);
  EXPECT_EQ(FFake.FEvents.back(), "device released");
}

TEST_F(DirectSoundOutputTest, FailedOpenRunsNothing) {
  hmtest::LogCapture log;
  TDSDeviceRecord record;
  record.FId = "hm_no_such_pcm";
  TDSoutput out(record, 3, 2048, 1, nullptr, &Source::Output, &FSource, &platform::OpenSoundDevice);
  EXPECT_FALSE(out.IsOpen());
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(FSource.FCalls.load(), 0);
  out.Stop();
}

// The pump over the platform's virtual device: what it plays is the
// callback's signal converted to 16 bits.
TEST_F(DirectSoundOutputTest, PlaysOnTheVirtualDevice) {
  g_fake = nullptr;
  struct Ramp {
    std::atomic<int> FNext{0};
    static int Output(float* out, int frames, int channels, void* user) {
      auto* self = static_cast<Ramp*>(user);
      for (int k = 0; k < frames; ++k) {
        const int n = self->FNext++;
        for (int c = 0; c < channels; ++c) out[k * channels + c] = static_cast<float>(n % 1000) / 32000.0f * (c ? -1 : 1);
      }
      return frames;
    }
  } ramp;
  TDSDeviceRecord record;
  record.FId = platform::kVirtualSoundDeviceId;
  // Three times round a loop of 8,192 frames: every segment refilled twice.
  const std::size_t bytes = 3 * 8192 * 4;
  platform::StartVirtualSoundCapture(bytes);
  TDSoutput out(record, 0, 8192, 1, nullptr, &Ramp::Output, &ramp, &platform::OpenSoundDevice);
  ASSERT_TRUE(out.IsOpen());
  ASSERT_TRUE(WaitFor([&] { return platform::GetVirtualSoundCaptureSize() >= bytes; }));
  out.Stop();
  const auto captured = platform::TakeVirtualSoundCapture();
  ASSERT_EQ(captured.size(), bytes);
  auto left = [&](std::size_t k) {
    int16_t v;
    std::memcpy(&v, captured.data() + 4 * k, 2);
    return v;
  };
  // The device may take a few frames of the empty loop before the first fill.
  std::size_t start = 0;
  while (start + 1 < captured.size() / 4 && left(start + 1) != 1) ++start;
  ASSERT_LT(start, 1024u);
  for (std::size_t k = start; k < captured.size() / 4; ++k) {
    int16_t r;
    std::memcpy(&r, captured.data() + 4 * k + 2, 2);
    ASSERT_EQ(left(k), static_cast<int16_t>((k - start) % 1000)) << k;
    ASSERT_EQ(r, -static_cast<int16_t>((k - start) % 1000)) << k;
  }
}

// Silence for a while (nothing plays), then a ramp: the pump, sleeping
// between the segments the device plays, puts the ramp out whole in the
// segment it was rendered for, and every frame of it reaches the device in
// order.
TEST_F(DirectSoundOutputTest, SoundAfterSilenceStartsInItsSegmentWithNothingLost) {
  g_fake = nullptr;
  constexpr int kSilentCalls = 60;  // about a third of a second
  struct LateRamp {
    std::atomic<int> FCalls{0};
    int FNext = 0;
    static int Output(float* out, int frames, int channels, void* user) {
      auto* self = static_cast<LateRamp*>(user);
      const bool silent = self->FCalls++ < kSilentCalls;
      for (int k = 0; k < frames; ++k) {
        const int n = silent ? 0 : 1 + self->FNext++ % 1000;
        for (int c = 0; c < channels; ++c) out[k * channels + c] = static_cast<float>(n) / 32000.0f;
      }
      return frames;
    }
  } source;
  TDSDeviceRecord record;
  record.FId = platform::kVirtualSoundDeviceId;
  constexpr int kSegmentFrames = 256;
  const std::size_t frames = (kSilentCalls + 3 * TDSoutput::kSegments) * kSegmentFrames;
  platform::StartVirtualSoundCapture(frames * 4);
  TDSoutput out(record, 0, kSegmentFrames * TDSoutput::kSegments, 1, nullptr, &LateRamp::Output, &source,
                &platform::OpenSoundDevice);
  ASSERT_TRUE(out.IsOpen());
  ASSERT_TRUE(WaitFor([&] { return platform::GetVirtualSoundCaptureSize() >= frames * 4; }));
  const uint64_t drops = out.GetDropCount();
  out.Stop();
  const auto captured = platform::TakeVirtualSoundCapture();
  ASSERT_EQ(captured.size(), frames * 4);
  auto left = [&](std::size_t k) {
    int16_t v;
    std::memcpy(&v, captured.data() + 4 * k, 2);
    return v;
  };
  std::size_t start = 0;
  while (start < frames && left(start) == 0) ++start;
  ASSERT_LT(start, frames);
  // The ramp's segment plays whole, from its first frame, and no later than
  // a loop after the frames rendered with it: segment n of the callbacks
  // plays from frame n x segment frames, or a loop later when the device
  // had left segment 0 before the pump's first look (a busy machine).
  if (drops == 0) EXPECT_EQ(start % kSegmentFrames, 0u) << start;
  EXPECT_LE(start, static_cast<std::size_t>((kSilentCalls + TDSoutput::kSegments) * kSegmentFrames));
  for (std::size_t k = start; k < frames; ++k) ASSERT_EQ(left(k), static_cast<int16_t>(1 + (k - start) % 1000)) << k;
}

}  // namespace
