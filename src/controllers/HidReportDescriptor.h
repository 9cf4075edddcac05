#pragma once
// The output report sizes a HID device declares in its report descriptor:
// how many bytes one write of each report id takes (the id byte included),
// so a page goes out at the length the device expects.
//
// Threads: any; a pure function of its input.
#include <cstddef>
#include <cstdint>

struct THidOutputReportSizes {
  // Per report id: the write length, 0 when the device declares no output
  // report of that id (or one longer than a page's report). A device
  // without report ids declares its one report under id 0.
  int bytes[256] = {};
};

// Adds up the Output items of each report id. False, with no sizes, when the
// descriptor is cut short or names a report id outside 1..255.
bool ParseHidOutputReportSizes(const uint8_t* descriptor, size_t size, THidOutputReportSizes* out);
