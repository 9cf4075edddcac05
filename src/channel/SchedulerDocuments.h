#pragma once
// Parsers of the scheduling service's XML documents (media lists, clip
// folders, music profiles, one clip's details). Plain functions on a document
// held in memory: they read no settings and change nothing outside their out
// argument (the file-existence test of clip names aside). Any thread.
#include <string>
#include <vector>

#include "common/PackedTime.h"

enum LHDocumentStatus {
  kLHDocumentOk = 0,
  kLHDocumentNotParsed = 1,
  kLHDocumentEmpty = 2,
  kLHDocumentWrongRoot = 3,
};

constexpr int kMaxLHProfiles = 64;

struct TLHClipFolders {
  std::string mp3 = "c:\\clips\\mp3\\";
  std::string mpeg = "c:\\clips\\mpeg\\";
};

// One MEDIA-CLIP element; texts in UTF-8.
struct TLHMediaClip {
  std::string fileName, artist, title, bpmText, year;  // genre names: the list's owner
  int genre[3] = {-1, -1, -1};
  int explicitFlag = 0;
  int newFlag = 0;
  int allowDuplicates = 0;
  int lengthMs = 0;
  int startMs = 0;
  int finishMs = -1;
  float gainDb = 0.0f;
  float bpm = 0.0f;
  unsigned char red = 0, green = 0, blue = 0;
  // Set by the command that inserts the clip, not by a document.
  std::string sourceText;
  int fade = 0;
};

struct TLHMediaListDocument {
  int watershed = -1;  // seconds since midnight, library mode only
  std::vector<TLHMediaClip> clips;
};

struct TLHProfile {
  std::string name, uid;
  TQVPackedTime createDate = 0, inDate = 0, outDate = 0;
  int maximumOverrideSeconds = 0;
  int startSeconds = 0, finishSeconds = 0;
  int dayOfWeek = 0;
  int isProfile = 0;  // "Profile" item, else "Playlist"
};

// The document inside an HTTP reply: from the first '<' after a CR or LF,
// grave and acute accents turned into apostrophes.
std::string ExtractSchedulerDocument(const std::string& reply);

// A clip name that is not the full path of an existing file gets the folder
// of its kind (mp3 for ".m3e", else mpeg). A relative name is never looked
// up in the current folder. (Whether the result may be played is the
// caller's check: IsInsideMediaRoots.)
std::string ResolveClipFileName(const std::string& name, const TLHClipFolders& folders);

// START and FINISH are milliseconds that become frames at 44,100 Hz in the
// song record's cue points, which hold at most kMaxClipMs of them (about
// 13.5 hours). Longer times are cut to it, and negative starts to 0, each
// with a log line.
constexpr int kMaxClipMs = 48695774;

// Root MEDIA-CLIP-PLAYLIST; MP3-CLIPS-PATH and MPEG-CLIPS-PATH replace the
// folders when present.
int ParseLHPlaylistPaths(const std::string& document, TLHClipFolders* folders);
// Root MEDIA-CLIP-PLAYLIST; every MEDIA-CLIP child in order. libraryMode reads
// WATERSHED and NEW.
int ParseLHMediaList(const std::string& document, int libraryMode, const TLHClipFolders& folders,
                     TLHMediaListDocument* out);
// Root MEDIA-CLIP-PLAYLIST; at most kMaxLHProfiles entries appended to out.
int ParseLHProfiles(const std::string& document, std::vector<TLHProfile>* out);
// Root MEDIA-CLIP.
int ParseLHClipDetails(const std::string& document, const TLHClipFolders& folders,
                       TLHMediaClip* out);

// "HH:MM" into seconds since midnight.
int ParseLHWatershed(const std::string& text);
// hours x 100 + minutes into seconds.
int LHClockToSeconds(int value);
