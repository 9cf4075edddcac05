#pragma once
// A local date and time packed into 64 bits so that integer order is time
// order, and schedules: lists of time windows read from XML.
#include <cstdint>

#include "common/XmlForward.h"

// Bits 0-9 millisecond, 10-15 second, 16-21 minute, 22-26 hour, 27-31 day,
// 32-35 month, 36-47 year. 0 means "no time" and lies before every time.
using TQVPackedTime = uint64_t;

constexpr int kPackedTimeTextSize = 32;
constexpr int kScheduleSlots = 30;
constexpr int kScheduleMaxWindows = 29;

// Window i is [FStart[i], FEnd[i]).
struct TQVSchedule {
  TQVPackedTime FStart[kScheduleSlots];
  TQVPackedTime FEnd[kScheduleSlots];
  int FCount;
};

// Each field is cut to its bit width, so one field never spills into another.
TQVPackedTime PackTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond);
void UnpackTime(TQVPackedTime time, int* year, int* month, int* day, int* hour, int* minute,
                int* second, int* millisecond);
// out holds kPackedTimeTextSize bytes. compact: "YYYYMMDDhhmmss.mmm", else
// "YYYY-MM-DD hh:mm:ss.mmm".
void FormatPackedTime(TQVPackedTime time, char* out, int compact);
// atoi of count characters of text from offset (at most 63); 0 for null.
int ParseDigits(const char* text, int offset, int count);
// Digits YYYYMMDD[hh[mm[ss[mmm]]]] or YYYYMMDDhhmmss, one separator, mmm.
// Any non-digit where a digit belongs gives 0.
// 0 for a null text, another length, or any field out of its range.
TQVPackedTime ParsePackedTime(const char* text);
TQVPackedTime GetPackedLocalTime();
int GetSecondsSinceMidnight();
int DayOfYear(int year, int month, int day);

// 1 when the schedule has no windows or now lies in one of them.
int IsInSchedule(TQVPackedTime now, const TQVSchedule* schedule);
// 1 when the schedule has no windows or one of them starts after now.
int IsScheduleAhead(TQVPackedTime now, const TQVSchedule* schedule);
// Fills schedule from element's children <schedules><schedule starttime=..
// endtime=../></schedules>: at most kScheduleMaxWindows windows are counted;
// later ones are read into the last slot and not counted. A missing or bad
// attribute leaves its time 0 (no time).
void ReadSchedules(const xmlNode* element, TQVSchedule* schedule);
