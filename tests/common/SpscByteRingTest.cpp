#include "common/SpscByteRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

// All or nothing at the edges; a write that wraps the end reads back whole.
TEST(SpscByteRing, RefusesWhatDoesNotFitAndWrapsAround) {
  SpscByteRing ring;
  EXPECT_EQ(ring.Create(0), 0);
  ASSERT_EQ(ring.Create(10), 1);
  const unsigned char data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  unsigned char out[10] = {};
  EXPECT_EQ(ring.Write(data, 11), 0);
  EXPECT_EQ(ring.Write(nullptr, 1), 0);
  EXPECT_EQ(ring.Write(data, 7), 7);
  EXPECT_EQ(ring.Write(data, 4), 0);  // only 3 free: nothing written
  EXPECT_EQ(ring.GetUsed(), 7);
  EXPECT_EQ(ring.Read(out, 8), 0);
  EXPECT_EQ(ring.Read(out, 6), 6);
  EXPECT_EQ(ring.Write(data, 9), 9);  // wraps the end
  EXPECT_EQ(ring.GetFree(), 0);
  EXPECT_EQ(ring.Read(out, 1), 1);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(ring.Read(out, 9), 9);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(out[k], data[k]) << k;
  ring.Reset();
  EXPECT_EQ(ring.GetUsed(), 0);
}

// One producer and one consumer in chunks of changing sizes: every byte
// arrives once and in order (run under the thread sanitizer too).
TEST(SpscByteRing, OneProducerOneConsumerKeepOrder) {
  SpscByteRing ring;
  ASSERT_EQ(ring.Create(1000), 1);
  constexpr uint32_t kTotal = 2000000;
  std::thread producer([&] {
    std::vector<unsigned char> chunk(257);
    uint32_t next = 0;
    for (int size = 1; next < kTotal; size = size % 257 + 1) {
      const int n = static_cast<int>(std::min<uint32_t>(size, kTotal - next));
      for (int k = 0; k < n; ++k) chunk[k] = static_cast<unsigned char>((next + k) * 7);
      while (!ring.Write(chunk.data(), n)) std::this_thread::yield();
      next += n;
    }
  });
  std::vector<unsigned char> chunk(300);
  uint32_t got = 0, wrong = 0;
  for (int size = 300; got < kTotal; size = size > 1 ? size - 1 : 300) {
    const int n = static_cast<int>(std::min<uint32_t>(size, kTotal - got));
    while (!ring.Read(chunk.data(), n)) std::this_thread::yield();
    for (int k = 0; k < n; ++k) wrong += chunk[k] != static_cast<unsigned char>((got + k) * 7);
    got += n;
  }
  producer.join();
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(ring.GetUsed(), 0);
}
