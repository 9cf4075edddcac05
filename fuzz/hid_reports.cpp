// What a HID device hands the controllers: byte 0 picks its report
// descriptor (the output report lengths) or a stream of input reports read
// through pages. For the pages, byte 1 gives the number of fields (at most
// 8), each 6 bytes: kind (bits 0-2 type, bit 3 detect field, bits 4-5
// special type, bit 6 output page), offset (32 bits, little-endian, as a
// script may give any), value; then the reports, each a length byte and
// its bytes. Every field is also set on the output pages.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "controllers/HidPages.h"
#include "controllers/HidReportDescriptor.h"

namespace {

void Descriptor(const uint8_t* data, size_t size) {
  THidOutputReportSizes sizes;
  const bool ok = ParseHidOutputReportSizes(data, size, &sizes);
  for (int bytes : sizes.bytes) {
    if (!ok && bytes != 0) std::abort();
    if (bytes != 0 && (bytes < 2 || bytes > kHidReportBytes)) std::abort();
  }
}

void Pages(const uint8_t* data, size_t size) {
  if (size < 1) return;
  QVHidPages pages;
  pages.DefinePage("in", 1);
  pages.DefinePage("out", 0);
  const size_t fields = data[0] % 9;
  size_t at = 1;
  for (size_t f = 0; f < fields && size - at >= 6; ++f, at += 6) {
    const uint8_t kind = data[at];
    const int offset = static_cast<int>(uint32_t(data[at + 1]) | (uint32_t(data[at + 2]) << 8) |
                                        (uint32_t(data[at + 3]) << 16) | (uint32_t(data[at + 4]) << 24));
    const int value = static_cast<int8_t>(data[at + 5]);
    const std::string page = kind & 0x40 ? "out" : "in";
    if (kind & 0x08)
      pages.DefineDetect(page, kind & 7, offset, 1, value);
    else
      pages.DefineAction(page, "f" + std::to_string(f), f % 4, kind & 7, offset, 1, -1, -1, (kind >> 4) & 3);
    pages.CallAction("f" + std::to_string(f), f % 4, float(value) * 1e6f);
  }
  const THidOutputReportSizes declared;
  for (int step = 0; step < 3; ++step) {
    const int bytes = HidPageWriteSize(pages.FOutputPages["out"], &declared, step);
    if (bytes < 0 || bytes > kHidReportBytes || (step == 0 && bytes < 1)) std::abort();
  }
  while (at < size) {
    const size_t n = std::min<size_t>(data[at], size - at - 1);
    pages.ProcessInput(data + at + 1, static_cast<int>(n), [](const std::string&, int deck, float v) {
      if (!std::isfinite(v) || deck < 0 || deck > 3) std::abort();
    });
    at += 1 + n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1)
    Pages(data + 1, size - 1);
  else
    Descriptor(data + 1, size - 1);
  return 0;
}
