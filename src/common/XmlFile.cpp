#include "common/XmlFile.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <wx/string.h>

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <iomanip>
#include <mutex>
#include <string>
#include <unistd.h>

#include "common/DebugLog.h"
#include "common/QVAtomicFile.h"
#include "common/QVFileSystem.h"
#include "platform/FileIo.h"

namespace {

// Every document is parsed from memory, so libxml2's loader only ever sees
// references made by a document itself: refuse them all.
xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

void PrepareParser() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseExternalEntity);
  });
}

bool ReadWholeFile(const char* path, std::string& out) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = platform::ReadAll(fd, out);
  ::close(fd);
  return ok;
}

constexpr char kFileStart[] =
    "\xEF\xBB\xBF"
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
    "<!-- Halvorsmere data file -->\n";

// Length of the valid UTF-8 character at text (1..4), or -(bytes to skip)
// when the bytes there are malformed: the lead byte and any continuation bytes
// that still fitted, so one bad sequence gives one replacement character.
int Utf8Sequence(const unsigned char* text) {
  const unsigned char c = text[0];
  int length;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    const unsigned char t = text[i];
    const bool ok = i == 1 ? (t >= low && t <= high) : (t >= 0x80 && t <= 0xBF);
    if (!ok) return -i;
  }
  return length;
}

}  // namespace

int OpenXmlFile(const char* path, const char* rootName, xmlDoc** holder, xmlNode** node,
                int descend) {
  if (!path || !rootName || !holder || !node) return 0;
  *holder = nullptr;
  *node = nullptr;
  if (!QVFileSystem::FileExists(path)) return 0;

  xmlDoc* document = ReadXmlDocument(path);
  if (!document) {
    DebugLog("error: XML not parsed successfully '%s'", path);
    return 0;
  }
  xmlNode* root = xmlDocGetRootElement(document);
  if (!root) {
    DebugLog("error: XML is empty '%s'", path);
  } else if (std::strcmp(reinterpret_cast<const char*>(root->name), rootName) != 0) {
    DebugLog("error: XML root node is NOT '%s' in '%s'", rootName, path);
    root = nullptr;
  }
  if (!root) {
    xmlFreeDoc(document);
    return 0;
  }
  *holder = document;
  *node = descend ? root->children : root;
  return 1;
}

xmlDoc* ReadXmlDocument(const char* path) {
  if (!path) return nullptr;
  PrepareParser();
  std::string bytes;
  if (!ReadWholeFile(path, bytes) || bytes.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  return xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path, nullptr,
                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

void CloseXmlFile(xmlDoc* document) {
  if (document) xmlFreeDoc(document);
}

int EscapeXmlText(const char* source, char* destination, int destinationSize) {
  if (!destination || destinationSize < 1) return 0;
  std::size_t used = 0;
  const std::size_t room = static_cast<std::size_t>(destinationSize) - 1;
  auto put = [&](const char* piece, std::size_t n) {
    if (used + n > room) return false;
    std::memcpy(destination + used, piece, n);
    used += n;
    return true;
  };
  const auto* s = reinterpret_cast<const unsigned char*>(source ? source : "");
  bool fits = true;
  while (*s && fits) {
    const unsigned char c = *s;
    if (c < 0x80) {
      const char* entity = nullptr;
      switch (c) {
        case '"': entity = "&quot;"; break;
        case '&': entity = "&amp;"; break;
        case '\'': entity = "&#39;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '\t': entity = "&#x09;"; break;
        case '\n': entity = "&#x0A;"; break;
        case '\r': entity = "&#x0D;"; break;
        default: break;
      }
      if (entity) {
        fits = put(entity, std::strlen(entity));
      } else {
        const char plain = c < 0x20 ? ' ' : static_cast<char>(c);
        fits = put(&plain, 1);
      }
      ++s;
      continue;
    }
    const int n = Utf8Sequence(s);
    if (n < 0) {
      fits = put("\xEF\xBF\xBD", 3);
      s += -n;
    } else {
      // U+FFFE and U+FFFF are not XML characters: leave them out.
      const bool nonCharacter = n == 3 && s[0] == 0xEF && s[1] == 0xBF && (s[2] == 0xBE || s[2] == 0xBF);
      if (!nonCharacter) fits = put(reinterpret_cast<const char*>(s), static_cast<std::size_t>(n));
      s += n;
    }
  }
  destination[used] = '\0';
  return fits ? 1 : 0;
}

int OpenXmlWriterA(QVAtomicFile& out, const char* path) {
  if (!out.Open(path)) return 0;
  out.write(kFileStart, sizeof kFileStart - 1);
  out << std::fixed << std::showpoint << std::setprecision(4);
  return 1;
}

int OpenXmlWriter(QVAtomicFile& out, const wxString& path) {
  return OpenXmlWriterA(out, path.utf8_str().data());
}
