#include "library/CQVListLoader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/KeyIndex.h"
#include "common/SongDatabase.h"
#include "library/BuildListElement.h"
#include "library/CQVAbstractList.h"
#include "library/MediaFixtures.h"
#include "support/TempFolder.h"

using hmtest::Utf8;
using hmtest::Wx;

namespace {

using Clock = std::chrono::steady_clock;

// A mono 16-bit WAV of four samples.
void WriteTinyWav(const std::string& path) {
  std::string bytes("RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0data\x08\0\0\0",
                    44);
  bytes.append(8, '\0');
  hmtest::TempFolder::WriteFile(path, bytes);
}

void WriteTaggedMp3(const std::string& path, const char* title, const char* artist, const char* key) {
  hmtest::WriteSilentMp3(path);
  TagLib::MPEG::File file(path.c_str());
  file.ID3v2Tag(true)->setTitle(TagLib::String(title, TagLib::String::UTF8));
  file.ID3v2Tag(true)->setArtist(TagLib::String(artist, TagLib::String::UTF8));
  file.ID3v2Tag(true)->setGenre("Rock");
  ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2));
  if (key) hmtest::AddId3v2Frames(path, {}, key);
}

// Collects until the list holds count rows or the time is up.
void CollectRowsUntil(CQVAbstractList& list, int count, int timeoutMs = 5000) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (list.GetCount() < count && Clock::now() < end) {
    list.CollectLoaderResults();
    if (list.GetCount() < count) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::vector<std::string> Paths(const CQVAbstractList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(Utf8(list.GetElement(i)->GetPath()));
  return out;
}

std::string KeyName(const char* text) {
  char name[8];
  KeyIndexToName(KeyIndexFromName(text), name);
  return name;
}

class ListLoader : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(LoadSongDatabase(Wx(folder / "db.zrx")), 0); }
  void TearDown() override { SaveSongDatabase(Wx(folder / "db.zrx")); }
  hmtest::TempFolder folder;
};

}  // namespace

TEST_F(ListLoader, FolderTreeIsBuiltSubFoldersFirst) {
  const std::string root = folder / "Music";
  WriteTinyWav(root + "/a.wav");
  WriteTaggedMp3(root + "/b.mp3", "Tagged Title", "Tagged Artist", "8A");
  hmtest::TempFolder::WriteFile(root + "/Zero - Bytes.mp3", "");
  hmtest::TempFolder::WriteFile(root + "/notes.txt", "text");
  WriteTinyWav(root + "/.hidden.wav");
  WriteTinyWav(root + "/sub/c.wav");
  WriteTinyWav(root + "/sub/deeper/d.wav");
  WriteTinyWav(root + "/.hiddenfolder/e.wav");

  TQVSongRecord known;
  InitSongRecord(known);
  known.FName = "a.wav";
  known.FBpm = 128.0f;
  known.FDurationMs = 215000;
  ASSERT_EQ(StoreSongRecord(known), 1);

  CQVAbstractList list;
  const auto start = Clock::now();
  list.AddFolder(Wx(root + "/"), 1, 1);
  EXPECT_EQ(list.GetCount(), 0);  // nothing before a collection
  CollectRowsUntil(list, 5);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(Paths(list), (std::vector<std::string>{root + "/sub/deeper/d.wav", root + "/sub/c.wav", root + "/a.wav",
                                                    root + "/b.mp3", root + "/Zero - Bytes.mp3"}));
  ASSERT_EQ(list.GetCount(), 5);

  const TQVListElement& a = *list.GetElement(2);
  EXPECT_EQ(Utf8(a.GetText(kColumnTitle)), "a");
  EXPECT_EQ(Utf8(a.GetText(kColumnBPM)), "128.0");
  EXPECT_EQ(Utf8(a.GetText(kColumnTime)), "03:35");
  EXPECT_EQ(a.FLengthMs, 215000);
  const TQVListElement& b = *list.GetElement(3);
  EXPECT_EQ(Utf8(b.GetText(kColumnTitle)), "Tagged Title");
  EXPECT_EQ(Utf8(b.GetText(kColumnArtist)), "Tagged Artist");
  EXPECT_EQ(Utf8(b.GetText(kColumnKey)), KeyName("8A"));
  EXPECT_EQ(b.FGenreIds[0], 17);  // "Rock"
  EXPECT_EQ(Utf8(b.GetText(kColumnNumber)), "");
  TQVSongRecord stored;
  ASSERT_EQ(GetSongRecord("b.mp3", stored), 1);  // the tag's key went into the database
  EXPECT_EQ(stored.FPitchKey, KeyIndexFromName("8A"));
  const TQVListElement& zero = *list.GetElement(4);
  EXPECT_EQ(Utf8(zero.GetText(kColumnArtist)), "Zero");
  EXPECT_EQ(Utf8(zero.GetText(kColumnTitle)), "Bytes");
  EXPECT_EQ(list.GetTotal(), 215000.0);
  EXPECT_EQ(list.CollectLoaderResults(), 0);

  // Without either flag: only the folder's own files, at once, texts from
  // the file names even where tags exist.
  CQVAbstractList direct;
  direct.AddFolder(Wx(root), 0, 0);
  EXPECT_EQ(Paths(direct),
            (std::vector<std::string>{root + "/a.wav", root + "/b.mp3", root + "/Zero - Bytes.mp3"}));
  ASSERT_EQ(direct.GetCount(), 3);
  EXPECT_EQ(Utf8(direct.GetElement(1)->GetText(kColumnTitle)), "b");
  direct.AddFolder(Wx(folder / "missing"), 0, 0);
  direct.AddFile(Wx(root + "/notes.txt"), 0, "");
  EXPECT_EQ(direct.GetCount(), 3);
}

TEST_F(ListLoader, FilesThatAreNotPlayableRegularFilesAreDropped) {
  WriteTinyWav(folder / "good.wav");
  WriteTinyWav(folder / "last.wav");
  ASSERT_EQ(::mkdir((folder / "folder.mp3").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((folder / "pipe.mp3").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", (folder / "device.mp3").c_str()), 0);
  ASSERT_EQ(::symlink((folder / "good.wav").c_str(), (folder / "link.wav").c_str()), 0);
  ASSERT_TRUE(hmtest::WriteZip(folder / "plain.zip", {{"readme.txt", "x"}}));

  CQVAbstractList list;
  for (const char* name : {"missing.mp3", "good.wav", "folder.mp3", "pipe.mp3", "device.mp3", "plain.zip",
                           "link.wav", "last.wav"})
    list.AddFile(Wx(folder / name), 1, "");
  // Requests are carried out in order: once the last file is there, every
  // earlier one has been decided.
  CollectRowsUntil(list, 3);
  EXPECT_EQ(Paths(list), (std::vector<std::string>{folder / "good.wav", folder / "link.wav", folder / "last.wav"}));

  TQVListElement e;
  EXPECT_EQ(BuildListElement(Wx(folder / "pipe.mp3"), &e, 1, nullptr), 0);
  EXPECT_EQ(BuildListElement(Wx(folder / "good.wav"), nullptr, 1, nullptr), 0);
  EXPECT_EQ(BuildListElement(Wx(folder / "good.wav"), &e, 1, nullptr), 1);
}

TEST_F(ListLoader, DeletingTheListStopsItsScan) {
  const std::string root = folder / "many";
  for (int i = 0; i < 5000; ++i) hmtest::TempFolder::WriteFile(root + "/" + std::to_string(i) + ".mp3", "");

  auto list = std::make_unique<CQVAbstractList>();
  list->AddFolder(Wx(root), 0, 1);
  const auto end = Clock::now() + std::chrono::seconds(120);
  while (!list->CollectLoaderResults() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GT(list->GetCount(), 0);
  ASSERT_LT(list->GetCount(), 5000);
  // The worker ends after the file it is on, not after the folder: far less
  // than the seconds the rest of the scan takes.
  const auto start = Clock::now();
  list.reset();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

TEST_F(ListLoader, KeyWriteBackKeepsFieldsWrittenMeanwhile) {
  const std::string path = folder / "keyed.mp3";
  WriteTaggedMp3(path, "T", "A", "8A");
  const int tagKey = KeyIndexFromName("8A");
  for (int round = 0; round < 200; ++round) {
    TQVSongRecord record;
    InitSongRecord(record);
    record.FName = "keyed.mp3";
    if (round % 2) ASSERT_EQ(StoreSongRecord(record), 1);  // with and without a stored record
    else RemoveSongRecord("keyed.mp3");

    std::thread analyser([round] {
      UpdateSongRecord("keyed.mp3", [round](TQVSongRecord& r) {
        r.FBpm = static_cast<float>(100 + round);
        r.FCues[0] = 4410 + round;
      });
    });
    TQVListElement e;
    ASSERT_EQ(BuildListElement(Wx(path), &e, 1, nullptr), 1);
    analyser.join();

    ASSERT_EQ(GetSongRecord("keyed.mp3", record), 1);
    EXPECT_EQ(record.FPitchKey, tagKey) << round;
    EXPECT_EQ(record.FBpm, static_cast<float>(100 + round)) << round;
    EXPECT_EQ(record.FCues[0], 4410 + round) << round;
    EXPECT_EQ(Utf8(e.GetText(kColumnKey)), KeyName("8A"));
  }

  // A key the database already holds wins over the tag's.
  TQVSongRecord record;
  InitSongRecord(record);
  record.FName = "keyed.mp3";
  record.FPitchKey = 3;
  ASSERT_EQ(StoreSongRecord(record), 1);
  TQVListElement e;
  ASSERT_EQ(BuildListElement(Wx(path), &e, 1, nullptr), 1);
  char name[8];
  KeyIndexToName(3, name);
  EXPECT_EQ(Utf8(e.GetText(kColumnKey)), name);
  ASSERT_EQ(GetSongRecord("keyed.mp3", record), 1);
  EXPECT_EQ(record.FPitchKey, 3);
}

// Links to the folder itself, to a parent, to an absolute ancestor and to a
// file met elsewhere, and a hard link: every folder is walked once, every
// file built once, and the scan ends. A chain of real folders deeper than
// the bound is cut there.
TEST_F(ListLoader, LinkLoopsAreWalkedOnceAndTheDepthIsBounded) {
  const std::string root = folder / "Loop";
  WriteTinyWav(root + "/a.wav");
  WriteTinyWav(root + "/sub/b.wav");
  WriteTinyWav(root + "/sub/deeper/c.wav");
  ASSERT_EQ(::symlink(".", (root + "/self").c_str()), 0);
  ASSERT_EQ(::symlink("..", (root + "/sub/up").c_str()), 0);
  ASSERT_EQ(::symlink(root.c_str(), (root + "/sub/deeper/top").c_str()), 0);
  ASSERT_EQ(::symlink("a.wav", (root + "/again.wav").c_str()), 0);
  ASSERT_EQ(::link((root + "/sub/b.wav").c_str(), (root + "/sub/hard.wav").c_str()), 0);
  std::string deep = root;
  for (int depth = 1; depth <= kScanDepthLimit + 1; ++depth) deep += "/z";
  WriteTinyWav(deep + "/too-deep.wav");
  const std::string lastLevel = deep.substr(0, deep.size() - 2) + "/last-level.wav";
  WriteTinyWav(lastLevel);

  CQVAbstractList list;
  list.AddFolder(Wx(root), 1, 1);
  const auto end = Clock::now() + std::chrono::seconds(20);
  int songs = 0;
  while (list.IsScanningFolders(&songs) && Clock::now() < end) {
    list.CollectLoaderResults();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(list.IsScanningFolders(&songs), 0) << "the scan never ended";
  list.CollectLoaderResults();
  EXPECT_EQ(Paths(list),
            (std::vector<std::string>{root + "/sub/deeper/c.wav", root + "/sub/b.wav", lastLevel, root + "/a.wav"}));
}

// The user's stop ends the scan under way at its next file and drops what was
// queued before it; an add queued afterwards is carried out as usual.
TEST_F(ListLoader, StopEndsTheScanUnderWayAndDropsQueuedAdds) {
  for (int i = 0; i < 50; ++i) WriteTinyWav(folder / ("one/" + std::to_string(i) + ".wav"));
  for (int i = 0; i < 50; ++i) WriteTinyWav(folder / ("two/" + std::to_string(i) + ".wav"));
  WriteTinyWav(folder / "single.wav");
  WriteTinyWav(folder / "after.wav");

  CQVAbstractList list;
  std::unique_lock<std::mutex> reader(list.GetTagReaderLock());  // the worker waits at its first file
  list.AddFolder(Wx(folder / "one"), 1, 1);
  list.AddFolder(Wx(folder / "two"), 0, 1);
  list.AddFile(Wx(folder / "single.wav"), 1, "");
  int songs = -1;
  EXPECT_EQ(list.IsScanningFolders(&songs), 1);
  EXPECT_EQ(songs, 0);
  list.StopFolderScans();
  EXPECT_EQ(list.IsScanningFolders(&songs), 0);
  reader.unlock();
  list.AddFile(Wx(folder / "after.wav"), 1, "");
  // Requests are carried out in order: once the last add is there, the
  // stopped ones have been decided.
  const auto end = Clock::now() + std::chrono::seconds(20);
  std::vector<std::string> paths;
  while ((paths.empty() || paths.back() != folder / "after.wav") && Clock::now() < end) {
    list.CollectLoaderResults();
    paths = Paths(list);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.back(), folder / "after.wav");
  EXPECT_LE(paths.size(), 2u) << "at most the file the worker was on when stopped";
}
