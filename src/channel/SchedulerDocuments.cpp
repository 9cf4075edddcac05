/*
 * Turns scheduler replies into clip, folder and profile records. A raw reply first goes through
 * ExtractSchedulerDocument; the resulting text goes to one of the parsers, each of which opens it
 * with OpenDocument, checks the root name and copies attributes into its out argument. A status
 * other than kLHDocumentOk means the out argument was not touched. Clip names are resolved against
 * the given folders while reading, so the folders must be known before a list is parsed.
 */
#include "channel/SchedulerDocuments.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/DebugLog.h"
#include "common/XmlAttributes.h"

namespace {

// NONET keeps the parser from fetching anything over the network; the other two silence its own
// messages, as failures are reported by status.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Frees the whole tree at once. Every node pointer belongs to the document, so the holder must
// outlive the root and all nodes reached from it.
struct DocumentFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

// The parsed document and its root, or a failure status.
int OpenDocument(const std::string& text, const char* rootName, Document* holder,
                 xmlNode** root) {
  if (text.empty()) return kLHDocumentNotParsed;
  holder->reset(xmlReadMemory(text.data(), static_cast<int>(text.size()), "noname.xml", nullptr,
                              kParseOptions));
  if (!*holder) return kLHDocumentNotParsed;
  *root = xmlDocGetRootElement(holder->get());
  if (!*root) return kLHDocumentEmpty;
  if (!IsXmlElement(*root, rootName)) return kLHDocumentWrongRoot;
  return kLHDocumentOk;
}

// found separates a missing attribute from an empty one; both return an empty string. The text is
// copied, so the result outlives the document.
std::string DocumentAttr(const xmlNode* node, const char* name, int* found = nullptr) {
  XmlText value(GetXmlAttr(node, name));
  if (found) *found = value ? 1 : 0;
  return value ? std::string(XmlChars(value)) : std::string();
}

// The fallback applies only when the attribute is absent; one that is present but not numeric
// reads as 0.
int AttrInt(const xmlNode* node, const char* name, int missing) {
  int found = 0;
  const std::string text = DocumentAttr(node, name, &found);
  return found ? std::atoi(text.c_str()) : missing;
}

// A null node gives null, which lets lookups be nested without a test between them.
const xmlNode* Child(const xmlNode* node, const char* name) {
  for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next)
    if (IsXmlElement(c, name)) return c;
  return nullptr;
}

// The leading slash is tested before stat, so a relative name is never tried against the current
// folder.
int IsExistingFullPath(const std::string& path) {
  struct stat info;
  return !path.empty() && path[0] == '/' && stat(path.c_str(), &info) == 0;
}

// A clip time in the range the cue points can hold; lowest is the smallest
// value kept (0 for a start, -1, "none", for a finish).
int ClipTimeInRange(int ms, int lowest, const char* what, const std::string& file) {
  if (ms >= lowest && ms <= kMaxClipMs) return ms;
  const int kept = ms < lowest ? lowest : kMaxClipMs;
  DebugLog("warning: clip '%s': %s %d ms is out of range, %d ms taken", file.c_str(), what, ms, kept);
  return kept;
}

// Without a PLAY-CLIP the clip keeps its empty file name and default times. The name is resolved
// first because the range warnings quote it.
void ReadPlayClip(const xmlNode* clip, const TLHClipFolders& folders, TLHMediaClip* out) {
  const xmlNode* play = Child(Child(clip, "PLAY"), "PLAY-CLIP");
  if (!play) return;
  out->fileName = ResolveClipFileName(DocumentAttr(play, "FILE-NAME"), folders);
  out->startMs = ClipTimeInRange(AttrInt(play, "START", 0), 0, "START", out->fileName);
  out->finishMs = ClipTimeInRange(AttrInt(play, "FINISH", -1), -1, "FINISH", out->fileName);
}

void ReadInfo(const xmlNode* info, TLHMediaClip* out) {
  if (!info) return;
  out->artist = DocumentAttr(info, "ARTIST");
  out->title = DocumentAttr(info, "NAME");
  out->bpmText = DocumentAttr(info, "BPM");
  out->year = DocumentAttr(info, "YEAR");
  out->bpm = static_cast<float>(std::atof(out->bpmText.c_str()));
  out->genre[0] = AttrInt(info, "GENRE1", -1);
  out->genre[1] = AttrInt(info, "GENRE2", -1);
  out->genre[2] = AttrInt(info, "GENRE3", -1);
  out->explicitFlag = GetXmlAttrBool(info, "EXPLICIT", nullptr);
  out->allowDuplicates = GetXmlAttrBool(info, "allow-duplicates-in-playlist", nullptr);
  out->lengthMs = AttrInt(info, "LENGTH", 0);
  int found = 0;
  const std::string gain = DocumentAttr(info, "GAIN", &found);
  out->gainDb = found ? static_cast<float>(std::atof(gain.c_str())) : 0.0f;
  // The colour is a decimal number with red in the lowest byte: 255 is pure red, 16711680 pure
  // blue. Without the attribute the colour stays as it was.
  const std::string colour = DocumentAttr(info, "COLOR", &found);
  if (found) {
    const unsigned long bgr = std::strtoul(colour.c_str(), nullptr, 10);
    out->red = static_cast<unsigned char>(bgr & 0xFF);
    out->green = static_cast<unsigned char>((bgr >> 8) & 0xFF);
    out->blue = static_cast<unsigned char>((bgr >> 16) & 0xFF);
  }
}

}  // namespace

std::string ExtractSchedulerDocument(const std::string& reply) {
  // When no line begins with '<' the start stays 0 and the whole reply is kept; a '<' as the very
  // first byte gives the same result unless a later line begins with one.
  std::size_t start = 0;
  for (std::size_t i = 1; i < reply.size(); ++i) {
    if (reply[i] == '<' && (reply[i - 1] == '\r' || reply[i - 1] == '\n')) {
      start = i;
      break;
    }
  }
  std::string body = reply.substr(start);
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(body[i]);
    if (c == 0x60) {
      out += '\'';
    } else if (c == 0xC2 && i + 1 < body.size() && static_cast<unsigned char>(body[i + 1]) == 0xB4) {
      out += '\'';
      // Skips the second byte of the UTF-8 acute accent C2 B4, which would otherwise yield a
      // second apostrophe.
      ++i;
    } else if (c == 0xB4) {
      out += '\'';
    } else {
      out += body[i];
    }
  }
  return out;
}

std::string ResolveClipFileName(const std::string& name, const TLHClipFolders& folders) {
  if (name.empty() || IsExistingFullPath(name)) return name;
  // The ending is compared with case, and the folder is joined without adding a separator, so it
  // must end with one: "a.m3e" becomes "c:\clips\mp3\a.m3e" with the default folders.
  const bool mp3 = name.size() >= 4 && name.compare(name.size() - 4, 4, ".m3e") == 0;
  return (mp3 ? folders.mp3 : folders.mpeg) + name;
}

int ParseLHPlaylistPaths(const std::string& document, TLHClipFolders* folders) {
  Document holder;
  xmlNode* root = nullptr;
  const int status = OpenDocument(document, "MEDIA-CLIP-PLAYLIST", &holder, &root);
  if (status != kLHDocumentOk) return status;
  int found = 0;
  // Each folder is replaced on its own, so a document naming just one leaves the other at its
  // earlier value. An attribute that is present but empty does replace it.
  std::string path = DocumentAttr(root, "MP3-CLIPS-PATH", &found);
  if (found) folders->mp3 = path;
  path = DocumentAttr(root, "MPEG-CLIPS-PATH", &found);
  if (found) folders->mpeg = path;
  return kLHDocumentOk;
}

int ParseLHMediaList(const std::string& document, int libraryMode, const TLHClipFolders& folders,
                     TLHMediaListDocument* out) {
  Document holder;
  xmlNode* root = nullptr;
  const int status = OpenDocument(document, "MEDIA-CLIP-PLAYLIST", &holder, &root);
  if (status != kLHDocumentOk) return status;
  if (libraryMode) {
    int found = 0;
    const std::string watershed = DocumentAttr(root, "WATERSHED", &found);
    // A missing WATERSHED and an unusable one both end as -1.
    out->watershed = found ? ParseLHWatershed(watershed) : -1;
  }
  for (const xmlNode* c = root->children; c; c = c->next) {
    if (!IsXmlElement(c, "MEDIA-CLIP")) continue;
    TLHMediaClip clip;
    if (libraryMode) clip.newFlag = GetXmlAttrBool(c, "NEW", nullptr);
    ReadPlayClip(c, folders, &clip);
    ReadInfo(Child(c, "INFO"), &clip);
    // A clip without a file name is still appended; choosing which clips to accept is left to the
    // caller.
    out->clips.push_back(std::move(clip));
  }
  return kLHDocumentOk;
}

int ParseLHProfiles(const std::string& document, std::vector<TLHProfile>* out) {
  Document holder;
  xmlNode* root = nullptr;
  const int status = OpenDocument(document, "MEDIA-CLIP-PLAYLIST", &holder, &root);
  if (status != kLHDocumentOk) return status;
  // The limit counts entries already in out, so a vector that arrives part full takes fewer new
  // ones.
  for (const xmlNode* c = root->children; c && out->size() < kMaxLHProfiles; c = c->next) {
    if (!IsXmlElement(c, "MEDIA-CLIP")) continue;
    TLHProfile p;
    p.uid = DocumentAttr(c, "UID");
    if (p.uid.size() > 63) p.uid.resize(63);
    p.isProfile = GetXmlAttrBool(c, "PROFILE", nullptr);
    if (const xmlNode* info = Child(c, "INFO")) {
      p.name = DocumentAttr(info, "NAME");
      const int start = AttrInt(info, "StartTime", 0);
      const int finish = AttrInt(info, "FinishTime", 0);
      // Clock numbers are hours and minutes side by side: 930 is 09:30, or 34200 seconds. Missing
      // and negative values give 0.
      p.startSeconds = start < 1 ? 0 : LHClockToSeconds(start);
      p.finishSeconds = finish < 1 ? 0 : LHClockToSeconds(finish);
      const int day = AttrInt(info, "DayOfWeek", 0);
      // Shifts the day by one place in a week of 1 to 7: 1 becomes 7, 2 becomes 1 and 7 becomes 6.
      // 0 means no day is set.
      p.dayOfWeek = day >= 1 ? (day + 5) % 7 + 1 : 0;
      p.maximumOverrideSeconds =
          LHClockToSeconds(std::atoi(DocumentAttr(info, "MaximumOverrideDuration").c_str()));
      // An absent or unreadable duration reads as 0, so it gets the one-hour default here too.
      if (p.maximumOverrideSeconds < 60) p.maximumOverrideSeconds = 3600;
      p.createDate = ParsePackedTime(DocumentAttr(info, "CreateDate").c_str());
      p.inDate = ParsePackedTime(DocumentAttr(info, "INDATE").c_str());
      p.outDate = ParsePackedTime(DocumentAttr(info, "OUTDATE").c_str());
    } else {
      p.maximumOverrideSeconds = 3600;
    }
    out->push_back(std::move(p));
  }
  return kLHDocumentOk;
}

int ParseLHClipDetails(const std::string& document, const TLHClipFolders& folders,
                       TLHMediaClip* out) {
  Document holder;
  xmlNode* root = nullptr;
  const int status = OpenDocument(document, "MEDIA-CLIP", &holder, &root);
  if (status != kLHDocumentOk) return status;
  out->newFlag = GetXmlAttrBool(root, "NEW", nullptr);
  ReadPlayClip(root, folders, out);
  if (const xmlNode* info = Child(root, "INFO")) {
    ReadInfo(info, out);
    int found = 0;
    // NEW may stand on the root or on INFO; INFO wins, but only when it carries the attribute, so
    // the root's value survives otherwise.
    const int isNew = GetXmlAttrBool(info, "NEW", &found);
    if (found) out->newFlag = isNew;
  }
  return kLHDocumentOk;
}

int ParseLHWatershed(const std::string& text) {
  // "21:30" gives 21 * 3600 + 30 * 60 = 77400. The minutes are read from the fourth character
  // whatever the separator is, and a text of two or three characters counts as a full hour.
  if (text.size() < 2) return -1;
  const int hours = std::atoi(text.substr(0, 2).c_str());
  const int minutes = text.size() > 3 ? std::atoi(text.c_str() + 3) : 0;
  // Out-of-range clock texts are treated as no watershed at all.
  if (hours < 0 || hours > 24 || minutes < 0 || minutes > 59) return -1;
  return hours * 3600 + minutes * 60;
}

int LHClockToSeconds(int value) {
  // Bounded so that absurd numbers cannot overflow.
  if (value < 0 || value > 1000000) return 0;
  // Each full hundred stands for 60 minutes, so 40 are taken off per hour: 1745 becomes 1745 - 17
  // * 40 = 1065 minutes, or 63900 seconds.
  return (value - (value / 100) * 40) * 60;
}
