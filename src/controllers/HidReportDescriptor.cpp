#include "controllers/HidReportDescriptor.h"

#include "controllers/HidPages.h"

namespace {

// Item prefix: size code in bits 0-1, type in 2-3, tag in 4-7.
constexpr int kMain = 0, kGlobal = 1;
constexpr int kTagOutput = 9;
constexpr int kTagReportSize = 7, kTagReportId = 8, kTagReportCount = 9, kTagPush = 10, kTagPop = 11;
constexpr uint8_t kLongItem = 0xFE;
// A stack deeper than this is no real device's.
constexpr int kMaxPushDepth = 16;
// Bits beyond this for one id cannot fit a page's report anyway; keeps the
// sums far from overflowing.
constexpr uint64_t kBitsCap = uint64_t{1} << 40;

struct TGlobals {
  uint32_t reportSize = 0;
  uint32_t reportCount = 0;
  uint32_t reportId = 0;
};

}  // namespace

bool ParseHidOutputReportSizes(const uint8_t* d, size_t n, THidOutputReportSizes* out) {
  *out = THidOutputReportSizes{};
  if (!d) return false;
  uint64_t bits[256] = {};
  TGlobals g;
  TGlobals stack[kMaxPushDepth];
  int depth = 0;
  size_t i = 0;
  while (i < n) {
    const uint8_t prefix = d[i];
    if (prefix == kLongItem) {
      // Long items carry nothing sizes depend on: skip their data.
      if (n - i < 3 || n - i - 3 < d[i + 1]) return false;
      i += 3 + size_t{d[i + 1]};
      continue;
    }
    const size_t dataBytes = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (n - i - 1 < dataBytes) return false;
    uint32_t data = 0;
    for (size_t k = 0; k < dataBytes; ++k) data |= uint32_t{d[i + 1 + k]} << (8 * k);
    const int type = (prefix >> 2) & 3, tag = prefix >> 4;
    if (type == kMain && tag == kTagOutput) {
      uint64_t& b = bits[g.reportId];
      const uint64_t add = uint64_t{g.reportSize} * g.reportCount;  // < 2^64
      b = add > kBitsCap - b ? kBitsCap : b + add;
    } else if (type == kGlobal) {
      switch (tag) {
        case kTagReportSize: g.reportSize = data; break;
        case kTagReportCount: g.reportCount = data; break;
        case kTagReportId:
          if (data < 1 || data > 255) return false;
          g.reportId = data;
          break;
        case kTagPush:
          if (depth < kMaxPushDepth) stack[depth++] = g;
          break;
        case kTagPop:
          if (depth > 0) g = stack[--depth];
          break;
        default: break;
      }
    }
    i += 1 + dataBytes;
  }
  for (int id = 0; id < 256; ++id) {
    if (bits[id] == 0) continue;
    const uint64_t bytes = 1 + (bits[id] + 7) / 8;
    if (bytes <= uint64_t{kHidReportBytes}) out->bytes[id] = static_cast<int>(bytes);
  }
  return true;
}
