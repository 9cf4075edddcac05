#pragma once
// Tag reading and writing of one media file at a time, over TagLib, plus the
// comment clean-up, the ID3v1 genre conversions and the "artist - title"
// display text. Field numbers are the column numbers of TQVListElement.
//
// One record is reused for file after file. It has no lock: one thread at a
// time (the list serialises its loader and the GUI thread from Open to Close).
#include <wx/string.h>

#include <memory>

namespace TagLib {
class FileRef;
namespace MPEG {
class File;
}
}  // namespace TagLib

// Kinds of an opened file.
constexpr int kTagKindMpeg = 1;   // "mp3", or "cdg" read through its MP3
constexpr int kTagKindOther = 2;  // any other file, through TagLib's file reference
constexpr int kTagKindNone = 3;

// ID3v1 genre numbers 0..147 have names; every other number has none.
constexpr int kGenreCount = 148;

class SongTagInfo {
 public:
  SongTagInfo();
  ~SongTagInfo();
  SongTagInfo(const SongTagInfo&) = delete;
  SongTagInfo& operator=(const SongTagInfo&) = delete;

  // Releases any earlier file, then describes path. 0 (and closed) when the
  // path has no extension and does not end with "$"; else 1, also when
  // TagLib cannot read the file (its fields then read empty). Without tags
  // in the file, artist and title come from an "artist - title" file name.
  int Open(const wxString& path, int readTags, int writable);
  // Always 1; out receives the field's text (empty for unknown fields).
  int GetField(int field, wxString& out);
  // What the file's tags hold for a field SetField writes (1, 2, 5, 7, 8, 9,
  // 10), without the file-name texts GetField gives for a file without
  // title and artist; empty for any other field.
  void ReadStoredField(int field, wxString& out);
  // 1 when opened writable as an MP3 (title, artist, genre, comment, album,
  // track and year are set in the tag, texts whole; other fields are
  // ignored); else 0. The comment goes into the comment frame the reader
  // takes it from, and other comment frames stay.
  int SetField(int field, const wxString& text);
  // 1 when the MP3 file was written; 0 when not writable, not an MP3, not
  // opened with tags, or the write failed. The file keeps its kinds of tag
  // and its ID3v2 version, and always has an ID3v2 tag afterwards.
  int Save();
  // Releases the file; path, name, artist and title keep their values.
  void Close();
  // Opens path read-only with tags and fills artist, title and the display
  // text "artist - title" (either alone when the other is empty; the file
  // name when both are); closes again.
  void GetArtistTitle(const wxString& path, wxString& display, wxString& artist, wxString& title);

  int GetKind() const { return FKind; }

 private:
  void ReadTagField(int field, wxString& out);
  void ReadMpegField(int field, wxString& out);
  void ReadReferenceField(int field, wxString& out);
  void ReleaseFile();

  int FWritable = 0;
  int FReadTags = 0;
  int FOpened = 0;
  int FKind = kTagKindNone;
  wxString FPath;
  wxString FName;  // file name without folder and extension
  wxString FArtist;
  wxString FTitle;
  std::unique_ptr<TagLib::FileRef> FFileRef;
  std::unique_ptr<TagLib::MPEG::File> FMpegFile;
};

// Removes the ", AG# " and "CRC : " markers with the eight characters after
// each (first occurrence of each), then every run of eight hexadecimal digits.
void CleanComment(wxString& text);
// The ID3v1 genre name of 0..147, else empty.
wxString GetGenreName(int number);
// The ID3v1 genre number of a name (trimmed; exact, else ignoring ASCII
// case), or -1.
int GetGenreIndex(const wxString& name);
// "artist - title"; the non-empty one alone; empty when both are.
wxString JoinArtistTitle(const wxString& artist, const wxString& title);
// Start-up hook of tag reading; nothing needs preparing.
void InitSongTags();
