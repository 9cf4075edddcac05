/*
 * Turns numbers into the column texts of a list row and classifies files by their path. The row
 * setters check the range, format the value and store it, which also drops the search and sort
 * texts derived from the row; an out-of-range value leaves the old text. The file rules go by the
 * path's ending and touch the disk only to find graphics beside an MP3, to test existence on
 * request, or to list a zip archive's members.
 */
#include "library/TQVListElement.h"

#include <wx/filename.h>

#include <minizip/unzip.h>

#include <charconv>
#include <cstdio>
#include <string>

#include "analysis/KeyIndex.h"
#include "common/QVFileSystem.h"
#include "library/Utf8Text.h"

const char* const ListColumnKeys[kListColumnCount] = {"numb", "titl", "arti", "bpmt", "time", "genr",
                                                      "pkey", "comm", "albm", "trck", "year", "fnam"};

namespace {

int EndsWithAny(const wxString& text, std::initializer_list<const char*> endings) {
  for (const char* ending : endings)
    if (text.EndsWith(ending)) return 1;
  return 0;
}

// The zip check reads only the central directory: member names, no data.
int ArchiveHasCdgMember(const std::string& archivePath) {
  unzFile zip = unzOpen64(archivePath.c_str());
  if (!zip) return 0;
  int found = 0;
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK && !found; status = unzGoToNextFile(zip)) {
    // The first call gives only the length of the name, the second fills a string of that size; a
    // failure of either ends the search with nothing found.
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    std::string name(info.size_filename, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) != UNZ_OK) break;
    // The length test comes first, as size() - 3 would wrap around for a shorter name.
    found = name.size() >= 3 && name.compare(name.size() - 3, 3, "cdg") == 0;
  }
  unzClose(zip);
  return found;
}

}  // namespace

wxString FormatBPMText(float bpm) {
  // The format is chosen on the value before rounding, so 99.96 reads
  // "0100.0"; to_chars keeps the decimal point whatever the user's locale.
  char text[64];
  char* start = text;
  if (bpm < 100.0f) *start++ = '0';
  // The range ends one byte early to leave room for the terminator. For example, 87.5 becomes
  // "087.5" and 128 becomes "128.0".
  const auto result = std::to_chars(start, text + sizeof(text) - 1, static_cast<double>(bpm),
                                    std::chars_format::fixed, 1);
  *result.ptr = '\0';
  return wxString::FromAscii(text);
}

void TQVListElement::SetBPMText(float bpm) {
  // Written as a negated comparison so that NaN is turned away too.
  if (!(bpm > 0.0f)) return;
  SetText(kColumnBPM, FormatBPMText(bpm));
}

void TQVListElement::SetTimeText(int durationMs) {
  if (durationMs <= 0) return;
  char text[32];
  // Part seconds are cut off, not rounded: 3725900 ms gives 62 minutes and 3725 % 60 = 5 seconds,
  // "62:05".
  std::snprintf(text, sizeof(text), "%.2d:%.2d", durationMs / 60000, (durationMs / 1000) % 60);
  SetText(kColumnTime, wxString::FromAscii(text));
}

void TQVListElement::SetKeyText(int keyIndex) {
  if (keyIndex < 1 || keyIndex > 24) return;
  char name[8];
  KeyIndexToName(keyIndex, name);
  // This writes FTexts directly, past SetStored, so the derived texts must be dropped by hand.
  FTexts.SetUtf8(kColumnKey, name);
  InvalidateTextCache();
}

int GetMediaType(const wxString& path) {
  const wxString lower = path.Lower();
  if (EndsWithAny(lower, {"avi", "mpg", "mov", "m4v", "mp4", "asf", "wmv", "flv", "mkv", "mpeg", "vob", "mpe"}))
    return kMediaVideo;
  if (lower.EndsWith("zip")) return kMediaKaraoke;
  if (!lower.EndsWith("mp3")) return kMediaAudio;
  // The graphics of an MP3 karaoke track sit beside it under the same name.
  // Paths are case-sensitive here, so only the extension is replaced (lower,
  // then upper case); the folder and the name stay as they are.
  if (!lower.EndsWith(".mp3")) return kMediaAudio;
  // The dot stays in the stem: "a/Song.mp3" gives "a/Song.", then "a/Song.cdg" is tried.
  const std::string stem = ToUtf8(path.Left(path.length() - 3));
  for (const char* extension : {"cdg", "CDG"})
    if (QVFileSystem::IsRegularFile((stem + extension).c_str())) return kMediaKaraoke;
  return kMediaAudio;
}

int IsKaraokeZip(const wxString& path) { return ArchiveHasCdgMember(ToUtf8(path)); }

int IsPlayableMediaFile(const wxString& path, int checkExistence) {
  // An audio-CD track path is exempt from the existence test.
  const bool cdTrack = path.EndsWith("$");
  if (checkExistence && !cdTrack && !QVFileSystem::FileExists(ToUtf8(path).c_str())) return 0;

  wxString extension;
  wxFileName::SplitPath(path, nullptr, nullptr, &extension);
  extension.MakeLower();
  static const char* const kPlayable[] = {"mp3", "m4a", "ogg", "wma", "aif", "aiff", "fla", "flac", "wav",
                                          "au",  "mp4", "aac", "m3e", "cda", "avi", "asf", "flv", "m4v",
                                          "mkv", "mpg", "mpeg", "mpe", "mov", "vob", "wmv",
                                          // audio-CD tracks
                                          "cda$", "aif$", "aiff$"};
  for (const char* playable : kPlayable)
    if (extension == playable) return 1;
  if (extension == "zip") return IsKaraokeZip(path) == 1 ? 1 : 0;
  return 0;
}
