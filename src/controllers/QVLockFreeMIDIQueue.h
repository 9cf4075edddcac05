#pragma once
// A bounded first-in first-out queue of MIDI messages: any number of threads
// push, one thread (the GUI thread) pops. Neither side allocates or locks;
// the ring's memory is taken once at construction. A push that finds the
// ring full drops the message and counts it, so a flood can never block the
// MIDI input threads or grow memory without end.
//
// Threads: Push and Dropped from any thread; Pop and TakeDropped on the one
// consumer thread. Each cell's sequence number says who owns it: a producer
// after claiming its index, the consumer once the producer published it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class CQVHardwareController;

class QVLockFreeMIDIQueue {
 public:
  struct TMIDIQueueMessage {
    CQVHardwareController* controller = nullptr;
    int status = 0;   // status byte with the channel bits cleared
    int channel = 0;  // low nibble of the status byte
    int data1 = 0;
    int data2 = 0;
    int timestamp = 0;  // ms since the input port was started
  };

  static constexpr size_t kDefaultCapacity = 4096;

  // capacity is rounded up to a power of two.
  explicit QVLockFreeMIDIQueue(size_t capacity = kDefaultCapacity);
  QVLockFreeMIDIQueue(const QVLockFreeMIDIQueue&) = delete;
  QVLockFreeMIDIQueue& operator=(const QVLockFreeMIDIQueue&) = delete;

  // False (and the drop counter raised) when the ring is full.
  bool Push(const TMIDIQueueMessage& message);
  bool Pop(TMIDIQueueMessage& message);
  size_t Capacity() const { return FMask + 1; }
  // Messages dropped since the last TakeDropped.
  uint64_t TakeDropped() { return FDropped.exchange(0, std::memory_order_relaxed); }

 private:
  struct Cell {
    std::atomic<size_t> FSequence;
    TMIDIQueueMessage FMessage;
  };

  std::unique_ptr<Cell[]> FCells;
  size_t FMask;
  alignas(64) std::atomic<size_t> FTail{0};  // next index a producer claims
  alignas(64) size_t FHead = 0;              // next index the consumer reads
  alignas(64) std::atomic<uint64_t> FDropped{0};
};

using TMIDIQueueMessage = QVLockFreeMIDIQueue::TMIDIQueueMessage;
