/*
 * Packs a calendar time into one integer, with milliseconds in the lowest bits and the year in the
 * highest, so that comparing two packed values orders them by date and time. ParsePackedTime
 * produces this form from text and GetPackedLocalTime from the clock; UnpackTime and
 * FormatPackedTime lead back. ReadSchedules fills a schedule's windows from XML through the same
 * parser, and IsInSchedule and IsScheduleAhead compare a time with them. The value 0 means a
 * missing or unreadable time.
 */
#include "common/PackedTime.h"

#include <libxml/tree.h>
#include <libxml/xmlmemory.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/XmlAttributes.h"

namespace {

// The mask keeps a value inside its own bits: hour 32 in 5 bits becomes 0 and leaves the day above
// it alone. Callers that need an error for such input must check the range first.
constexpr TQVPackedTime Field(int value, int bits, int shift) {
  return (static_cast<TQVPackedTime>(static_cast<unsigned>(value)) & ((1ULL << bits) - 1))
         << shift;
}

int Extract(TQVPackedTime time, int bits, int shift) {
  return static_cast<int>((time >> shift) & ((1ULL << bits) - 1));
}

struct LocalNow {
  std::tm tm;
  int millisecond;
};

// Seconds and milliseconds come from one clock reading; two readings could straddle a second and
// put the result almost a second off.
LocalNow GetLocalNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalNow now{};
  const time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &now.tm);
  now.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return now;
}

bool IsElement(const xmlNode* node, const char* name) {
  // Blank text between tags also appears as sibling nodes, so the type is tested before the name.
  return node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The attribute parsed as a packed time; 0 when absent.
TQVPackedTime ReadTimeAttr(const xmlNode* node, const char* name) {
  xmlChar* value = GetXmlAttr(node, name);
  const TQVPackedTime time = ParsePackedTime(reinterpret_cast<const char*>(value));
  // The attribute text belongs to this function and came from libxml2, so it is released with that
  // library's own function.
  xmlFree(value);
  return time;
}

}  // namespace

TQVPackedTime PackTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond) {
  // UnpackTime repeats these widths and shifts, and both must change together. Each shift is the
  // sum of the widths below it: seconds start at 10, minutes at 10 + 6 = 16, hours at 22.
  return Field(millisecond, 10, 0) | Field(second, 6, 10) | Field(minute, 6, 16) |
         Field(hour, 5, 22) | Field(day, 5, 27) | Field(month, 4, 32) | Field(year, 12, 36);
}

void UnpackTime(TQVPackedTime time, int* year, int* month, int* day, int* hour, int* minute,
                int* second, int* millisecond) {
  if (year) *year = Extract(time, 12, 36);
  if (month) *month = Extract(time, 4, 32);
  if (day) *day = Extract(time, 5, 27);
  if (hour) *hour = Extract(time, 5, 22);
  if (minute) *minute = Extract(time, 6, 16);
  if (second) *second = Extract(time, 6, 10);
  if (millisecond) *millisecond = Extract(time, 10, 0);
}

// out must have room for kPackedTimeTextSize bytes. The compact form is 18 characters long with a
// dot at index 14, which ParsePackedTime reads back; it refuses the 23-character form with dashes
// and colons.
void FormatPackedTime(TQVPackedTime time, char* out, int compact) {
  if (!out) return;
  int y, mo, d, h, mi, s, ms;
  UnpackTime(time, &y, &mo, &d, &h, &mi, &s, &ms);
  std::snprintf(out, kPackedTimeTextSize,
                compact ? "%04d%02d%02d%02d%02d%02d.%03d" : "%04d-%02d-%02d %02d:%02d:%02d.%03d",
                y, mo, d, h, mi, s, ms);
}

int ParseDigits(const char* text, int offset, int count) {
  if (!text || offset < 0 || count <= 0) return 0;
  // Makes sure that text + offset is still within the string before the code below reads from
  // there.
  if (strnlen(text, static_cast<std::size_t>(offset)) < static_cast<std::size_t>(offset)) return 0;
  char piece[64];
  if (count > 63) count = 63;
  // Never read past the text's end.
  const std::size_t available = strnlen(text + offset, static_cast<std::size_t>(count));
  std::memcpy(piece, text + offset, available);
  piece[available] = '\0';
  // The copy ends the number after count digits: offset 4 and count 2 in "20140501" give "05", so
  // 5. Leading zeros do not make it octal.
  return std::atoi(piece);
}

// The length alone decides which fields are present, and absent ones become 0: "201405010830" is 1
// May 2014, 08:30:00.000. Month and day must be at least 1, so an accepted time is never 0 and
// cannot be mistaken for a failure.
TQVPackedTime ParsePackedTime(const char* text) {
  if (!text) return 0;
  const std::size_t length = std::strlen(text);
  if (length != 8 && length != 10 && length != 12 && length != 14 && length != 17 &&
      length != 18) {
    return 0;
  }
  // atoi would take a sign, a space or a trailing letter as part of a number
  // ("2014+5+1", "0830X"); every place that holds a digit must hold one. The
  // 18-character form has its one free separator at 14.
  for (std::size_t i = 0; i < length; ++i) {
    if (length == 18 && i == 14) continue;
    if (text[i] < '0' || text[i] > '9') return 0;
  }
  const int year = ParseDigits(text, 0, 4);
  const int month = ParseDigits(text, 4, 2);
  const int day = ParseDigits(text, 6, 2);
  const int hour = length >= 10 ? ParseDigits(text, 8, 2) : 0;
  const int minute = length >= 12 ? ParseDigits(text, 10, 2) : 0;
  const int second = length >= 14 ? ParseDigits(text, 12, 2) : 0;
  const int millisecond =
      length == 17 ? ParseDigits(text, 14, 3) : length == 18 ? ParseDigits(text, 15, 3) : 0;
  // A field out of range would spill into its neighbours and misorder times.
  if (year < 0 || year > 4095 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999) {
    return 0;
  }
  return PackTime(year, month, day, hour, minute, second, millisecond);
}

TQVPackedTime GetPackedLocalTime() {
  const LocalNow now = GetLocalNow();
  // The C library counts years from 1900 and months from 0, while packed times hold the plain
  // calendar numbers.
  return PackTime(now.tm.tm_year + 1900, now.tm.tm_mon + 1, now.tm.tm_mday, now.tm.tm_hour,
                  now.tm.tm_min, now.tm.tm_sec, now.millisecond);
}

int GetSecondsSinceMidnight() {
  const LocalNow now = GetLocalNow();
  return now.tm.tm_hour * 3600 + now.tm.tm_min * 60 + now.tm.tm_sec;
}

int DayOfYear(int year, int month, int day) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int total = day;
  // Adds the full months before the given one. 1 March 2024 gives 31 + 29 + 1 = 61, and 60 in a
  // year that is not a leap year.
  for (int m = 1; m < month && m <= 12; ++m) total += kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  return total;
}

// A missing or empty schedule sets no limit and counts as inside.
int IsInSchedule(TQVPackedTime now, const TQVSchedule* schedule) {
  if (!schedule || schedule->FCount <= 0) return 1;
  for (int i = 0; i < schedule->FCount && i < kScheduleSlots; ++i) {
    // The end is exclusive, so of two adjoining windows only the later contains the shared moment.
    // A missing end time was read as 0, so such a window contains no time; a missing start time,
    // also 0, leaves the window open at the front.
    if (schedule->FStart[i] <= now && now < schedule->FEnd[i]) return 1;
  }
  return 0;
}

// Looks only at starts, in whatever order the windows stand. Inside the last window the answer is
// therefore 0, although IsInSchedule still gives 1.
int IsScheduleAhead(TQVPackedTime now, const TQVSchedule* schedule) {
  if (!schedule || schedule->FCount <= 0) return 1;
  for (int i = 0; i < schedule->FCount && i < kScheduleSlots; ++i) {
    if (now < schedule->FStart[i]) return 1;
  }
  return 0;
}

void ReadSchedules(const xmlNode* element, TQVSchedule* schedule) {
  if (!schedule) return;
  // Every read starts from empty slots, so no time of an earlier read or an
  // earlier window is left behind.
  *schedule = TQVSchedule{};
  if (!element) return;
  for (const xmlNode* list = element->children; list; list = list->next) {
    if (!IsElement(list, "schedules")) continue;
    for (const xmlNode* item = list->children; item; item = item->next) {
      if (!IsElement(item, "schedule")) continue;
      const int slot = schedule->FCount;
      schedule->FStart[slot] = ReadTimeAttr(item, "starttime");
      schedule->FEnd[slot] = ReadTimeAttr(item, "endtime");
      // Once the count has reached kScheduleMaxWindows it stops there, so further windows
      // overwrite one another in the slot at that index and are not counted. The arrays need room
      // for that extra slot.
      if (schedule->FCount < kScheduleMaxWindows) ++schedule->FCount;
    }
  }
}
