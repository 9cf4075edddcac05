// Packed times and schedules as page and scheduler files carry them: byte 0
// picks a time text or a schedule element (XML), the rest is the text.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "common/PackedTime.h"

namespace {

void Time(const std::string& text) {
  const TQVPackedTime time = ParsePackedTime(text.c_str());
  if (time == 0) return;
  // A text that reads as a time is that time written out: the compact form,
  // cut to the text's length (the 18-character form keeps its own separator).
  char compact[kPackedTimeTextSize];
  FormatPackedTime(time, compact, 1);
  std::string expected(compact);  // "YYYYMMDDhhmmss.mmm"
  if (text.size() == 17) expected.erase(14, 1);
  else if (text.size() == 18) expected[14] = text[14];
  else expected.resize(text.size());
  if (expected != text) std::abort();
  if (ParsePackedTime(compact) != time) std::abort();
}

void Schedule(const std::string& xml) {
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "page.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return;
  TQVSchedule schedule;
  ReadSchedules(xmlDocGetRootElement(doc), &schedule);
  if (schedule.FCount < 0 || schedule.FCount > kScheduleMaxWindows) std::abort();
  const TQVPackedTime now = PackTime(2014, 5, 9, 21, 0, 0, 0);
  IsInSchedule(now, &schedule);
  IsScheduleAhead(now, &schedule);
  xmlFreeDoc(doc);
}

void Silent(void*, const char*, ...) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  xmlSetGenericErrorFunc(nullptr, &Silent);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1)
    Schedule(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  else
    Time(hmfuzz::Text(data + 1, size - 1));
  return 0;
}
