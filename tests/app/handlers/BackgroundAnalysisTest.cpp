// The background analysis queue: which files need analysing, one analysis
// per wake-up with the status line, the results reaching the lists, the
// playlist commands and a prompt stop. The analyser is a fake that records
// the paths and reports a result as the real one does.
#include "app/handlers/BackgroundAnalysis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/AutoMixListFixture.h"
#include "analysis/AnalysisResultQueue.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/core/AppFolders.h"
#include "common/QVLockedList.h"
#include "common/SongDatabase.h"
#include "common/WxText.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "library/CQVPlaylist.h"
#include "support/AnsweringDialogGateway.h"

namespace {

// Paths handed to the fake, in call order. It sits at file scope because the analyser is installed
// as a plain function pointer, which can carry no fixture; SetUp empties it so one test never sees
// another's paths.
std::vector<std::string> s_analysed;

void FakeAnalyze(const wxString& path) {
  s_analysed.push_back(path.utf8_string());
  wxString name;
  GetFullFileName(path, name);
  const float bpm = 124.0f;
  int bits = 0;
  // The BPM travels as an int holding the float's bit pattern: 124.0f becomes 0x42F80000, where a
  // cast would give 124. memcpy copies the bits without breaking the aliasing rules.
  std::memcpy(&bits, &bpm, sizeof bits);
  QueueAnalysisResult(name, path, bits, 61000, -1, "Abm and more");
}

// Runs the worker on the test's own thread against fresh global queues, so each wake-up has
// finished before the checks that follow it. The queues, stop flag, folder and analyser are
// globals, which is why TearDown has to undo what SetUp installs.
class BackgroundAnalysisTest : public hmtest::AutoMixListFixture {
 protected:
  void SetUp() override {
    AutoMixListFixture::SetUp();
    g_analysisQueue = new QVLockedList(1);
    g_analysisResultQueue = new QVLockedList(1);
    g_analysisResultsPending.store(0);
    g_analysisStop.store(0);
    FSavedStripes = GetStripesFolder();
    SetStripesFolder(wxString::FromUTF8(FData / "Stripes/"));
    hmtest::TempFolder::WriteFile(FData / "Stripes/.keep", "");
    LoadSongDatabase(wxString::FromUTF8(FData / "none.zrx"));
    SetAnalyzeFileFunction(&FakeAnalyze);
    s_analysed.clear();
    View()->SetList(&FList, 1);
    wxString ignored;
    // Drops any text left from before, so the first take in a test reports only what that test
    // caused.
    TakeAnalysisStatusText(&ignored);
  }
  void TearDown() override {
    // Detaches the view while FList still exists; the list is a member and dies with the fixture.
    View()->SetList(nullptr, 1);
    SetAnalyzeFileFunction(nullptr);
    SetAnalysisResultSink(nullptr);
    // The queue holds bare pointers to heap strings, so the entries are freed while the queue can
    // still be walked.
    FreeAnalysisQueueEntries();
    delete g_analysisQueue;
    delete g_analysisResultQueue;
    g_analysisQueue = g_analysisResultQueue = nullptr;
    // A test may have left the stop raised; it is lowered before the worker run further down.
    g_analysisStop.store(0);
    SaveSongDatabase(wxString::FromUTF8(FData / "db.zrx"));  // and let go of it
    SetStripesFolder(FSavedStripes);
    // An empty queue clears the status line this test may have left.
    RunWorker();
    wxString ignored;
    TakeAnalysisStatusText(&ignored);
    AutoMixListFixture::TearDown();
  }

  CQVPlaylist* View() { return FindSkinControlAs<CQVPlaylist>("playlist", -1); }
  void RunWorker() { BackgroundAnalysisThreadProc(nullptr); }

  // A track file; analysed: with a song record of that BPM and a waveform file.
  std::string Track(const std::string& name, float bpm = 0.0f, bool waveform = false) {
    const std::string path = FData / name;
    hmtest::TempFolder::WriteFile(path, "RIFF");
    // The default BPM of 0 stores no record at all. Records go by the bare file name, not by the
    // path.
    if (bpm > 0.0f) {
      TQVSongRecord record;
      InitSongRecord(record);
      record.FName = wxString::FromUTF8(name);
      record.FBpm = bpm;
      StoreSongRecord(record);
    }
    // The suffix is added to the whole name: done.wav gives Stripes/done.wav.zs2.
    if (waveform) hmtest::TempFolder::WriteFile(FData / ("Stripes/" + name + ".zs2"), "wave");
    return path;
  }
  // Puts a heap copy at the end of the queue, which holds it until the worker or
  // FreeAnalysisQueueEntries takes it out.
  void Queue(const std::string& path) { g_analysisQueue->InsertAfter(new wxString(wxString::FromUTF8(path)), 0, 0, -1); }
  std::vector<std::string> Queued() {
    std::vector<std::string> out;
    void* item = nullptr;
    // Reads until GetAt finds no entry at that index. The strings stay owned by the queue and are
    // only copied here.
    for (int i = 0; g_analysisQueue->GetAt(i, &item, nullptr, nullptr); ++i)
      out.push_back(static_cast<wxString*>(item)->utf8_string());
    return out;
  }

  CQVAbstractList FList;
  wxString FSavedStripes;
};

TEST_F(BackgroundAnalysisTest, WhichFilesNeedAnalysis) {
  // A record and a waveform are both required, and the BPM must lie above 10: 10.0 still needs
  // analysis, 10.5 does not.
  const struct {
    const char* name;
    float bpm;
    bool waveform;
    int needs;
  } rows[] = {{"done.wav", 120.0f, true, 0},
              {"slow.wav", 10.0f, true, 1},
              {"just.wav", 10.5f, true, 0},
              {"nowave.wav", 120.0f, false, 1},
              {"norecord.wav", 0.0f, true, 1}};
  for (const auto& row : rows)
    EXPECT_EQ(NeedsAnalysis(wxString::FromUTF8(Track(row.name, row.bpm, row.waveform))), row.needs) << row.name;
  EXPECT_EQ(NeedsAnalysis(wxString::FromUTF8(FData / "missing.wav")), 0);
  // A CD track counts as needing analysis although no such file was created, unlike the missing
  // .wav above.
  EXPECT_EQ(NeedsAnalysis("/cd/Track 01.cda$"), 1);
}

TEST_F(BackgroundAnalysisTest, OneWakeUpSkipsTheAnalysedAndAnalysesOneFileWithTheQueueCount) {
  // The 49 finished files are dropped in the same wake-up that analyses the 50th. The status shows
  // 50, the length before any were skipped.
  for (int i = 0; i < 49; ++i) Queue(Track("done" + std::to_string(i) + ".wav", 120.0f, true));
  Queue(Track("fresh.wav"));
  RunWorker();
  ASSERT_EQ(s_analysed.size(), 1u);
  EXPECT_EQ(s_analysed[0], FData / "fresh.wav");
  EXPECT_TRUE(Queued().empty());
  wxString status;
  ASSERT_TRUE(TakeAnalysisStatusText(&status));
  EXPECT_TRUE(status.EndsWith(" fresh.wav [ 50 ]")) << status;
  EXPECT_FALSE(TakeAnalysisStatusText(&status)) << "taken once";

  // The empty queue clears the line once and leaves it alone afterwards.
  RunWorker();
  // The return value tells that the text changed, not that there is any, so clearing gives true
  // with an empty string.
  ASSERT_TRUE(TakeAnalysisStatusText(&status));
  EXPECT_TRUE(status.empty());
  RunWorker();
  EXPECT_FALSE(TakeAnalysisStatusText(&status));

  // One analysis per wake-up: the second file waits.
  Queue(Track("first.wav"));
  Queue(Track("second.wav"));
  RunWorker();
  EXPECT_EQ(s_analysed.back(), FData / "first.wav");
  EXPECT_EQ(Queued(), std::vector<std::string>{FData / "second.wav"});
  ASSERT_TRUE(TakeAnalysisStatusText(&status));
  EXPECT_TRUE(status.EndsWith(" first.wav [ 2 ]")) << status;
}

TEST_F(BackgroundAnalysisTest, ResultsReachTheBrowserListsOnePerTick) {
  const std::string a = Track("song a.wav"), b = Track("song b.wav");
  CQVAbstractList* automix = GetBrowser()->GetSlotList(GetBrowser()->FSlotAutomix);
  automix->AddFile(wxString::FromUTF8(a), 0, wxString());
  automix->AddFile(wxString::FromUTF8(b), 0, wxString());
  Queue(a);
  RunWorker();
  Queue(b);
  RunWorker();
  // Two results wait but the value is 1: it is a flag, not a count. Exchanging it for 0 and then
  // releasing plays one GUI tick; the release returns 1 and raises the flag again while more
  // remain.
  EXPECT_EQ(g_analysisResultsPending.exchange(0), 1);
  EXPECT_EQ(ReleaseAnalysisResults(), 1);
  EXPECT_EQ(g_analysisResultsPending.exchange(0), 1) << "the second result still waits";
  wxString bpm, time;
  automix->GetElementText(0, kColumnBPM, bpm);
  automix->GetElementText(0, kColumnTime, time);
  EXPECT_EQ(bpm, "124.0");
  // The fake's 61000 ms are 61 s, hence 01:01.
  EXPECT_EQ(time, "01:01");
  automix->GetElementText(1, kColumnBPM, bpm);
  EXPECT_NE(bpm, "124.0");
  EXPECT_EQ(ReleaseAnalysisResults(), 0);
  automix->GetElementText(1, kColumnBPM, bpm);
  EXPECT_EQ(bpm, "124.0");
  EXPECT_EQ(g_analysisResultsPending.load(), 0);
  EXPECT_EQ(ReleaseAnalysisResults(), 0);
}

TEST_F(BackgroundAnalysisTest, PlaylistCommandsQueueRows) {
  for (const char* name : {"p0.wav", "p1.wav", "p2.wav"}) FList.AddFile(wxString::FromUTF8(Track(name)), 0, wxString());
  FList.SetMainCursor(1);
  // With no row selected, the row under the main cursor is queued.
  QueueSelectedForAnalysis(-1, -1, -1);
  EXPECT_EQ(Queued(), std::vector<std::string>{FData / "p1.wav"});

  FreeAnalysisQueueEntries();
  FList.SelectElement(2, 1);
  FList.SelectElement(0, 1);
  QueueSelectedForAnalysis(-1, -1, -1);
  // Selected rows replace the cursor row, and they are queued in list order although row 2 was
  // selected before row 0.
  EXPECT_EQ(Queued(), (std::vector<std::string>{FData / "p0.wav", FData / "p2.wav"}));

  FreeAnalysisQueueEntries();
  hmtest::AnsweringDialogGateway dialogs;
  dialogs.FConfirmAnswer = 0;
  QueueAllForAnalysis(-1, -1, -1);
  EXPECT_TRUE(Queued().empty());
  EXPECT_EQ(dialogs.FCalls.size(), 1u);
  dialogs.FConfirmAnswer = 1;
  QueueAllForAnalysis(-1, -1, -1);
  // All three rows are queued, whatever the selection; refusing the question above queued none.
  EXPECT_EQ(Queued().size(), 3u);
}

TEST_F(BackgroundAnalysisTest, RaisedStopLeavesTheQueueUntouched) {
  // These tracks are already analysed, so the fake would stay unused even without a stop. Only the
  // unchanged queue length shows that the worker skipped nothing.
  for (int i = 0; i < 20; ++i) Queue(Track("s" + std::to_string(i) + ".wav", 120.0f, true));
  g_analysisStop.store(1);
  RunWorker();
  EXPECT_TRUE(s_analysed.empty());
  EXPECT_EQ(Queued().size(), 20u) << "no skip test (10 ms each) once a stop is asked for";
}

}  // namespace
