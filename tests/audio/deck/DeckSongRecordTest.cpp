// The deck's song record and waveform file, the analysis hand-off with a
// forced tempo, the cue button, automatic cues and the display markers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "analysis/QVAudioDetectionPexla.h"
#include "audio/deck/DeckMarker.h"
#include "audio/FakeDeckReader.h"
#include "audio/deck/SoundSource.h"
#include "common/SongDatabase.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

using decktest::FakeDeckReader;

constexpr int kSongRate = 44100;
const wxString kSongPath("/music/Song.wav");
const wxString kSongName("Song.wav");

// A kick on every beat at 120 BPM: a decaying 150 Hz burst.
void KickFrame(int frame, int16_t& left, int16_t& right) {
  const int t = frame % (kSongRate / 2);
  const double v = t < 4410 ? 20000.0 * std::exp(-t / 900.0) * std::sin(2 * M_PI * 150.0 * t / kSongRate) : 0.0;
  left = right = static_cast<int16_t>(v);
}

// Counts its analyses and can hold one at its start until released.
class GatedAnalyser : public QVAudioDetectionPexla {
 public:
  GatedAnalyser() { SetBeatOffsets(55.0f, 65.0f); }
  int detectAudioFeatures(float* waveform, int count, int bpmHint) override {
    FHint = bpmHint;
    FEntered = 1;
    for (int i = 0; FGate && !FRelease && i < 5000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int ok = QVAudioDetectionPexla::detectAudioFeatures(waveform, count, bpmHint);
    ++FCalls;
    return ok;
  }
  std::atomic<int> FCalls{0};
  std::atomic<int> FHint{-99};
  std::atomic<int> FEntered{0};
  std::atomic<int> FGate{0};
  std::atomic<int> FRelease{0};
};

class DeckSongRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(FFolder / "Stripes");
    LoadSongDatabase(wxString::FromUTF8(FFolder / "db.zrx"));
  }
  void TearDown() override { SaveSongDatabase(wxString::FromUTF8(FFolder / "db.zrx")); }

  std::string StripesFile() const { return FFolder / "Stripes/Song.wav.zs2"; }

  // A deck without threads on a generated song; the analysis engine counts.
  std::unique_ptr<CSoundSource> MakeDeck(int length, decktest::FrameGenerator generator = KickFrame) {
    auto deck = std::make_unique<CSoundSource>(
        0, wxString::FromUTF8(FFolder.Path() + "/"),
        std::make_unique<FakeDeckReader>(length, nullptr, std::move(generator)), 0);
    auto analyser = std::make_unique<GatedAnalyser>();
    FAnalyser = analyser.get();
    deck->SetAnalyser(std::move(analyser));
    return deck;
  }

  // Loads the song and runs the loader until the load has ended.
  void LoadAndSettle(CSoundSource& deck) {
    ASSERT_EQ(deck.LoadSong(kSongPath, 0, nullptr, 0), 1);
    for (int i = 0; i < 500 && deck.FLoadState.load() != kDeckLoadAnalysed; ++i) {
      deck.LoaderTick();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(deck.FLoadState.load(), kDeckLoadAnalysed);
  }

  std::vector<float> Stripes(CSoundSource& deck) {
    std::vector<float> values(static_cast<std::size_t>(deck.GetStripeCount()));
    deck.CopyStripes(values.data(), 0, static_cast<int>(values.size()));
    return values;
  }

  static int CountMarks(const std::vector<float>& values) {
    int marks = 0;
    for (float v : values) marks += v > 50.0f;
    return marks;
  }

  // A record that says the song was analysed, with its duration.
  static TQVSongRecord AnalysedRecord(int length) {
    TQVSongRecord r;
    r.FName = kSongName;
    r.FDurationMs = static_cast<int>(std::lrint(length / 44.1));
    r.FBpm = 120.0f;
    r.FPGain = -3.0f;
    r.FPGainSet = 1;
    return r;
  }

  void WriteStripes(const std::vector<float>& values) {
    hmtest::TempFolder::WriteFile(StripesFile(), std::string(reinterpret_cast<const char*>(values.data()),
                                                             values.size() * sizeof(float)));
  }

  hmtest::TempFolder FFolder;
  GatedAnalyser* FAnalyser = nullptr;
};

// An analysed song leaves its waveform file and record; the next open takes
// both and runs no analysis; a file one value short is refused and the song
// is analysed again; a record of another file of the same name is ignored.
TEST_F(DeckSongRecord, WaveformFileRoundTripShortFileAndForeignRecord) {
  const int length = 20 * kSongRate + 1234;  // 21 blocks
  std::vector<float> analysed;
  float bpm = 0.0f;
  {
    auto deck = MakeDeck(length);
    LoadAndSettle(*deck);
    EXPECT_EQ(FAnalyser->FCalls.load(), 1);
    EXPECT_EQ(FAnalyser->FHint.load(), 0);
    bpm = deck->GetSongBPM();
    EXPECT_NEAR(bpm, 120.0f, 1.0f);
    EXPECT_EQ(deck->GetBPM(), bpm);
    analysed = Stripes(*deck);
    ASSERT_EQ(analysed.size(), 21u * 441u);
    EXPECT_GT(CountMarks(analysed), 30);
  }  // unload writes back
  EXPECT_EQ(static_cast<int>(std::filesystem::file_size(StripesFile())), 4 * 21 * 441);
  TQVSongRecord stored;
  ASSERT_EQ(GetSongRecord(kSongName, stored), 1);
  EXPECT_EQ(stored.FDurationMs, std::lrint(length / 44.1));
  EXPECT_EQ(stored.FBpm, bpm);
  EXPECT_EQ(stored.FPGainSet, 1);
  EXPECT_GE(stored.FPitchKey, 0);
  EXPECT_LE(stored.FPitchKey, 24);
  EXPECT_EQ(stored.FCueOut, 0);  // under a minute: no automatic cue-out

  {
    auto deck = MakeDeck(length);
    LoadAndSettle(*deck);
    EXPECT_EQ(FAnalyser->FCalls.load(), 0);
    EXPECT_EQ(deck->GetSongBPM(), bpm);
    EXPECT_EQ(deck->GetBPM(), bpm);
    EXPECT_EQ(Stripes(*deck), analysed);
    EXPECT_EQ(deck->GetAnalysisProgress(), 101.0f);
  }

  // NaN in a damaged file reads as silence; the other values stay.
  std::vector<float> damaged = analysed;
  damaged[5] = std::numeric_limits<float>::quiet_NaN();
  damaged[6] = -std::numeric_limits<float>::quiet_NaN();
  damaged[7] = std::numeric_limits<float>::infinity();
  WriteStripes(damaged);
  {
    auto deck = MakeDeck(length);
    LoadAndSettle(*deck);
    EXPECT_EQ(FAnalyser->FCalls.load(), 0);
    std::vector<float> expected = analysed;
    expected[5] = expected[6] = 0.0f;
    expected[7] = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Stripes(*deck), expected);
  }

  std::filesystem::resize_file(StripesFile(), 4 * (21 * 441 - 1));
  {
    hmtest::LogCapture log;
    auto deck = MakeDeck(length);
    LoadAndSettle(*deck);
    EXPECT_TRUE(log.Contains("QVSC LoadStripes -- stripe file error on reading"));
    EXPECT_EQ(FAnalyser->FCalls.load(), 1);
  }
  EXPECT_EQ(static_cast<int>(std::filesystem::file_size(StripesFile())), 4 * 21 * 441);  // written whole again

  // Same name, another file: its cues, tempo and waveform are not taken.
  TQVSongRecord other = AnalysedRecord(length + 3 * kSongRate);
  other.FCues[2] = 88200;
  other.FBpm = 90.0f;
  ASSERT_EQ(StoreSongRecord(other), 1);
  {
    auto deck = MakeDeck(length);
    LoadAndSettle(*deck);
    EXPECT_EQ(FAnalyser->FCalls.load(), 1);
    EXPECT_EQ(deck->GetCuePoint(2), 0);
    EXPECT_NEAR(deck->GetSongBPM(), 120.0f, 1.0f);
  }
  ASSERT_EQ(GetSongRecord(kSongName, stored), 1);
  EXPECT_EQ(stored.FDurationMs, std::lrint(length / 44.1));
  EXPECT_EQ(stored.FCues[2], 0);
  EXPECT_NEAR(stored.FBpm, 120.0f, 1.0f);
}

// Every write of the waveform values moves the deck's generation, and
// nothing else does: a reader that copied the values at a generation and
// finds it again still holds them (checked around each loader pass: the
// block values, the stored file); the analysis's marks and a forced tempo
// move it too.
TEST_F(DeckSongRecord, WaveformGenerationMovesWithEveryWriteOnly) {
  const int length = 20 * kSongRate + 1234;
  // Runs the loader until done() while each pass keeps the promise.
  // The limit only stops a hang: on a busy machine the analysis thread may
  // need many passes before it runs.
  auto settle = [&](CSoundSource& deck, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int i = 0; !done() && std::chrono::steady_clock::now() < end; ++i) {
      const uint32_t generation = deck.GetWaveformGeneration();
      const std::vector<float> copy = Stripes(deck);
      deck.LoaderTick();
      if (deck.GetWaveformGeneration() == generation) ASSERT_EQ(Stripes(deck), copy) << "pass " << i;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  std::vector<float> analysed;
  {
    auto deck = MakeDeck(length);
    FAnalyser->FGate = 1;  // the analysis waits before it marks anything
    const uint32_t empty = deck->GetWaveformGeneration();
    ASSERT_EQ(deck->LoadSong(kSongPath, 0, nullptr, 0), 1);
    settle(*deck, [&] { return FAnalyser->FEntered.load() == 1; });
    ASSERT_EQ(FAnalyser->FEntered.load(), 1);
    EXPECT_NE(deck->GetWaveformGeneration(), empty);
    const uint32_t unmarked = deck->GetWaveformGeneration();
    EXPECT_EQ(CountMarks(Stripes(*deck)), 0);
    // The marks land while the analysis runs on its own thread; the
    // generation moves once it has finished.
    FAnalyser->FRelease = 1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (deck->FLoadState.load() != kDeckLoadAnalysed && std::chrono::steady_clock::now() < end) {
      deck->LoaderTick();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(deck->FLoadState.load(), kDeckLoadAnalysed);
    analysed = Stripes(*deck);
    EXPECT_GT(CountMarks(analysed), 30);
    EXPECT_NE(deck->GetWaveformGeneration(), unmarked);

    // A deck standing still: passes that write nothing leave it alone.
    const uint32_t still = deck->GetWaveformGeneration();
    for (int i = 0; i < 5; ++i) deck->LoaderTick();
    EXPECT_EQ(deck->GetWaveformGeneration(), still);
  }  // unload writes the waveform file
  // The values of the stored file, loaded in one pass, and read again once
  // the file changed; then a forced tempo takes the marks off.
  auto deck = MakeDeck(length);
  ASSERT_EQ(deck->LoadSong(kSongPath, 0, nullptr, 0), 1);
  settle(*deck, [&] { return deck->FLoadState.load() == kDeckLoadAnalysed; });
  EXPECT_EQ(FAnalyser->FCalls.load(), 0);
  EXPECT_EQ(Stripes(*deck), analysed);
  std::vector<float> changed = analysed;
  changed[100] += 0.25f;
  WriteStripes(changed);
  const uint32_t loaded = deck->GetWaveformGeneration();
  ASSERT_EQ(deck->LoadStripes(kSongPath), 1);
  EXPECT_EQ(Stripes(*deck), changed);
  EXPECT_NE(deck->GetWaveformGeneration(), loaded);
  const uint32_t reloaded = deck->GetWaveformGeneration();
  deck->SetForceLockBPM(128.0f);
  EXPECT_EQ(CountMarks(Stripes(*deck)), 0);
  EXPECT_NE(deck->GetWaveformGeneration(), reloaded);
}

// An older record without a duration (0 or -1) belongs to the file: its
// cues and loops are taken, and the duration is stored when it goes back.
TEST_F(DeckSongRecord, RecordWithoutDurationKeepsItsCues) {
  const int length = 20 * kSongRate;
  for (int missing : {0, -1}) {
    SCOPED_TRACE(missing);
    TQVSongRecord old = AnalysedRecord(length);
    old.FDurationMs = missing;
    old.FCues[2] = 88200;
    old.FLoopIn[1] = 44100;
    old.FLoopOut[1] = 66150;
    ASSERT_EQ(StoreSongRecord(old), 1);
    {
      auto deck = MakeDeck(length);
      LoadAndSettle(*deck);
      EXPECT_EQ(deck->GetCuePoint(2), 88200);
      int in = 0, out = 0;
      deck->GetLoopSlot(1, &in, &out);
      EXPECT_EQ(in, 44100);
      EXPECT_EQ(out, 66150);
    }
    TQVSongRecord stored;
    ASSERT_EQ(GetSongRecord(kSongName, stored), 1);
    EXPECT_EQ(stored.FDurationMs, std::lrint(length / 44.1));
    EXPECT_EQ(stored.FCues[2], 88200);
  }
}

// The record goes back field by field: what the deck analysed or changed
// replaces the stored values, what another writer stored meanwhile stays.
TEST_F(DeckSongRecord, RecordIsWrittenBackWithoutRevertingOtherWriters) {
  const int length = 15 * kSongRate;
  TQVSongRecord before;
  before.FName = kSongName;
  before.FCues[2] = 88200;
  before.FEqLow = -2.0f;
  before.FEqHigh = 1.0f;
  before.FLoopIn[1] = 1000;
  before.FLoopOut[1] = 5000;
  before.FDurationMs = static_cast<int>(std::lrint((length + 3 * kSongRate) / 44.1));
  ASSERT_EQ(StoreSongRecord(before), 1);  // another file's duration: not trusted, analysed
  {
    auto deck = MakeDeck(length);
    LoadAndSettle(*deck);
    // Another deck or the tag editor stores while this deck plays.
    ASSERT_EQ(UpdateSongRecord(kSongName, [](TQVSongRecord& r) {
                r.FCues[4] = 132300;
                r.FEqHigh = 4.5f;
                r.FLoopIn[3] = 7000;
                r.FLoopOut[3] = 9000;
              }),
              1);
    EXPECT_EQ(deck->SetCuePoint(0, 44100), 0);  // slot 0 is selected: the main cue
    deck->StoreSongEQ(-100.0f, 3.0f, -200.0f, -100.0f);
    float low, mid, high, gain;
    deck->GetSongEQ(&low, &mid, &high, &gain);
    EXPECT_EQ(std::make_tuple(low, mid, high), std::make_tuple(0.0f, 3.0f, 0.0f));  // foreign record ignored
    EXPECT_EQ(gain, deck->GetSongRecordCopy().FPGain);
  }
  TQVSongRecord r;
  ASSERT_EQ(GetSongRecord(kSongName, r), 1);
  EXPECT_EQ(r.FDurationMs, std::lrint(length / 44.1));
  EXPECT_NEAR(r.FBpm, 120.0f, 1.0f);
  EXPECT_EQ(r.FPGainSet, 1);
  EXPECT_EQ(r.FCues[0], 44100);
  EXPECT_EQ(r.FCurrentCue, 0);
  EXPECT_EQ(r.FEqMid, 3.0f);

  // Now a trusted record: two writers on it keep each other's fields.
  r.FCues[2] = 88200;
  ASSERT_EQ(StoreSongRecord(r), 1);
  {
    auto deck = MakeDeck(length);
    LoadAndSettle(*deck);
    EXPECT_EQ(FAnalyser->FCalls.load(), 0);  // the waveform file was written
    EXPECT_EQ(deck->GetCuePoint(2), 88200);
    EXPECT_EQ(deck->GetCuePoint(0), 44100);
    ASSERT_EQ(UpdateSongRecord(kSongName, [](TQVSongRecord& s) {
                s.FCues[4] = 132300;
                s.FEqHigh = 4.5f;
                s.FBpm = 121.0f;  // the background analyser
                s.FPitchKey = 7;
                s.FLoopIn[3] = 7000;
                s.FLoopOut[3] = 9000;
              }),
              1);
    deck->SelectCueSlot(6);
    EXPECT_EQ(deck->SetCuePoint(6, 10000), 0);
    deck->StoreSongEQ(-100.0f, -1.5f, -100.0f, -100.0f);
  }
  TQVSongRecord after;
  ASSERT_EQ(GetSongRecord(kSongName, after), 1);
  EXPECT_EQ(after.FCues[0], 44100);
  EXPECT_EQ(after.FCues[2], 88200);
  EXPECT_EQ(after.FCues[4], 132300);
  EXPECT_EQ(after.FCues[6], 10000);
  EXPECT_EQ(after.FCurrentCue, 6);
  EXPECT_EQ(after.FEqMid, -1.5f);
  EXPECT_EQ(after.FEqHigh, 4.5f);
  EXPECT_EQ(after.FBpm, 121.0f);
  EXPECT_EQ(after.FPitchKey, 7);
  EXPECT_EQ(std::make_tuple(after.FLoopIn[3], after.FLoopOut[3]), std::make_tuple(7000, 9000));
}

// A song unloaded before its analysis ran writes no tempo, key or gain.
TEST_F(DeckSongRecord, UnanalysedSongKeepsTheStoredTempo) {
  const int length = 15 * kSongRate;
  TQVSongRecord stored = AnalysedRecord(length);
  stored.FPitchKey = 5;
  ASSERT_EQ(StoreSongRecord(stored), 1);  // no waveform file: the deck would analyse
  {
    CSoundSource* seen = nullptr;
    auto reader = std::make_unique<FakeDeckReader>(length, nullptr, KickFrame);
    FakeDeckReader* fake = reader.get();
    auto deck = std::make_unique<CSoundSource>(0, wxString::FromUTF8(FFolder.Path() + "/"), std::move(reader), 0);
    seen = deck.get();
    // A seek arriving during the first sweep stops it before the analysis.
    fake->OnRead = [&] {
      if (seen->IsLoaded() && seen->IsSongReady()) seen->SeekTo(3 * kSongRate);
    };
    ASSERT_EQ(deck->LoadSong(kSongPath, 0, nullptr, 0), 1);
    deck->LoaderTick();
    ASSERT_LT(deck->GetLoadedPercent(), 100);
    deck->SetCuePoint(3, 22050);
  }
  TQVSongRecord after;
  ASSERT_EQ(GetSongRecord(kSongName, after), 1);
  EXPECT_EQ(after.FBpm, 120.0f);
  EXPECT_EQ(after.FPitchKey, 5);
  EXPECT_EQ(after.FPGain, -3.0f);
  EXPECT_EQ(after.FCues[3], 22050);
}

// A tempo forced while the analysis runs waits for it, then drops the
// marks and the tempo; the loader analyses again with the forced hint.
TEST_F(DeckSongRecord, ForcedTempoDuringARunningAnalysis) {
  auto deck = MakeDeck(20 * kSongRate);
  FAnalyser->FGate = 1;
  ASSERT_EQ(deck->LoadSong(kSongPath, 0, nullptr, 0), 1);
  for (int i = 0; i < 500 && !FAnalyser->FEntered.load(); ++i) {
    deck->LoaderTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(FAnalyser->FEntered.load(), 1);

  std::atomic<int> done{0};
  std::thread gui([&] {
    deck->SetForceLockBPM(128.0f);
    done = 1;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(done.load(), 0);  // still waiting for the analysis
  FAnalyser->FRelease = 1;
  gui.join();
  EXPECT_EQ(FAnalyser->FCalls.load(), 1);
  EXPECT_EQ(deck->GetSongBPM(), 0.0f);
  EXPECT_EQ(deck->GetBPM(), 0.0f);
  EXPECT_EQ(CountMarks(Stripes(*deck)), 0);

  FAnalyser->FGate = 0;
  deck->FLoadState = 0;
  for (int i = 0; i < 500 && deck->FLoadState.load() != kDeckLoadAnalysed; ++i) {
    deck->LoaderTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(FAnalyser->FCalls.load(), 2);
  EXPECT_EQ(FAnalyser->FHint.load(), 128);
  EXPECT_GT(deck->GetSongBPM(), 0.0f);  // beat tracking follows the song's own 120
  EXPECT_GT(CountMarks(Stripes(*deck)), 0);
  // Key and gain of the song's one feed stay.
  EXPECT_EQ(deck->GetSongRecordCopy().FPGainSet, 1);
}

// Cue button: each row starts paused at frame 0 with the cue at kCue, runs
// its steps, and ends with the play state and position it expects.
TEST_F(DeckSongRecord, CuePressHoldAndRelease) {
  constexpr int kCue = 30000;
  enum Step { Press, Release, Play, Render, Scratch, GoToCue, Away };
  const struct {
    const char* name;
    std::vector<Step> steps;
    int playing;
    int atCue;  // 1: at the cue, 0: elsewhere
    int cue;    // the main cue afterwards
  } rows[] = {
      {"press at the cue plays while held", {GoToCue, Press, Render}, 1, 0, kCue},
      {"release after more than 3 frames returns", {GoToCue, Press, Render, Release, Render}, 0, 1, kCue},
      {"release at once keeps playing", {GoToCue, Press, Release, Render}, 1, 0, kCue},
      {"play press while held keeps playing", {GoToCue, Press, Play, Render, Release, Render}, 1, 0, kCue},
      {"paused away from the cue returns", {Away, Press, Render}, 0, 1, kCue},
      {"playing away from the cue returns and stops", {Away, Play, Render, Press, Render}, 0, 1, kCue},
      {"paused and scratched sets a new cue", {Away, Scratch, Press, Render}, 0, 1, 5000},
  };
  auto deck = MakeDeck(10 * kSongRate);
  LoadAndSettle(*deck);
  std::vector<float> out(2 * 441);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    deck->PlayPause(0);  // the first only ends a held play
    deck->PlayPause(0);
    deck->Render(out.data(), 441);
    deck->SetCuePoint(-1, kCue);
    for (Step step : row.steps) {
      switch (step) {
        case Press: deck->CuePress(); break;
        case Release: deck->CueRelease(); break;
        case Play: deck->PlayPause(-1); break;
        case Render: deck->Render(out.data(), 441); break;
        case GoToCue: deck->JumpTo(kCue); break;
        case Away: deck->JumpTo(5000); break;
        case Scratch:
          deck->SetScratching(1);
          deck->Render(out.data(), 1);
          deck->SetScratching(0);
          deck->JumpTo(5000);
          break;
      }
    }
    EXPECT_EQ(deck->IsPlaying(), row.playing);
    EXPECT_EQ(deck->GetPlayPosition() == deck->GetCuePoint(-1), row.atCue == 1) << deck->GetPlayPosition();
    EXPECT_EQ(deck->GetCuePoint(-1), row.cue);
  }
}

// Cue slots: the main cue stands for the selected slot and survives
// selecting another one; slots past 11 do nothing.
TEST_F(DeckSongRecord, CueSlots) {
  auto deck = MakeDeck(10 * kSongRate);
  LoadAndSettle(*deck);
  deck->JumpTo(12346);
  deck->SetCue();
  EXPECT_EQ(deck->GetCuePoint(0), 12346);
  deck->SelectCueSlot(3);
  EXPECT_EQ(deck->GetCuePoint(-1), 0);
  EXPECT_EQ(deck->SetCuePoint(0, 999), 0);  // another slot: the point, not the main cue
  EXPECT_EQ(deck->GetCuePoint(-1), 0);
  deck->SelectCueSlot(0);
  EXPECT_EQ(deck->GetCuePoint(-1), 999);
  EXPECT_EQ(deck->SetCuePoint(12, 5), 12);
  EXPECT_EQ(deck->GetCuePoint(12), 0);
  deck->SelectCueSlot(12);
  EXPECT_EQ(deck->GetCueSlot(), 0);
  deck->ClearCue();
  EXPECT_EQ(deck->GetCuePoint(0), 0);
}

// Automatic cue-in and cue-out from the waveform values of a song analysed
// before: beat marks are taken off before the level is judged.
TEST_F(DeckSongRecord, AutomaticCuesFromTheWaveform) {
  const int length = 90 * kSongRate;
  const int count = 90 * 441;
  std::vector<float> values(count, 0.0f);
  const int firstLoud = 10 * 441 + 7, lastQuiet = 80 * 441 + 3;
  for (int k = firstLoud; k < 70 * 441; ++k) values[k] = 0.5f;          // -6 dB
  for (int k = 70 * 441; k <= lastQuiet; ++k) values[k] = 0.28f;         // -11 dB: out only
  values[5 * 441] = 55.05f;                                              // a marked quiet value
  values[firstLoud + 441] = 55.5f;                                       // a marked loud value
  values[85 * 441] = 65.2f;                                              // marked, -14 dB
  values[3 * 441] = 0.3f;                                                // -10.5 dB: not in
  WriteStripes(values);
  ASSERT_EQ(StoreSongRecord(AnalysedRecord(length)), 1);

  auto deck = MakeDeck(length);
  LoadAndSettle(*deck);
  EXPECT_EQ(FAnalyser->FCalls.load(), 0);
  EXPECT_EQ(deck->GetAutoCueIn(), firstLoud * 100);
  EXPECT_EQ(deck->GetEndPosition(), lastQuiet * 100);
  deck->SelectCueSlot(11);
  EXPECT_EQ(deck->GetCuePoint(-1), lastQuiet * 100);
  deck->SetAutoCueing(0);
  EXPECT_EQ(deck->GetAutoCueIn(), 0);
  EXPECT_EQ(deck->GetEndPosition(), length);
}

// A song under a minute gets no automatic cues: its markers are the song end
// and the cue points.
TEST_F(DeckSongRecord, ShortSongHasNoAutomaticCues) {
  auto deck = MakeDeck(20 * kSongRate);
  LoadAndSettle(*deck);
  EXPECT_EQ(deck->GetAutoCueIn(), 0);
  EXPECT_EQ(deck->GetEndPosition(), 20 * kSongRate);
  TDeckMarker* markers = nullptr;
  int n = 0;
  deck->GetMarkers(&markers, &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(markers[0].FKind, kMarkerAutoOut);
  EXPECT_EQ(markers[0].FText, "Out");
  EXPECT_EQ(markers[0].FPosition, 1.0f);
}

// Markers are sorted by position; equal positions keep the building order
// (in, out, cue points, main cue, loops).
TEST_F(DeckSongRecord, MarkersInOrder) {
  const int length = 100 * kSongRate;
  TQVSongRecord r = AnalysedRecord(length);
  r.FCues[1] = 441000;
  r.FCues[3] = 441000;
  r.FCues[5] = 88200;
  r.FCurrentCue = 5;
  r.FCueIn = 44100;
  r.FCueOut = 4410000;
  r.FLoopIn[0] = 88200;
  r.FLoopOut[0] = 441000;
  ASSERT_EQ(StoreSongRecord(r), 1);
  auto deck = MakeDeck(length);
  LoadAndSettle(*deck);
  TDeckMarker* markers = nullptr;
  int n = 0;
  deck->GetMarkers(&markers, &n);
  std::vector<std::tuple<int, std::string, float>> got;
  for (int i = 0; i < n; ++i)
    got.emplace_back(markers[i].FKind, markers[i].FText.ToStdString(), markers[i].FPosition);
  const float l = static_cast<float>(length);
  const std::vector<std::tuple<int, std::string, float>> want = {
      {kMarkerAutoIn, "In", 44100 / l},
      {kMarkerMainCue, "6", 88200 / l},
      {kMarkerSavedLoopStart, "1", 88200 / l},
      {kMarkerCuePoint, "2", 441000 / l},
      {kMarkerCuePoint, "4", 441000 / l},
      {kMarkerSavedLoopEnd, "", 441000 / l},
      {kMarkerAutoOut, "Out", 4410000 / l},
  };
  EXPECT_EQ(got, want);
}

}  // namespace
