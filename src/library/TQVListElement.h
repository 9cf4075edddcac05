#pragma once
// One row of a track list: the twelve column texts of a media file plus the
// numbers and flags the lists, the views, the list files and the decks keep
// about it; and the small rules every builder of a row applies (the texts of
// BPM, time and key, the media kind of a file, which files are playable).
//
// A plain value: copying copies every field. The fifteen texts live in one
// compact block (TQVRowTexts) and are handed out as toolkit strings; the row
// holds a toolkit colour by value, so this header needs its header.
#include <wx/colour.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "library/TQVRowTexts.h"

constexpr int kListColumnCount = 12;

// Column numbers; the tag reader's field numbers are the same.
enum ListColumnIndex {
  kColumnNumber = 0,
  kColumnTitle = 1,
  kColumnArtist = 2,
  kColumnBPM = 3,
  kColumnTime = 4,
  kColumnGenre = 5,
  kColumnKey = 6,
  kColumnComment = 7,
  kColumnAlbum = 8,
  kColumnTrack = 9,
  kColumnYear = 10,
  kColumnFileName = 11,  // the full path; a path ending in "$" is an audio-CD track
};

// The key of each column in list files and column settings ("numb" .. "fnam").
extern const char* const ListColumnKeys[kListColumnCount];

// Media kinds of a row.
constexpr int kMediaAudio = 0;
constexpr int kMediaVideo = 1;
constexpr int kMediaKaraoke = 2;

// Values only the venue edition fills and reads; zero otherwise.
struct TQVClipValues {
  int32_t FValues[3] = {0, 0, 0};
  float FGain = 0.0f;
  float FBPM = 0.0f;
  int32_t FStart = 0;
  int32_t FFinish = 0;
  int32_t FColourCode = 0;
};

// What a list derives from a row's texts, built on first use: the lower-cased
// text its search looks in and the sort key of the column last sorted. Held
// apart and made only when a search or a sort asks, so a row nobody searched
// or sorted pays one pointer. A copy starts empty: whoever copies a row may
// change its texts.
struct TQVTextCache {
  struct Texts {
    std::wstring FSearchText;
    bool FSearchValid = false;
    std::wstring FSortKey;
    int FSortColumn = -1;     // -1: no key
    int FSortCollation = -1;  // the collation the key was made for
  };
  std::unique_ptr<Texts> FTexts;  // null: nothing derived yet
  TQVTextCache() = default;
  TQVTextCache(const TQVTextCache&) {}
  TQVTextCache& operator=(const TQVTextCache&) {
    Invalidate();
    return *this;
  }
  Texts& Use() {
    if (!FTexts) FTexts = std::make_unique<Texts>();
    return *FTexts;
  }
  void Invalidate() { FTexts.reset(); }
};

struct TQVListElement {
  // The twelve column texts, then the auxiliary text (for instance the
  // planned start time; "auxstr" in list files), the text the channel edition
  // gives when it inserts the row, and the karaoke singer the row was entered
  // for ("singer"). Read and written through the accessors below.
  TQVRowTexts FTexts;
  int32_t FSortMarks = 0;  // 1 main cursor, 2 next cursor; only while sorting
  int32_t FGenreIds[3] = {-1, -1, -1};  // ID3v1 genre numbers; -1 none
  int32_t FMediaType = kMediaAudio;
  int32_t FIsNew = 0;
  int32_t FExplicit = 0;
  int32_t FFade = -1;       // set by the venue edition only
  int32_t FLoaded = 0;      // loaded into a deck since start-up; never saved
  int32_t FLengthMs = 0;    // 0 or less: unknown
  int32_t FHighlight = -1;  // 0..9; -1 none
  int32_t FSelected = 0;
  TQVClipValues FClipValues;
  wxColour FRowColour;  // unset (not IsOk) unless the venue edition gives one

  // Not a field of the row. The text setters below drop it; code that
  // changes FTexts itself calls InvalidateTextCache afterwards.
  mutable TQVTextCache FTextCache;

  // Column texts 0..kListColumnCount-1; another column reads empty and is
  // never written. Setting a text drops what the list derived from the texts.
  wxString GetText(int column) const { return FTexts.Get(ColumnText(column)); }
  void SetText(int column, const wxString& text) { SetStored(ColumnText(column), text); }
  // The column's UTF-8 bytes, valid until the row's texts change.
  std::string_view GetTextUtf8(int column) const { return FTexts.Bytes(ColumnText(column)); }
  wxString GetPath() const { return GetText(kColumnFileName); }
  wxString GetAuxText() const { return FTexts.Get(kAuxTextIndex); }
  void SetAuxText(const wxString& text) { SetStored(kAuxTextIndex, text); }
  wxString GetEditionText() const { return FTexts.Get(kEditionTextIndex); }
  void SetEditionText(const wxString& text) { SetStored(kEditionTextIndex, text); }
  wxString GetSinger() const { return FTexts.Get(kSingerIndex); }
  void SetSinger(const wxString& text) { SetStored(kSingerIndex, text); }
  void InvalidateTextCache() const { FTextCache.Invalidate(); }

  // Where the three other texts sit in FTexts, after the columns.
  static constexpr int kAuxTextIndex = kListColumnCount;
  static constexpr int kEditionTextIndex = kListColumnCount + 1;
  static constexpr int kSingerIndex = kListColumnCount + 2;

  // Column 3: one decimal, with a leading "0" below 100 so that every column
  // can sort as text; 0 or less leaves the text as it was.
  void SetBPMText(float bpm);
  // Column 4: "mm:ss" (minutes not limited to two digits); 0 or less leaves
  // the text as it was.
  void SetTimeText(int durationMs);
  // Column 6: the display name of key index 1..24; other indexes leave the
  // text as it was.
  void SetKeyText(int keyIndex);

 private:
  static int ColumnText(int column) { return column >= 0 && column < kListColumnCount ? column : -1; }
  void SetStored(int index, const wxString& text) {
    FTexts.Set(index, text);
    // Nothing is derived from the number column, which the view rewrites as
    // it paints.
    if (index != kColumnNumber) InvalidateTextCache();
  }
};
static_assert(TQVRowTexts::kCount == kListColumnCount + 3, "the row's texts: the columns and three more");

// The BPM text of any value: "0%.1f" below 100, else "%.1f".
wxString FormatBPMText(float bpm);

// 1 video, 2 karaoke (any zip archive, or an MP3 with its ".cdg" or ".CDG"
// beside it), else 0 audio.
int GetMediaType(const wxString& path);
// 1 when the file's extension is one the decks play (a zip archive only with
// a CD+G member); with checkExistence a missing file gives 0, except an
// audio-CD track path ending in "$".
int IsPlayableMediaFile(const wxString& path, int checkExistence);
// 1 when the zip archive opens and one of its member names ends with "cdg".
int IsKaraokeZip(const wxString& path);
