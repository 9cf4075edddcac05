/*
 * Queues bytes in a fixed circular buffer, where a write or read is done whole or refused. Create
 * has to succeed first; until then the size is 0 and both calls return 0. Write lowers FFree and
 * Read raises it, while each moves a position of its own, so a ring without a lock can serve at
 * most one writing and one reading thread at once.
 */
#include "common/QVRingBuffer.h"

#include <cstring>
#include <new>

#include "common/DebugLog.h"
#include "common/QVSRWLock.h"

// Holds the ring's lock, when it has one, for one operation.
class QVRingBuffer::Guard {
 public:
  explicit Guard(QVSRWLock* lock) : FLock(lock) {
    if (FLock) FLock->Lock();
  }
  ~Guard() {
    if (FLock) FLock->Unlock();
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  QVSRWLock* FLock;
};

QVRingBuffer::QVRingBuffer() = default;

QVRingBuffer::~QVRingBuffer() { Free(); }

int QVRingBuffer::Create(int size, int locked) {
  // The old buffer goes first, so a refused size also leaves the ring without storage.
  Free();
  if (size <= 0) {
    DebugLog("error: QVRingBuffer::Create -- invalid size %d", size);
    return 0;
  }
  FBuffer.reset(new (std::nothrow) unsigned char[static_cast<size_t>(size)]);
  if (!FBuffer) {
    DebugLog("error: QVRingBuffer::Create -- cannot allocate %d bytes", size);
    return 0;
  }
  FLocked = locked ? 1 : 0;
  if (FLocked) FLock = std::make_unique<QVSRWLock>();
  FSize.store(size);
  Reset();
  return 1;
}

int QVRingBuffer::Write(const void* data, int len) {
  Guard guard(FLock.get());
  if (len <= 0 || !data || len > FFree.load(std::memory_order_acquire)) return 0;
  const int size = FSize.load(std::memory_order_relaxed);
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Bytes up to the end of the buffer: with size 10, position 7 and len 5, 3 bytes go to 7..9 and
  // 2 to 0..1, and the position becomes 12 % 10 = 2.
  const int first = size - FWritePosition;
  if (len > first) {
    std::memcpy(FBuffer.get() + FWritePosition, bytes, static_cast<size_t>(first));
    std::memcpy(FBuffer.get(), bytes + first, static_cast<size_t>(len - first));
  } else {
    std::memcpy(FBuffer.get() + FWritePosition, bytes, static_cast<size_t>(len));
  }
  FWritePosition = (FWritePosition + len) % size;
  // Lowered only after the copy, so a reader without the lock never counts bytes that are not
  // written yet.
  FFree.fetch_sub(len, std::memory_order_acq_rel);
  return 1;
}

int QVRingBuffer::Read(void* out, int len) {
  Guard guard(FLock.get());
  const int size = FSize.load(std::memory_order_relaxed);
  if (len <= 0 || len > size - FFree.load(std::memory_order_acquire)) return 0;
  // A null out drops len bytes without copying them.
  if (out) {
    auto* bytes = static_cast<unsigned char*>(out);
    const int first = size - FReadPosition;
    if (len > first) {
      std::memcpy(bytes, FBuffer.get() + FReadPosition, static_cast<size_t>(first));
      std::memcpy(bytes + first, FBuffer.get(), static_cast<size_t>(len - first));
    } else {
      std::memcpy(bytes, FBuffer.get() + FReadPosition, static_cast<size_t>(len));
    }
  }
  FReadPosition = (FReadPosition + len) % size;
  // Raised only after the copy, or a writer could overwrite bytes still being read.
  FFree.fetch_add(len, std::memory_order_acq_rel);
  return 1;
}

void QVRingBuffer::Reset() {
  Guard guard(FLock.get());
  FReadPosition = 0;
  FWritePosition = 0;
  FFree.store(FSize.load());
}

int QVRingBuffer::GetUsed() const { return FSize.load() - FFree.load(); }

int QVRingBuffer::GetFree() const { return FFree.load(); }

// The lock is destroyed here without being taken, so no other thread may be using the ring.
void QVRingBuffer::Free() {
  FSize.store(0);
  FFree.store(0);
  FReadPosition = 0;
  FWritePosition = 0;
  FBuffer.reset();
  FLock.reset();
  FLocked = 0;
}
