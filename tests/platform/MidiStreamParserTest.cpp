#include <gtest/gtest.h>

#include <vector>

#include "platform/MidiStreamParser.h"

namespace {

struct Recorder : platform::MidiInputSink {
  std::vector<uint32_t> shorts;
  std::vector<std::vector<uint8_t>> pieces;
  void OnMidiShort(uint32_t packed, uint32_t) override { shorts.push_back(packed); }
  void OnMidiSysExBytes(const uint8_t* b, size_t n) override { pieces.emplace_back(b, b + n); }
};

TEST(MidiStreamParser, SplitsRunningStatusRealTimeAndSysEx) {
  Recorder r;
  platform::MidiStreamParser parser(&r);
  const std::vector<uint8_t> bytes = {
      0x05,                          // stray data byte: dropped
      0x90, 60, 100, 61, 0,          // running status
      0xC3, 7, 8,                    // two-byte messages, running
      0xF0, 1, 0xF8, 2, 0xF7,        // clock inside a SysEx
      0xF0, 9, 0x80, 1, 2,           // unfinished SysEx ended by a status
      0xF3, 4, 5,                    // no running status after system common
      0xF7, 0xF6};
  // Fed one byte at a time: pieces must not depend on how bytes arrive.
  for (uint8_t b : bytes) parser.Feed(&b, 1, 0);
  const std::vector<uint32_t> shorts = {0x643C90, 0x003D90, 0x07C3, 0x08C3, 0xF8, 0x020180, 0x04F3, 0xF6};
  EXPECT_EQ(r.shorts, shorts);
  const std::vector<std::vector<uint8_t>> pieces = {{0xF0, 1, 2, 0xF7}, {0xF0, 9}};
  EXPECT_EQ(r.pieces, pieces);
}

}  // namespace
