/*
 * Checks how HID reports become script actions and the other way round. Single fields are decoded
 * and encoded first; then QVHidPages matches an input report to a page and reports the changed
 * actions, while CallAction fills an output page's report and marks it dirty. The sizes parsed
 * from a report descriptor help decide how many bytes of that page are written. Offsets count in
 * units of the field's own type, from byte 0 for input but from byte 1 for output, behind the
 * report id.
 */
#include "controllers/HidPages.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "controllers/HidReportDescriptor.h"
#include "support/LogCapture.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct ReadCase {
  const char* label;
  int type;
  int offset;
  int size;
  int ok;
  int value;
};

TEST(HidFieldCoding, ReadsEveryTypeAndRefusesBytesOutsideTheReport) {
  const Bytes data = {0x80, 0x01, 0xFF, 0x7F, 0x34, 0x12, 0xCD, 0xAB, 0x78, 0x56, 0x34, 0x12};
  // An offset is multiplied by the field's width: dword 2 is bytes 8 to 11, low byte first, so 78
  // 56 34 12 reads 0x12345678. Bits count from the top of each byte, so bit 15 is mask 0x01 of
  // byte 1. In 32-bit arithmetic INT_MIN / 2 times 4 would wrap to 0 and pass for a valid start.
  const ReadCase cases[] = {
      {"bit 0 is the first byte's top bit, read as its mask", kHidBit, 0, 1, 1, 128},
      {"bit 15 is the second byte's lowest", kHidBit, 15, 1, 1, 1},
      {"a clear bit", kHidBit, 1, 1, 1, 0},
      {"a negative bit reads 0", kHidBit, -3, 1, 1, 0},
      {"byte is signed", kHidByte, 2, 1, 1, -1},
      {"ubyte", kHidUByte, 2, 0, 1, 255},
      {"word counts 16-bit words, little-endian", kHidWord, 2, 1, 1, 0x1234},
      {"uword at 3 reads bytes 6 and 7", kHidUWord, 3, 1, 1, 0xABCD},
      {"word is signed", kHidWord, 3, 1, 1, -21555},
      {"dword", kHidDWord, 2, 1, 1, 0x12345678},
      {"dword is signed", kHidDWord, 1, 1, 1, static_cast<int>(0xABCD1234u)},
      {"an unknown type reads 0", 6, 99, 1, 1, 0},
      {"size above 1", kHidUByte, 0, 2, 0, 0},
      {"past the end", kHidUByte, 12, 1, 0, 0},
      {"word across the end", kHidUWord, 6, 1, 0, 0},
      {"dword past the end", kHidDWord, 3, 1, 0, 0},
      {"byte before the start", kHidByte, -1, 1, 0, 0},
      // Offsets that wrap to a small one in 32 bits.
      {"dword INT_MAX", kHidDWord, INT_MAX, 1, 0, 0},
      {"dword INT_MIN / 2", kHidDWord, INT_MIN / 2, 1, 0, 0},
      {"word INT_MIN", kHidWord, INT_MIN, 1, 0, 0},
      {"uword INT_MIN / 2 + 1", kHidUWord, INT_MIN / 2 + 1, 1, 0, 0},
      {"bit INT_MAX", kHidBit, INT_MAX, 1, 0, 0},
  };
  for (const ReadCase& c : cases) {
    // A value no case expects, so a read that returns 1 without storing a result fails the
    // comparison.
    int value = 7777;
    EXPECT_EQ(ReadHidField(data.data(), int(data.size()), c.type, c.offset, c.size, &value), c.ok) << c.label;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.label;
    }
  }
}

TEST(HidFieldCoding, WritesFromByteOneAndRefusesBytesOutsideTheReport) {
  uint8_t report[kHidReportBytes] = {};
  uint8_t expected[kHidReportBytes] = {};
  struct WriteCase {
    int type, offset, value, ok;
  };
  // The cases run in order on one buffer, which is why bit 9 can be set and then cleared. A bit
  // takes any nonzero value as set, so 5 gives mask 0x80. Type 6 is refused here, although reading
  // it succeeds with 0. An unsigned byte at 254 lands in byte 255, the last one; at 255 it would
  // fall outside.
  const WriteCase cases[] = {
      {kHidBit, 0, 5, 1},         {kHidBit, 9, 1, 1},          {kHidBit, 9, 0, 1},
      {kHidByte, -1, 0x42, 1},    {kHidWord, 1, -2, 1},        {kHidUWord, 2, 0x12345, 1},
      {kHidDWord, 2, 0x01020304, 1}, {kHidUByte, 254, 9, 1},
      {kHidUByte, 255, 1, 0},     {kHidUWord, 127, 1, 0},      {kHidWord, -1, 1, 0},
      {kHidBit, -1, 1, 0},        {6, 0, 1, 0},                {kHidDWord, INT_MIN / 2, 7, 0},
      {kHidWord, INT_MIN, 7, 0},  {kHidDWord, INT_MAX, 7, 0},
  };
  expected[1] = 0x80;  // bit 0 set; bit 9 set then cleared
  expected[0] = 0x42;  // byte -1 is the report id
  expected[3] = 0xFE;
  expected[4] = 0xFF;
  expected[5] = 0x45;  // low 16 bits of 0x12345
  expected[6] = 0x23;
  expected[9] = 0x04;
  expected[10] = 0x03;
  expected[11] = 0x02;
  expected[12] = 0x01;
  expected[255] = 9;
  for (const WriteCase& c : cases)
    EXPECT_EQ(WriteHidField(report, c.type, c.offset, 1, c.value), c.ok) << c.type << "@" << c.offset;
  EXPECT_EQ(WriteHidField(report, kHidUByte, 0, 2, 1), 0) << "size above 1";
  EXPECT_EQ(Bytes(report, report + kHidReportBytes), Bytes(expected, expected + kHidReportBytes));
}

struct Reported {
  std::string action;
  int deck;
  float value;
  bool operator==(const Reported& o) const { return action == o.action && deck == o.deck && value == o.value; }
};

std::ostream& operator<<(std::ostream& os, const Reported& r) {
  return os << r.action << "/" << r.deck << "=" << r.value;
}

class HidPagesInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FPages.DefinePage("ctl", 1), 1);
    ASSERT_EQ(FPages.DefineDetect("ctl", kHidUByte, 0, 1, 1), 1);
    // deck 0: button, enc, slider; deck 1: fader, jog; deck 2: wide
    ASSERT_EQ(FPages.DefineAction("ctl", "button", 0, kHidBit, 8, 1, -1, -1, kHidPlain), 1);
    ASSERT_EQ(FPages.DefineAction("ctl", "slider", 0, kHidByte, 2, 1, -1, -1, kHidPlain), 1);
    ASSERT_EQ(FPages.DefineAction("ctl", "fader", 1, kHidUByte, 3, 1, -1, -1, kHidPlain), 1);
    ASSERT_EQ(FPages.DefineAction("ctl", "enc", 0, kHidUByte, 4, 1, -1, -1, kHidEncoder), 1);
    // Offset 3 counts 16-bit words, so the jog counter sits in bytes 6 and 7; the dword at 2 takes
    // bytes 8 to 11.
    ASSERT_EQ(FPages.DefineAction("ctl", "jog", 1, kHidUWord, 3, 1, -1, -1, kHidJogWheel), 1);
    ASSERT_EQ(FPages.DefineAction("ctl", "wide", 2, kHidDWord, 2, 1, -1, -1, kHidPlain), 1);
  }
  // Keeps the callbacks in the order they came, which the tests compare as well: by deck, then by
  // action name.
  std::vector<Reported> Feed(const Bytes& report) {
    std::vector<Reported> out;
    FPages.ProcessInput(report.data(), int(report.size()),
                        [&](const std::string& a, int d, float v) { out.push_back({a, d, v}); });
    return out;
  }
  QVHidPages FPages;
};

TEST_F(HidPagesInput, AReportStreamBecomesActionValues) {
  // The first report gives every non-bit plain action once; encoders and a
  // clear bit say nothing yet.
  EXPECT_EQ(Feed({1, 0x00, 0xC0, 255, 250, 0, 0, 0, 0, 0, 0, 0}),
            (std::vector<Reported>{{"slider", 0, 0.25f}, {"fader", 1, 1.0f}, {"wide", 2, 0.5f}}));
  // The jog counter wraps from 0 back to 65535: one step back. The ubyte
  // encoder wraps forward from 250 to 3: nine steps.
  EXPECT_EQ(Feed({1, 0x80, 127, 255, 3, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
            (std::vector<Reported>{
                {"button", 0, 1.0f}, {"enc", 0, 9.0f}, {"slider", 0, 1.0f}, {"jog", 1, -1.0f}, {"wide", 2, 1.0f}}));
  // From 3 back to 250 is +247 as a plain difference, but the counter has 256 positions and the
  // shorter way round is -9. The slider byte 0x80 is -128 and the dword 0x80000000 is its type's
  // lowest value, so both give 0. Fader and jog hold their old values and are left out.
  EXPECT_EQ(Feed({1, 0x00, 0x80, 255, 250, 0, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80}),
            (std::vector<Reported>{{"button", 0, 0.0f}, {"enc", 0, -9.0f}, {"slider", 0, 0.0f}, {"wide", 2, 0.0f}}));
  // Unchanged, another kind of report, and one too short for any field.
  EXPECT_TRUE(Feed({1, 0x00, 0x80, 255, 250, 0, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80}).empty());
  EXPECT_TRUE(Feed({2, 0x80, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0}).empty());
  EXPECT_TRUE(Feed({1}).empty());
}

TEST_F(HidPagesInput, OnlyTheFirstMatchingPageIsUsed) {
  // "a" has no detect field and sorts first: it takes every report.
  ASSERT_EQ(FPages.DefinePage("a", 1), 1);
  ASSERT_EQ(FPages.DefineAction("a", "any", 3, kHidUByte, 1, 1, 0, 100, kHidPlain), 1);
  EXPECT_EQ(Feed({1, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), (std::vector<Reported>{{"any", 3, 0.5f}}));
}

// With min 0 an unsigned value is raw / max: 51 / 255 = 0.2. Signed values have 0 fixed at 0.5 and
// scale each side by its own limit, so -64 against -128 gives 0.25 and not 64 / 255. Without a
// range the negative byte stays at 0.5, and an unknown type gives 0.
TEST(HidFieldValue, MapsRawValuesOntoTheScriptRange) {
  struct Case {
    int type;
    float min, max;
    int raw;
    float value;
  } cases[] = {
      {kHidBit, 0, 1, 128, 1.0f},      {kHidBit, 0, 1, 0, 0.0f},         {kHidUByte, 0, 255, 51, 0.2f},
      {kHidUWord, 0, 65535, 65535, 1.0f}, {kHidByte, -128, 127, -64, 0.25f}, {kHidByte, -128, 127, -128, 0.0f},
      {kHidWord, -32768, 32767, 0, 0.5f}, {kHidUByte, 0, 0, 5, 0.0f},  // no range: 0, never inf or NaN
      {kHidByte, 0, 0, -5, 0.5f},      {9, 0, 1, 1, 0.0f},
  };
  for (const Case& c : cases) {
    TQVHidField field;
    field.type = c.type;
    field.min = c.min;
    field.max = c.max;
    EXPECT_FLOAT_EQ(HidFieldToNormalizedValue(field, c.raw), c.value) << c.type << " " << c.raw;
  }
}

TEST(HidPageDefinitions, RefusalsAreLoggedAndLeaveThePagesAsTheyWere) {
  hmtest::LogCapture log;
  QVHidPages pages;
  EXPECT_EQ(pages.DefinePage("x", 1), 1);
  EXPECT_EQ(pages.DefinePage("x", 0), 0);
  EXPECT_TRUE(log.Contains("error: HID page name='x' already exists (defined as an 'IN' page)"));
  EXPECT_EQ(pages.DefinePage("y", 0), 1);
  EXPECT_EQ(pages.DefinePage("y", 1), 0);
  EXPECT_TRUE(log.Contains("error: HID page name='y' already exists (defined as an 'OUT' page)"));
  EXPECT_EQ(pages.DefineDetect("z", kHidBit, 0, 1, 128), 0);
  EXPECT_TRUE(log.Contains("error: HID page name='z' does NOT exist (looked in both in/out pages)"));
  EXPECT_EQ(pages.DefineAction("x", "a", 0, kHidByte, 1, 1, -1, 5, kHidPlain), 1);
  EXPECT_EQ(pages.DefineAction("x", "a", 0, kHidUByte, 2, 1, 0, 5, kHidPlain), 0);
  EXPECT_TRUE(log.Contains("error: HID action name='a' already exists"));
  const TQVHidField& a = pages.FInputPages["x"].actions.at({0, "a"});
  EXPECT_EQ(a.type, kHidByte);
  EXPECT_EQ(a.min, -128.0f) << "-1 meant as a value still takes the type's default";
  EXPECT_EQ(a.max, 5.0f);
  EXPECT_EQ(a.read, 0);

  // An action only an input page holds cannot be set.
  log.Clear();
  // The call returns 1 even so; the missing action shows in the log, not in the result.
  EXPECT_EQ(pages.CallAction("a", 0, 1.0f), 1);
  EXPECT_TRUE(log.Contains("error: action NOT found - callHidPageAction actionName=a, deck=0, value=1.000000"));

  // Output detect fields are the report's fixed bytes; the same type, offset
  // and size replaces the earlier one.
  EXPECT_EQ(pages.DefineDetect("y", kHidByte, -1, 1, 5), 1);
  EXPECT_EQ(pages.DefineDetect("y", kHidByte, -1, 1, 6), 1);
  EXPECT_EQ(pages.FOutputPages["y"].detect.size(), 1u);
  EXPECT_EQ(pages.FOutputPages["y"].report[0], 6);
  // Fixed bytes go into the report at once but do not mark the page for sending; a later
  // CallAction does that.
  EXPECT_EQ(pages.FOutputPages["y"].dirty, 0);
}

TEST(HidPageOutput, CallsSetEveryPageHoldingTheActionAndTheWriteSizeFollowsTheDevice) {
  QVHidPages pages;
  ASSERT_EQ(pages.DefinePage("leds", 0), 1);
  ASSERT_EQ(pages.DefinePage("more", 0), 1);
  ASSERT_EQ(pages.DefineDetect("leds", kHidByte, -1, 1, 2), 1);
  ASSERT_EQ(pages.DefineAction("leds", "play", 1, kHidBit, 0, 1, -1, -1, kHidPlain), 1);
  ASSERT_EQ(pages.DefineAction("leds", "ring", 1, kHidUWord, 2, 1, -1, -1, kHidPlain), 1);
  // The action ring lives on both pages with different types, so one call has to write bytes 5 and
  // 6 of leds and byte 1 of more.
  ASSERT_EQ(pages.DefineAction("more", "ring", 1, kHidUByte, 0, 1, -1, -1, kHidPlain), 1);
  pages.CallAction("play", 1, 1.0f);
  pages.CallAction("ring", 1, -3.9f);  // truncated toward zero
  // The clamp has to end on the high side: the low bits of INT_MAX are all ones, giving FF FF in
  // one page and FF in the other, while INT_MIN would leave zeros.
  pages.CallAction("ring", 1, 1e20f);  // saturated, never undefined
  const TQVHidPage& leds = pages.FOutputPages["leds"];
  EXPECT_EQ(leds.dirty, 1);
  EXPECT_EQ(pages.FOutputPages["more"].dirty, 1);
  EXPECT_EQ(Bytes(leds.report, leds.report + 8), (Bytes{2, 0x80, 0, 0, 0, 0xFF, 0xFF, 0}));
  EXPECT_EQ(pages.FOutputPages["more"].report[1], 0xFF);

  // The fields reach byte 6; a device that declares report 2 as 16 bytes
  // gets 17 (the id first). Past the last size there is none.
  THidOutputReportSizes declared;
  // The table is indexed by report id, here the 2 that the detect field put in byte 0 of leds.
  declared.bytes[2] = 17;
  // The last argument steps through the sizes to try: the declared one first if there is one, then
  // the length the fields reach. A result of 0 means nothing is left.
  EXPECT_EQ(HidPageWriteSize(leds, nullptr, 0), 7);
  EXPECT_EQ(HidPageWriteSize(leds, nullptr, 1), 0);
  EXPECT_EQ(HidPageWriteSize(leds, &declared, 0), 17);
  EXPECT_EQ(HidPageWriteSize(leds, &declared, 1), 7);
  EXPECT_EQ(HidPageWriteSize(leds, &declared, 2), 0);
  declared.bytes[2] = 7;  // the same size is not tried twice
  EXPECT_EQ(HidPageWriteSize(leds, &declared, 1), 0);
  EXPECT_EQ(HidPageWriteSize(TQVHidPage{}, nullptr, 0), 1) << "a page without fields sends its id";
}

TEST(HidReportDescriptor, OutputReportsAreSummedPerReportId) {
  // In the descriptors 0x75 sets the bits per field, 0x95 the number of fields, and 0x91 declares
  // an output with them. The expected size adds one byte for the id, even when none is declared: 8
  // * 8 bits give 8 + 1 = 9, and 1 * 12 bits give 2 + 1 = 3. After the pop the count is 2 again,
  // not 16, hence 3.
  struct Case {
    const char* label;
    Bytes descriptor;
    bool ok;
    std::vector<std::pair<int, int>> sizes;  // id, bytes
  } cases[] = {
      {"no report ids: one output report of 8 bytes (and an input that does not count)",
       {0x75, 0x08, 0x95, 0x08, 0x91, 0x02, 0x95, 0x40, 0x81, 0x02}, true, {{0, 9}}},
      {"two ids; bits round up to whole bytes",
       {0x85, 0x01, 0x75, 0x01, 0x95, 0x0C, 0x91, 0x02, 0x85, 0x02, 0x75, 0x10, 0x95, 0x03, 0x91, 0x02}, true,
       {{1, 3}, {2, 7}}},
      {"push and pop restore the globals; a long item is skipped",
       {0x85, 0x03, 0x75, 0x08, 0x95, 0x02, 0xA4, 0x95, 0x10, 0xB4, 0xFE, 0x02, 0x01, 0xAA, 0xBB, 0x91, 0x02},
       true, {{3, 3}}},
      {"four-byte item data", {0x77, 0x08, 0x00, 0x00, 0x00, 0x97, 0x04, 0x00, 0x00, 0x00, 0x91, 0x02}, true,
       {{0, 5}}},
      {"longer than a page's report: unknown", {0x75, 0x08, 0x96, 0x00, 0x01, 0x91, 0x02}, true, {}},
      {"huge counts do not wrap", {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x91, 0x02, 0x91, 0x02},
       true, {}},
      {"cut short", {0x75, 0x08, 0x96, 0x00}, false, {}},
      {"long item cut short", {0xFE, 0x05, 0x01, 0x00}, false, {}},
      {"report id 0", {0x85, 0x00, 0x91, 0x02}, false, {}},
  };
  for (const Case& c : cases) {
    THidOutputReportSizes sizes;
    EXPECT_EQ(ParseHidOutputReportSizes(c.descriptor.data(), c.descriptor.size(), &sizes), c.ok) << c.label;
    THidOutputReportSizes expected;
    for (auto [id, bytes] : c.sizes) expected.bytes[id] = bytes;
    // Ids without a listed size must stay 0, also after a descriptor that was refused.
    EXPECT_EQ(0, std::memcmp(sizes.bytes, expected.bytes, sizeof sizes.bytes)) << c.label;
  }
}

}  // namespace
