/*
 * Checks the text that DebugLog writes, line by line as LogCapture collects it: prefix, length
 * limit, and whole lines under concurrent use.
 */
#include "common/DebugLog.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/LogCapture.h"

// The limit applies to the message alone: the prefix and the line feed come on top of the 4000
// characters.
TEST(DebugLog, WritesOnePrefixedLineAndCutsLongMessagesAt4000) {
  hmtest::LogCapture log;
  DebugLog("error: %s %d", "open failed", 42);
  const std::string longMessage(5000, 'x');
  DebugLog("%s", longMessage.c_str());
  const auto lines = log.RawLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "-- qdl: error: open failed 42\n");
  EXPECT_EQ(lines[1], "-- qdl: " + std::string(4000, 'x') + "\n");
}

TEST(DebugLog, LinesFromManyThreadsNeverMix) {
  hmtest::LogCapture log;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) DebugLog("thread %d line %d %s", t, i, std::string(100, 'a' + t).c_str());
    });
  for (auto& th : threads) th.join();
  const auto lines = log.RawLines();
  ASSERT_EQ(lines.size(), 1600u);
  for (const auto& line : lines) {
    // A line feed found only at the very end, after the right prefix, shows that no other thread's
    // text ended inside this line.
    ASSERT_EQ(line.rfind("-- qdl: thread ", 0), 0u) << line;
    ASSERT_EQ(line.back(), '\n');
    ASSERT_EQ(line.find('\n'), line.size() - 1);
  }
}

TEST(DebugLog, ByteOrder) {
  hmtest::LogCapture log;
  EXPECT_EQ(LogByteOrder(), 0);
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"Little Endian Machine"});
}
