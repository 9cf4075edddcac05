#pragma once
// The report pages a HID controller script defines: an input page is one
// kind of incoming report, recognised by its detect fields; an output page is
// one outgoing report whose named fields the script sets. The controller
// slot (CQVHardwareController) owns one QVHidPages and does the device I/O;
// this file holds the page model, the field coding and the matching.
//
// Threads: GUI thread only (script calls and the controller tick). Every
// member is written and read there.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

// Field types and their codes.
enum : int { kHidBit = 0, kHidByte = 1, kHidUByte = 2, kHidWord = 3, kHidUWord = 4, kHidDWord = 5 };
// Special types of an action.
enum : int { kHidPlain = 0, kHidEncoder = 1, kHidJogWheel = 2 };

// A page's report: byte 0 is the report id, field offsets count from byte 1.
constexpr int kHidReportBytes = 256;

struct TQVHidField {
  int specialType = kHidPlain;
  int type = kHidBit;
  int offset = 0;  // in units of the type's width
  int size = 1;    // elements; only 1 (or less) is supported
  int value = 0;   // detect: expected or fixed value; action: last value
  float min = -1.0f;
  float max = -1.0f;
  int read = 1;  // action: a value has been read
};

// Fields keyed by (deck, name), ordered by deck, then name byte by byte.
using THidFieldKey = std::pair<int, std::string>;
using THidFieldMap = std::map<THidFieldKey, TQVHidField>;

struct TQVHidPage {
  THidFieldMap detect;
  THidFieldMap actions;
  uint8_t report[kHidReportBytes] = {};
  int dirty = 0;
  // Output only: which write size is tried (CQVHardwareController picks the
  // sizes; past the last one the page is no longer sent) and how many
  // writes at that size failed in a row.
  int sizeStep = 0;
  int failedWrites = 0;
};

using THidPageMap = std::map<std::string, TQVHidPage>;

// "byte" 1, "ubyte" 2, "word" 3, "uword" 4, "dword" 5, any other text 0.
int ParseHidFieldType(const char* name);
// "encoder"/"enc" 1, "jog-wheel"/"jogwheel"/"jw" 2, anything else or null 0.
int ParseHidSpecialType(const char* name);

// Reads one field from data[0..dataSize). 1 and *out, or 0 when the size is
// above 1 or the field's bytes lie outside the data. Offsets are scaled in
// 64 bits, so no script offset can wrap into the data.
int ReadHidField(const uint8_t* data, int dataSize, int type, int offset, int size, int* out);
// Writes one field into a page's report, offsets counting from its byte 1
// (a byte field at offset -1 is the report id). 1 when written.
int WriteHidField(uint8_t (&report)[kHidReportBytes], int type, int offset, int size, int value);
// The byte past the last one a field touches in a page's report (its byte 1
// holding offset 0); 0 for a field that touches none.
int HidFieldReportEnd(const TQVHidField& field);
// A plain action's raw value mapped for the script: bit 0 or 1; unsigned
// r / max; signed min..0..max onto 0..0.5..1. A zero bound gives 0.
float HidFieldToNormalizedValue(const TQVHidField& field, int raw);

struct THidOutputReportSizes;

// The length of a page's report write at a given try: step 0 the length the
// device's descriptor declares for the page's report id (when known), then
// the report up to the last byte the page's fields touch; 0 once the steps
// are used up.
int HidPageWriteSize(const TQVHidPage& page, const THidOutputReportSizes* declared, int step);

class QVHidPages {
 public:
  // What a changed action reports: an integer raw value made into a number.
  using TActionSink = std::function<void(const std::string& action, int deck, float value)>;

  // 1 when made; 0 (logged) when the name is taken by either kind.
  int DefinePage(const std::string& name, int isInput);
  // 1 when filed; 0 (logged) when the page does not exist.
  int DefineDetect(const std::string& page, int type, int offset, int size, int value);
  // 1 when filed; 0 (logged) when the page is missing or the action exists.
  int DefineAction(const std::string& page, const std::string& action, int deck, int type, int offset, int size,
                   float min, float max, int specialType);
  // Sets the action on every output page that holds it (marking the page
  // dirty); logs when none does.
  int CallAction(const std::string& action, int deck, float value);
  // Finds the first input page that the report matches and reports its
  // changed actions through sink.
  void ProcessInput(const uint8_t* report, int size, const TActionSink& sink);
  void Clear();

  THidPageMap FInputPages;
  THidPageMap FOutputPages;

 private:
  TQVHidPage* FindPage(const std::string& name);
};
