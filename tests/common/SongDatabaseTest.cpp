/*
 * Drives the song database through its whole life: a load creates it, even when no usable file is
 * found, records are then read and changed, and a successful save writes it and frees it. The
 * database is state shared by the whole process, so the tests here follow the order load, work,
 * save, and the fixture's teardown frees what is left. Records are compared as text made by
 * Describe, and files byte by byte in a temporary folder. Damaged files, failed writes, backups
 * and parallel use are covered through log messages, user notices and the folder's file list.
 */
#include "common/SongDatabase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>


#include "common/QVFileNotices.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/ScopedLocale.h"
#include "support/TempFolder.h"
#include "support/WxUtf8.h"

using hmtest::TempFolder;
namespace fs = std::filesystem;

namespace {

using hmtest::Wx;

// Every field, so a comparison names the one that differs.
std::string Describe(const TQVSongRecord& r) {
  // The stream prints floats with six significant digits, so values such as 0.9512 compare by
  // their short decimal form and not by their exact bits.
  std::ostringstream s;
  s << "name=" << r.FName.utf8_str().data() << " ms=" << r.FDurationMs << " key=" << r.FPitchKey
    << " bpm=" << r.FBpm << " pgain=" << r.FPGain << "/" << r.FPGainSet << " peak=" << r.FPeak << " eq=" << r.FEqLow << ","
    << r.FEqMid << "," << r.FEqHigh << " current=" << r.FCurrentCue << " cues=";
  for (int c : r.FCues) s << c << ",";
  s << " in/out=" << r.FCueIn << "/" << r.FCueOut << " loops=";
  for (int i = 0; i < kSongLoopCount; ++i) s << r.FLoopIn[i] << ":" << r.FLoopOut[i] << ",";
  return s.str();
}

// A missing record gives the text \"(none)\", so a comparison with an expected description fails
// readably instead of comparing a record that was not filled.
std::string Stored(const std::string& name) {
  TQVSongRecord r;
  return GetSongRecord(Wx(name), r) ? Describe(r) : "(none)";
}

// What a song element holding only its name reads as.
TQVSongRecord ReadDefaults(const std::string& name) {
  TQVSongRecord r;
  r.FName = Wx(name);
  // Saving such a record shows the same values in the file: duration_ms, cue_out and pitch_key are
  // each written as -1.
  r.FDurationMs = -1;
  r.FPitchKey = -1;
  r.FCueOut = -1;
  return r;
}

// Directory order is unspecified, so the names are sorted. Tests index the result and rely on
// db.zrx, db.zrx.bad-..., db.zrx.bak, db.zrx.bak.bad-... coming in that order.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Has 15 song elements directly under the root. One has no name and the two Dup.mp3 share a
// record, which leaves the 13 records that several tests count on. Adding or removing a song here
// changes those counts. The LF line ends matter too: a saved file has CRLF, so a rewritten file
// can be told from an untouched one.
const char kFixture[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
    "<!-- written elsewhere, with LF line ends -->\n"
    "<songdatabase version=\"100\">\n"
    "<song name=\"Cues.mp3\" bpm=\"128.0000\" duration_ms=\"180000\" pgain=\"-3.5000\" peak=\"0.9512\" eql=\"0.2500\" "
    "eqm=\"-1.0000\" eqh=\"0.0000\" currentcue=\"1\" cue2=\"-7\" cue3=\"0\" cue5=\"88200\" "
    "cue_in=\"-1\" cue_out=\"0\" pitch_key=\"5\" />\n"
    "<song name=\"Cue21.mp3\" currentcue=\"21\" />\n"
    "<song name=\"Cue20.mp3\" currentcue=\"20\" />\n"
    "<song name=\"Cue0.mp3\" currentcue=\"0\" />\n"
    "<song name=\"Seconds.mp3\" duration=\"215\" peak=\"-0.5000\" />\n"
    "<song name=\"NoDuration.mp3\" />\n"
    "<song name=\"Loops.mp3\" loop1_in=\"0\" loop1_out=\"44100\" loop4_in=\"100\" loop4_out=\"200\" />\n"
    "<song name=\"Gain0.mp3\" pgain=\"0.0000\" />\n"
    "<song bpm=\"99.0000\" />\n"
    "<song name=\"Dup.mp3\" bpm=\"100.0000\" />\n"
    "<song name=\"Dup.mp3\" bpm=\"120.0000\" />\n"
    "<song name=\"Rock &amp; Roll.mp3\" />\n"
    "<song name=\"A.mp3\" bpm=\"1.0000\" /><song name=\"a.mp3\" bpm=\"2.0000\" />\n"
    "<other name=\"Other.mp3\" />\n"
    "<song name=\"Outer.mp3\"><song name=\"Inner.mp3\" /></song>\n"
    "</songdatabase>\n";

class SongDatabaseTest : public ::testing::Test {
 protected:
  // No database survives a test.
  void TearDown() override { SaveSongDatabase(Wx(FDir / "teardown.zrx")); }

  // Must stay declared before FPath, whose initializer uses it; members are initialized in
  // declaration order.
  TempFolder FDir;
  const std::string FPath = FDir / "db.zrx";
};

}  // namespace

// Checks reading first, record by record, then forces a real write, checks the text written, and
// reads it back to compare with the descriptions taken before the save.
TEST_F(SongDatabaseTest, FixtureReadsAsSpecifiedAndSurvivesARoundTrip) {
  TempFolder::WriteFile(FPath, kFixture);
  ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 1);

  struct Case {
    // The name looked up, and expect applies only what differs from ReadDefaults, so an empty
    // lambda means that the attributes given had no effect.
    const char* name;
    std::function<void(TQVSongRecord&)> expect;
  } cases[] = {
      {"Cues.mp3",
       [](TQVSongRecord& r) {
         // The file counts the current cue from 1 and the record from 0: currentcue 20 is read as
         // 19, and 1 as the default 0. The values 0 and 21 are out of range and leave the default.
         r.FBpm = 128.0f, r.FDurationMs = 180000, r.FPGain = -3.5f, r.FPGainSet = 1, r.FPeak = 0.9512f;
         // cue5 lands in FCues[4], while cue2 at -7 and cue3 at 0 leave their defaults. A cue_in
         // of -1 is dropped as well, but a cue_out of 0 is kept, since its default when read is
         // -1.
         r.FEqLow = 0.25f, r.FEqMid = -1.0f, r.FCues[4] = 88200, r.FCueOut = 0, r.FPitchKey = 5;
       }},
      {"Cue21.mp3", [](TQVSongRecord&) {}},
      {"Cue20.mp3", [](TQVSongRecord& r) { r.FCurrentCue = 19; }},
      {"Cue0.mp3", [](TQVSongRecord&) {}},
      // A peak below nothing is no measurement.
      {"Seconds.mp3", [](TQVSongRecord& r) { r.FDurationMs = 215000; }},
      {"NoDuration.mp3", [](TQVSongRecord&) {}},
      {"Loops.mp3",
       [](TQVSongRecord& r) {
         // Loops are numbered from 1 in the file, so loop4 is index 3. Unlike a cue, a loop start
         // of 0 is a real position and is written back on saving.
         r.FLoopIn[0] = 0, r.FLoopOut[0] = 44100, r.FLoopIn[3] = 100, r.FLoopOut[3] = 200;
       }},
      {"Gain0.mp3", [](TQVSongRecord& r) { r.FPGainSet = 1; }},
      {"Dup.mp3", [](TQVSongRecord& r) { r.FBpm = 120.0f; }},
      {"Rock & Roll.mp3", [](TQVSongRecord&) {}},
      {"A.mp3", [](TQVSongRecord& r) { r.FBpm = 1.0f; }},
      {"a.mp3", [](TQVSongRecord& r) { r.FBpm = 2.0f; }},
      {"Outer.mp3", [](TQVSongRecord&) {}},
  };
  for (const auto& c : cases) {
    TQVSongRecord expected = ReadDefaults(c.name);
    c.expect(expected);
    EXPECT_EQ(Stored(c.name), Describe(expected));
  }
  EXPECT_EQ(GetSongRecordCount(), static_cast<int>(std::size(cases)));  // no nameless, other or nested song
  EXPECT_EQ(Stored("Inner.mp3"), "(none)");

  std::vector<std::string> before;
  // Taken now because the successful save below frees the records.
  for (const auto& c : cases) before.push_back(Stored(c.name));
  // Any store counts as a change (an unchanged database leaves its file as
  // it is), so the save below writes the file in the system's own form.
  TQVSongRecord same;
  ASSERT_EQ(GetSongRecord(Wx("Cue0.mp3"), same), 1);
  StoreSongRecord(same);
  {
    // German writes a decimal comma, so a writer that followed the locale would give 128,0000 and
    // the expected lines below would not be found.
    hmtest::ScopedLocale german("de_DE.UTF-8");  // numbers must not follow it
    ASSERT_EQ(SaveSongDatabase(Wx(FPath)), 1);
  }
  // The backup holds the bytes of the file as it was read, LF line ends included, not a newly
  // written form of the records.
  EXPECT_EQ(TempFolder::ReadFile(FPath + ".bak"), kFixture);

  const std::string text = TempFolder::ReadFile(FPath);
  // With a start position of 0, rfind can match only at the very beginning, which makes this a
  // prefix test.
  EXPECT_EQ(text.rfind(
                "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<!--", 0),
            0u);
  EXPECT_NE(text.find("-->\r\n<songdatabase version=\"100\">\r\n<song "), std::string::npos);
  // The 19 characters are the 15 of the closing tag plus a CRLF before and after it.
  EXPECT_EQ(text.substr(text.size() - 19), "\r\n</songdatabase>\r\n");
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    ASSERT_EQ(text[at - 1], '\r') << "bare line feed at " << at;
  // These show what is left out as well as what is written. Cues.mp3 has no cue2 or cue3, and
  // Cue20.mp3 goes straight from duration_ms to eql because it has neither gain nor peak.
  // Gain0.mp3 does get its pgain of 0.0000, since FPGainSet tells a measured zero from no
  // measurement.
  const char* lines[] = {
      "<song name=\"Cues.mp3\" bpm=\"128.0000\" duration_ms=\"180000\" pgain=\"-3.5000\" peak=\"0.9512\" "
      "eql=\"0.2500\" eqm=\"-1.0000\" eqh=\"0.0000\" currentcue=\"1\" cue5=\"88200\" cue_in=\"0\" "
      "cue_out=\"0\" pitch_key=\"5\" />\r\n",
      "<song name=\"Cue20.mp3\" bpm=\"0.0000\" duration_ms=\"-1\" eql=\"0.0000\" eqm=\"0.0000\" "
      "eqh=\"0.0000\" currentcue=\"20\" cue_in=\"0\" cue_out=\"-1\" pitch_key=\"-1\" />\r\n",
      " loop1_in=\"0\" loop1_out=\"44100\" loop4_in=\"100\" loop4_out=\"200\" pitch_key=\"-1\" />\r\n",
      "<song name=\"Gain0.mp3\" bpm=\"0.0000\" duration_ms=\"-1\" pgain=\"0.0000\" eql=",
      "<song name=\"Rock &amp; Roll.mp3\" ",
  };
  for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line;

  ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 1);
  std::vector<std::string> after;
  for (const auto& c : cases) after.push_back(Stored(c.name));
  EXPECT_EQ(after, before);
  EXPECT_EQ(GetSongRecordCount(), static_cast<int>(std::size(cases)));
}

// A load that returns 0 for a damaged file still leaves an empty, usable database, so the program
// can go on and save without overwriting the damaged content.
TEST_F(SongDatabaseTest, UnreadableFileIsSetAsideAndAMissingOneIsSilent) {
  struct Case {
    const char* what;
    const char* content;
    const char* logged;
  } cases[] = {
      {"wrong root", "<songs version=\"100\"><song name=\"A.mp3\" /></songs>", "root node is NOT"},
      {"cut short", "<songdatabase version=\"100\">\n<song name=\"A.mp3\" />\n<song na", "not parsed"},
      {"empty", "", "not parsed"},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    const std::string path = dir / "db.zrx";
    TempFolder::WriteFile(path, c.content);
    hmtest::LogCapture log;
    EXPECT_EQ(LoadSongDatabase(Wx(path)), 0) << c.what;
    EXPECT_EQ(GetSongRecordCount(), 0) << c.what;
    EXPECT_TRUE(log.Contains(c.logged)) << c.what;
    EXPECT_TRUE(log.Contains("could not be read; set aside as '" + path + ".bad-")) << c.what;
    // One file in the folder means that the damaged one was renamed, not copied.
    auto files = FilesIn(dir.Path());
    ASSERT_EQ(files.size(), 1u) << c.what;
    EXPECT_EQ(files[0].rfind("db.zrx.bad-", 0), 0u) << c.what;
    const std::string aside = dir / files[0];
    EXPECT_EQ(TempFolder::ReadFile(aside), c.content) << c.what;

    TQVSongRecord r;
    r.FName = "New.mp3";
    ASSERT_EQ(StoreSongRecord(r), 1);
    ASSERT_EQ(SaveSongDatabase(Wx(path)), 1) << c.what;
    EXPECT_EQ(TempFolder::ReadFile(aside), c.content) << c.what;
    // No .bak appears, because nothing stood under the original name when the save ran.
    EXPECT_EQ(FilesIn(dir.Path()).size(), 2u) << c.what;  // the new file and the set-aside one
  }

  hmtest::LogCapture log;
  // A missing file is the normal first run: the result is 0 as for a damaged one, but nothing is
  // logged and no file is created.
  EXPECT_EQ(LoadSongDatabase(Wx(FDir / "missing.zrx")), 0);
  EXPECT_EQ(GetSongRecordCount(), 0);
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_TRUE(FilesIn(FDir.Path()).empty());
}

// The first round works on the state an earlier teardown or a fresh process leaves, the second on
// the state after a successful save. Both must refuse all access in the same way.
TEST_F(SongDatabaseTest, NothingWorksWithoutADatabase) {
  for (int round = 0; round < 2; ++round) {  // before any load, then after a save
    TQVSongRecord r;
    r.FName = "A.mp3";
    r.FBpm = 5.0f;
    TQVSongRecord out = r;
    bool ran = false;
    EXPECT_EQ(GetSongRecord(r.FName, out), 0);
    EXPECT_EQ(out.FBpm, 5.0f);  // untouched
    EXPECT_EQ(StoreSongRecord(r), 0);
    EXPECT_EQ(UpdateSongRecord(r.FName, [&](TQVSongRecord&) { ran = true; }), 0);
    EXPECT_FALSE(ran);
    // SongDatabaseInsert hands out a pointer into the database, so the caller holds the lock
    // around it, unlike the calls that copy a record.
    SongDatabaseLock.Lock();
    EXPECT_EQ(SongDatabaseInsert(r), nullptr);
    SongDatabaseLock.Unlock();
    EXPECT_EQ(RemoveSongRecord(r.FName), 0);
    EXPECT_EQ(ClearSongDatabase(), 0);
    EXPECT_EQ(GetSongRecordCount(), 0);
    EXPECT_EQ(SaveSongDatabase(Wx(FPath)), 0);

    // In round 0 no file exists, because the refused save above wrote none; in round 1 the load
    // finds the file saved at the end of round 0.
    ASSERT_EQ(LoadSongDatabase(Wx(FPath)), round == 0 ? 0 : 1);
    ASSERT_EQ(StoreSongRecord(r), 1);
    ASSERT_EQ(SaveSongDatabase(Wx(FPath)), 1);
  }
  ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 1);
  // Both rounds stored the same name, so the second replaced the first.
  EXPECT_EQ(GetSongRecordCount(), 1);
}

TEST_F(SongDatabaseTest, FailedSaveLeavesTheOldFileAndTheOldBackup) {
  TempFolder::WriteFile(FPath, kFixture);
  ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 1);
  // Nothing was changed since the load, so this leaves the file as it is and sets the backup to
  // the fixture's bytes.
  ASSERT_EQ(SaveSongDatabase(Wx(FPath)), 1);
  const std::string saved = TempFolder::ReadFile(FPath);
  ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 1);
  TQVSongRecord r;
  r.FName = wxString(std::string(200, 'x') + ".mp3");
  ASSERT_EQ(StoreSongRecord(r), 1);
  hmtest::LogCapture log;
  {
    // Half the size of the old file is too little for the 14 records, so the write breaks off
    // partway and not at the start.
    hmtest::FileSizeLimit full(saved.size() / 2);
    EXPECT_EQ(SaveSongDatabase(Wx(FPath)), 0);
  }
  EXPECT_TRUE(log.Contains("error: saving '" + FPath + "' failed while writing"));
  EXPECT_EQ(TempFolder::ReadFile(FPath), saved);
  EXPECT_EQ(TempFolder::ReadFile(FPath + ".bak"), kFixture);
  // No partly written temporary file may stay behind either.
  EXPECT_EQ(FilesIn(FDir.Path()), (std::vector<std::string>{"db.zrx", "db.zrx.bak"}));
  // Nothing learned is lost: the records stay until a save succeeds.
  const int count = GetSongRecordCount();
  // The 13 records of the fixture and the one with the long name.
  EXPECT_EQ(count, 14);
  EXPECT_EQ(Stored(std::string(200, 'x') + ".mp3"), Describe(r));
  // A save that cannot even create its file must keep the records too.
  EXPECT_EQ(SaveSongDatabase(Wx(FDir / "no/such/folder/db.zrx")), 0);
  EXPECT_EQ(GetSongRecordCount(), count);
  ASSERT_EQ(SaveSongDatabase(Wx(FPath)), 1);
  EXPECT_EQ(GetSongRecordCount(), 0);  // freed once written
  ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 1);
  EXPECT_EQ(GetSongRecordCount(), count);
  EXPECT_NE(Stored(std::string(200, 'x') + ".mp3"), "(none)");
}

TEST_F(SongDatabaseTest, ShutdownSaveAsksToRetryUntilWrittenOrDeclined) {
  // A full disk: no file may grow past 10 bytes until the user frees space.
  struct Asker {
    int asked = 0;
    int answersYes = 0;
    std::optional<hmtest::FileSizeLimit> full;
    // Stands in for the question to the user. It lifts the limit whatever it answers, so a retry
    // would succeed; in the declined case the missing file therefore proves that no retry was
    // made.
    static bool Ask(const wxString& path, void* user) {
      auto* self = static_cast<Asker*>(user);
      ++self->asked;
      EXPECT_TRUE(path.EndsWith("db.zrx"));
      self->full.reset();
      // With answersYes at 0 the first question gives 1 <= 0, a refusal; with 5 it gives 1 <= 5, a
      // retry.
      return self->asked <= self->answersYes;
    }
  };
  TQVSongRecord r;
  r.FName = "Kept.mp3";
  r.FBpm = 99.0f;
  ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 0);
  ASSERT_EQ(StoreSongRecord(r), 1);

  // Declined: nothing written, the records stay.
  Asker no;
  no.full.emplace(10);
  EXPECT_EQ(SaveSongDatabaseOrAsk(Wx(FPath), &Asker::Ask, &no), 0);
  EXPECT_EQ(no.asked, 1);
  EXPECT_EQ(GetSongRecordCount(), 1);
  {
    // The limit held by the Asker was lifted when it was asked, so a new one is needed. With no
    // callback the save gives up after the failure.
    hmtest::FileSizeLimit full(10);
    EXPECT_EQ(SaveSongDatabaseOrAsk(Wx(FPath), nullptr, nullptr), 0);
  }
  EXPECT_FALSE(fs::exists(FPath));

  // Retried once space is free: written, then freed.
  Asker yes;
  yes.answersYes = 5;
  yes.full.emplace(10);
  EXPECT_EQ(SaveSongDatabaseOrAsk(Wx(FPath), &Asker::Ask, &yes), 1);
  // Five retries were allowed, but the first one succeeded and ended the asking.
  EXPECT_EQ(yes.asked, 1);
  EXPECT_EQ(GetSongRecordCount(), 0);
  ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 1);
  TQVSongRecord back;
  ASSERT_EQ(GetSongRecord("Kept.mp3", back), 1);
  EXPECT_EQ(back.FBpm, 99.0f);
}

TEST_F(SongDatabaseTest, StoreReplacesTheRecordAndUpdateOnlyWhatItChanges) {
  ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 0);  // no file yet: an empty database

  TQVSongRecord analysed;
  analysed.FName = "Track.mp3";
  analysed.FBpm = 128.0f;
  analysed.FPitchKey = 7;
  ASSERT_EQ(StoreSongRecord(analysed), 1);
  // A deck storing its cues leaves the analysis alone, even when it tries to
  // rename the record.
  ASSERT_EQ(UpdateSongRecord(analysed.FName, [](TQVSongRecord& r) {
              r.FCues[0] = 44100;
              // The new name is discarded: the record stays under Track.mp3 with its other change,
              // and no Other.mp3 appears.
              r.FName = "Other.mp3";
            }),
            1);
  TQVSongRecord expected = analysed;
  expected.FCues[0] = 44100;
  EXPECT_EQ(Stored("Track.mp3"), Describe(expected));
  EXPECT_EQ(Stored("Other.mp3"), "(none)");

  // Absent: created as InitSongRecord gives it, with the name.
  ASSERT_EQ(UpdateSongRecord(Wx("Fresh.mp3"), [](TQVSongRecord& r) { r.FLoopIn[2] = 0; }), 1);
  TQVSongRecord fresh;
  InitSongRecord(fresh);
  fresh.FName = "Fresh.mp3";
  fresh.FLoopIn[2] = 0;
  EXPECT_EQ(Stored("Fresh.mp3"), Describe(fresh));

  // A whole store replaces everything.
  TQVSongRecord bare;
  bare.FName = "Track.mp3";
  ASSERT_EQ(StoreSongRecord(bare), 1);
  EXPECT_EQ(Stored("Track.mp3"), Describe(bare));

  // Insert keeps what is stored and hands out the stored record.
  SongDatabaseLock.Lock();
  // Track.mp3 is already stored as the bare record, so the bpm of 128 passed in is ignored and the
  // stored 0 comes back.
  TQVSongRecord* stored = SongDatabaseInsert(analysed);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->FBpm, 0.0f);
  // Writes straight into the database, which is why the lock is still held; the pointers must not
  // be used after the unlock.
  stored->FPitchKey = 3;
  TQVSongRecord other;
  other.FName = "Added.mp3";
  other.FBpm = 90.0f;
  TQVSongRecord* added = SongDatabaseInsert(other);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->FBpm, 90.0f);
  SongDatabaseLock.Unlock();
  bare.FPitchKey = 3;
  EXPECT_EQ(Stored("Track.mp3"), Describe(bare));

  TQVSongRecord copy;
  CopySongRecord(copy, expected);
  EXPECT_EQ(Describe(copy), Describe(expected));
  InitSongRecord(copy);
  EXPECT_EQ(Describe(copy), Describe(TQVSongRecord()));

  // Track.mp3, Fresh.mp3 and Added.mp3.
  EXPECT_EQ(GetSongRecordCount(), 3);
  EXPECT_EQ(RemoveSongRecord(Wx("Added.mp3")), 1);
  EXPECT_EQ(RemoveSongRecord(Wx("Added.mp3")), 0);
  EXPECT_EQ(ClearSongDatabase(), 1);
  EXPECT_EQ(GetSongRecordCount(), 0);
  EXPECT_EQ(StoreSongRecord(bare), 1);  // the database is still there
}

// The shared record would lose increments if UpdateSongRecord did not read, change and write under
// one lock, and the private records would show stale values if a store were not visible at once.
TEST_F(SongDatabaseTest, EightThreadsReadAndUpdateWithoutLosingAnything) {
  ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 0);
  // Thread t counts in FCues[t], so this must not exceed the number of cues in a record.
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  const wxString shared("Shared.mp3");
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and the vector is read after the joins, so it needs
  // no lock.
  std::vector<int> faults(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &shared, &faults] {
      TQVSongRecord own;
      own.FName = wxString::Format("Deck%d.mp3", t);
      for (int i = 1; i <= kRounds; ++i) {
        // Each thread owns one cue of the shared record.
        UpdateSongRecord(shared, [t](TQVSongRecord& r) { ++r.FCues[t]; });
        own.FBpm = static_cast<float>(i);
        StoreSongRecord(own);
        TQVSongRecord copy;
        // Nobody else writes this name, so the value just stored must come back. Whole numbers up
        // to 2000 are exact in a float, which makes the comparison reliable.
        if (!GetSongRecord(own.FName, copy) || copy.FBpm != static_cast<float>(i)) ++faults[t];
        if (GetSongRecord(shared, copy) && copy.FName != shared) ++faults[t];
        if (GetSongRecordCount() < 1) ++faults[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(faults, std::vector<int>(kThreads, 0));
  TQVSongRecord r;
  ASSERT_EQ(GetSongRecord(shared, r), 1);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(r.FCues[t], kRounds) << "cue of thread " << t;
  // One record for each thread and the shared one.
  EXPECT_EQ(GetSongRecordCount(), kThreads + 1);
}

TEST_F(SongDatabaseTest, DamagedFileIsReplacedByItsBackupAndTheBackupSurvivesTheNextRuns) {
  const std::string cut = "<songdatabase version=\"100\">\n<song name=\"A.mp3\" />\n<song na";
  TempFolder::WriteFile(FPath, cut);
  TempFolder::WriteFile(FPath + ".bak", kFixture);
  // Taking the notices also empties the list, so those left by earlier loads are not counted
  // below.
  TakeFileProblems();
  // The result is 1 although the file itself was damaged, because the records came from the
  // backup.
  ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 1);
  EXPECT_EQ(GetSongRecordCount(), 13);
  const std::vector<wxString> told = TakeFileProblems();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_TRUE(told[0].Contains("db.zrx' could not be read. It was set aside as '" + Wx(FPath) + ".bad-"));
  EXPECT_TRUE(told[1].Contains("restored from its backup '" + Wx(FPath) + ".bak' (13 songs)"));

  // The run's save writes the file anew; the backup is kept as it was.
  ASSERT_EQ(SaveSongDatabase(Wx(FPath)), 1);
  // The damaged file was not read whole, so it must not replace the only good copy.
  EXPECT_EQ(TempFolder::ReadFile(FPath + ".bak"), kFixture);
  auto files = FilesIn(FDir.Path());
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(TempFolder::ReadFile(FDir / files[1]), cut);  // db.zrx.bad-...
  // The next run reads the file, and its save keeps the full file as backup.
  ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 1);
  const std::string written = TempFolder::ReadFile(FPath);
  ASSERT_EQ(SaveSongDatabase(Wx(FPath)), 1);
  EXPECT_EQ(TempFolder::ReadFile(FPath + ".bak"), written);
  EXPECT_TRUE(TakeFileProblems().empty());

  // Both damaged: both set aside, nothing replaces them, the run starts empty.
  TempFolder dir;
  const std::string path = dir / "db.zrx";
  TempFolder::WriteFile(path, cut);
  TempFolder::WriteFile(path + ".bak", "<songdatabase");
  EXPECT_EQ(LoadSongDatabase(Wx(path)), 0);
  EXPECT_EQ(GetSongRecordCount(), 0);
  // One notice for each file set aside, and none about a restore.
  EXPECT_EQ(TakeFileProblems().size(), 2u);
  ASSERT_EQ(SaveSongDatabase(Wx(path)), 1);
  // The first save had no file to back up. Only this second load and save create a new db.zrx.bak,
  // which makes the fourth file.
  ASSERT_EQ(LoadSongDatabase(Wx(path)), 1);
  ASSERT_EQ(SaveSongDatabase(Wx(path)), 1);
  files = FilesIn(dir.Path());
  ASSERT_EQ(files.size(), 4u);  // db.zrx, db.zrx.bad-..., db.zrx.bak, db.zrx.bak.bad-...
  EXPECT_EQ(TempFolder::ReadFile(dir / files[1]), cut);
  EXPECT_EQ(TempFolder::ReadFile(dir / files[3]), "<songdatabase");

  // A missing file with a backup: the backup is read.
  TempFolder again;
  TempFolder::WriteFile(again / "db.zrx.bak", kFixture);
  EXPECT_EQ(LoadSongDatabase(Wx(again / "db.zrx")), 1);
  EXPECT_EQ(GetSongRecordCount(), 13);
  EXPECT_EQ(TakeFileProblems().size(), 1u);
}

// A database saved as it was read leaves its file alone (the backup still
// becomes that file); any change, a file changed by someone else meanwhile
// or another path writes the records.
TEST_F(SongDatabaseTest, UnchangedDatabaseLeavesItsFileAlone) {
  TempFolder::WriteFile(FPath, kFixture);
  // Identifies the file behind a name, giving 0 when it cannot be examined. A file replaced by a
  // new one gets another inode, even if the content is the same.
  auto inode = [](const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  };
  ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 1);
  const ino_t original = inode(FPath);
  ASSERT_EQ(SaveSongDatabase(Wx(FPath)), 1);
  EXPECT_EQ(inode(FPath), original);
  EXPECT_EQ(TempFolder::ReadFile(FPath), kFixture);
  EXPECT_EQ(TempFolder::ReadFile(FPath + ".bak"), kFixture);
  EXPECT_NE(inode(FPath + ".bak"), original) << "a copy of its own, not another name of the file";
  EXPECT_EQ(FilesIn(FDir.Path()), (std::vector<std::string>{"db.zrx", "db.zrx.bak"}));

  const struct {
    const char* what;
    std::function<void()> apply;
    // Records expected after the save and a new load, starting from 13. Storing a new name gives
    // 14 and removing one gives 12. When the file was replaced by an empty database, the 13 in
    // memory still win.
    int count;
  } changes[] = {
      {"stored", [] { StoreSongRecord(ReadDefaults("New.mp3")); }, 14},
      {"updated", [] { UpdateSongRecord(Wx("Cues.mp3"), [](TQVSongRecord& r) { r.FBpm = 90.0f; }); }, 13},
      {"removed", [] { RemoveSongRecord(Wx("Gain0.mp3")); }, 12},
      {"file replaced", [this] { TempFolder::WriteFile(FPath, "<songdatabase version=\"100\">\n</songdatabase>\n"); },
       13},
  };
  for (const auto& c : changes) {
    TempFolder::WriteFile(FPath, kFixture);
    ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 1);
    c.apply();
    ASSERT_EQ(SaveSongDatabase(Wx(FPath)), 1);
    // Holds for all the changes, since a written file has CRLF line ends where the fixture has LF.
    EXPECT_NE(TempFolder::ReadFile(FPath), kFixture) << c.what;
    ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 1);
    EXPECT_EQ(GetSongRecordCount(), c.count) << c.what;
  }
  // Saved elsewhere: written there.
  TempFolder::WriteFile(FPath, kFixture);
  ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 1);
  ASSERT_EQ(SaveSongDatabase(Wx(FDir / "other.zrx")), 1);
  EXPECT_TRUE(fs::exists(FDir / "other.zrx"));
}

// While the program runs, the backup becomes a copy of the file the load
// read whole; a save at once after the load, with or without a change, still
// ends with that copy. A file damaged after the load never becomes the
// backup, whatever moment the copy meets it.
TEST_F(SongDatabaseTest, BackupBecomesACopyOfTheFileReadWholeOnceLoaded) {
  // Differs from the fixture, so that the backup's content shows whether it was renewed.
  const std::string older = "<songdatabase version=\"100\">\n<song name=\"Older.mp3\" />\n</songdatabase>\n";
  // Cut off well before the closing root tag, so it is no complete database.
  const std::string damaged = std::string(kFixture).substr(0, 400);
  auto inode = [](const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  };
  const struct {
    const char* what;
    // Waits for the copy made in the background before going on; without it the save may come
    // while that copy is still under way.
    bool waitForCopy;
    bool change;
    bool damage;
  } cases[] = {
      {"saved at once", false, false, false},
      {"changed and saved at once", false, true, false},
      {"copied while running, then saved", true, false, false},
      {"copied while running, changed, saved", true, true, false},
      {"damaged after the load", false, false, true},
  };
  for (const auto& c : cases) {
    TempFolder::WriteFile(FPath, kFixture);
    TempFolder::WriteFile(FPath + ".bak", older);
    ASSERT_EQ(LoadSongDatabase(Wx(FPath)), 1) << c.what;
    if (c.waitForCopy) {
      // The time limit keeps a copy that never comes from hanging the test; the assertion after
      // the loop then reports it.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (TempFolder::ReadFile(FPath + ".bak") != kFixture && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ASSERT_EQ(TempFolder::ReadFile(FPath + ".bak"), kFixture) << c.what << ": made while the program runs";
    }
    if (c.change) StoreSongRecord(ReadDefaults("New.mp3"));
    if (c.damage) TempFolder::WriteFile(FPath, damaged);
    ASSERT_EQ(SaveSongDatabase(Wx(FPath)), 1) << c.what;
    const std::string kept = TempFolder::ReadFile(FPath + ".bak");
    // Either result is right, depending on whether the copy was finished before the damage. The
    // damaged text is neither of the two.
    if (c.damage) EXPECT_TRUE(kept == kFixture || kept == older) << c.what << ": " << kept;
    else EXPECT_EQ(kept, kFixture) << c.what;
    EXPECT_NE(inode(FPath + ".bak"), inode(FPath)) << c.what << ": a copy of its own";
    // The file keeps the fixture's bytes only if nothing touched it. After damage the save notices
    // the foreign content and writes the records from memory over it.
    EXPECT_EQ(TempFolder::ReadFile(FPath) == kFixture, !c.change && !c.damage) << c.what;
    EXPECT_EQ(FilesIn(FDir.Path()), (std::vector<std::string>{"db.zrx", "db.zrx.bak"})) << c.what;
  }
}
