#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/MidiStreamParser.h"

namespace {

struct Recorder : platform::MidiInputSink {
  std::vector<uint32_t> shorts;
  std::vector<std::vector<uint8_t>> pieces;
  int cuts = 0;
  void OnMidiShort(uint32_t packed, uint32_t) override { shorts.push_back(packed); }
  void OnMidiSysExBytes(const uint8_t* b, size_t n) override { pieces.emplace_back(b, b + n); }
  void OnMidiSysExCut() override { ++cuts; }
};

TEST(MidiStreamParser, SplitsRunningStatusRealTimeAndSysEx) {
  Recorder r;
  platform::MidiStreamParser parser(&r);
  const std::vector<uint8_t> bytes = {
      0x05,                          // stray data byte: dropped
      0x90, 60, 100, 61, 0,          // running status
      0xC3, 7, 8,                    // two-byte messages, running
      0xF0, 1, 0xF8, 2, 0xF7,        // clock inside a SysEx
      0xF0, 9, 0x80, 1, 2,           // unfinished SysEx cut by a status: dropped
      0xF3, 4, 5,                    // no running status after system common
      0xF7, 0xF6};
  // Fed one byte at a time: pieces must not depend on how bytes arrive.
  for (uint8_t b : bytes) parser.Feed(&b, 1, 0);
  const std::vector<uint32_t> shorts = {0x643C90, 0x003D90, 0x07C3, 0x08C3, 0xF8, 0x020180, 0x04F3, 0xF6};
  EXPECT_EQ(r.shorts, shorts);
  const std::vector<std::vector<uint8_t>> pieces = {{0xF0, 1, 2, 0xF7}};
  EXPECT_EQ(r.pieces, pieces);
}

// A message cut short by a status byte is dropped, whatever cuts it; the
// next message arrives alone. A long one has handed on its first 256 bytes
// already: the sink is told to drop them.
TEST(MidiStreamParser, ACutSysExIsDroppedAndTheNextArrivesAlone) {
  std::vector<uint8_t> longCut(300, 0x11);
  longCut[0] = 0xF0;
  longCut.insert(longCut.end(), {0x80, 0x40, 0x00, 0xF0, 0x05, 0xF7});
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> shorts;
    std::vector<std::vector<uint8_t>> pieces;
    int cuts;
  } cases[] = {
      {"by a note", {0xF0, 0x7E, 0x7F, 0x90, 0x40, 0x7F, 0xF0, 0x01, 0x02, 0xF7}, {0x7F4090}, {{0xF0, 1, 2, 0xF7}}, 0},
      {"by a new start", {0xF0, 0x01, 0xF0, 0x02, 0xF7}, {}, {{0xF0, 2, 0xF7}}, 0},
      {"by a system common", {0xF0, 0x01, 0xF3, 0x04, 0xF0, 0x03, 0xF7}, {0x04F3}, {{0xF0, 3, 0xF7}}, 0},
      {"not by real time", {0xF0, 0x01, 0xF8, 0xFE, 0x02, 0xF7}, {0xF8, 0xFE}, {{0xF0, 1, 2, 0xF7}}, 0},
      {"after 256 bytes", longCut, {0x004080},
       {std::vector<uint8_t>(longCut.begin(), longCut.begin() + 256), {0xF0, 5, 0xF7}}, 1},
  };
  for (const auto& c : cases) {
    for (const size_t piece : {size_t(1), size_t(4096)}) {
      SCOPED_TRACE(std::string(c.name) + (piece == 1 ? ", byte by byte" : ", at once"));
      Recorder r;
      platform::MidiStreamParser parser(&r);
      for (size_t at = 0; at < c.bytes.size(); at += piece)
        parser.Feed(c.bytes.data() + at, std::min(piece, c.bytes.size() - at), 0);
      EXPECT_EQ(r.shorts, c.shorts);
      EXPECT_EQ(r.pieces, c.pieces);
      EXPECT_EQ(r.cuts, c.cuts);
    }
  }
}

}  // namespace
