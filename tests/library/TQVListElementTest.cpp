/*
 * Checks one list row and the rules that sort media files, against tables of input and expected
 * result. The row tests write tempo, time and key through their setters, read the column back as
 * text, and check that a copied row shares nothing with its source. The media test builds a real
 * folder of small files and zip archives, since the answers depend on what lies beside a file or
 * inside an archive as well as on its name.
 */
#include "library/TQVListElement.h"

#include <gtest/gtest.h>

#include <string>

#include "library/MediaFixtures.h"
#include "support/ScopedLocale.h"
#include "support/TempFolder.h"

using hmtest::Wx;

// A tempo under 100 gets one leading zero, chosen by the value before rounding: 99.96 prints as
// 100.0 and still gets it, giving "0100.0". Times drop the odd milliseconds, so 59999 is "00:59",
// and minutes run past 59 without hours. Keys run from 1 to 24.
TEST(TQVListElement, ColumnTexts) {
  // kind: 'b' BPM, 't' duration in ms, 'k' key index. A value that writes no
  // text leaves the earlier "old" text in place.
  const struct {
    char kind;
    double value;
    const char* text;
  } cases[] = {
      {'b', 99.96, "0100.0"}, {'b', 99.95, "099.9"}, {'b', 100, "100.0"}, {'b', 7.5, "07.5"},
      {'b', 95.5, "095.5"},   {'b', 128, "128.0"},   {'b', 0, "old"},     {'b', -4, "old"},
      {'t', 59999, "00:59"},  {'t', 3600000, "60:00"}, {'t', 6000000, "100:00"}, {'t', 61500, "01:01"},
      {'t', 0, "old"},        {'t', -1, "old"},
      {'k', 13, "08m/Am"},    {'k', 1, "11/A"},      {'k', 24, "01m/Abm"}, {'k', 0, "old"}, {'k', 25, "old"},
  };
  for (const auto& c : cases) {
    TQVListElement element;
    const int column = c.kind == 'b' ? kColumnBPM : c.kind == 't' ? kColumnTime : kColumnKey;
    element.SetText(column, "old");
    // As a float, 99.95 lies slightly below 99.95, so the table expects "099.9" and no rounding
    // up.
    if (c.kind == 'b') element.SetBPMText(static_cast<float>(c.value));
    if (c.kind == 't') element.SetTimeText(static_cast<int>(c.value));
    if (c.kind == 'k') element.SetKeyText(static_cast<int>(c.value));
    EXPECT_EQ(hmtest::Utf8(element.GetText(column)), c.text) << c.kind << " " << c.value;
  }
}

TEST(TQVListElement, BpmTextKeepsItsPointUnderAGermanLocale) {
  HM_USE_LOCALE(locale, "de_DE.UTF-8");
  TQVListElement element;
  // In a German locale printf writes "095,5", so the setter cannot lean on locale-bound
  // formatting.
  element.SetBPMText(95.5f);
  EXPECT_EQ(element.GetText(kColumnBPM), "095.5");
}

TEST(TQVListElement, CopiesAreWholeAndIndependent) {
  TQVListElement source;
  // Every column gets its own text, so a copy that mixes up columns shows; "c11" below is the path
  // column's.
  for (int i = 0; i < kListColumnCount; ++i) source.SetText(i, wxString::Format("c%d", i));
  source.FSelected = 1;
  source.FHighlight = 7;
  source.FLoaded = 1;
  source.FRowColour = wxColour(10, 20, 30, 40);
  source.FClipValues.FGain = 1.5f;
  source.SetSinger("Ann");

  TQVListElement copy(source);
  TQVListElement assigned;
  assigned = source;
  assigned = assigned;
  for (const TQVListElement* e : {&copy, &assigned}) {
    EXPECT_EQ(e->FSelected, 1);
    EXPECT_EQ(e->FHighlight, 7);
    EXPECT_EQ(e->FLoaded, 1);
    EXPECT_TRUE(e->FRowColour.IsOk());
    EXPECT_EQ(e->FRowColour, wxColour(10, 20, 30, 40));
    EXPECT_EQ(e->FClipValues.FGain, 1.5f);
    EXPECT_EQ(e->GetSinger(), "Ann");
    EXPECT_EQ(e->GetPath(), "c11");
  }
  copy.SetText(kColumnTitle, "changed");
  EXPECT_EQ(source.GetText(kColumnTitle), "c1");
  // A new row has no valid colour, so the IsOk check above passes only if the copy carried the
  // colour over.
  EXPECT_FALSE(TQVListElement().FRowColour.IsOk());
  EXPECT_STREQ(ListColumnKeys[kColumnFileName], "fnam");
}

TEST(TQVListElement, MediaTypeAndPlayability) {
  hmtest::TempFolder folder;
  const std::string mp3 = hmtest::SilentMp3Bytes();
  // The folder's own letter case must survive the ".cdg" lookup.
  const std::string dir = folder / "KaraOke";
  hmtest::TempFolder::WriteFile(dir + "/Song.mp3", mp3);
  hmtest::TempFolder::WriteFile(dir + "/Song.cdg", "graphics");
  hmtest::TempFolder::WriteFile(dir + "/Loud.MP3", mp3);
  hmtest::TempFolder::WriteFile(dir + "/Loud.CDG", "graphics");
  hmtest::TempFolder::WriteFile(dir + "/Plain.mp3", mp3);
  hmtest::TempFolder::WriteFile(dir + "/Odd.mp3", mp3);
  hmtest::TempFolder::WriteFile(dir + "/Odd.cdg/inside", "a folder, not graphics");
  hmtest::TempFolder::WriteFile(dir + "/notes.txt", "text");
  hmtest::TempFolder::WriteFile(dir + "/Clip.MPEG", "video");
  ASSERT_TRUE(hmtest::WriteZip(dir + "/with.zip", {{"song.mp3", mp3}, {"song.cdg", "graphics"}}));
  ASSERT_TRUE(hmtest::WriteZip(dir + "/without.zip", {{"song.mp3", mp3}, {"cdg.txt", "no"}}));
  hmtest::TempFolder::WriteFile(dir + "/broken.zip", "not a zip archive");

  // A zip counts as karaoke whatever it holds, even broken.zip, but it is playable only as a
  // readable archive with graphics, also with the existence check off. Missing.mp3 shows what the
  // flag changes: 0 with the check, 1 without. The cd paths have no file on disk, yet .cda$ and
  // .aiff$ are playable and .wav$ is not.
  const struct {
    std::string path;
    int mediaType;
    int playable;         // existence checked
    int playableUnchecked;
  } cases[] = {
      {dir + "/Song.mp3", kMediaKaraoke, 1, 1},
      {dir + "/Loud.MP3", kMediaKaraoke, 1, 1},
      {dir + "/Plain.mp3", kMediaAudio, 1, 1},
      {dir + "/Odd.mp3", kMediaAudio, 1, 1},
      {dir + "/Missing.mp3", kMediaAudio, 0, 1},
      {dir + "/notes.txt", kMediaAudio, 0, 0},
      {dir + "/Clip.MPEG", kMediaVideo, 1, 1},
      {dir + "/with.zip", kMediaKaraoke, 1, 1},
      {dir + "/without.zip", kMediaKaraoke, 0, 0},
      {dir + "/broken.zip", kMediaKaraoke, 0, 0},
      {folder / "cd/1234_Track01.cda$", kMediaAudio, 1, 1},
      {folder / "cd/1234_Track02.aiff$", kMediaAudio, 1, 1},
      {folder / "cd/1234_Track03.wav$", kMediaAudio, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetMediaType(Wx(c.path)), c.mediaType) << c.path;
    EXPECT_EQ(IsPlayableMediaFile(Wx(c.path), 1), c.playable) << c.path;
    EXPECT_EQ(IsPlayableMediaFile(Wx(c.path), 0), c.playableUnchecked) << c.path;
  }
  EXPECT_EQ(IsKaraokeZip(Wx(dir + "/with.zip")), 1);
  EXPECT_EQ(IsKaraokeZip(Wx(dir + "/without.zip")), 0);
  EXPECT_EQ(IsKaraokeZip(Wx(dir + "/gone.zip")), 0);
}
