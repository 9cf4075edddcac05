#include "library/SongTagInfo.h"

#include <wx/filename.h>

#include <taglib/commentsframe.h>
#include <taglib/fileref.h>
#include <taglib/id3v1genres.h>
#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "common/QVFileSystem.h"
#include "common/WxText.h"
#include "library/Utf8Text.h"

namespace {

// Genre names longer than this (in UTF-8) match no genre.
constexpr int kGenreNameBytes = 512;

wxString FromTagLib(const TagLib::String& text) { return wxString::FromUTF8(text.to8Bit(true).c_str()); }

// The name TagLib opens: the path as UTF-8, or empty (nothing opens) when it
// is longer than the 1,023 UTF-16 units our file names are limited to.
std::string TagLibFileName(const wxString& path) {
  char16_t units[kWxUtf16BufferBytes / sizeof(char16_t)];
  if (WxToUTF16(path, units) < 0) return std::string();
  return ToUtf8(path);
}

// A CD+G file is tagged through the MP3 of the same name beside it. Paths are
// case-sensitive here: the lower-case extension, else the upper-case one.
std::string CompanionMp3(const std::string& cdgPath) {
  if (cdgPath.size() < 3) return cdgPath;
  const std::string stem = cdgPath.substr(0, cdgPath.size() - 3);
  if (!QVFileSystem::IsRegularFile((stem + "mp3").c_str()) && QVFileSystem::IsRegularFile((stem + "MP3").c_str())) return stem + "MP3";
  return stem + "mp3";
}

void NumberText(unsigned int number, wxString& out) {
  if (number > 0) out << number;
}

// Title, artist, genre, comment, album, track and year of any tag.
void ReadCommonField(const TagLib::Tag& tag, int field, wxString& out) {
  switch (field) {
    case 1: out = FromTagLib(tag.title()); break;
    case 2: out = FromTagLib(tag.artist()); break;
    case 5: out = FromTagLib(tag.genre()); break;
    case 7: out = FromTagLib(tag.comment()); break;
    case 8: out = FromTagLib(tag.album()); break;
    case 9: NumberText(tag.track(), out); break;
    case 10: NumberText(tag.year(), out); break;
    default: break;
  }
}

// The last comment frame whose description names neither the iTunes
// normalisation data nor a CD database entry: the user's comment; null when
// there is none.
TagLib::ID3v2::CommentsFrame* UserCommentFrame(const TagLib::ID3v2::Tag& tag) {
  TagLib::ID3v2::CommentsFrame* found = nullptr;
  for (TagLib::ID3v2::Frame* frame : tag.frameList("COMM")) {
    auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame);
    if (!comment) continue;
    const wxString description = FromTagLib(comment->description()).Lower();
    if (description.Contains("itun") || description.Contains("cddb")) continue;
    found = comment;
  }
  return found;
}

wxString ReadId3v2Comment(const TagLib::ID3v2::Tag& tag) {
  const TagLib::ID3v2::CommentsFrame* comment = UserCommentFrame(tag);
  return comment ? FromTagLib(comment->text()) : wxString();
}

// The comment goes into the frame the reader takes it from; the other
// comment frames (normalisation data, CD database entries) stay as they are.
void WriteId3v2Comment(TagLib::ID3v2::Tag& tag, const TagLib::String& text) {
  TagLib::ID3v2::CommentsFrame* comment = UserCommentFrame(tag);
  if (text.isEmpty()) {
    if (comment) tag.removeFrame(comment);
    return;
  }
  if (!comment) {
    comment = new TagLib::ID3v2::CommentsFrame(TagLib::ID3v2::FrameFactory::instance()->defaultTextEncoding());
    tag.addFrame(comment);
  }
  comment->setText(text);
}

// A whole number: an optional sign and decimal digits; empty reads 0.
bool ParseWholeNumber(const std::string& text, long long& value) {
  value = 0;
  if (text.empty()) return true;
  std::size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (i == text.size()) return false;
  for (std::size_t j = i; j < text.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(text[j]))) return false;
  errno = 0;
  value = std::strtoll(text.c_str(), nullptr, 10);
  return errno == 0;
}

}  // namespace

SongTagInfo::SongTagInfo() = default;
SongTagInfo::~SongTagInfo() = default;

void SongTagInfo::ReleaseFile() {
  FFileRef.reset();
  FMpegFile.reset();
}

int SongTagInfo::Open(const wxString& path, int readTags, int writable) {
  ReleaseFile();
  FKind = kTagKindNone;
  FOpened = 0;
  // A refused path must not keep the texts of the file before it.
  FName.clear();
  FArtist.clear();
  FTitle.clear();
  FReadTags = readTags;
  FWritable = writable;
  FPath = path;

  std::string fileName = TagLibFileName(path);
  wxString name, extension;
  wxFileName::SplitPath(path, nullptr, &name, &extension);
  const bool cdTrack = path.EndsWith("$");
  if (extension.empty() && !cdTrack) return 0;

  FName = name;
  const bool cdg = extension.IsSameAs("cdg", false);
  FKind = (cdg || extension.IsSameAs("mp3", false)) ? kTagKindMpeg : kTagKindOther;

  if (readTags) {
    if (FKind == kTagKindMpeg) {
      if (cdg) fileName = CompanionMp3(fileName);
      FMpegFile = std::make_unique<TagLib::MPEG::File>(fileName.c_str(), true, TagLib::AudioProperties::Average);
    } else {
      FFileRef = std::make_unique<TagLib::FileRef>(fileName.c_str(), false, TagLib::AudioProperties::Average);
    }
    GetField(2, FArtist);
    GetField(1, FTitle);
  } else if (!cdTrack) {
    FKind = kTagKindNone;
  }

  if (FArtist.empty() && FTitle.empty()) {
    const int separator = FName.Find(" - ");
    if (separator == wxNOT_FOUND) {
      FTitle = FName;
    } else {
      FArtist = FName.Left(separator);
      FTitle = FName.Mid(separator + 3);
    }
  }
  FOpened = 1;
  return 1;
}

int SongTagInfo::GetField(int field, wxString& out) {
  out.clear();
  switch (field) {
    case 11:
      out = FPath;
      break;
    case 1:
    case 2:
      if (FOpened) {
        out = field == 1 ? FTitle : FArtist;
        break;
      }
      ReadTagField(field, out);
      break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
      ReadTagField(field, out);
      break;
    default:
      break;
  }
  return 1;
}

void SongTagInfo::ReadTagField(int field, wxString& out) {
  if (FKind == kTagKindMpeg) {
    // A damaged frame list must not cost the other fields: the comment alone
    // reads empty then.
    try {
      ReadMpegField(field, out);
    } catch (...) {
      out.clear();
    }
  } else if (FKind == kTagKindOther) {
    ReadReferenceField(field, out);
  }
}

void SongTagInfo::ReadReferenceField(int field, wxString& out) {
  if (!FFileRef || FFileRef->isNull() || !FFileRef->tag()) return;
  if (field == 6) return;
  ReadCommonField(*FFileRef->tag(), field, out);
}

void SongTagInfo::ReadMpegField(int field, wxString& out) {
  if (!FMpegFile || !FMpegFile->isValid() || !FMpegFile->tag()) return;
  // TagLib gives every MP3 an (empty) ID3v2 tag in memory; whether the file
  // carries one decides where the comment comes from.
  const TagLib::ID3v2::Tag* id3v2 = FMpegFile->hasID3v2Tag() ? FMpegFile->ID3v2Tag(false) : nullptr;
  if (field == 6) {
    if (!id3v2) return;
    const TagLib::ID3v2::FrameList& keys = id3v2->frameList("TKEY");
    if (!keys.isEmpty()) out = FromTagLib(keys.front()->toString());
    return;
  }
  if (field == 7) {
    if (id3v2)
      out = ReadId3v2Comment(*id3v2);
    else
      out = FromTagLib(FMpegFile->tag()->comment());
    CleanComment(out);
    return;
  }
  ReadCommonField(*FMpegFile->tag(), field, out);
}

void SongTagInfo::ReadStoredField(int field, wxString& out) {
  out.clear();
  // The fields SetField writes; the key (6) is only read.
  if (field == 1 || field == 2 || (field >= 5 && field <= 10 && field != 6)) ReadTagField(field, out);
}

int SongTagInfo::SetField(int field, const wxString& text) {
  if (!FWritable || FKind != kTagKindMpeg) return 0;
  if (!FMpegFile || !FMpegFile->isValid() || !FMpegFile->tag()) return 1;
  TagLib::Tag* tag = FMpegFile->tag();

  // Whole: a frame holds far more than any text typed into the editor.
  const std::string utf8 = ToUtf8(text);
  const TagLib::String value(utf8, TagLib::String::UTF8);
  switch (field) {
    case 1: tag->setTitle(value); break;
    case 2: tag->setArtist(value); break;
    case 5: tag->setGenre(value); break;
    case 7:
      WriteId3v2Comment(*FMpegFile->ID3v2Tag(true), value);
      if (TagLib::Tag* v1 = FMpegFile->ID3v1Tag(false)) v1->setComment(value);
      if (TagLib::Tag* ape = FMpegFile->APETag(false)) ape->setComment(value);
      break;
    case 8: tag->setAlbum(value); break;
    case 9:
    case 10: {
      // 0 removes the number. A negative or oversized number would wrap into
      // a huge unsigned one, so such texts leave the number as it was.
      long long number;
      if (!ParseWholeNumber(utf8, number) || number < 0 || number > UINT_MAX) break;
      if (field == 9)
        tag->setTrack(static_cast<unsigned int>(number));
      else
        tag->setYear(static_cast<unsigned int>(number));
      break;
    }
    default:
      break;
  }
  return 1;
}

int SongTagInfo::Save() {
  if (!FWritable || FKind != kTagKindMpeg || !FMpegFile || !FMpegFile->isValid()) return 0;
  try {
    // The file keeps the kinds of tag it had and its ID3v2 version; an ID3v2
    // tag is always written, as only it holds long and non-Latin texts whole
    // (a file with ID3v1 alone gains one, filled from the ID3v1 tag).
    int kinds = TagLib::MPEG::File::ID3v2;
    if (FMpegFile->hasID3v1Tag()) kinds |= TagLib::MPEG::File::ID3v1;
    if (FMpegFile->hasAPETag()) kinds |= TagLib::MPEG::File::APE;
    const bool version3 = FMpegFile->hasID3v2Tag() && FMpegFile->ID3v2Tag()->header()->majorVersion() == 3;
    return FMpegFile->save(kinds, TagLib::File::StripNone, version3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4,
                           TagLib::File::Duplicate)
               ? 1
               : 0;
  } catch (...) {
    return 0;
  }
}

void SongTagInfo::Close() {
  ReleaseFile();
  FKind = kTagKindNone;
  FOpened = 0;
  FReadTags = 0;
  FWritable = 0;
}

void SongTagInfo::GetArtistTitle(const wxString& path, wxString& display, wxString& artist, wxString& title) {
  Open(path, 1, 0);
  GetField(2, artist);
  GetField(1, title);
  if (artist.empty() && title.empty()) {
    display = FName;
    title = FName;
  } else {
    display = JoinArtistTitle(artist, title);
  }
  Close();
}

void CleanComment(wxString& text) {
  constexpr size_t kMarkerRun = 14;  // the marker and the eight characters after it
  for (const char* marker : {", AG# ", "CRC : "}) {
    const size_t at = text.find(marker);
    if (at == wxString::npos) continue;
    text.erase(at, std::min(kMarkerRun, text.length() - at));
  }
  // Every run of eight hexadecimal digits, left to right; after a removal the
  // scan goes on where the run was.
  auto isHex = [](wxUniChar c) { return c.IsAscii() && std::isxdigit(static_cast<unsigned char>(c.GetValue())); };
  size_t i = 0;
  while (i + 8 <= text.length()) {
    size_t n = 0;
    while (n < 8 && isHex(text[i + n])) ++n;
    if (n == 8)
      text.erase(i, 8);
    else
      i += n + 1;
  }
}

wxString GetGenreName(int number) {
  if (number < 0 || number >= kGenreCount) return wxString();
  return FromTagLib(TagLib::ID3v1::genre(number));
}

int GetGenreIndex(const wxString& name) {
  wxString trimmed = name;
  trimmed.Trim(true).Trim(false);
  if (trimmed.empty()) return -1;
  std::string utf8 = ToUtf8(trimmed);
  if (utf8.size() >= static_cast<size_t>(kGenreNameBytes)) return -1;

  const int exact = TagLib::ID3v1::genreIndex(TagLib::String(utf8, TagLib::String::UTF8));
  if (exact >= 0 && exact < kGenreCount) return exact;

  auto lower = [](std::string text) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
  };
  utf8 = lower(utf8);
  for (int number = 0; number < kGenreCount; ++number)
    if (lower(TagLib::ID3v1::genre(number).to8Bit(true)) == utf8) return number;
  return -1;
}

wxString JoinArtistTitle(const wxString& artist, const wxString& title) {
  if (artist.empty()) return title;
  if (title.empty()) return artist;
  return artist + " - " + title;
}

void InitSongTags() {}
