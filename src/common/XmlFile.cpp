#include "common/XmlFile.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <wx/string.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <iomanip>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The file at path opened for reading, or -1 when it is not a regular file:
// a folder reads as nothing and a pipe would wait for a writer forever, so
// either counts as a file that cannot be read.
int OpenRegularFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool ReadWholeFile(const char* path, std::string& out) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  const bool ok = platform::ReadAll(fd, out);
  ::close(fd);
  return ok;
}

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Logs what is wrong with the root element name (null: none); true when it is
// rootName.
bool CheckRoot(const xmlChar* name, const char* rootName, const char* path) {
  if (!name) {
    DebugLog("error: XML is empty '%s'", path);
    return false;
  }
  if (std::strcmp(reinterpret_cast<const char*>(name), rootName) != 0) {
    DebugLog("error: XML root node is NOT '%s' in '%s'", rootName, path);
    return false;
  }
  return true;
}

struct ElementStream {
  xmlParserCtxtPtr context = nullptr;
  const char* rootName = nullptr;  // null: the root goes to the handler, unchecked
  const char* path = nullptr;
  XmlElementHandler handler = nullptr;
  void* user = nullptr;
  int depth = 0;
  bool wrongRoot = false;
  std::string texts;
  std::vector<std::size_t> offsets;
  std::vector<const char*> pairs;
};

// libxml2 hands the context itself to the document and DTD handlers we keep,
// so our state rides in its private pointer.
ElementStream& StreamOf(void* context) {
  return *static_cast<ElementStream*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

void OnElementStart(void* context, const xmlChar* localName, const xmlChar*, const xmlChar*, int,
                    const xmlChar**, int count, int, const xmlChar** attributes) {
  ElementStream& s = StreamOf(context);
  if (s.wrongRoot) return;
  if (s.depth++ == 0 && s.rootName) {
    if (!CheckRoot(localName, s.rootName, s.path)) {
      s.wrongRoot = true;
      xmlStopParser(s.context);
    }
    return;
  }
  // Each attribute comes as (name, prefix, URI, value, end of value).
  s.texts.clear();
  s.offsets.clear();
  for (int i = 0; i < count; ++i) {
    const xmlChar* const* a = attributes + 5 * i;
    s.offsets.push_back(s.texts.size());
    s.texts.append(reinterpret_cast<const char*>(a[0]));
    s.texts.push_back('\0');
    s.offsets.push_back(s.texts.size());
    s.texts.append(reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3]));
    s.texts.push_back('\0');
  }
  s.pairs.clear();
  for (const std::size_t offset : s.offsets) s.pairs.push_back(s.texts.data() + offset);
  s.handler(s.user, s.depth - 1, reinterpret_cast<const char*>(localName), s.pairs.data(), count);
}

void OnElementEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  --StreamOf(context).depth;
}

constexpr char kFileStart[] =
    "\xEF\xBB\xBF"
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
    "<!-- Halvorsmere data file -->\n";
constexpr char kFileStartCrLf[] =
    "\xEF\xBB\xBF"
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n"
    "<!-- Halvorsmere data file -->\r\n";

// Length of the valid UTF-8 character at text (1..4), or -(bytes to skip)
// when the bytes there are malformed: the lead byte and any continuation bytes
// that still fitted, so one bad sequence gives one replacement character.
// available: bytes there (a NUL ends a NUL-terminated text as a bad byte).
int Utf8Sequence(const unsigned char* text, std::size_t available = 4) {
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
    if (static_cast<std::size_t>(i) >= available) return -i;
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
  if (!CheckRoot(root ? root->name : nullptr, rootName, path)) {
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

namespace {

enum class StreamOutcome { kRead, kMissing, kNotParsed, kWrongRoot };

// Feeds the file at path through the element handler; with rootName null the
// root comes to the handler as well and is not judged. Logs nothing.
StreamOutcome StreamFile(const char* path, const char* rootName, XmlElementHandler handler, void* user) {
  if (!QVFileSystem::FileExists(path)) return StreamOutcome::kMissing;
  PrepareParser();
  const int fd = OpenRegularFile(path);
  // Fed in pieces: libxml2 then drops what it has read, so a file of any size
  // takes little memory and no input limit is reached.
  xmlParserCtxtPtr context = fd >= 0 ? xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, path) : nullptr;
  if (!context) {
    if (fd >= 0) ::close(fd);
    return StreamOutcome::kNotParsed;
  }
  // Without a tree to rebuild them in, references in attribute values are
  // replaced while parsing; external entities stay refused (PrepareParser).
  xmlCtxtUseOptions(context, kParseOptions | XML_PARSE_NOENT);
  // Keep libxml2's document and DTD handlers (entities declared in the file
  // still resolve) but build no tree: elements go to the handler, text and
  // comments nowhere.
  xmlSAXHandler* sax = context->sax;
  sax->startElementNs = OnElementStart;
  sax->endElementNs = OnElementEnd;
  sax->startElement = nullptr;
  sax->endElement = nullptr;
  sax->characters = nullptr;
  sax->ignorableWhitespace = nullptr;
  sax->cdataBlock = nullptr;
  sax->comment = nullptr;
  sax->processingInstruction = nullptr;
  sax->reference = nullptr;
  ElementStream stream;
  stream.context = context;
  stream.rootName = rootName;
  stream.path = path;
  stream.handler = handler;
  stream.user = user;
  context->_private = &stream;

  std::vector<char> chunk(1 << 16);
  bool readOk = true;
  bool failed = false;
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readOk = false;
    if (n <= 0) break;
    if (xmlParseChunk(context, chunk.data(), static_cast<int>(n), 0) != 0) {
      failed = true;
      break;
    }
  }
  ::close(fd);
  if (readOk && !failed) xmlParseChunk(context, nullptr, 0, 1);
  const bool parsed = readOk && context->wellFormed != 0;
  if (context->myDoc) xmlFreeDoc(context->myDoc);
  context->myDoc = nullptr;
  xmlFreeParserCtxt(context);
  if (stream.wrongRoot) return StreamOutcome::kWrongRoot;  // logged when it was met
  return parsed ? StreamOutcome::kRead : StreamOutcome::kNotParsed;
}

}  // namespace

int ReadXmlFileElements(const char* path, const char* rootName, XmlElementHandler handler,
                        void* user) {
  if (!path || !rootName || !handler) return 0;
  const StreamOutcome outcome = StreamFile(path, rootName, handler, user);
  if (outcome == StreamOutcome::kNotParsed) DebugLog("error: XML not parsed successfully '%s'", path);
  return outcome == StreamOutcome::kRead;
}

int StreamXmlFileElements(const char* path, XmlElementHandler handler, void* user) {
  if (!path || !handler) return 0;
  return StreamFile(path, nullptr, handler, user) == StreamOutcome::kRead;
}

namespace {

// What an ASCII character becomes in escaped text: an entity or character
// reference, or null when it stands for itself (control bytes without a
// reference become a blank).
const char* XmlEscapeOf(unsigned char c) {
  switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&#39;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\t': return "&#x09;";
    case '\n': return "&#x0A;";
    case '\r': return "&#x0D;";
    default: return nullptr;
  }
}

}  // namespace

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
      const char* entity = XmlEscapeOf(c);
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

void AppendXmlEscaped(std::string& out, const char* source) {
  if (!source) return;
  // Six bytes per source byte plus one always suffice.
  std::vector<char> buffer(std::strlen(source) * 6 + 1);
  EscapeXmlText(source, buffer.data(), static_cast<int>(buffer.size()));
  out += buffer.data();
}

int AppendXmlEscapedUtf8(std::string& out, std::string_view text) {
  const std::size_t mark = out.size();
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      // A run of printable ASCII that needs no escaping goes in at once.
      std::size_t end = i;
      while (end < n && s[end] >= 0x20 && s[end] < 0x80 && !XmlEscapeOf(s[end])) ++end;
      if (end > i) {
        out.append(text.data() + i, end - i);
        i = end;
        continue;
      }
      if (c == 0) break;  // a NUL-terminated text would end here
      if (const char* entity = XmlEscapeOf(c)) out += entity;
      else out += ' ';
      ++i;
      continue;
    }
    // The three-byte form of a surrogate: what a toolkit string holding a
    // lone one becomes.
    if (c == 0xED && n - i > 1 && s[i + 1] >= 0xA0) {
      out.resize(mark);
      return 0;
    }
    const int length = Utf8Sequence(s + i, n - i);
    if (length < 0) {
      out += "\xEF\xBF\xBD";
      i += static_cast<std::size_t>(-length);
      continue;
    }
    // U+FFFE and U+FFFF are not XML characters: leave them out.
    const bool nonCharacter = length == 3 && c == 0xEF && s[i + 1] == 0xBF && (s[i + 2] == 0xBE || s[i + 2] == 0xBF);
    if (!nonCharacter) out.append(text.data() + i, static_cast<std::size_t>(length));
    i += static_cast<std::size_t>(length);
  }
  return 1;
}

void AppendXmlEscaped(std::string& out, const wxString& text) {
  // Straight from the string's own characters, without a UTF-8 copy first;
  // a character UTF-8 cannot carry (a lone surrogate) sends the whole text
  // the general way, through the toolkit's conversion.
  const std::size_t mark = out.size();
  auto general = [&] {
    out.resize(mark);
    AppendXmlEscaped(out, text.utf8_str().data());
  };
  const std::size_t length = text.length();
  const wchar_t* wide = text.wc_str();
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<uint32_t>(wide[i]);
    if (c == 0) break;  // the UTF-8 text would end here
    if (c < 0x80) {
      if (const char* entity = XmlEscapeOf(static_cast<unsigned char>(c))) out += entity;
      else out += c < 0x20 ? ' ' : static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      if (c >= 0xD800 && c <= 0xDFFF) return general();
      if (c == 0xFFFE || c == 0xFFFF) continue;  // not XML characters
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      return general();
    }
  }
}

int OpenXmlWriterA(QVAtomicFile& out, const char* path, int crlf) {
  if (!out.Open(path)) return 0;
  if (crlf) out.write(kFileStartCrLf, sizeof kFileStartCrLf - 1);
  else out.write(kFileStart, sizeof kFileStart - 1);
  out << std::fixed << std::showpoint << std::setprecision(4);
  return 1;
}

const char* GetXmlFileStart() { return kFileStart; }

int OpenXmlWriter(QVAtomicFile& out, const wxString& path, int crlf) {
  return OpenXmlWriterA(out, path.utf8_str().data(), crlf);
}
