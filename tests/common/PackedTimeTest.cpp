/*
 * Checks times packed into one integer, where comparing integers compares times and 0 stands for
 * "no time". Text is parsed into that form and mostly checked by formatting it back, so many
 * expectations read as plain dates. Schedules build on it: windows of packed start and end times
 * are filled by hand or read from XML, then asked whether a moment lies inside one or still has
 * one ahead. The local clock is compared with UTC shifted by hand, which needs the process's time
 * zone to be changed and put back.
 */
#include "common/PackedTime.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// A nonzero compact drops the separators inside the date and the time but keeps the point before
// the milliseconds.
std::string Format(TQVPackedTime t, int compact = 0) {
  char out[kPackedTimeTextSize];
  FormatPackedTime(t, out, compact);
  return out;
}

// One parsed in-memory document for the duration of a test.
class Doc {
 public:
  // Text that cannot be parsed leaves a null document, and Root() then gives null. XML_PARSE_NONET
  // keeps the parser off the network.
  explicit Doc(const std::string& xml)
      : FDoc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "test.xml", nullptr,
                           XML_PARSE_NONET)) {}
  ~Doc() { xmlFreeDoc(FDoc); }
  // The node belongs to the document, so it may be used only while this Doc lives.
  const xmlNode* Root() const { return FDoc ? xmlDocGetRootElement(FDoc) : nullptr; }

 private:
  xmlDoc* FDoc;
};

// The day is padded to two digits to keep the 12-digit form: Window(2) gives a start of
// 201405020800 and an end of 201405020900.
std::string Window(int day, const char* start = "0800", const char* end = "0900") {
  char text[128];
  std::snprintf(text, sizeof text, "<schedule starttime='201405%02d%s' endtime='201405%02d%s'/>",
                day, start, day, end);
  return text;
}

}  // namespace

// Texts of 8, 10, 12 or 14 digits are read, with missing parts as zero. Milliseconds may follow
// the seconds directly or after one other character, so "." and "x" work alike. Lengths in
// between, such as half an hour field, give no time.
TEST(PackedTime, ParseForms) {
  struct Case {
    const char* text;
    const char* expected;  // formatted, or null for "no time"
  } cases[] = {
      {"20140509", "2014-05-09 00:00:00.000"},
      {"2014050921", "2014-05-09 21:00:00.000"},
      {"201405092130", "2014-05-09 21:30:00.000"},
      {"20140509213000", "2014-05-09 21:30:00.000"},
      {"20140509213000250", "2014-05-09 21:30:00.250"},
      {"20140509213000.250", "2014-05-09 21:30:00.250"},
      {"20140509213000x250", "2014-05-09 21:30:00.250"},
      // Any non-digit where a digit belongs gives no time.
      {"2014050921xx", nullptr},
      {"2014+5+1", nullptr},
      {"20140501083X", nullptr},
      {"2014 5 1", nullptr},
      {"2014050921 5", nullptr},
      {"20140509213000.25x", nullptr},
      {"2014050921300025-", nullptr},
      {"201405", nullptr},
      {"201405092", nullptr},
      {"", nullptr},
      // Fields out of range give no time rather than a value that spills over.
      {"20141309", nullptr},
      {"20140009", nullptr},
      {"20140532", nullptr},
      {"20140500", nullptr},
      {"2014050924", nullptr},
      {"201405092160", nullptr},
      {"20140509213060", nullptr},
      {"50000509", nullptr},
      {"2014-5-9", nullptr},
      {"20140509-1", nullptr},
  };
  for (const auto& c : cases) {
    const TQVPackedTime t = ParsePackedTime(c.text);
    if (c.expected) {
      EXPECT_EQ(Format(t), c.expected) << c.text;
    } else {
      EXPECT_EQ(t, 0u) << c.text;
    }
  }
  EXPECT_EQ(ParsePackedTime(nullptr), 0u);
}

TEST(PackedTime, PackOrderAndFormat) {
  const TQVPackedTime t = PackTime(2014, 5, 9, 21, 30, 5, 7);
  EXPECT_EQ(Format(t), "2014-05-09 21:30:05.007");
  EXPECT_EQ(Format(t, 1), "20140509213005.007");
  int y, mo, d, h, mi, s, ms;
  // Each field has its own output pointer; the time zone test passes null for the milliseconds it
  // doesn't need.
  UnpackTime(t, &y, &mo, &d, &h, &mi, &s, &ms);
  EXPECT_EQ((std::to_string(y) + "/" + std::to_string(mo) + "/" + std::to_string(d) + " " +
             std::to_string(h) + ":" + std::to_string(mi) + ":" + std::to_string(s) + "." +
             std::to_string(ms)),
            "2014/5/9 21:30:5.7");

  // Integer order is time order, across every field boundary.
  const TQVPackedTime ordered[] = {
      0,
      PackTime(0, 1, 1, 0, 0, 0, 0),
      PackTime(2013, 12, 31, 23, 59, 59, 999),
      PackTime(2014, 1, 1, 0, 0, 0, 0),
      PackTime(2014, 1, 1, 0, 0, 0, 1),
      PackTime(2014, 1, 1, 0, 0, 1, 0),
      PackTime(2014, 1, 1, 0, 1, 0, 0),
      PackTime(2014, 1, 1, 1, 0, 0, 0),
      PackTime(2014, 1, 2, 0, 0, 0, 0),
      PackTime(2014, 2, 1, 0, 0, 0, 0),
      PackTime(4095, 12, 31, 23, 59, 59, 999),
  };
  // Each neighbour must be strictly smaller, which orders the whole list. Even the first day of
  // year 0 lies above 0, because month and day start at 1, so it can't be mistaken for "no time".
  for (std::size_t i = 1; i < std::size(ordered); ++i) EXPECT_LT(ordered[i - 1], ordered[i]) << i;

  // A value too wide for its field does not change the others.
  EXPECT_EQ(Format(PackTime(2014, 5, 9, 21, 30, 5, 1024 + 7)), "2014-05-09 21:30:05.007");

  // Arguments are text, offset and count: offset 4 and count 2 pick "05". A count past the end
  // takes the digits that are there, and an offset past the end gives 0.
  EXPECT_EQ(ParseDigits("20140509", 4, 2), 5);
  EXPECT_EQ(ParseDigits("2014", 2, 10), 14);
  EXPECT_EQ(ParseDigits("2014", 9, 2), 0);
}

TEST(PackedTime, DayOfYear) {
  // 1 March is day 31 + 28 + 1 = 60, or 61 in a leap year. 1900 is no leap year although divisible
  // by 4, while 2000 is one.
  struct Case {
    int year, month, day, expected;
  } cases[] = {
      {2012, 3, 1, 61}, {2013, 3, 1, 60}, {1900, 3, 1, 60}, {2000, 3, 1, 61},
      {2013, 1, 1, 1},  {2013, 12, 31, 365}, {2012, 12, 31, 366}, {2012, 2, 29, 60},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DayOfYear(c.year, c.month, c.day), c.expected) << c.year << "-" << c.month;
  }
}

TEST(PackedTime, ScheduleWindows) {
  TQVSchedule s{};
  // No windows: always inside and always ahead.
  EXPECT_EQ(IsInSchedule(PackTime(2014, 5, 9, 0, 0, 0, 0), &s), 1);
  EXPECT_EQ(IsScheduleAhead(PackTime(2014, 5, 9, 0, 0, 0, 0), &s), 1);

  s.FStart[0] = PackTime(2014, 5, 9, 20, 0, 0, 0);
  s.FEnd[0] = PackTime(2014, 5, 9, 22, 0, 0, 0);
  s.FStart[1] = PackTime(2014, 5, 10, 8, 0, 0, 0);
  s.FEnd[1] = PackTime(2014, 5, 10, 9, 0, 0, 0);
  s.FCount = 2;
  // A window includes its start and excludes its end. Ahead means that some window starts later
  // than now: at 22:00 on the 9th the first is over but the second is still to come, while at 8:30
  // on the 10th the second is running and nothing follows.
  struct Case {
    TQVPackedTime now;
    int inside, ahead;
  } cases[] = {
      {PackTime(2014, 5, 9, 19, 59, 59, 999), 0, 1},
      {PackTime(2014, 5, 9, 20, 0, 0, 0), 1, 1},
      {PackTime(2014, 5, 9, 21, 0, 0, 0), 1, 1},
      {PackTime(2014, 5, 9, 22, 0, 0, 0), 0, 1},
      {PackTime(2014, 5, 10, 8, 30, 0, 0), 1, 0},
      {PackTime(2014, 5, 10, 9, 0, 0, 0), 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsInSchedule(c.now, &s), c.inside) << Format(c.now);
    EXPECT_EQ(IsScheduleAhead(c.now, &s), c.ahead) << Format(c.now);
  }
}

TEST(PackedTime, LocalTimeFollowsTimeZone) {
  const char* old = std::getenv("TZ");
  // Copied because setenv may invalidate the text getenv returned.
  const std::string saved = old ? old : "";
  setenv("TZ", "UTC-3", 1);  // three hours east of UTC, no daylight saving
  // Makes the C library take up the changed variable before local time is asked for.
  tzset();
  // The clock is read before and after, and the values are compared only if both readings show the
  // same second; otherwise they could differ by one for no fault of the functions.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const time_t before = std::time(nullptr);
    const TQVPackedTime now = GetPackedLocalTime();
    const int sinceMidnight = GetSecondsSinceMidnight();
    const time_t after = std::time(nullptr);
    if (before != after) continue;  // a second ticked over: try again
    std::tm utc{};
    // Adding three hours and splitting the sum as UTC gives the expected local fields without
    // relying on the local time conversion under test.
    const time_t shifted = before + 3 * 3600;
    gmtime_r(&shifted, &utc);
    int y, mo, d, h, mi, s;
    UnpackTime(now, &y, &mo, &d, &h, &mi, &s, nullptr);
    EXPECT_EQ(y, utc.tm_year + 1900);
    EXPECT_EQ(mo, utc.tm_mon + 1);
    EXPECT_EQ(d, utc.tm_mday);
    EXPECT_EQ(h * 3600 + mi * 60 + s, utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec);
    EXPECT_EQ(sinceMidnight, utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec);
    break;
  }
  // A variable that was unset is removed again rather than left empty, so later tests find the
  // environment as it was.
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(PackedTime, ReadSchedules) {
  // 31 windows on days 1 to 31; the last one lacks its end time.
  std::string xml = "<page><other/><schedules>text<schedule/>";
  // With the empty element before them, these put day n into slot n - 1: slot 1 holds 2 May and
  // slot 28 holds 29 May.
  for (int day = 2; day <= 30; ++day) xml += Window(day);
  xml += "<schedule starttime='20140531080000'/></schedules>";
  xml += "<schedules>" + std::string("<schedule starttime='x' endtime='20140501'/>") +
         "</schedules></page>";
  Doc doc(xml);
  ASSERT_NE(doc.Root(), nullptr);
  TQVSchedule s;
  std::memset(&s, 0x5A, sizeof s);  // stale contents must not survive
  ReadSchedules(doc.Root(), &s);
  // The count stays at 29 although more elements are present, so the slot at index 29 is written
  // but never counts as a window.
  EXPECT_EQ(s.FCount, 29);
  EXPECT_EQ(s.FStart[0], 0u);  // the empty first element
  EXPECT_EQ(s.FEnd[0], 0u);
  EXPECT_EQ(Format(s.FStart[1]), "2014-05-02 08:00:00.000");
  EXPECT_EQ(Format(s.FEnd[28]), "2014-05-29 09:00:00.000");
  // Elements past the 29th share the last slot; the final one (an unreadable
  // start, an end on 1 May) leaves nothing of day 30 or 31 behind.
  EXPECT_EQ(s.FStart[29], 0u);
  EXPECT_EQ(Format(s.FEnd[29]), "2014-05-01 00:00:00.000");
  EXPECT_EQ(IsInSchedule(PackTime(2014, 5, 2, 8, 30, 0, 0), &s), 1);
  // Day 30 passed through the shared last slot only, which was overwritten and lies beyond the
  // count.
  EXPECT_EQ(IsInSchedule(PackTime(2014, 5, 30, 8, 30, 0, 0), &s), 0);
  EXPECT_EQ(IsInSchedule(PackTime(2014, 5, 31, 8, 30, 0, 0), &s), 0);

  // A second read starts from empty slots: a missing attribute stays "no time".
  Doc second("<page><schedules><schedule starttime='20140509200000'/></schedules></page>");
  ReadSchedules(second.Root(), &s);
  EXPECT_EQ(s.FCount, 1);
  EXPECT_EQ(s.FEnd[0], 0u);
  EXPECT_EQ(s.FStart[1], 0u);
  // An end of 0 lies before every moment, so a window lacking its end contains nothing, even after
  // its start.
  EXPECT_EQ(IsInSchedule(PackTime(2014, 5, 9, 21, 0, 0, 0), &s), 0);

  Doc none("<page/>");
  ReadSchedules(none.Root(), &s);
  EXPECT_EQ(s.FCount, 0);
  // Without windows the schedule doesn't restrict anything, so the moment refused just above is
  // inside again.
  EXPECT_EQ(IsInSchedule(PackTime(2014, 5, 9, 21, 0, 0, 0), &s), 1);
  ReadSchedules(nullptr, &s);
  EXPECT_EQ(s.FCount, 0);
}
