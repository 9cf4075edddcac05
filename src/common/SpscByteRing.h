#pragma once
// Byte FIFO of fixed size for exactly one writing thread and one reading
// thread, without a lock: neither side ever waits for the other, so a
// real-time producer cannot be held up by a low-priority consumer.
//
// Threads: Write on the producer thread only, Read on the consumer thread
// only; GetUsed and GetFree from either. Create and Reset only while neither
// side runs. The producer alone writes FHead, the consumer alone FTail.
#include <atomic>
#include <cstdint>
#include <memory>

class SpscByteRing {
 public:
  SpscByteRing() = default;
  SpscByteRing(const SpscByteRing&) = delete;
  SpscByteRing& operator=(const SpscByteRing&) = delete;

  // Allocates size bytes and empties the ring; 0 for a size of 0 or less.
  int Create(int size);
  // All len bytes or nothing: 0 when len <= 0, len > free or data is null.
  int Write(const void* data, int len);
  // All len bytes or nothing: 0 when len <= 0 or len > used.
  int Read(void* out, int len);
  void Reset();
  int GetUsed() const;
  int GetFree() const;

 private:
  std::unique_ptr<unsigned char[]> FBuffer;
  int FSize = 0;
  // Bytes written and read since the last reset.
  std::atomic<uint64_t> FHead{0};
  std::atomic<uint64_t> FTail{0};
};
