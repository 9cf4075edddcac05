// The scheduling service's small conventions: random names, the message
// client's name, DOS date-time numbers and fade weights.
#include "channel/SchedulerConventions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Random text has no fixed expected value, so length, alphabet and spread are checked instead.
TEST(SchedulerConventions, RandomTextsKeepToTheirAlphabetAndVary) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string letters = MakeRandomLetters(8);
    ASSERT_EQ(letters.size(), 8u);
    EXPECT_EQ(letters.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << letters;
    const std::string hex = MakeRandomHexDigits(12);
    ASSERT_EQ(hex.size(), 12u);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
    seen.insert(letters);
  }
  // With 26 to the power of 8 possible texts, repeats among 20 are very unlikely, while a
  // generator reseeded alike on every call would leave a single entry.
  EXPECT_GT(seen.size(), 15u);
  EXPECT_EQ(MakeRandomLetters(0), "");

  const std::string name = MakeMessageClientName();
  const std::string path = OwnExecutablePath();
  ASSERT_FALSE(path.empty());
  // The first character outside A to Z is the @ at index 8, so exactly eight letters lead the
  // name.
  EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 8u) << name;
  EXPECT_EQ(name.substr(8), "@LhMsgClient@" + path.substr(0, path.rfind('/')) + "/lhtarnik.exe");
}

TEST(SchedulerConventions, DosDateTimeNumbers) {
  // Years since 1980 start at bit 25, the month at 21, day at 16, hour at 11, minute at 5, and
  // halved seconds at 0: 31 seconds become 15. Year 2200 would need 220, so its seven bits are
  // held at 127.
  const struct {
    int year, month, day, hour, minute, second;
    unsigned expected;
  } cases[] = {
      {1980, 1, 1, 0, 0, 0, (0u << 25) | (1u << 21) | (1u << 16)},
      {2024, 6, 15, 13, 45, 31, (44u << 25) | (6u << 21) | (15u << 16) | (13u << 11) | (45u << 5) | 15u},
      {1970, 1, 1, 0, 0, 0, (1u << 21) | (1u << 16)},                // before 1980
      {2200, 12, 31, 23, 59, 59, (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u},
  };
  for (const auto& c : cases) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0.
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    EXPECT_EQ(DosDateTime(t), c.expected) << c.year;
  }
  const std::string now = MakeDosDateTimeText();
  EXPECT_EQ(now.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_GT(std::stoul(now), 44ul << 25);  // after 2024
}

TEST(SchedulerConventions, FadeWeightAndDifference) {
  // The weight stays full up to a sum of 10, then loses a tenth per step: 5 + 6 = 11 gives 90, and
  // 20 or more gives 0.
  const struct {
    int a, b, weight;
  } cases[] = {{0, 0, 100}, {4, 6, 100}, {5, 6, 90}, {10, 5, 50}, {9, 10, 10}, {10, 10, 0}, {30, 1, 0}};
  for (const auto& c : cases) EXPECT_EQ(FadeWeight(c.a, c.b, 100), c.weight) << c.a << "+" << c.b;
  std::int64_t total = 5;
  // Second minus first is added: 5 + (4 - 10) = -1. The next call needs more than 32 bits.
  AddDifference(10, 4, &total);
  EXPECT_EQ(total, -1);
  AddDifference(0, 5000000000LL, &total);
  EXPECT_EQ(total, 4999999999LL);
}

}  // namespace
