#pragma once
// What the edition asks of the scheduling service and sends to it: the zone
// documents read into the zone's lists, one clip's details, and the mailslot
// messages (start-up pulse, registrations, play reports). GUI thread only;
// each request is bounded by short connect and receive time-outs so the GUI
// thread never waits long on a missing service.
#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "channel/SchedulerDocuments.h"

constexpr int kLHLibrarySlot = 0;
constexpr int kLHTempSlot = 2;
constexpr int kLHAutoMixSlot = 3;
constexpr int kSchedulerConnectTimeoutMs = 1000;
constexpr int kSchedulerReceiveTimeoutMs = 4000;

// The bounds of every request to the service (the two above unless set):
// a caller that must wait longer, on a slow machine say, gives its own.
void SetSchedulerTimeLimits(int connectMs, int receiveMs);

// The zone lists and views the documents fill, installed by the program (GUI
// thread). An entry left null is skipped; isPlayableFile null takes every file.
struct TSchedulerListSink {
  int (*hasZoneLists)(int zone) = nullptr;
  void (*clearList)(int zone, int slot) = nullptr;
  // Appends at the end (index -1) or inserts at index.
  void (*insertClip)(int zone, int slot, int index, const TLHMediaClip& clip, int newFlag) =
      nullptr;
  int (*listHasPath)(int zone, int slot, const char* path) = nullptr;
  int (*isPlayableFile)(const char* path) = nullptr;
  void (*refreshZonePlaylists)(int addToDatabase) = nullptr;
  // 1 when the profile view exists (it then shows zone and is emptied).
  int (*beginProfiles)(int zone) = nullptr;
  void (*addProfileItem)(int zone, const TLHProfile& profile) = nullptr;
  // Removes the list's element at index.
  void (*removeClip)(int zone, int slot, int index) = nullptr;
  // The deck already loaded on the far side of the crossfader plays at once.
  void (*playLoadedDeckNow)() = nullptr;
  // An automix crossfade now, from deck.
  void (*autoMixSkip)(int deck) = nullptr;
  // The profile view moves to its first item.
  void (*showFirstProfileItem)(int zone) = nullptr;
};

void SetSchedulerListSink(const TSchedulerListSink* sink);

// The genres of the media library: one record per genre number 0-255 with
// its ID3v1 name (empty past the last name) and how many library clips name
// it; sorted by name once the last zone's library has been read.
constexpr int kLHGenreCount = 256;
struct TLHGenreRecord {
  wxString name;
  int number = 0;
  int count = 0;
};
// Names of numbers 0-255 in number order, counts 0.
void ResetLHGenreTable();
// Sorted by name (case-sensitive), and the records in use counted.
void SortLHGenreTable();
const std::vector<TLHGenreRecord>& GetLHGenreTable();
// Records with a name and a count above 0, as of the last sort.
int GetLHGenresUsed();

// The zone's state the documents leave behind (zone 0 only).
TLHClipFolders GetZoneClipFolders(int zone);
int GetZoneWatershed(int zone);
int GetZoneProfileCount(int zone);
const TLHProfile* GetZoneProfile(int zone, int index);
// Forgets folders, watershed and profiles (start-up, tests).
void ResetSchedulerZones();

// The document at path of zone's service, its body only; "" on failure.
std::string FetchSchedulerDocument(int zone, const std::string& path, int capacity);

void readOutProfiles(int zone);
void readOutMediaClipLibrary(int clearCurrentContent, int zone);
void readOutTrackList(int addToTempList, int clearCurrentContent, int zone);
void LHReadAllDocuments();
// Takes the zone's clip folders from a document (1 when it was parsed).
int ApplyLHPlaylistPaths(const std::string& document, int zone);
// Applies a media list document to the zone's lists (1 when it was parsed).
// Only clips whose file lies under the media folders (IsInsideMediaRoots)
// are taken; the others are logged and left out.
int ApplyLHMediaList(const std::string& document, int addToDatabase, int addToTempList,
                     int clearCurrentContent, int zone);
int ApplyLHProfiles(const std::string& document, int zone);
// The clip's details: an existing file named by uid directly, else asked of
// the service (uid percent-encoded; control characters refused). 1 or 0.
int getLHClipDetails(const std::string& uid, int zone, TLHMediaClip* out);

// The clip's details into the automix list at index, with the source text
// and fade value of the request. 1 when added (a file outside the media
// folders is not).
int insertLHClipInPlaylist(const std::string& uid, int index, int zone, const std::string& source,
                           int fade);
// The clip at the top of the automix list, then either played at once on the
// far deck (playRightNow) or crossfaded to now. 1 when added.
int playNowLHClip(const std::string& uid, int playRightNow, int zone, const std::string& source,
                  int fade);

// Sends "/mailslot?" + message; 0 when the message holds control
// characters or could not be sent.
int sendMailSlotMessage_LH(const std::string& message);
// The play report; the file name is percent-encoded.
int SendClipPlayedFeedback(const std::string& path, int status, int zone, int zoneAutoMixOn);
// The start-up pulse and the registrations for change notices.
void SendLHStartupMessages();
// The edition's start-up, before the application starts: the zone's clip
// folders and watershed afresh, the system's cores file read (coreId -1:
// this application's cores by name), then the pulse and the registrations.
void LHStartup(int systemNumber, int coreId);
// Profile bookkeeping. The current override is the duration limit in force;
// the manual one is kept only from profiles the user chose (automatic 0).
void SetZoneProfileOverride(int zone, int seconds, int automatic);
// current 1: the current override, else the manual one; -1 when none.
int GetZoneProfileOverride(int zone, int current);
// Remembers now as the time a profile was chosen by hand.
void StampZoneTime(int zone);
std::int64_t SecondsSinceZoneStamp(int zone);
// Both overrides -1, no stamp, no profiles (profiles are still read once).
void ResetZoneProfiles(int zone);
// Orders two of the zone's profiles by finish time, one that runs past
// midnight last: -1, 0 or 1 (0 for an index the zone does not have).
int CompareProfilesByFinish(int a, int b, int zone);
// With the main window: profile index (or -1: none, the profile view back
// to its first item) becomes the zone's override and its name the zone's
// text 0 (chosen by hand, which also stamps the time) or text 1 (automatic).
void ApplyZoneProfile(int index, int zone, int automatic);

// 0 when the zone has a watershed and secondsOfDay lies in [04:00, watershed).
int IsZoneWatershedPassed(int zone, int secondsOfDay);
