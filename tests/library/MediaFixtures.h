#pragma once
// Small media files made at test time: an untagged MP3 of silence (encoded
// once per test program by the ffmpeg tool), ID3v2 frames written with
// TagLib; zip archives come from support/ZipWriter.h.
#include <gtest/gtest.h>
#include <wx/string.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <string>
#include <utility>
#include <vector>

#include "library/SongTagInfo.h"
#include "library/TQVListElement.h"
#include "support/FfmpegTool.h"
#include "support/TempFolder.h"
#include "support/WxUtf8.h"
#include "support/ZipWriter.h"

namespace hmtest {

inline std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

// The bytes of half a second of LAME-encoded silence without any tag.
inline const std::string& SilentMp3Bytes() {
  static const std::string bytes = [] {
    TempFolder folder;
    const std::string path = folder / "silence.mp3";
    const bool made = RunFfmpeg({"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "0.5", "-c:a",
                                 "libmp3lame", "-b:a", "64k", "-id3v2_version", "0", "-write_id3v1", "0",
                                 path});
    EXPECT_TRUE(made) << "cannot encode the MP3 fixture";
    return TempFolder::ReadFile(path);
  }();
  return bytes;
}

inline std::string WriteSilentMp3(const std::string& path) {
  TempFolder::WriteFile(path, SilentMp3Bytes());
  return path;
}

struct CommentFrame {
  std::string description;
  std::string text;
};

// Adds ID3v2 comment frames in this order, and a TKEY frame when key is not
// empty, to an MP3.
inline void AddId3v2Frames(const std::string& path, const std::vector<CommentFrame>& comments,
                           const std::string& key = std::string()) {
  TagLib::MPEG::File file(path.c_str());
  ASSERT_TRUE(file.isValid()) << path;
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
  for (const CommentFrame& c : comments) {
    auto* frame = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
    frame->setDescription(TagLib::String(c.description, TagLib::String::UTF8));
    frame->setText(TagLib::String(c.text, TagLib::String::UTF8));
    tag->addFrame(frame);
  }
  if (!key.empty()) {
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame("TKEY", TagLib::String::UTF8);
    frame->setText(TagLib::String(key, TagLib::String::UTF8));
    tag->addFrame(frame);
  }
  ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2)) << path;
}

enum TagKinds { kId3v2Only, kId3v1Only, kBoth };

// A song tagged the way other programs leave them: ID3v2.3 with a picture, a
// key, a user text, the normalisation comment before the user's; or ID3v1
// alone; or both.
inline std::string WriteTaggedSong(const std::string& path, TagKinds kinds) {
  hmtest::WriteSilentMp3(path);
  TagLib::MPEG::File file(path.c_str());
  if (kinds != kId3v2Only) {
    TagLib::ID3v1::Tag* v1 = file.ID3v1Tag(true);
    v1->setTitle("Edit Me");
    v1->setArtist("The Artist");
    v1->setAlbum("The Album");
    v1->setComment("old comment");
    v1->setGenre("Jazz");
    v1->setYear(1999);
    v1->setTrack(4);
  }
  if (kinds != kId3v1Only) {
    TagLib::ID3v2::Tag* v2 = file.ID3v2Tag(true);
    auto* normalisation = new TagLib::ID3v2::CommentsFrame(TagLib::String::Latin1);
    normalisation->setDescription("iTunNORM");
    normalisation->setText(" 0000044E 00000401");
    v2->addFrame(normalisation);
    v2->setTitle("Edit Me");
    v2->setArtist(TagLib::String("The Ärtist", TagLib::String::UTF8));
    v2->setAlbum("The Album");
    auto* comment = new TagLib::ID3v2::CommentsFrame(TagLib::String::Latin1);
    comment->setText("old comment");
    v2->addFrame(comment);
    v2->setGenre("Jazz");
    v2->setYear(1999);
    v2->setTrack(4);
    auto* key = new TagLib::ID3v2::TextIdentificationFrame("TKEY", TagLib::String::Latin1);
    key->setText("8A");
    v2->addFrame(key);
    auto* user = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::Latin1);
    user->setDescription("MOOD");
    user->setText("calm");
    v2->addFrame(user);
    auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
    picture->setMimeType("image/png");
    picture->setPicture(TagLib::ByteVector("\x89PNG picture bytes", 18));
    v2->addFrame(picture);
  }
  const int saved = kinds == kId3v2Only   ? TagLib::MPEG::File::ID3v2
                    : kinds == kId3v1Only ? TagLib::MPEG::File::ID3v1
                                          : TagLib::MPEG::File::ID3v1 | TagLib::MPEG::File::ID3v2;
  EXPECT_TRUE(file.save(saved, TagLib::File::StripOthers, TagLib::ID3v2::v3));
  return path;
}

// The fields a tag save writes, in its order.
constexpr int kSavedTagFields[] = {kColumnTitle, kColumnArtist, kColumnGenre, kColumnComment,
                                   kColumnAlbum, kColumnTrack,  kColumnYear};

// Those fields as the file holds them (as a reader of its tags sees them).
inline std::vector<std::string> StoredTagTexts(const std::string& path) {
  SongTagInfo tags;
  EXPECT_EQ(tags.Open(Wx(path), 1, 0), 1);
  std::vector<std::string> fields;
  for (int field : kSavedTagFields) {
    wxString text;
    tags.ReadStoredField(field, text);
    fields.push_back(Utf8(text));
  }
  tags.Close();
  return fields;
}

}  // namespace hmtest
