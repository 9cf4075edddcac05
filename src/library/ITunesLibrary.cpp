#include "library/ITunesLibrary.h"

#include <libxml/xmlreader.h>
#include <wx/arrstr.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <unordered_set>

#include "common/DebugLog.h"
#include "common/LanguageTexts.h"
#include "common/QVDialogGateway.h"
#include "common/QVFileSystem.h"
#include "common/WxText.h"
#include "library/CQVAbstractList.h"
#include "library/SongTagInfo.h"
#include "library/TQVListElement.h"
#include "library/Utf8Text.h"

namespace {

wxString g_iTunesLibraryPath;
std::vector<TITunesPlaylist> g_iTunesPlaylists;

const char* const kLibraryFileName = "iTunes Music Library.xml";

// The property-list node kinds; only some of them matter here.
enum class NodeKind { Key, Integer, String, Dict, Array, Date, Data, True, False, Real, Unknown };

NodeKind KindOf(const char* name) {
  static const struct {
    const char* name;
    NodeKind kind;
  } kKinds[] = {{"key", NodeKind::Key},   {"integer", NodeKind::Integer}, {"string", NodeKind::String},
                {"dict", NodeKind::Dict}, {"array", NodeKind::Array},     {"date", NodeKind::Date},
                {"data", NodeKind::Data}, {"true", NodeKind::True},       {"false", NodeKind::False},
                {"real", NodeKind::Real}};
  if (name)
    for (const auto& k : kKinds)
      if (std::strcmp(name, k.name) == 0) return k.kind;
  return NodeKind::Unknown;
}

bool SameKey(const std::string& key, const char* name) { return ::strcasecmp(key.c_str(), name) == 0; }

// A base-10 number as the C library reads it, held inside int.
int ToInt(const std::string& text) {
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// A forward-only walk over a property-list file. The file names a remote
// DTD: nothing is fetched, no DTD is loaded and entity references are
// reported, never expanded. After a read error every walk ends and Failed()
// tells.
class PlistStream {
 public:
  explicit PlistStream(const wxString& path) {
    FFd = ::open(ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0) return;
    FReader = xmlReaderForFd(FFd, nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  }
  ~PlistStream() {
    if (FReader) xmlFreeTextReader(FReader);
    if (FFd >= 0) ::close(FFd);
  }
  PlistStream(const PlistStream&) = delete;
  PlistStream& operator=(const PlistStream&) = delete;

  bool Failed() const { return !FReader || FFailed; }
  const char* Name() const { return reinterpret_cast<const char*>(xmlTextReaderConstName(FReader)); }
  NodeKind Kind() const { return KindOf(Name()); }
  int Depth() const { return xmlTextReaderDepth(FReader); }
  bool Empty() const { return xmlTextReaderIsEmptyElement(FReader) == 1; }

  // Moves to the root element; false when the document has none or fails.
  bool Root() {
    while (Read())
      if (xmlTextReaderNodeType(FReader) == XML_READER_TYPE_ELEMENT) return true;
    return false;
  }

  // Moves to the next child element of the element at depth parent that the
  // walk is inside (what is left of the current child is passed over);
  // false at the parent's end. Call only for a parent that is not empty.
  bool NextChild(int parent) {
    while (Read()) {
      const int type = xmlTextReaderNodeType(FReader);
      const int depth = xmlTextReaderDepth(FReader);
      if (type == XML_READER_TYPE_ELEMENT && depth == parent + 1) return true;
      if (type == XML_READER_TYPE_END_ELEMENT && depth == parent) return false;
    }
    return false;
  }

  // The text of the current element, up to its end.
  std::string Text() {
    std::string text;
    if (Empty()) return text;
    const int depth = Depth();
    while (Read()) {
      const int type = xmlTextReaderNodeType(FReader);
      if (type == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(FReader) == depth) break;
      if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
          type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || type == XML_READER_TYPE_WHITESPACE) {
        const xmlChar* value = xmlTextReaderConstValue(FReader);
        if (value) text += reinterpret_cast<const char*>(value);
      }
    }
    return text;
  }

  // Reads the rest of the document, so that a file broken after the part
  // that was used is refused as a whole.
  bool Finish() {
    while (Read()) {
    }
    return !Failed();
  }

 private:
  bool Read() {
    if (Failed()) return false;
    const int result = xmlTextReaderRead(FReader);
    if (result < 0) FFailed = true;
    return result == 1;
  }

  int FFd = -1;
  xmlTextReaderPtr FReader = nullptr;
  bool FFailed = false;
};

// Walks the dict the stream is on as key/value pairs: the value of a key is
// the next element of a known kind that is not a key. onPair(key, kind) is
// called with the stream on the value.
template <class OnPair>
void WalkDict(PlistStream& in, OnPair&& onPair) {
  if (in.Empty()) return;
  const int depth = in.Depth();
  std::string key;
  bool haveKey = false;
  while (in.NextChild(depth)) {
    const NodeKind kind = in.Kind();
    if (kind == NodeKind::Unknown) continue;
    if (kind == NodeKind::Key) {
      key = in.Text();
      haveKey = true;
      continue;
    }
    if (!haveKey) continue;
    haveKey = false;
    onPair(key, kind);
  }
}

// Opens the file and walks its top dict, calling onPair(stream, key, kind);
// logs each failure with the caller's name. 1 when the whole file read.
template <class OnPair>
int WalkLibrary(const wxString& path, const char* caller, OnPair&& onPair) {
  PlistStream in(path);
  if (in.Failed()) {
    DebugLog("%s - XML not parsed successfully", caller);
    return 0;
  }
  if (!in.Root()) {
    DebugLog(in.Failed() ? "%s - XML not parsed successfully" : "%s - XML is empty", caller);
    return 0;
  }
  if (std::strcmp(in.Name(), "plist") != 0) {
    DebugLog("%s - XML root node not OK", caller);
    return 0;
  }
  bool found = false;
  if (!in.Empty()) {
    const int depth = in.Depth();
    while (in.NextChild(depth)) {
      if (in.Kind() != NodeKind::Dict) continue;
      found = !in.Empty();
      if (found) WalkDict(in, [&](const std::string& key, NodeKind kind) { onPair(in, key, kind); });
      break;
    }
  }
  if (!in.Finish()) {
    DebugLog("%s - XML not parsed successfully", caller);
    return 0;
  }
  if (!found) {
    DebugLog("%s - XML root dict not found", caller);
    return 0;
  }
  return 1;
}

// A number or truth value; other kinds leave value as it was.
void ReadNumberOrTruth(PlistStream& in, NodeKind kind, int& value) {
  if (kind == NodeKind::Integer) value = ToInt(in.Text());
  if (kind == NodeKind::True) value = 1;
  if (kind == NodeKind::False) value = 0;
}

void CollectPlaylistItems(PlistStream& in, std::vector<int>& trackIds) {
  if (in.Empty()) return;
  const int depth = in.Depth();
  while (in.NextChild(depth)) {
    if (in.Kind() != NodeKind::Dict || in.Empty()) continue;
    const int itemDepth = in.Depth();
    while (in.NextChild(itemDepth))
      if (in.Kind() == NodeKind::Integer) trackIds.push_back(ToInt(in.Text()));
  }
}

struct PlaylistRead {
  TITunesPlaylist record;
  int folder = 0;
};

PlaylistRead ReadPlaylist(PlistStream& in, int wantedId, std::vector<int>* trackIds) {
  PlaylistRead p;
  TITunesPlaylist& r = p.record;
  WalkDict(in, [&](const std::string& key, NodeKind kind) {
    const bool text = kind == NodeKind::String || kind == NodeKind::Integer;
    if (SameKey(key, "Name")) {
      if (text) r.FName = wxString::FromUTF8(in.Text());
    } else if (SameKey(key, "Playlist ID")) {
      if (kind == NodeKind::Integer) r.FId = ToInt(in.Text());
    } else if (SameKey(key, "Playlist Persistent ID")) {
      if (text) r.FPersistentId = wxString::FromUTF8(in.Text());
    } else if (SameKey(key, "Visible")) {
      ReadNumberOrTruth(in, kind, r.FVisible);
    } else if (SameKey(key, "Master")) {
      r.FVisible = 0;
    } else if (SameKey(key, "Folder")) {
      ReadNumberOrTruth(in, kind, p.folder);
    } else if (SameKey(key, "Distinguished Kind")) {
      r.FIsDistinguished = 1;
      r.FSmart = 1;
    } else if (SameKey(key, "Smart Info") || SameKey(key, "Smart Criteria")) {
      r.FSmart = 1;
    } else if (SameKey(key, "Playlist Items")) {
      if (kind == NodeKind::Array && wantedId > 0 && r.FId == wantedId && trackIds)
        CollectPlaylistItems(in, *trackIds);
    }
  });
  return p;
}

using TrackFields = std::array<wxString, kListColumnCount>;

// The columns the track keys fill.
int ColumnOfTrackKey(const std::string& key) {
  static const struct {
    const char* key;
    int column;
  } kColumns[] = {{"Name", kColumnTitle},        {"Artist", kColumnArtist}, {"Genre", kColumnGenre},
                  {"Comments", kColumnComment},  {"Location", kColumnFileName}, {"Album", kColumnAlbum},
                  {"Track Number", kColumnTrack}, {"Year", kColumnYear},    {"BPM", kColumnBPM}};
  for (const auto& c : kColumns)
    if (SameKey(key, c.key)) return c.column;
  return -1;
}

}  // namespace

wxString FindITunesLibraryPathIn(const wxString& home) {
  // The places the library is kept under a home folder, most usual first.
  const wxString candidates[] = {
      home + "/Music/iTunes/" + kLibraryFileName,
      home + "/Music/" + kLibraryFileName,
      home + "/My Documents/My Music/iTunes/" + kLibraryFileName,
  };
  for (const wxString& candidate : candidates)
    if (QVFileSystem::FileExists(ToUtf8(candidate).c_str())) return candidate;
  return candidates[0];
}

wxString FindITunesLibraryPath() {
  wxString home = wxGetHomeDir();
  while (home.length() > 1 && home.EndsWith("/")) home.RemoveLast();
  return FindITunesLibraryPathIn(home);
}

const wxString& GetITunesLibraryPath() { return g_iTunesLibraryPath; }

void SetITunesLibraryPath(const wxString& path) { g_iTunesLibraryPath = path; }

static void FillLibraryPath() {
  if (g_iTunesLibraryPath.empty()) g_iTunesLibraryPath = FindITunesLibraryPath();
}

bool ITunesLibraryExists() {
  FillLibraryPath();
  return QVFileSystem::FileExists(ToUtf8(g_iTunesLibraryPath).c_str()) != 0;
}

void iTunesScanLists() {
  DebugLog("iTunesScanLists starting");
  if (!g_iTunesPlaylists.empty()) return;
  FillLibraryPath();
  ScanForPlaylists(nullptr, g_iTunesLibraryPath, -1, nullptr, &g_iTunesPlaylists);
}

void ClearITunesPlaylists() { g_iTunesPlaylists.clear(); }

const std::vector<TITunesPlaylist>& GetITunesPlaylists() { return g_iTunesPlaylists; }

int GetITunesPlaylistName(int index, wxString* name, int* id) {
  const int count = static_cast<int>(g_iTunesPlaylists.size());
  if (index >= 0 && index < count) {
    if (name) *name = g_iTunesPlaylists[index].FName;
    if (id) *id = g_iTunesPlaylists[index].FId;
    return index;
  }
  if (name) *name = "-";
  if (id) *id = -1;
  return count;
}

int ScanForPlaylists(TITunesChoiceEntries* choice, const wxString& path, int wantedId, std::vector<int>* trackIds,
                     std::vector<TITunesPlaylist>* records) {
  // Collected aside: a file that fails half-way changes nothing.
  TITunesChoiceEntries entries;
  entries.FNames.push_back("iTunes Library");
  entries.FIds.push_back(0);
  std::vector<int> ids;
  std::vector<TITunesPlaylist> listed;
  const int ok = WalkLibrary(path, "ScanForPlaylists", [&](PlistStream& in, const std::string& key, NodeKind kind) {
    if (!SameKey(key, "Playlists") || kind != NodeKind::Array || in.Empty()) return;
    const int depth = in.Depth();
    while (in.NextChild(depth)) {
      if (in.Kind() != NodeKind::Dict) continue;
      PlaylistRead p = ReadPlaylist(in, wantedId, trackIds ? &ids : nullptr);
      TITunesPlaylist& r = p.record;
      if (r.FName.empty() || r.FVisible != 1 || p.folder != 0) continue;
      if (r.FSmart == 1 && r.FIsDistinguished == 0) r.FName += " (smart list)";
      entries.FNames.push_back(r.FName);
      entries.FIds.push_back(r.FId);
      listed.push_back(std::move(r));
    }
  });
  if (!ok) return 0;
  if (choice) *choice = std::move(entries);
  if (trackIds) trackIds->insert(trackIds->end(), ids.begin(), ids.end());
  if (records) records->insert(records->end(), listed.begin(), listed.end());
  return 1;
}

int ChooseITunesPlaylist(const wxString& path, std::vector<int>& trackIds, int& playlistId, int& cancelled) {
  TITunesChoiceEntries entries;
  ScanForPlaylists(&entries, path, -1, nullptr, nullptr);
  if (entries.FNames.empty()) {  // the file did not read: the whole library is still offered
    entries.FNames.push_back("iTunes Library");
    entries.FIds.push_back(0);
  }
  wxArrayString names;
  for (const wxString& name : entries.FNames) names.push_back(name);
  const int chosen = GetDialogGateway().Choice(GetLanguageText(kTextAddSongsTitle), names, 0);
  if (chosen < 0) {
    cancelled = 1;
    return 0;
  }
  cancelled = 0;
  if (chosen < static_cast<int>(entries.FIds.size())) {
    playlistId = entries.FIds[chosen];
    if (playlistId > 0) {
      ScanForPlaylists(nullptr, path, playlistId, &trackIds, nullptr);
      std::sort(trackIds.begin(), trackIds.end());
    }
  }
  return 1;
}

void ImportITunesPlaylist(CQVAbstractList* list, int ask) {
  if (!ITunesLibraryExists()) {
    GetDialogGateway().Message(GetLanguageText(kTextITunesNotInstalled), wxString());
    return;
  }
  std::vector<int> trackIds;
  if (!ask) {
    parseITunesXML(list, &trackIds, 0);
    return;
  }
  int playlistId = 0;
  int cancelled = 0;
  ChooseITunesPlaylist(g_iTunesLibraryPath, trackIds, playlistId, cancelled);
  if (cancelled) return;
  parseITunesXML(list, &trackIds, playlistId);
}

void LoadITunesPlaylist(int index, CQVAbstractList* list) {
  if (!list) return;
  FillLibraryPath();
  const int id = index >= 0 && index < static_cast<int>(g_iTunesPlaylists.size()) ? g_iTunesPlaylists[index].FId : -1;
  std::vector<int> trackIds;
  ScanForPlaylists(nullptr, g_iTunesLibraryPath, id, &trackIds, nullptr);
  std::sort(trackIds.begin(), trackIds.end());
  parseITunesXML(list, &trackIds, id);
}

int parseITunesXML(CQVAbstractList* list, const std::vector<int>* trackIds, int wantedId) {
  FillLibraryPath();
  // A playlist's tracks are taken by membership, so neither the order of the
  // Tracks dictionary nor a track listed twice can make the walk miss one.
  const bool filtered = wantedId > 0 && trackIds;
  std::unordered_set<int> wanted;
  if (filtered) wanted.insert(trackIds->begin(), trackIds->end());
  std::vector<TrackFields> rows;
  const int ok = WalkLibrary(g_iTunesLibraryPath, "parseITunesXML", [&](PlistStream& in, const std::string& key,
                                                                        NodeKind kind) {
    if (!SameKey(key, "Tracks") || kind != NodeKind::Dict || in.Empty()) return;
    const int depth = in.Depth();
    while (in.NextChild(depth)) {
      if (in.Kind() != NodeKind::Dict) continue;
      TrackFields fields;
      bool hasId = false;
      int id = 0;
      WalkDict(in, [&](const std::string& trackKey, NodeKind valueKind) {
        if (valueKind != NodeKind::String && valueKind != NodeKind::Integer) return;
        if (SameKey(trackKey, "Track ID")) {
          id = ToInt(in.Text());
          hasId = true;
          return;
        }
        const int column = ColumnOfTrackKey(trackKey);
        if (column < 0) return;
        wxString text = wxString::FromUTF8(in.Text());
        if (column == kColumnComment) CleanComment(text);
        if (column == kColumnFileName) text = ITunesLocationToPath(text);
        fields[column] = std::move(text);
      });
      if (filtered) {
        if (!hasId || wanted.erase(id) == 0) continue;
      }
      if (fields[kColumnFileName].empty() || !IsPlayableMediaFile(fields[kColumnFileName], 1)) continue;
      rows.push_back(std::move(fields));
    }
  });
  if (!ok || !list) return 0;
  for (const TrackFields& fields : rows)
    list->InsertElementFromFields(fields.data(), -1, -1, -1, -1, 0, 0, wxString(), -1, nullptr, wxString());
  return static_cast<int>(rows.size());
}

wxString ITunesLocationToPath(const wxString& location) {
  wxString path;
  FileURLToPath(location, path);
  // A control character would make a path other than the one shown.
  for (const wxUniChar c : path)
    if (c.GetValue() < 0x20 || c.GetValue() == 0x7F) return wxString();
  return path;
}
