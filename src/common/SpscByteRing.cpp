/*
 * Bytes pass through a circular buffer tracked by two running totals, written and read: their
 * difference is the fill level, and each total modulo FSize is a buffer position. Write copies
 * bytes in before it publishes FHead, and Read copies them out before it publishes FTail, so
 * neither side touches bytes the other is still using. Until Create succeeds, both transfer
 * nothing.
 */
#include "common/SpscByteRing.h"

#include <algorithm>
#include <cstring>
#include <new>

int SpscByteRing::Create(int size) {
  FBuffer.reset();
  FSize = 0;
  Reset();
  if (size <= 0) return 0;
  FBuffer.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(size)]);
  if (!FBuffer) return 0;
  // Set only once the allocation has worked, so a failed Create leaves size 0 and a null buffer.
  FSize = size;
  return 1;
}

void SpscByteRing::Reset() {
  FHead.store(0, std::memory_order_relaxed);
  FTail.store(0, std::memory_order_release);
}

int SpscByteRing::GetUsed() const {
  // Tail is loaded before head: head never falls behind an earlier tail, so the difference cannot
  // be negative.
  const uint64_t tail = FTail.load(std::memory_order_acquire);
  return static_cast<int>(FHead.load(std::memory_order_acquire) - tail);
}

int SpscByteRing::GetFree() const { return FSize - GetUsed(); }

int SpscByteRing::Write(const void* data, int len) {
  if (len <= 0 || !data || !FBuffer) return 0;
  const uint64_t head = FHead.load(std::memory_order_relaxed);
  // Acquire: the consumer's copy out of these bytes is over.
  const uint64_t tail = FTail.load(std::memory_order_acquire);
  if (len > FSize - static_cast<int>(head - tail)) return 0;
  const int at = static_cast<int>(head % static_cast<uint64_t>(FSize));
  // The part that fits before the buffer's end; the rest wraps to the start. With FSize 8, head 14
  // and len 4, at is 6, so 2 bytes go to 6..7 and 2 to 0..1.
  const int first = std::min(len, FSize - at);
  const auto* in = static_cast<const unsigned char*>(data);
  std::memcpy(FBuffer.get() + at, in, static_cast<std::size_t>(first));
  std::memcpy(FBuffer.get(), in + first, static_cast<std::size_t>(len - first));
  FHead.store(head + static_cast<uint64_t>(len), std::memory_order_release);
  return len;
}

int SpscByteRing::Read(void* out, int len) {
  if (len <= 0 || !out || !FBuffer) return 0;
  const uint64_t tail = FTail.load(std::memory_order_relaxed);
  // Acquire: the producer's copy into these bytes is complete.
  const uint64_t head = FHead.load(std::memory_order_acquire);
  if (len > static_cast<int>(head - tail)) return 0;
  const int at = static_cast<int>(tail % static_cast<uint64_t>(FSize));
  const int first = std::min(len, FSize - at);
  auto* o = static_cast<unsigned char*>(out);
  std::memcpy(o, FBuffer.get() + at, static_cast<std::size_t>(first));
  std::memcpy(o + first, FBuffer.get(), static_cast<std::size_t>(len - first));
  FTail.store(tail + static_cast<uint64_t>(len), std::memory_order_release);
  return len;
}
