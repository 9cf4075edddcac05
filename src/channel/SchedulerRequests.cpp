/*
 * Fetches the scheduling service's documents over HTTP, applies them to the zone's state and
 * lists, and sends messages back through the local mailslot port. A read passes from
 * FetchSchedulerDocument to a parser, then through the playable and media-folder checks, and
 * reaches the program through the installed sink. Clip folders must be read before the clip lists
 * whose names they complete. Profiles are accepted once, until ResetSchedulerZones. Zone state,
 * sink and genre table are plain globals without a lock, so calls that use them must not overlap.
 */
#include "channel/SchedulerRequests.h"

#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdint>
#include <ctime>
#include <vector>

#include "channel/ChannelCoresValues.h"
#include "channel/ChannelServices.h"
#include "channel/ChannelZones.h"
#include "channel/CoresFile.h"
#include "channel/LHUrlText.h"
#include "common/DebugLog.h"
#include "common/HttpClient.h"
#include "common/SongDatabase.h"
#include "library/SongTagInfo.h"

namespace {

constexpr int kDocumentCapacity = 10485760;
constexpr int kClipCapacity = 4096;
constexpr int kMailslotCapacity = 4096;
constexpr int kWatershedFrom = 14400;  // 04:00:00
// The '@' signs are already percent-encoded, because this text is appended to messages without
// going through LHUrlEncode.
constexpr char kSender[] = "%40Port11500%40";
constexpr char kBody[] = "lumhar";

// What has been learnt about one zone. -1 stands for no watershed and for no override limit;
// profilesRead is kept apart from the profile count so that a valid but empty document also counts
// as read.
struct ZoneState {
  TLHClipFolders folders;
  int watershed = -1;
  int profilesRead = 0;
  std::vector<TLHProfile> profiles;
  int manualOverrideSeconds = -1;
  int currentOverrideSeconds = -1;
  std::int64_t profileTimeStamp = 0;
};

// A copy of the installed table. Most callbacks are skipped when null, but a null beginProfiles or
// hasZoneLists makes the operation that needs it fail.
TSchedulerListSink g_sink;
ZoneState g_zone;  // the only zone, 0
int g_connectMs = kSchedulerConnectTimeoutMs;
int g_receiveMs = kSchedulerReceiveTimeoutMs;
std::vector<TLHGenreRecord> g_genres;
// Sorting moves the rows of g_genres, so counting by genre number goes through this index.
int g_genreRow[kLHGenreCount];  // each genre number's row in g_genres
int g_genresUsed = 0;

// Must run after every refill or reordering of g_genres, or counts would land on the wrong genre.
void IndexGenreRows() {
  for (int row = 0; row < static_cast<int>(g_genres.size()); ++row) g_genreRow[g_genres[row].number] = row;
}

// Library mode: genre numbers 0-255 are counted, others dropped.
void CountGenres(TLHMediaClip& clip) {
  // The row index means nothing until the table is filled, so the first use fills it.
  if (g_genres.empty()) ResetLHGenreTable();
  for (int& genre : clip.genre) {
    if (genre >= 0 && genre < kLHGenreCount)
      ++g_genres[g_genreRow[genre]].count;
    else
      genre = -1;
  }
}

// Both 0 and -1 mean the single zone; any other number gives null, which callers treat as an
// unknown zone.
ZoneState* RequestZone(int zone) { return zone == 0 || zone == -1 ? &g_zone : nullptr; }

// Has no text for success: a status of kLHDocumentOk would get the wrong-root text, so call it
// after a failure only.
const char* StatusText(int status) {
  switch (status) {
    case kLHDocumentNotParsed: return "XML not parsed successfully";
    case kLHDocumentEmpty: return "XML is empty";
    default: return "XML root node is wrong";
  }
}

// Local time as 17 digits ending in milliseconds: 13:45:30.123 on 17 May 2024 gives
// "20240517134530123".
std::string DateTimeText() {
  timeval now;
  gettimeofday(&now, nullptr);
  std::tm local;
  localtime_r(&now.tv_sec, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(now.tv_usec / 1000));
  return text;
}

// Without an installed check, any name that is not empty counts as playable.
int IsPlayable(const std::string& path) {
  return g_sink.isPlayableFile ? g_sink.isPlayableFile(path.c_str()) : !path.empty();
}

// A document's clip is played only from the media folders, as "/playnow"
// files are: whatever name or folder the document gives.
int IsAcceptedClipFile(const std::string& path) {
  // Tested first so that unplayable names drop out silently and the log line is kept for files
  // outside the media folders.
  if (!IsPlayable(path)) return 0;
  if (IsInsideMediaRoots(path)) return 1;
  DebugLog("clip refused: '%s' is not a file under the media folders", path.c_str());
  return 0;
}

// Clip times were kept within kMaxClipMs by the reader; a finish of -1
// (none) gives no cue point.
int ClipFrames(int ms) {
  // 1500 ms gives 66150 frames. The upper bound keeps the product below 2147483647, the most an
  // int holds.
  return ms > 0 ? static_cast<int>(std::min(ms, kMaxClipMs) / 1000.0 * 44100.0) : 0;
}

// Both separators count, since clip folders may be written with backslashes, as the default ones
// are.
std::string BaseName(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

void AddSongRecordWhenNew(const TLHMediaClip& clip) {
  const wxString name = wxString::FromUTF8(BaseName(clip.fileName).c_str());
  TQVSongRecord record;
  // Records are looked up by file name without its folder. An existing record is left untouched,
  // so its stored values are not replaced by the document's.
  if (name.empty() || GetSongRecord(name, record)) return;
  InitSongRecord(record);
  record.FName = name;
  // LENGTH has priority; the finish time stands in when no positive length was given.
  record.FDurationMs = clip.lengthMs > 0 ? clip.lengthMs : clip.finishMs;
  record.FBpm = clip.bpm;
  record.FCueIn = ClipFrames(clip.startMs);
  record.FCueOut = ClipFrames(clip.finishMs);
  StoreSongRecord(record);
}

// Freshly read profiles: the zone starts from none in force (the profile
// view on its first item, no duration limit, the first profile's name as the
// zone's automatic text).
void ProfilesRead(int zone) {
  if (GetZoneProfileCount(zone) > 0) ApplyZoneProfile(-1, zone, 1);
}

// On failure the zone keeps the folders it had, so later lists can still be resolved.
int ReadClipFolders(const std::string& document, ZoneState* z) {
  const int status = ParseLHPlaylistPaths(document, &z->folders);
  if (status == kLHDocumentOk)
    DebugLog("parseLHPlaylistForPaths OK");
  else
    DebugLog("%s [parseLHPlaylistForPaths]", StatusText(status));
  return status == kLHDocumentOk ? 1 : 0;
}

}  // namespace

// Zero or a negative limit restores that default; the two limits are independent and apply to
// later requests.
void SetSchedulerTimeLimits(int connectMs, int receiveMs) {
  g_connectMs = connectMs > 0 ? connectMs : kSchedulerConnectTimeoutMs;
  g_receiveMs = receiveMs > 0 ? receiveMs : kSchedulerReceiveTimeoutMs;
}

void SetSchedulerListSink(const TSchedulerListSink* sink) {
  g_sink = sink ? *sink : TSchedulerListSink();
}

TLHClipFolders GetZoneClipFolders(int zone) {
  const ZoneState* z = RequestZone(zone);
  return z ? z->folders : TLHClipFolders();
}

int GetZoneWatershed(int zone) {
  const ZoneState* z = RequestZone(zone);
  return z ? z->watershed : -1;
}

int GetZoneProfileCount(int zone) {
  const ZoneState* z = RequestZone(zone);
  return z ? static_cast<int>(z->profiles.size()) : 0;
}

// The pointer goes straight into the zone's vector. Don't keep it across a call that reads or
// clears the profiles.
const TLHProfile* GetZoneProfile(int zone, int index) {
  const ZoneState* z = RequestZone(zone);
  if (!z || index < 0 || index >= static_cast<int>(z->profiles.size())) return nullptr;
  return &z->profiles[static_cast<std::size_t>(index)];
}

// Also clears profilesRead, which makes a new profile read possible. The sink, time limits and
// genre table are kept.
void ResetSchedulerZones() { g_zone = ZoneState(); }

std::string FetchSchedulerDocument(int zone, const std::string& path, int capacity) {
  const TChannelCoresValues values = GetChannelCoresValues();
  // One buffer carries the request body out and the reply back, so its size limits the reply as
  // well.
  std::vector<char> buffer(static_cast<std::size_t>(capacity), '\0');
  std::snprintf(buffer.data(), buffer.size(), "%s", kBody);
  // Each zone has its own port, counted up from the base port. A failed request returns an empty
  // text, which the parsers report as not parsed.
  if (!HttpPostWithin(values.schedulerHost.c_str(), values.schedulerBasePort + zone,
                      path.c_str(), buffer.data(), capacity, 1, g_connectMs, g_receiveMs))
    return std::string();
  const std::string reply(buffer.data());
  if (reply == "error") return std::string();
  return ExtractSchedulerDocument(reply);
}

int ApplyLHPlaylistPaths(const std::string& document, int zone) {
  ZoneState* z = RequestZone(zone);
  return z ? ReadClipFolders(document, z) : 0;
}

int ApplyLHProfiles(const std::string& document, int zone) {
  ZoneState* z = RequestZone(zone);
  if (!z) return 0;
  if (z->profilesRead) {
    DebugLog("parseLHProfiles - ERROR - already parsed for channelZone = %d, ignoring request",
             zone);
    return 0;
  }
  // The sink must agree before anything is parsed; a refusal leaves the stored profiles unchanged
  // and the zone open to another try.
  if (!g_sink.beginProfiles || !g_sink.beginProfiles(zone)) return 0;
  std::vector<TLHProfile> profiles;
  const int status = ParseLHProfiles(document, &profiles);
  if (status != kLHDocumentOk) {
    DebugLog("%s [parseLHProfiles]", StatusText(status));
    return 0;
  }
  for (const TLHProfile& p : profiles)
    if (g_sink.addProfileItem) g_sink.addProfileItem(zone, p);
  z->profiles = std::move(profiles);
  // Set only after a successful parse, so a failed download can be repeated.
  z->profilesRead = 1;
  return 1;
}

int ApplyLHMediaList(const std::string& document, int addToDatabase, int addToTempList,
                     int clearCurrentContent, int zone) {
  DebugLog("--- parseLHMediaList addToDatabase='%d' addToTempList='%d' clearCurrentContent='%d'",
           addToDatabase, addToTempList, clearCurrentContent);
  ZoneState* z = RequestZone(zone);
  if (!z || !g_sink.hasZoneLists || !g_sink.hasZoneLists(zone)) {
    DebugLog("error - can not find - theDatabaseList / theAutoList / theTempList");
    return 0;
  }
  // The genre counts start again with zone 0 and are sorted after the last zone, so they add up
  // over one pass through all zones.
  if (addToDatabase && zone == 0 && ChannelHasMainWindow()) ResetLHGenreTable();
  TLHMediaListDocument parsed;
  const int status = ParseLHMediaList(document, addToDatabase, z->folders, &parsed);
  if (status != kLHDocumentOk) {
    DebugLog("%s [parseLHMediaList]", StatusText(status));
    return 0;
  }
  auto clear = [&](int slot) {
    if (g_sink.clearList) g_sink.clearList(zone, slot);
  };
  // Runs only after a successful parse, so a failed download leaves the lists as they were. The
  // database flag outranks the temp-list flag; those two lists are always emptied, the automix
  // list only on request.
  if (addToDatabase) {
    clear(kLHLibrarySlot);
    z->watershed = parsed.watershed;
    DebugLog("watershed for channel/zone %d is %d (time in seconds since midnight)", zone,
             z->watershed);
  } else if (addToTempList) {
    clear(kLHTempSlot);
  } else if (clearCurrentContent) {
    clear(kLHAutoMixSlot);
  }
  for (TLHMediaClip& clip : parsed.clips) {
    // Counting also sets unknown genre numbers to -1, so it comes before the clip is handed to the
    // sink.
    if (addToDatabase) CountGenres(clip);
    if (!IsAcceptedClipFile(clip.fileName)) continue;
    if (addToDatabase) {
      AddSongRecordWhenNew(clip);
      if (g_sink.insertClip) g_sink.insertClip(zone, kLHLibrarySlot, -1, clip, clip.newFlag);
      continue;
    }
    // The duplicate test looks in the automix list even when the clip is bound for the temp list.
    // Clips inserted earlier in this loop count too, so a path repeated within one document is
    // taken once unless it allows duplicates.
    if (!clip.allowDuplicates && g_sink.listHasPath &&
        g_sink.listHasPath(zone, kLHAutoMixSlot, clip.fileName.c_str())) {
      DebugLog("NOT adding file '%s' because it already exists in the automix list",
               clip.fileName.c_str());
      continue;
    }
    DebugLog(clip.allowDuplicates ? "add DUPLIC. '%s'" : "adding file '%s'",
             clip.fileName.c_str());
    if (g_sink.insertClip)
      g_sink.insertClip(zone, addToTempList ? kLHTempSlot : kLHAutoMixSlot, -1, clip, 0);
  }
  if (g_sink.refreshZonePlaylists) g_sink.refreshZonePlaylists(addToDatabase);
  if (addToDatabase && ChannelHasMainWindow() && zone == GetZoneCount() - 1) SortLHGenreTable();
  DebugLog("XML was read and parsed ok [parseLHMediaList]");
  return 1;
}

void readOutProfiles(int zone) {
  const ZoneState* z = RequestZone(zone);
  if (!z) return;
  // Tested before the download to spare a useless request; ApplyLHProfiles repeats the test for
  // its other callers.
  if (z->profilesRead) {
    DebugLog("readOutProfiles - ERROR - already read for channelZone = %d, ignoring request",
             zone);
    return;
  }
  DebugLog("readOutProfiles - channelZone = %d", zone);
  if (ApplyLHProfiles(FetchSchedulerDocument(zone, "/profiles.xml", kDocumentCapacity), zone))
    ProfilesRead(zone);
}

void readOutMediaClipLibrary(int clearCurrentContent, int zone) {
  ZoneState* z = RequestZone(zone);
  if (!z) return;
  DebugLog("readOutMediaClipLibrary - channelZone = %d, clearCurrentContent = %d", zone,
           clearCurrentContent);
  // The playlist is fetched first for its folder paths, which the clip names in the library
  // document need. If that fails, the library is still read with the folders already known.
  ReadClipFolders(FetchSchedulerDocument(zone, "/playlist.xml", kDocumentCapacity), z);
  ApplyLHMediaList(FetchSchedulerDocument(zone, "/mediaclips.xml", kDocumentCapacity), 1, 0, 0,
                   zone);
}

void readOutTrackList(int addToTempList, int clearCurrentContent, int zone) {
  if (!RequestZone(zone)) return;
  // Only the clips are taken from this document; its folder attributes are not applied, so names
  // resolve against the folders stored earlier.
  ApplyLHMediaList(FetchSchedulerDocument(zone, "/playlist.xml", kDocumentCapacity), 0,
                   addToTempList, clearCurrentContent, zone);
}

void LHReadAllDocuments() {
  const int zone = 0;
  // Profiles already read are passed over without an error here, while folders and library are
  // read again on every call.
  if (!g_zone.profilesRead &&
      ApplyLHProfiles(FetchSchedulerDocument(zone, "/profiles.xml", kDocumentCapacity), zone))
    ProfilesRead(zone);
  ReadClipFolders(FetchSchedulerDocument(zone, "/playlist.xml", kDocumentCapacity), &g_zone);
  ApplyLHMediaList(FetchSchedulerDocument(zone, "/mediaclips.xml", kDocumentCapacity), 1, 0, 0,
                   zone);
}

int getLHClipDetails(const std::string& uid, int zone, TLHMediaClip* out) {
  DebugLog("getLHClipDetails UID='%s'", uid.c_str());
  *out = TLHMediaClip();
  const ZoneState* z = RequestZone(zone);
  if (!z) return 0;
  // The value may be a local path or a service UID. A path inside the media folders returns with
  // just its file name set; every other field keeps its default.
  if (IsInsideMediaRoots(uid) && IsPlayable(uid)) {
    // A file of ours needs no request; other names are the service's UIDs.
    out->fileName = uid;
    return 1;
  }
  if (uid.empty() || HasControlCharacters(uid)) {
    DebugLog("getLHClipDetails: UID refused");
    return 0;
  }
  // The UID is encoded because it may hold '&', '=' or spaces, which would change the query.
  const std::string document =
      FetchSchedulerDocument(zone, "/mediaclip.xml?UID=" + LHUrlEncode(uid), kClipCapacity);
  const int status = ParseLHClipDetails(document, z->folders, out);
  if (status != kLHDocumentOk) {
    DebugLog("%s [getLHClipDetails]", StatusText(status));
    return 0;
  }
  return 1;
}

int insertLHClipInPlaylist(const std::string& uid, int index, int zone, const std::string& source,
                           int fade) {
  DebugLog("insertLHClipInPlaylist UID='%s', index=%d, channelZone=%d, fade=%d", uid.c_str(),
           index, zone, fade);
  // The lists are checked before the details are requested, so an unusable zone costs no network
  // wait.
  if (!RequestZone(zone) || !g_sink.hasZoneLists || !g_sink.hasZoneLists(zone)) {
    DebugLog("error - can not find - theAutoList / theTempList");
    return 0;
  }
  TLHMediaClip clip;
  if (!getLHClipDetails(uid, zone, &clip)) {
    DebugLog("error - can not get clip details");
    return 0;
  }
  if (!IsAcceptedClipFile(clip.fileName)) return 0;
  // Set only now because getLHClipDetails resets the whole clip before filling it.
  clip.sourceText = source;
  clip.fade = fade;
  if (g_sink.insertClip) g_sink.insertClip(zone, kLHAutoMixSlot, index, clip, clip.newFlag);
  if (g_sink.refreshZonePlaylists) g_sink.refreshZonePlaylists(0);
  DebugLog("LH insertLHClipInPlaylist add song fname=%s", clip.fileName.c_str());
  return 1;
}

int playNowLHClip(const std::string& uid, int playRightNow, int zone, const std::string& source,
                  int fade) {
  DebugLog("playNowLHClip UID='%s', playRightNow=%d, channelZone=%d, fade=%d", uid.c_str(),
           playRightNow, zone, fade);
  // Index 0 puts the clip at the head of the automix list, where the next step expects it.
  if (!insertLHClipInPlaylist(uid, 0, zone, source, fade)) return 0;
  // The automix loads the new first clip into the far deck meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(playRightNow ? 250 : 150));
  // The clip is started on its deck first and then its list entry is removed, so it does not come
  // up a second time. Otherwise the entry stays and the automix is told to skip forward to it.
  // Either way the calling thread has been blocked for the wait above.
  if (playRightNow) {
    if (g_sink.playLoadedDeckNow) g_sink.playLoadedDeckNow();
    if (g_sink.removeClip) g_sink.removeClip(zone, kLHAutoMixSlot, 0);
    if (g_sink.refreshZonePlaylists) g_sink.refreshZonePlaylists(0);
  } else if (g_sink.autoMixSkip) {
    g_sink.autoMixSkip(zone * 2);
  }
  return 1;
}

int sendMailSlotMessage_LH(const std::string& message) {
  // The message becomes part of the HTTP request line, where a line break would end it early.
  // Callers must have percent-encoded their values, since nothing is encoded here.
  if (HasControlCharacters(message)) {
    DebugLog("sendMailSlotMessage_LH: message with control characters refused");
    return 0;
  }
  const std::string path = "/mailslot?" + message;
  // The longest path is 4095 bytes, leaving one for the terminating zero; a longer one is refused
  // rather than sent cut short.
  if (path.size() >= kMailslotCapacity) {
    DebugLog("sendMailSlotMessage_LH: message too long, not sent");
    return 0;
  }
  DebugLog("sendMailSlotMessage_LH URL encoded '%s'", path.c_str());
  std::vector<char> buffer(kMailslotCapacity, '\0');
  // The path travels as the request body too, and the same buffer then receives the reply, which
  // is not examined.
  std::snprintf(buffer.data(), buffer.size(), "%s", path.c_str());
  return HttpPostWithin("127.0.0.1", GetChannelCoresValues().mailslotPort, path.c_str(),
                        buffer.data(), kMailslotCapacity, 1, g_connectMs, g_receiveMs);
}

int SendClipPlayedFeedback(const std::string& path, int status, int zone, int zoneAutoMixOn) {
  if (HasControlCharacters(path)) return 0;
  std::string file = LHUrlEncode(path);
  // Encoding can triple the length of a path; the cut leaves room for the other fields below
  // kMailslotCapacity, so the message is not refused as too long.
  if (file.size() > 2047) file.resize(2047);
  // Channels count from 1, so zone 0 reports as Channel1. Status 0 means finished, and ManualMode
  // is the opposite of the zone's automix state.
  return sendMailSlotMessage_LH(
      "FunctionName=PlayerFeedback&Command=ClipPlayed&Channel=Channel" + std::to_string(zone + 1) +
      "&FileName=" + file + "&DateTime=" + DateTimeText() + "&Finished=" +
      (status == 0 ? "YES" : "NO") + "&From=" + kSender + "&ManualMode=" +
      (zoneAutoMixOn ? "NO" : "YES"));
}

void SendLHStartupMessages() {
  DebugLog("sender text: %s", kSender);
  // Taken once so that the pulse and the three registrations carry the same time.
  const std::string when = DateTimeText();
  sendMailSlotMessage_LH(
      "FunctionName=AppRunning&Command=Pulse&APP-NAME=LHTARNIK&APP-VERSION=ZRPRO_v1_0_0_00000&"
      "FILENAME=&CHANNEL=Channel1&DateTime=" + when + "&From=" + kSender);
  for (const char* function : {"TrackList", "MediaClipList", "MusicProfiles"})
    sendMailSlotMessage_LH(std::string("Request=Register&FunctionName=") + function +
                           "&Channel=Channel1&DateTime=" + when + "&From=" + kSender);
}

int IsZoneWatershedPassed(int zone, int secondsOfDay) {
  const ZoneState* z = RequestZone(zone);
  // An unknown zone or a missing watershed counts as passed, so nothing is held back.
  if (!z || z->watershed < 0) return 1;
  // With a watershed of 77400 (21:30), 14399 gives 1, 14400 to 77399 give 0, and 77400 gives 1
  // again.
  return secondsOfDay >= kWatershedFrom && secondsOfDay < z->watershed ? 0 : 1;
}

void LHStartup(int systemNumber, int coreId) {
  // Only the watershed and the folders return to their defaults; profiles, overrides and the time
  // stamp are kept.
  g_zone.watershed = -1;
  g_zone.folders = TLHClipFolders();
  std::string path;
  GetLHCoresFilePath(systemNumber, path);
  loadLHCoresXmlSettings(path.c_str(), coreId);
  SendLHStartupMessages();
}

void SetZoneProfileOverride(int zone, int seconds, int automatic) {
  ZoneState* z = RequestZone(zone);
  if (!z) return;
  z->currentOverrideSeconds = seconds;
  // An automatic change leaves the manual value alone, so the last limit set by hand can still be
  // read while another is in force.
  if (!automatic) z->manualOverrideSeconds = seconds;
}

int GetZoneProfileOverride(int zone, int current) {
  const ZoneState* z = RequestZone(zone);
  if (!z) return -1;
  return current ? z->currentOverrideSeconds : z->manualOverrideSeconds;
}

void StampZoneTime(int zone) {
  if (ZoneState* z = RequestZone(zone)) z->profileTimeStamp = static_cast<std::int64_t>(std::time(nullptr));
}

// Measured on the wall clock. A zone that was never stamped holds 0, so the result is the time
// since 1970 and passes any ordinary limit.
std::int64_t SecondsSinceZoneStamp(int zone) {
  const ZoneState* z = RequestZone(zone);
  return z ? static_cast<std::int64_t>(std::time(nullptr)) - z->profileTimeStamp : 0;
}

// profilesRead stays set, so a later readOutProfiles is still ignored. The watershed and folders
// are untouched.
void ResetZoneProfiles(int zone) {
  ZoneState* z = RequestZone(zone);
  if (!z) return;
  z->manualOverrideSeconds = z->currentOverrideSeconds = -1;
  z->profileTimeStamp = 0;
  z->profiles.clear();
}

int CompareProfilesByFinish(int a, int b, int zone) {
  const TLHProfile* pa = GetZoneProfile(zone, a);
  const TLHProfile* pb = GetZoneProfile(zone, b);
  // An index that names no profile compares as equal, which leaves its order to the caller.
  if (!pa || !pb) return 0;
  // A profile that runs past midnight finishes after every one that does not.
  const int crossA = pa->finishSeconds < pa->startSeconds;
  const int crossB = pb->finishSeconds < pb->startSeconds;
  // 22:00 to 02:00 sorts after 10:00 to 18:00 although 7200 is less than 64800. Two profiles of
  // the same kind are compared by finish time alone.
  if (crossA != crossB) return crossA ? 1 : -1;
  if (pa->finishSeconds != pb->finishSeconds) return pa->finishSeconds < pb->finishSeconds ? -1 : 1;
  return 0;
}

void ApplyZoneProfile(int index, int zone, int automatic) {
  ZoneState* z = RequestZone(zone);
  if (!z || !ChannelHasMainWindow()) return;
  std::string name;
  if (index == -1) {
    if (g_sink.showFirstProfileItem) g_sink.showFirstProfileItem(zone);
    SetZoneProfileOverride(zone, -1, automatic);
    // With no profiles the name stays empty, and the zone text is set to that empty name.
    if (!z->profiles.empty()) name = z->profiles.front().name;
  } else {
    const TLHProfile* profile = GetZoneProfile(zone, index);
    // An unknown index returns before anything is changed, so the override, stamp and text stay
    // consistent.
    if (!profile) return;
    SetZoneProfileOverride(zone, profile->maximumOverrideSeconds, automatic);
    // Only a choice made by hand starts the clock that SecondsSinceZoneStamp reads.
    if (!automatic) StampZoneTime(zone);
    name = profile->name;
  }
  SetZoneText(wxString::FromUTF8(name.c_str()), zone, automatic ? 1 : 0);
}

void ResetLHGenreTable() {
  g_genres.assign(kLHGenreCount, TLHGenreRecord());
  // Rows begin in number order with zero counts. The used count stays 0 until SortLHGenreTable
  // runs again.
  for (int number = 0; number < kLHGenreCount; ++number) {
    g_genres[number].name = GetGenreName(number);
    g_genres[number].number = number;
  }
  IndexGenreRows();
  g_genresUsed = 0;
}

void SortLHGenreTable() {
  if (g_genres.empty()) ResetLHGenreTable();
  // Rows with equal names keep their previous order. The index is rebuilt straight afterwards
  // because the rows have moved.
  std::stable_sort(g_genres.begin(), g_genres.end(),
                   [](const TLHGenreRecord& a, const TLHGenreRecord& b) { return a.name.compare(b.name) < 0; });
  IndexGenreRows();
  g_genresUsed = 0;
  for (const TLHGenreRecord& record : g_genres)
    if (record.count > 0 && !record.name.empty()) ++g_genresUsed;
}

// Returns the live table, not a copy: a later reset or sort changes what the reference shows.
const std::vector<TLHGenreRecord>& GetLHGenreTable() {
  if (g_genres.empty()) ResetLHGenreTable();
  return g_genres;
}

int GetLHGenresUsed() { return g_genresUsed; }
