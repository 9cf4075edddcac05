/*
 * Turns raw report bytes into named values and named values back into report bytes. A page has to
 * be defined before its detect fields and actions, which are refused while it is missing. An
 * incoming report is held against the detect fields, and the actions of the first page that
 * matches are decoded, compared with their last values and handed to the sink. An outgoing value
 * goes into the page's stored report, and the page is marked dirty for the owner to send. Reads,
 * writes and length sums share one calculation of where a field lies.
 */
#include "controllers/HidPages.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/DebugLog.h"
#include "controllers/HidReportDescriptor.h"

namespace {

// Where a field's bytes start (in 64 bits: offsets come from scripts) and how
// many it has; false for a field that has no bytes (a negative bit offset or
// an unknown type).
bool FieldBytes(int type, int offset, int64_t* start, int* width) {
  switch (type) {
    case kHidBit:
      // Division rounds toward zero, so bit offset -1 would otherwise land in byte 0 with a shift
      // of 8.
      if (offset < 0) return false;
      *start = offset / 8;
      *width = 1;
      return true;
    case kHidByte:
    case kHidUByte:
      *start = offset;
      *width = 1;
      return true;
    // A word at offset 3 starts at byte 6, a dword at offset 3 at byte 12.
    case kHidWord:
    case kHidUWord:
      *start = int64_t{2} * offset;
      *width = 2;
      return true;
    case kHidDWord:
      *start = int64_t{4} * offset;
      *width = 4;
      return true;
    default:
      return false;
  }
}

// With a size of 64, a two-byte field fits at start 62 and fails at 63. The sum is made in 64
// bits, so a huge offset cannot wrap back inside.
bool Inside(int64_t start, int width, int64_t size) { return start >= 0 && start + width <= size; }

struct TRange {
  float min, max;
};

TRange DefaultRange(int type) {
  switch (type) {
    case kHidByte: return {-128.0f, 127.0f};
    case kHidUByte: return {0.0f, 255.0f};
    case kHidWord: return {-32768.0f, 32767.0f};
    case kHidUWord: return {0.0f, 65535.0f};
    case kHidDWord: return {-2147483648.0f, 2147483647.0f};
    default: return {0.0f, 1.0f};
  }
}

// Keeps infinity and NaN away from the sink when a script gives a zero bound. The 0 is the
// quotient's alone: a signed field with that bound comes out at 0.5.
float Quotient(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// A script's value as the field's integer: truncated toward zero, saturated
// at the 32-bit range, NaN 0.
int TruncateToInt(float value) {
  if (std::isnan(value)) return 0;
  // Converting a float outside the int range is undefined, so both ends are caught before the
  // cast. INT_MAX has no exact float; 2147483648 is the nearest one above it.
  if (value >= 2147483648.0f) return INT_MAX;
  if (value <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(value);
}

// The name holds the field's place but not its value. Defining the same place twice on a page
// therefore replaces the expected value instead of adding a second condition that could contradict
// the first.
std::string DetectName(int type, int offset, int size) {
  char name[64];
  std::snprintf(name, sizeof name, "type%d-offset%d-size%d", type, offset, size);
  return name;
}

}  // namespace

int ParseHidFieldType(const char* name) {
  if (!name) return kHidBit;
  static constexpr struct {
    const char* name;
    int type;
  } kTypes[] = {{"byte", kHidByte}, {"ubyte", kHidUByte}, {"word", kHidWord}, {"uword", kHidUWord},
                {"dword", kHidDWord}};
  for (const auto& t : kTypes)
    if (std::strcmp(name, t.name) == 0) return t.type;
  return kHidBit;
}

int ParseHidSpecialType(const char* name) {
  if (!name) return kHidPlain;
  if (!std::strcmp(name, "encoder") || !std::strcmp(name, "enc")) return kHidEncoder;
  if (!std::strcmp(name, "jog-wheel") || !std::strcmp(name, "jogwheel") || !std::strcmp(name, "jw"))
    return kHidJogWheel;
  return kHidPlain;
}

// Offset 0 is data[0] here, without the skip over a report id that WriteHidField makes. When 0 is
// returned, out is left untouched.
int ReadHidField(const uint8_t* data, int dataSize, int type, int offset, int size, int* out) {
  if (size > 1) return 0;
  int64_t start = 0;
  int width = 0;
  if (!FieldBytes(type, offset, &start, &width)) {
    *out = 0;  // a negative bit offset or an unknown type reads 0
    return 1;
  }
  if (!data || !Inside(start, width, dataSize)) return 0;
  const uint8_t* p = data + start;
  switch (type) {
    // Bits count from the most significant one: offset 10 is byte 1 with mask 1 << 5. The bit
    // stays in its place, so when set it reads 32, not 1, and HidFieldToNormalizedValue tests for
    // non-zero.
    case kHidBit: *out = p[0] & (1 << (7 - offset % 8)); break;
    case kHidByte: *out = static_cast<int8_t>(p[0]); break;
    case kHidUByte: *out = p[0]; break;
    // The low byte comes first. Bytes FF FF join to 65535, and the cast to 16 bits makes that -1.
    case kHidWord: *out = static_cast<int16_t>(p[0] | (p[1] << 8)); break;
    case kHidUWord: *out = p[0] | (p[1] << 8); break;
    // Only a dword gets here, since FieldBytes turned the other codes away. The bytes are widened
    // to unsigned first because shifting an int into its sign bit could overflow.
    default:
      *out = static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                  (uint32_t(p[3]) << 24));
      break;
  }
  return 1;
}

int WriteHidField(uint8_t (&report)[kHidReportBytes], int type, int offset, int size, int value) {
  if (size > 1) return 0;
  int64_t start = 0;
  int width = 0;
  if (!FieldBytes(type, offset, &start, &width)) return 0;
  start += 1;  // offsets count from byte 1; byte 0 is the report id
  // A byte field fits from offset -1 to 254. A word at offset -1 would start at -2 + 1 = -1 and is
  // refused.
  if (!Inside(start, width, kHidReportBytes)) return 0;
  uint8_t* p = report + start;
  if (type == kHidBit) {
    const int mask = 1 << (7 - offset % 8);
    // The other seven bits may belong to other fields, so they are kept.
    p[0] = static_cast<uint8_t>(value != 0 ? p[0] | mask : p[0] & ~mask);
    return 1;
  }
  // Unsigned shifts split a negative value into its two's complement bytes. Bytes beyond the width
  // are dropped: 300 in a byte field is stored as 44.
  const auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
  return 1;
}

// Makes the same tests as WriteHidField, so a field that cannot be written does not lengthen the
// report. A word at offset 3 starts at byte 7 and gives 9.
int HidFieldReportEnd(const TQVHidField& field) {
  int64_t start = 0;
  int width = 0;
  if (field.size > 1 || !FieldBytes(field.type, field.offset, &start, &width)) return 0;
  start += 1;
  return Inside(start, width, kHidReportBytes) ? static_cast<int>(start + width) : 0;
}

float HidFieldToNormalizedValue(const TQVHidField& field, int raw) {
  const float r = static_cast<float>(raw);
  switch (field.type) {
    case kHidBit: return raw != 0 ? 1.0f : 0.0f;
    case kHidUByte:
    case kHidUWord: return Quotient(r, field.max);
    case kHidByte:
    case kHidWord:
    case kHidDWord:
      // Each side is scaled by its own bound, so uneven limits such as -128 and 127 still reach 0
      // and 1. With those limits, -64 gives (1 + 64 / -128) * 0.5 = 0.25.
      return raw >= 0 ? (1.0f + Quotient(r, field.max)) * 0.5f : (1.0f + Quotient(-r, field.min)) * 0.5f;
    default: return 0.0f;
  }
}

int HidPageWriteSize(const TQVHidPage& page, const THidOutputReportSizes* declared, int step) {
  // The report id takes a byte even when the page has no fields.
  int touched = 1;
  for (const THidFieldMap* fields : {&page.detect, &page.actions})
    for (const auto& [key, field] : *fields) {
      const int end = HidFieldReportEnd(field);
      if (end > touched) touched = end;
    }
  // The id is taken from the report itself, so it must have been written there before the declared
  // length can be found.
  const int fromDescriptor = declared ? declared->bytes[page.report[0]] : 0;
  int sizes[2];
  int count = 0;
  if (fromDescriptor > 0) sizes[count++] = fromDescriptor;
  // Equal lengths count as one try. With 64 declared and 9 touched, steps 0, 1 and 2 give 64, 9
  // and 0; with 9 and 9 they give 9, 0 and 0.
  if (count == 0 || sizes[0] != touched) sizes[count++] = touched;
  return step >= 0 && step < count ? sizes[step] : 0;
}

// DefinePage keeps a name from being in both maps, so the search order does not matter. The
// pointer stays good while other pages are added, because map entries do not move, but not past
// Clear.
TQVHidPage* QVHidPages::FindPage(const std::string& name) {
  auto in = FInputPages.find(name);
  if (in != FInputPages.end()) return &in->second;
  auto out = FOutputPages.find(name);
  if (out != FOutputPages.end()) return &out->second;
  DebugLog("error: HID page name='%s' does NOT exist (looked in both in/out pages)", name.c_str());
  return nullptr;
}

int QVHidPages::DefinePage(const std::string& name, int isInput) {
  if (FInputPages.count(name)) {
    DebugLog("error: HID page name='%s' already exists (defined as an 'IN' page)", name.c_str());
    return 0;
  }
  if (FOutputPages.count(name)) {
    DebugLog("error: HID page name='%s' already exists (defined as an 'OUT' page)", name.c_str());
    return 0;
  }
  (isInput ? FInputPages : FOutputPages).emplace(name, TQVHidPage{});
  return 1;
}

int QVHidPages::DefineDetect(const std::string& pageName, int type, int offset, int size, int value) {
  TQVHidPage* page = FindPage(pageName);
  if (!page) return 0;
  TQVHidField field;
  field.type = type;
  field.offset = offset;
  field.size = size;
  field.value = value;
  page->detect[{-1, DetectName(type, offset, size)}] = field;
  // An output page has nothing to recognise, so the value is a constant placed in the report at
  // once, such as the report id at byte offset -1. The page is not marked dirty by this.
  if (FOutputPages.count(pageName)) WriteHidField(page->report, type, offset, size, value);
  return 1;
}

int QVHidPages::DefineAction(const std::string& pageName, const std::string& action, int deck, int type,
                             int offset, int size, float min, float max, int specialType) {
  TQVHidPage* page = FindPage(pageName);
  if (!page) return 0;
  const THidFieldKey key{deck, action};
  if (page->actions.count(key)) {
    DebugLog("error: HID action name='%s' already exists", action.c_str());
    return 0;
  }
  const TRange range = DefaultRange(type);
  TQVHidField field;
  field.specialType = specialType;
  field.type = type;
  field.offset = offset;
  field.size = size;
  field.value = 0;
  // The bounds default separately: a ubyte given -1 and 127 gets 0..127.
  field.min = min == -1.0f ? range.min : min;
  field.max = max == -1.0f ? range.max : max;
  // A bit starts as already read with value 0, so a first report with the bit clear is silent.
  // Wider types have no known start value and wait for a first reading.
  field.read = type == kHidBit ? 1 : 0;
  page->actions.emplace(key, field);
  return 1;
}

int QVHidPages::CallAction(const std::string& action, int deck, float value) {
  bool found = false;
  const THidFieldKey key{deck, action};
  for (auto& [name, page] : FOutputPages) {
    auto it = page.actions.find(key);
    if (it == page.actions.end()) continue;
    TQVHidField& field = it->second;
    field.value = TruncateToInt(value);
    WriteHidField(page.report, field.type, field.offset, field.size, field.value);
    page.dirty = 1;
    found = true;
  }
  if (!found)
    DebugLog("error: action NOT found - callHidPageAction actionName=%s, deck=%d, value=%f", action.c_str(), deck,
             double(value));
  return 1;
}

void QVHidPages::ProcessInput(const uint8_t* report, int size, const TActionSink& sink) {
  TQVHidPage* match = nullptr;
  // Pages are tried in name order. One without detect fields matches every report, so pages after
  // it are not reached.
  for (auto& [name, page] : FInputPages) {
    bool all = true;
    for (const auto& [key, field] : page.detect) {
      int v = 0;
      // A report too short to hold the field counts as a mismatch.
      if (!ReadHidField(report, size, field.type, field.offset, field.size, &v) || v != field.value) {
        all = false;
        break;
      }
    }
    if (all) {
      match = &page;
      break;
    }
  }
  if (!match) return;
  // Reported after the walk: the script may define pages or actions from
  // its callback.
  struct TReport {
    std::string action;
    int deck;
    float value;
  };
  // The entries copy the action names, so a sink that calls Clear leaves the rest of the list
  // intact.
  std::vector<TReport> reports;
  for (auto& [key, field] : match->actions) {
    int r = 0;
    // An action that lies past the end of a short report keeps its last value.
    if (!ReadHidField(report, size, field.type, field.offset, field.size, &r)) continue;
    if (r == field.value && field.read) continue;
    // The first reading becomes the starting point before a difference is taken. An encoder then
    // moves by 0 and stays quiet, while a plain action still reports its value.
    if (!field.read) {
      field.value = r;
      field.read = 1;
    }
    if (field.specialType == kHidPlain) {
      field.value = r;
      reports.push_back({key.second, key.first, HidFieldToNormalizedValue(field, r)});
    } else if (field.specialType == kHidEncoder || field.specialType == kHidJogWheel) {
      // A counter that wrapped moves by the short way round.
      const double range = double(field.max) - double(field.min) + 1.0;
      double d = double(r) - double(field.value);
      // For a ubyte the range is 256: going from 250 to 3 gives -247, which is beyond 128, so 256
      // is added and the sink gets 9. The way back gives -9.
      if (std::fabs(d) > range / 2) d += d > 0 ? -range : range;
      if (d != 0) reports.push_back({key.second, key.first, static_cast<float>(d)});
      field.value = r;
    } else {
      // An unknown special type has its value followed but reports nothing.
      field.value = r;
    }
  }
  for (const TReport& r : reports) sink(r.action, r.deck, r.value);
}

void QVHidPages::Clear() {
  FInputPages.clear();
  FOutputPages.clear();
}
