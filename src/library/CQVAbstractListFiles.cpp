// List files of CQVAbstractList: the ".zrl" writer (to a file or to memory),
// its reader and the M3U playlist reader.
#include <wx/string.h>

#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/DebugLog.h"
#include "common/QVAtomicFile.h"
#include "common/QVFileSystem.h"
#include "common/Utf.h"
#include "common/XmlAttributes.h"
#include "common/XmlFile.h"
#include "library/CQVAbstractList.h"
#include "library/ListFilePreload.h"
#include "library/SongTagInfo.h"

namespace {

// Longest M3U line, in bytes; longer lines are skipped whole.
constexpr std::size_t kM3uLineLimit = 1023;

void AppendInt(std::string& out, long long value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

void AppendAttr(std::string& out, const char* key, long long value) {
  out += key;
  out += "=\"";
  AppendInt(out, value);
  out += "\" ";
}

void AppendTextAttr(std::string& out, const char* key, const wxString& value) {
  out += key;
  out += "=\"";
  AppendXmlEscaped(out, value);
  out += "\" ";
}

// A row's text as the attribute value: escaped UTF-8 of at most limit
// characters (only the written copy is cut; the row keeps its whole text).
void AppendRowTextAttr(std::string& out, const char* key, std::string_view stored, std::size_t limit) {
  out += key;
  out += "=\"";
  // Counts characters: every byte but a continuation byte starts one.
  std::size_t characters = 0, end = 0;
  for (; end < stored.size(); ++end)
    if ((static_cast<unsigned char>(stored[end]) & 0xC0) != 0x80 && ++characters > limit) break;
  // The stored form is UTF-8 except for a lone surrogate, which only the
  // toolkit's conversion writes as before.
  if (!AppendXmlEscapedUtf8(out, stored.substr(0, end)))
    AppendXmlEscaped(out, RowTextFromBytes(stored.substr(0, end)));
  out += "\" ";
}

void AppendSong(std::string& out, const TQVListElement& e, long long number, int includeAuxText) {
  out += "<song ";
  AppendAttr(out, ListColumnKeys[kColumnNumber], number);
  for (int column = 1; column < kListColumnCount; ++column)
    AppendRowTextAttr(out, ListColumnKeys[column], e.GetTextUtf8(column), kListFileTextLimit);
  AppendAttr(out, "gnr1", e.FGenreIds[0] < 0 ? GetGenreIndex(e.GetText(kColumnGenre)) : e.FGenreIds[0]);
  AppendAttr(out, "gnr2", e.FGenreIds[1]);
  AppendAttr(out, "gnr3", e.FGenreIds[2]);
  AppendAttr(out, "duration_ms", e.FLengthMs);
  if (e.FHighlight >= 0) AppendAttr(out, "highlight", e.FHighlight);
  if (e.FMediaType >= 0) AppendAttr(out, "mediatype", e.FMediaType);
  if (includeAuxText)
    AppendRowTextAttr(out, "auxstr", e.FTexts.Bytes(TQVListElement::kAuxTextIndex), std::string_view::npos);
  out += e.FIsNew ? "isnew=\"true\" " : "isnew=\"false\" ";
  out += e.FExplicit ? "explicit=\"true\" " : "explicit=\"false\" ";
  out += "/>\n";
}

// Everything after the common file start.
std::string ListDocumentBody(const CQVAbstractList& list, const std::vector<const TQVListElement*>& rows,
                             int includeAuxText) {
  std::string out;
  out.reserve(256 + rows.size() * 400);
  // "version" opens the tag; the other attributes follow, count last.
  out += "<list version=\"100\" ";
  AppendTextAttr(out, "name", list.GetName());
  AppendTextAttr(out, "imgfile", list.GetImageFile());
  AppendAttr(out, "overrideduration", list.FOverrideDuration);
  AppendAttr(out, "shuffleonload", list.FShuffleOnLoad);
  out += "count=\"";
  AppendInt(out, static_cast<long long>(rows.size()));
  out += "\">\n";
  long long number = 0;
  for (const TQVListElement* row : rows) AppendSong(out, *row, ++number, includeAuxText);
  out += "</list>\n";
  return out;
}

// What the reader keeps of a song element's attributes: the value of each key
// it reads, or null.
enum SongKey {
  kSongGenre1 = kListColumnCount,
  kSongGenre2,
  kSongGenre3,
  kSongDuration,
  kSongHighlight,
  kSongMediaType,
  kSongAuxText,
  kSongIsNew,
  kSongExplicit,
  kSongSinger,
  kSongKeyCount
};

const char* SongKeyName(int key) {
  static const char* const kOthers[] = {"gnr1",      "gnr2",   "gnr3",  "duration_ms", "highlight",
                                        "mediatype", "auxstr", "isnew", "explicit",    "singer"};
  return key < kListColumnCount ? ListColumnKeys[key] : kOthers[key - kListColumnCount];
}

// Keys the writer leaves out when the row has no such value.
bool IsOptionalSongKey(int key) { return key == kSongHighlight || key == kSongMediaType || key == kSongAuxText; }

// Clears asWritten unless the attributes are exactly the writer's: every
// key in its order, only the optional ones left out, no auxiliary text (the
// list saves leave it out) and no singer.
std::unique_ptr<TQVListElement> ReadSong(const char* const* attributes, int count, bool& asWritten) {
  const char* value[kSongKeyCount] = {};
  // Keys are in the order the writer puts them, so the search starts after
  // the key last found and a file we wrote matches at the first try.
  int next = 0;
  int expected = 0;
  for (int i = 0; i < count; ++i) {
    int found = -1;
    for (int tried = 0; tried < kSongKeyCount; ++tried) {
      const int key = (next + tried) % kSongKeyCount;
      // The first of two same-named attributes (in different namespaces) wins.
      if (!value[key] && std::strcmp(attributes[2 * i], SongKeyName(key)) == 0) {
        value[key] = attributes[2 * i + 1];
        next = key + 1;
        found = key;
        break;
      }
    }
    while (expected < found && IsOptionalSongKey(expected)) ++expected;
    if (found < 0 || found != expected || found == kSongAuxText || found == kSongSinger) asWritten = false;
    else ++expected;
  }
  while (expected < kSongSinger && IsOptionalSongKey(expected)) ++expected;
  if (expected != kSongSinger) asWritten = false;
  auto e = std::make_unique<TQVListElement>();
  e->FSortMarks = e->FLoaded = e->FSelected = 0;
  e->FGenreIds[0] = XmlValueInt(value[kSongGenre1]);
  e->FGenreIds[1] = XmlValueInt(value[kSongGenre2]);
  e->FGenreIds[2] = XmlValueInt(value[kSongGenre3]);
  e->FLengthMs = XmlValueInt(value[kSongDuration]);
  e->FHighlight = XmlValueInt(value[kSongHighlight]);
  const int mediaType = XmlValueInt(value[kSongMediaType]);
  e->FMediaType = mediaType < 0 ? 0 : mediaType;
  e->FExplicit = XmlValueBool(value[kSongExplicit]);
  e->FIsNew = XmlValueBool(value[kSongIsNew]);
  // Straight from the parser's UTF-8 into the row's one block of texts.
  std::string_view texts[TQVRowTexts::kCount];
  for (int column = 0; column < kListColumnCount; ++column)
    if (value[column]) texts[column] = value[column];
  for (const auto& [index, key] : {std::pair{TQVListElement::kAuxTextIndex, kSongAuxText},
                                   std::pair{TQVListElement::kSingerIndex, kSongSinger}}) {
    if (!value[key]) continue;
    const std::string_view text(value[key]);
    texts[index] = text.substr(0, Utf8PrefixLength(text, static_cast<std::size_t>(kXmlAttrStringMaxBytes)));
  }
  e->FTexts.SetAllUtf8(texts);
  if (e->FGenreIds[0] < 0) e->FGenreIds[0] = GetGenreIndex(e->GetText(kColumnGenre));
  return e;
}

const char* FindAttr(const char* const* attributes, int count, const char* name) {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(attributes[2 * i], name) == 0) return attributes[2 * i + 1];
  return nullptr;
}

void OnListFileElement(void* user, int depth, const char* name, const char* const* attributes, int count) {
  auto& read = *static_cast<TQVListFileContents*>(user);
  if (depth == 0) {
    read.sawRoot = true;
    read.rootIsList = std::strcmp(name, "list") == 0;
    if (!read.rootIsList) return;
    static const char* const kRootKeys[] = {"version", "name", "imgfile", "overrideduration", "shuffleonload", "count"};
    constexpr int kRootKeyCount = static_cast<int>(std::size(kRootKeys));
    bool rootAsWritten = count == kRootKeyCount;
    for (int i = 0; rootAsWritten && i < kRootKeyCount; ++i)
      rootAsWritten = std::strcmp(attributes[2 * i], kRootKeys[i]) == 0;
    if (rootAsWritten && std::strcmp(attributes[1], "100") == 0) {
      XmlValueString(read.name, attributes[3]);
      read.declaredRows = XmlValueInt(attributes[11]);
    } else {
      read.asWritten = false;
    }
    XmlValueString(read.imageFile, FindAttr(attributes, count, "imgfile"));
    const char* overrideDuration = FindAttr(attributes, count, "overrideduration");
    read.overrideDurationFound = overrideDuration != nullptr;
    read.overrideDuration = XmlValueInt(overrideDuration);
    read.shuffleOnLoad = XmlValueInt(FindAttr(attributes, count, "shuffleonload"));
    return;
  }
  if (depth == 1 && read.rootIsList && std::strcmp(name, "song") == 0)
    read.rows.push_back(ReadSong(attributes, count, read.asWritten));
  else
    read.asWritten = false;
}

// The size and time of change of the regular file at utf8Path; false when
// there is none.
bool StampFile(const char* utf8Path, uintmax_t& size, int64_t& changedNs) {
  struct stat info {};
  if (::stat(utf8Path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  size = static_cast<uintmax_t>(info.st_size);
  changedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

void Mix(uint64_t& hash, uint64_t value) {
  hash = (hash ^ value) * 0xff51afd7ed558ccdULL;
  hash ^= hash >> 32;
}

// Every field of the rows AppendSong writes (without the auxiliary text),
// each text with its length.
uint64_t RowsFingerprint(const std::vector<TQVListElement*>& rows) {
  uint64_t hash = 0x9e3779b97f4a7c15ULL;
  const std::hash<std::string_view> hashText;
  for (const TQVListElement* e : rows) {
    for (int column = 1; column < kListColumnCount; ++column) {
      const std::string_view text = e->GetTextUtf8(column);
      Mix(hash, text.size());
      Mix(hash, hashText(text));
    }
    for (int g = 0; g < 3; ++g) Mix(hash, static_cast<uint32_t>(e->FGenreIds[g]));
    Mix(hash, static_cast<uint32_t>(e->FLengthMs));
    Mix(hash, static_cast<uint32_t>(e->FHighlight));
    Mix(hash, static_cast<uint32_t>(e->FMediaType));
    Mix(hash, (e->FIsNew ? 1u : 0u) | (e->FExplicit ? 2u : 0u));
  }
  return hash;
}

// The path an M3U entry names, or 0 for an entry that names none. Entries
// written on Windows are converted: '\' becomes '/', and a drive-letter path
// ("C:\Music\a.mp3") is read from the root ("/Music/a.mp3").
int M3uEntryPath(std::string entry, const wxString& baseFolder, wxString& out) {
  // A UTF-8 signature may open the first line.
  if (entry.compare(0, 3, "\xEF\xBB\xBF") == 0) entry.erase(0, 3);
  if (entry.size() < 2 || entry[0] == '#') return 0;
  if (entry.find('\0') != std::string::npos) return 0;
  const bool windows = entry[1] == ':' || entry.find('\\') != std::string::npos;
  if (entry[1] == ':') entry.erase(0, 2);
  if (windows)
    for (char& c : entry)
      if (c == '\\') c = '/';
  const wxString decoded = wxString::FromUTF8(entry.data(), entry.size());
  if (decoded.empty()) return 0;  // not UTF-8
  // Audio-CD track names are made by the folder scan, never read from a file.
  if (decoded.EndsWith("$")) return 0;
  out = decoded.StartsWith("/") ? decoded : baseFolder + decoded;
  return 1;
}

}  // namespace

TQVListFileState CQVAbstractList::CurrentFileState(const wxString& path) const {
  TQVListFileState state;
  state.FPath = path;
  if (!StampFile(path.utf8_str(), state.FSize, state.FChangedNs)) state.FPath.clear();
  state.FRowsFingerprint = RowsFingerprint(Content());
  state.FRowCount = Content().size();
  state.FName = FName;
  state.FImageFile = FImageFile;
  state.FOverrideDuration = FOverrideDuration;
  state.FShuffleOnLoad = FShuffleOnLoad;
  return state;
}

int CQVAbstractList::SaveListContents(const wxString& path, int includeAuxText) const {
  // The document written last or read is still there: large lists (the
  // Database list of a whole library) are saved on every exit.
  if (!includeAuxText && FFileState && FFileState->FPath == path && CurrentFileState(path) == *FFileState)
    return 1;
  FFileState.reset();
  const std::vector<const TQVListElement*> rows(Content().begin(), Content().end());
  const std::string body = ListDocumentBody(*this, rows, includeAuxText);
  QVAtomicFile out;
  if (!OpenXmlWriter(out, path)) {
    DebugLog("error: CQVAbstractList::SaveListContents -- cannot create %s", path.utf8_str().data());
    return 0;
  }
  out.write(body.data(), static_cast<std::streamsize>(body.size()));
  // Most lists are saved as they were loaded: those files stay untouched.
  out.KeepWhenUnchanged();
  if (!out.Commit()) {
    DebugLog("error: CQVAbstractList::SaveListContents -- cannot write %s", path.utf8_str().data());
    return 0;
  }
  if (!includeAuxText) {
    FFileState = CurrentFileState(path);
    if (FFileState->FPath.empty()) FFileState.reset();
  }
  return 1;
}

std::string CQVAbstractList::SaveListContentsToMemory() const {
  const std::vector<const TQVListElement*> rows(Content().begin(), Content().end());
  return GetXmlFileStart() + ListDocumentBody(*this, rows, 1);
}

int CQVAbstractList::LoadListContents(const wxString& path, int clearFirst) {
  const wxScopedCharBuffer utf8 = path.utf8_str();
  if (!QVFileSystem::IsRegularFile(utf8.data())) {
    // A folder in the list file's place would fail every save of the list.
    if (QVFileSystem::FileExists(utf8.data())) QVFileSystem::SetAsideBadFile(utf8.data());
    else DebugLog("CQVAbstractList::LoadListContents -- file not found");
    return 0;
  }
  // ".m3u8" is the same format, always in UTF-8, as the M3U reader takes it.
  const wxString lower = path.Lower();
  if (lower.EndsWith(".m3u") || lower.EndsWith(".m3u8")) return LoadM3uFile(path);
  return LoadListFile(path, clearFirst);
}

std::unique_ptr<TQVListFileContents> ReadListFile(const std::string& utf8Path) {
  // Streamed: a whole document of a large list would cost many times the
  // rows' own memory, and the heap it leaves behind stays resident.
  auto read = std::make_unique<TQVListFileContents>();
  // Stamped before the read: a change while it reads shows at the next save.
  if (!StampFile(utf8Path.c_str(), read->size, read->changedNs)) read->asWritten = false;
  read->parsed = StreamXmlFileElements(utf8Path.c_str(), OnListFileElement, read.get()) != 0;
  return read;
}

int CQVAbstractList::LoadListFile(const wxString& path, int clearFirst) {
  if (clearFirst) Clear();
  // Only rows from this file alone can match it.
  const bool wasEmpty = Content().empty();
  const std::string utf8Path(path.utf8_str());
  // Read ahead while the program started, or now.
  std::unique_ptr<TQVListFileContents> contents = TakePreloadedListFile(utf8Path);
  const bool readAhead = contents != nullptr;
  if (!contents) contents = ReadListFile(utf8Path);
  TQVListFileContents& read = *contents;
  const char* fault = nullptr;
  if (!read.parsed) fault = "CQVAbstractList::LoadListContents -- XML not parsed successfully";
  else if (!read.sawRoot) fault = "CQVAbstractList::LoadListContents -- XML is empty";
  else if (!read.rootIsList) fault = "CQVAbstractList::LoadListContents -- XML root node is NOT 'list'";
  if (fault) {
    DebugLog("%s", fault);
    // Keep the unreadable file from being replaced by the next save.
    QVFileSystem::SetAsideBadFile(utf8Path.c_str());
    return 0;
  }

  FImageFile = read.imageFile;
  FOverrideDuration =
      !read.overrideDurationFound || read.overrideDuration < 0 ? 3600 : read.overrideDuration;
  FShuffleOnLoad = read.shuffleOnLoad;
  for (std::unique_ptr<TQVListElement>& e : read.rows) {
    // Rows read ahead are copied, so that they live in this thread's heap
    // and the reading thread's heap empties whole: left where they were
    // made, 150,000 rows kept some 35 MB more resident.
    if (readAhead) e = std::make_unique<TQVListElement>(*e);
    const wxString singer = e->GetSinger();
    AppendBuiltElement(e.release(), singer);
  }
  RecomputeTotal();
  FFileState.reset();
  if (wasEmpty && read.asWritten && read.declaredRows == static_cast<long long>(Content().size())) {
    FFileState = CurrentFileState(path);
    FFileState->FPath = path;
    FFileState->FSize = read.size;
    FFileState->FChangedNs = read.changedNs;
    FFileState->FName = read.name;
  }
  return 1;
}

int CQVAbstractList::LoadM3uFile(const wxString& path) {
  FILE* file = QVFileSystem::OpenFile(path, "rb");
  if (!file) return 0;
  wxString base = path.BeforeLast('/');
  base += "/";
  std::string line;
  bool overlong = false;
  auto finishLine = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    wxString entryPath;
    if (!overlong && line.size() <= kM3uLineLimit && M3uEntryPath(line, base, entryPath))
      AddFile(entryPath, 1, wxString());
    line.clear();
    overlong = false;
  };
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    for (std::size_t i = 0; i < got; ++i) {
      if (chunk[i] == '\n') {
        finishLine();
      } else if (line.size() <= kM3uLineLimit) {
        line += chunk[i];
      } else {
        overlong = true;
      }
    }
  }
  std::fclose(file);
  if (!line.empty()) finishLine();
  RecomputeTotal();
  ClearSortIndicator();
  return 1;
}
