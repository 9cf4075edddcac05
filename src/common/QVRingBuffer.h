#pragma once
// Byte FIFO of fixed size. A write larger than the free space or a read larger
// than the filled part does nothing and returns 0, so a refused call can be
// tried again later. A ring that two threads use is created locked; every
// operation of a locked ring holds the lock for its copy. The counts may be
// read from any thread without the lock.
#include <atomic>
#include <memory>

class QVSRWLock;

class QVRingBuffer {
 public:
  QVRingBuffer();
  // Frees the buffer and the lock.
  ~QVRingBuffer();
  QVRingBuffer(const QVRingBuffer&) = delete;
  QVRingBuffer& operator=(const QVRingBuffer&) = delete;

  // Allocates size bytes (replacing an earlier buffer), with a lock when
  // locked is non-zero, and empties the ring. 0 for a size of 0 or less or
  // when the memory is not there.
  int Create(int size, int locked);
  // All len bytes or nothing: 0 when len <= 0, len > free or data is null.
  int Write(const void* data, int len);
  // All len bytes or nothing: 0 when len <= 0 or len > used. A null out
  // drops the bytes.
  int Read(void* out, int len);
  void Reset();
  int GetUsed() const;
  int GetFree() const;
  // Empties the ring and frees the buffer and the lock.
  void Free();

 private:
  class Guard;

  std::unique_ptr<unsigned char[]> FBuffer;
  int FReadPosition = 0;
  int FWritePosition = 0;
  std::atomic<int> FFree{0};
  std::atomic<int> FSize{0};
  int FLocked = 0;
  std::unique_ptr<QVSRWLock> FLock;
};
