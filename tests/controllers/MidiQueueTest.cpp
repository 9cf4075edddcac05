#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "MidiTestSupport.h"
#include "controllers/CQVMidiIn.h"
#include "controllers/MidiDevices.h"
#include "support/LogCapture.h"

using hmtest::PostCounter;
using hmtest::ScopedVirtualMidi;

namespace {

std::vector<TMIDIQueueMessage> g_delivered;
std::vector<TMIDIQueueMessage> g_toControllers;

void ToShortcuts(const TMIDIQueueMessage& m) { g_delivered.push_back(m); }
void ToController(const TMIDIQueueMessage& m) { g_toControllers.push_back(m); }

class MidiQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    hmtest::ResetMidiQueue();
    g_delivered.clear();
    g_toControllers.clear();
    SetMidiQueueRoutes({&ToController, &ToShortcuts});
    SetMidiQueueWindow(&FWindow);
  }
  void TearDown() override { hmtest::ResetMidiQueue(); }
  PostCounter FWindow;
};

TEST(MidiRing, KeepsOrderAndCountsWhatAFullRingDrops) {
  QVLockFreeMIDIQueue ring(5);
  EXPECT_EQ(ring.Capacity(), 8u);
  TMIDIQueueMessage m;
  for (int round = 0; round < 3; ++round) {  // wraps around
    for (int i = 0; i < 10; ++i) ring.Push({nullptr, 0x90, 0, i, 0, round});
    EXPECT_EQ(ring.TakeDropped(), 2u);
    for (int i = 0; i < 8; ++i) {
      ASSERT_TRUE(ring.Pop(m));
      EXPECT_EQ(m.data1, i);
      EXPECT_EQ(m.timestamp, round);
    }
    EXPECT_FALSE(ring.Pop(m));
  }
  EXPECT_EQ(ring.TakeDropped(), 0u);
}

TEST_F(MidiQueue, OnePostPerBurstDeliveredInOrderByOneDrain) {
  CQVHardwareController* slot = reinterpret_cast<CQVHardwareController*>(&FWindow);
  for (int i = 0; i < 10; ++i) PushMidiQueueMessage(i == 4 ? slot : nullptr, 0x90, 1, i, 100, i);
  EXPECT_EQ(FWindow.FMidiPosts.load(), 1);
  EXPECT_EQ(g_midiQueuePending.load(), 1);
  ProcessMidiQueue();
  EXPECT_EQ(g_midiQueuePending.load(), 0);
  ASSERT_EQ(g_delivered.size(), 9u);
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(g_delivered[i].data1, int(i < 4 ? i : i + 1));
  ASSERT_EQ(g_toControllers.size(), 1u);
  EXPECT_EQ(g_toControllers[0].controller, slot);
  EXPECT_EQ(g_toControllers[0].data1, 4);
  // The next message after a drain is a new burst.
  PushMidiQueueMessage(nullptr, 0xB0, 0, 1, 2, 3);
  EXPECT_EQ(FWindow.FMidiPosts.load(), 2);
}

// A route that pushes while the drain runs: the message is popped by this
// drain or announced by a new post, never left waiting.
void PushOnceMore(const TMIDIQueueMessage& m) {
  g_delivered.push_back(m);
  if (m.data1 == 0) PushMidiQueueMessage(nullptr, 0x80, 0, 1, 0, 0);
}

TEST_F(MidiQueue, PushDuringTheDrainIsNeverLeftWaiting) {
  SetMidiQueueRoutes({nullptr, &PushOnceMore});
  PushMidiQueueMessage(nullptr, 0x90, 0, 0, 1, 0);
  ASSERT_EQ(FWindow.FMidiPosts.load(), 1);
  ProcessMidiQueue();
  ASSERT_EQ(g_delivered.size(), 2u);
  EXPECT_EQ(FWindow.FMidiPosts.load(), 2);  // a spare post: the next drain finds nothing
  ProcessMidiQueue();
  EXPECT_EQ(g_delivered.size(), 2u);
}

TEST_F(MidiQueue, WithoutAWindowNothingIsPostedAndMessagesWait) {
  SetMidiQueueWindow(nullptr);
  for (int i = 0; i < 3; ++i) PushMidiQueueMessage(nullptr, 0x90, 0, i, 1, 0);
  EXPECT_EQ(g_midiQueuePending.load(), 0);
  SetMidiQueueWindow(&FWindow);
  PushMidiQueueMessage(nullptr, 0x90, 0, 3, 1, 0);
  EXPECT_EQ(FWindow.FMidiPosts.load(), 1);
  ProcessMidiQueue();
  EXPECT_EQ(g_delivered.size(), 4u);
}

// Four devices play at once into four open inputs whose callback pushes, as
// a controller slot's does.
void PushFromInput(void*, int status, int channel, int data1, int data2, int time) {
  PushMidiQueueMessage(nullptr, status, channel, data1, data2, time);
}

void PlayFromFourDevices(platform::VirtualMidiBackend& midi, int perDevice) {
  std::vector<std::thread> devices;
  for (int d = 0; d < 4; ++d)
    devices.emplace_back([&midi, d, perDevice] {
      for (int i = 0; i < perDevice; ++i)
        midi.Play(d, {uint8_t(0x90 | d), uint8_t(i & 0x7F), uint8_t(i >> 7)}, uint32_t(i));
    });
  for (auto& t : devices) t.join();
}

class MidiQueueFromDevices : public MidiQueue {
 protected:
  void SetUp() override {
    MidiQueue::SetUp();
    for (int d = 0; d < 4; ++d) FMidi->AddInput("pad " + std::to_string(d));
    EnumerateMidiDevices(1);
    for (int d = 0; d < 4; ++d) FInputs.emplace_back(new CQVMidiIn(d, &PushFromInput, nullptr, nullptr));
  }
  void TearDown() override {
    FInputs.clear();
    FreeMidiDeviceLists();
    MidiQueue::TearDown();
  }
  // Every device's messages arrive in the order it played them.
  static void ExpectOrderPerDevice(int perDevice) {
    std::vector<int> next(4, 0);
    for (const auto& m : g_delivered) {
      ASSERT_EQ(m.status, 0x90);
      const int i = m.data1 | m.data2 << 7;
      ASSERT_EQ(i, m.timestamp);
      EXPECT_GE(i, next[size_t(m.channel)]);
      next[size_t(m.channel)] = i + 1;
      ASSERT_LT(i, perDevice);
    }
  }
  ScopedVirtualMidi FMidi;
  std::vector<std::unique_ptr<CQVMidiIn>> FInputs;
};

TEST_F(MidiQueueFromDevices, BurstFromFourThreadsPostsOnceAndLosesNothing) {
  PlayFromFourDevices(FMidi.Get(), 250);
  EXPECT_EQ(FWindow.FMidiPosts.load(), 1);
  hmtest::LogCapture log;
  ProcessMidiQueue();
  EXPECT_EQ(g_delivered.size(), 1000u);
  ExpectOrderPerDevice(250);
  EXPECT_FALSE(log.Contains("dropped"));
}

TEST_F(MidiQueueFromDevices, FloodAboveTheRingIsDroppedCountedAndLoggedOnDrain) {
  PlayFromFourDevices(FMidi.Get(), 2000);
  hmtest::LogCapture log;
  ProcessMidiQueue();
  EXPECT_EQ(g_delivered.size(), g_midiQueue.Capacity());
  ExpectOrderPerDevice(2000);
  EXPECT_TRUE(log.Contains("MIDI queue full: " + std::to_string(8000 - g_midiQueue.Capacity()) + " messages dropped"));
  // The next burst finds room again.
  g_delivered.clear();
  PlayFromFourDevices(FMidi.Get(), 10);
  ProcessMidiQueue();
  EXPECT_EQ(g_delivered.size(), 40u);
}

}  // namespace

// The push publishes its message and then reads the pending flag; the drain
// clears the flag and then reads the queue. Each round runs the two halves
// at the same moment on two threads, starting with a drain pending: unless
// each side's write is ordered before its read, the push can see the old
// flag (and post nothing) while the drain sees no message, which is then
// stranded until the next message arrives.
TEST_F(MidiQueue, APushOverlappingTheDrainIsNeverStranded) {
  constexpr int kRounds = 200000;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::atomic<int> round{-1};
  std::atomic<int> done{0};
  std::atomic<bool> quit{false};
  auto waitFor = [&quit](const std::atomic<int>& value, int wanted) {
    for (int spins = 0; value.load(std::memory_order_acquire) != wanted; ++spins) {
      if (quit.load(std::memory_order_relaxed)) return false;
      if (spins > 1000) std::this_thread::yield();
    }
    return true;
  };
  std::thread drain([&] {
    for (int r = 0; r < kRounds && waitFor(round, r); ++r) {
      ProcessMidiQueue();
      done.fetch_add(1, std::memory_order_acq_rel);
    }
  });
  int stranded = 0;
  int rounds = 0;
  for (; rounds < kRounds && std::chrono::steady_clock::now() < limit; ++rounds) {
    g_midiQueuePending.store(1);  // a drain is on its way
    const int posts = FWindow.FMidiPosts.load();
    const size_t delivered = g_delivered.size();
    done.store(0, std::memory_order_release);
    round.store(rounds, std::memory_order_release);
    PushMidiQueueMessage(nullptr, 0x90, 0, rounds & 0x7F, 1, rounds);
    while (done.load(std::memory_order_acquire) != 1) {
    }
    // Left in the queue with no drain to come: stranded.
    if (g_delivered.size() == delivered && FWindow.FMidiPosts.load() == posts && g_midiQueuePending.load() == 0)
      ++stranded;
    TMIDIQueueMessage m;
    while (PopMidiQueueMessage(&m)) {
    }
  }
  quit.store(true);
  round.store(kRounds);
  drain.join();
  std::printf("%d of %d overlapping pushes stranded\n", stranded, rounds);
  EXPECT_EQ(stranded, 0);
}
