/*
 * Checks the conversion between key names and the indices 1 to 24, where 0 stands for no key, in
 * both directions.
 */
#include "analysis/KeyIndex.h"

#include <gtest/gtest.h>

// Case matters in places: "C#M" is major (5) while "c#m/dbm" is minor (17), and "db" is known but
// "DB" is not.
TEST(KeyIndex, FromNameTable) {
  const struct {
    const char* text;
    int index;
  } cases[] = {
      {"", 0},       {nullptr, 0},   {"Db", 5},      {"db", 5},        {"C#", 5},   {"c#/db", 5},
      {"3B", 5},     {"03/Db", 5},   {"Bbm", 14},    {"A#m", 14},      {"3A", 14},  {"03m/Bbm", 14},
      {"Am", 13},    {"8A", 13},     {"08m/Am", 13}, {"c#m/dbm", 17},  {"12A", 17}, {"Gb", 10},
      {"H", 0},      {"DB", 0},      {"C#M", 5},     {"g#m/abm", 24},  {"1a", 24},  {"11b", 1},
      {"A", 1},      {"Cbm", 0},     {"C#m ", 0},    {"E#", 0},        {" ", 0},    {"Abm", 24},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyIndexFromName(c.text), c.index) << (c.text ? c.text : "(null)");

  for (int i = 1; i < kKeyIndexCount; ++i) {
    EXPECT_EQ(KeyIndexFromName(KeyNameTable[i]), i);
    EXPECT_EQ(KeyIndexFromName(KeyWheelCodeTable[i]), i);
    EXPECT_EQ(KeyIndexFromName(KeyDisplayNameTable[i]), i);
  }
}

TEST(KeyIndex, ToDisplayName) {
  const struct {
    int index;
    const char* name;
    int result;
  } cases[] = {{0, " ", 1}, {13, "08m/Am", 1}, {25, " ", 0}, {-1, " ", 0}, {5, "03/Db", 1}, {24, "01m/Abm", 1}};
  // Index 0 and an index out of range both write a single space; only the return value tells them
  // apart.
  for (const auto& c : cases) {
    // "01m/Abm" and its terminator fill all 8 bytes.
    char out[8] = "xxxxxxx";
    EXPECT_EQ(KeyIndexToName(c.index, out), c.result) << c.index;
    EXPECT_STREQ(out, c.name) << c.index;
  }
}
