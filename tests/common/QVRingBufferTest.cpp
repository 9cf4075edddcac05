/*
 * Checks the byte ring buffer by pushing a counting sequence through it, so that a lost, repeated
 * or reordered byte shows up as a wrong value. WriteSeq and ReadSeq each advance their own
 * counter, and only when the call succeeds, which keeps the two ends in step after refusals. A
 * step table covers wrapping and refused sizes, and a two-thread run covers concurrent use with
 * locking on.
 */
#include "common/QVRingBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "support/LogCapture.h"

namespace {

// Writes or reads `len` bytes of a counting sequence; `next` is the value the
// next byte carries.
int WriteSeq(QVRingBuffer& ring, int len, int& next) {
  // At least one byte is allocated so that zero and negative lengths still come with a valid
  // pointer, and a refusal is due to the length alone.
  std::vector<unsigned char> bytes(len > 0 ? len : 1);
  for (int i = 0; i < len; ++i) bytes[i] = static_cast<unsigned char>(next + i);
  const int ok = ring.Write(bytes.data(), len);
  if (ok) next += len;
  return ok;
}

// Returns 0 for a refused read and -1 for wrong data, so callers can tell an empty ring from a
// broken order.
int ReadSeq(QVRingBuffer& ring, int len, int& next) {
  std::vector<unsigned char> bytes(len > 0 ? len : 1, 0xEE);
  const int ok = ring.Read(bytes.data(), len);
  if (!ok) return 0;
  for (int i = 0; i < len; ++i)
    if (bytes[i] != static_cast<unsigned char>(next + i)) return -1;  // out of order
  next += len;
  return ok;
}

}  // namespace

TEST(QVRingBuffer, AllOrNothingWritesAndReadsAcrossTheWrap) {
  enum Op { kWrite, kRead, kDrop };
  const struct Step {
    Op op;
    int len;
    int result;
    int usedAfter;
  } steps[] = {
      {kWrite, 5, 1, 5}, {kRead, 3, 1, 2},  {kWrite, 6, 1, 8},   // wraps
      {kWrite, 1, 0, 8},                                          // full
      {kRead, 9, 0, 8},  {kRead, 0, 0, 8},  {kRead, -1, 0, 8},   // refused, nothing moves
      {kRead, 8, 1, 0},                                           // in order across the wrap
      {kWrite, 0, 0, 0}, {kWrite, -3, 0, 0}, {kWrite, 9, 0, 0},
      {kRead, 1, 0, 0},
      {kWrite, 7, 1, 7}, {kDrop, 4, 1, 3},  {kRead, 3, 1, 0},    // dropped bytes are gone
  };
  for (int locked : {0, 1}) {
    QVRingBuffer ring;
    ASSERT_EQ(ring.Create(8, locked), 1);
    EXPECT_EQ(ring.GetFree(), 8);
    int written = 0, read = 0, n = 0;
    for (const Step& s : steps) {
      SCOPED_TRACE(testing::Message() << "locked " << locked << " step " << n++);
      int result;
      if (s.op == kWrite) {
        result = WriteSeq(ring, s.len, written);
      } else if (s.op == kRead) {
        result = ReadSeq(ring, s.len, read);
      } else {
        // A null destination discards bytes. The expected value must move on as well: the last
        // write carries 11 to 17, the drop removes 11 to 14, and the final read has to start at
        // 15.
        result = ring.Read(nullptr, s.len);
        if (result) read += s.len;
      }
      EXPECT_EQ(result, s.result);
      EXPECT_EQ(ring.GetUsed(), s.usedAfter);
      EXPECT_EQ(ring.GetFree(), 8 - s.usedAfter);
    }
  }
}

TEST(QVRingBuffer, BadInputResetAndFree) {
  hmtest::LogCapture log;
  QVRingBuffer ring;
  unsigned char byte = 1;
  // Never created: every call is refused.
  EXPECT_EQ(ring.Write(&byte, 1), 0);
  EXPECT_EQ(ring.Read(&byte, 1), 0);
  EXPECT_EQ(ring.GetUsed(), 0);
  EXPECT_EQ(ring.Create(0, 1), 0);
  EXPECT_EQ(ring.Create(-5, 0), 0);
  EXPECT_TRUE(log.Contains("error: QVRingBuffer::Create"));

  ASSERT_EQ(ring.Create(16, 1), 1);
  EXPECT_EQ(ring.Write(nullptr, 4), 0);
  EXPECT_EQ(ring.GetUsed(), 0);
  int next = 0;
  ASSERT_EQ(WriteSeq(ring, 10, next), 1);
  ring.Reset();
  EXPECT_EQ(ring.GetUsed(), 0);
  EXPECT_EQ(ring.GetFree(), 16);
  // The sequence starts over because Reset threw away the ten bytes written before. Sixteen bytes
  // then fill the ring to its full size.
  next = 0;
  ASSERT_EQ(WriteSeq(ring, 16, next), 1);
  int read = 0;
  EXPECT_EQ(ReadSeq(ring, 16, read), 1);

  ring.Free();
  EXPECT_EQ(ring.GetFree(), 0);
  EXPECT_EQ(ring.Write(&byte, 1), 0);
  // Created again with another size.
  ASSERT_EQ(ring.Create(4, 0), 1);
  EXPECT_EQ(ring.GetFree(), 4);
}

TEST(QVRingBuffer, TwoThreadsMoveAStreamInOrder) {
  constexpr int kTotal = 1 << 20;
  QVRingBuffer ring;
  ASSERT_EQ(ring.Create(1000, 1), 1);
  std::atomic<bool> countsOk{true};
  std::atomic<bool> abort{false};  // lets the producer end when the reader gives up
  // Runs on both threads. The two counts are read at different moments, so their sum may be off;
  // only the range of each is checked.
  auto checkCounts = [&] {
    const int used = ring.GetUsed(), free = ring.GetFree();
    if (used < 0 || used > 1000 || free < 0 || free > 1000) countsOk = false;
  };
  std::thread producer([&] {
    int next = 0;
    unsigned seed = 1;
    while (next < kTotal && !abort) {
      // Lengths run from 1 to 300, and the different seeds keep the two sides from using matching
      // blocks. The cap on the remainder makes both end exactly at kTotal.
      seed = seed * 1103515245u + 12345u;
      const int len = std::min(1 + static_cast<int>((seed >> 16) % 300), kTotal - next);
      if (!WriteSeq(ring, len, next)) std::this_thread::yield();
      checkCounts();
    }
  });
  int next = 0;
  unsigned seed = 7;
  bool inOrder = true;
  while (next < kTotal && inOrder) {
    seed = seed * 1103515245u + 12345u;
    const int len = std::min(1 + static_cast<int>((seed >> 16) % 300), kTotal - next);
    const int result = ReadSeq(ring, len, next);
    if (result < 0) {
      inOrder = false;
      // Without this the producer would keep retrying on a full ring and join would never return.
      abort = true;
    }
    if (result == 0) std::this_thread::yield();
    checkCounts();
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(next, kTotal);
  EXPECT_TRUE(countsOk);
  EXPECT_EQ(ring.GetUsed(), 0);
}
