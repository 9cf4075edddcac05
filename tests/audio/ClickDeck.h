#pragma once
// Decks playing generated click tracks: a click at every beat, and an
// analysis engine that marks exactly those beats (some may be left out) with
// a chosen tempo, so loops, jumps and phases have known answers.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <utility>

#include "analysis/BeatMark.h"
#include "analysis/QVAudioDetectionPexla.h"
#include "audio/FakeDeckReader.h"
#include "audio/deck/SoundSource.h"

namespace decktest {

constexpr int kClickFrames = 40;
constexpr short kClickLevel = 8000;

// One click of kClickFrames at offset + k x beatFrames.
inline FrameGenerator Clicks(int beatFrames, int offset) {
  return [beatFrames, offset](int frame, int16_t& left, int16_t& right) {
    const int at = frame - offset;
    left = right = (at >= 0 && at % beatFrames < kClickFrames) ? kClickLevel : 0;
  };
}

class MarkingAnalyser : public QVAudioDetectionPexla {
 public:
  // Marks beats at offset + k x beatFrames, except the beat numbers in skip.
  MarkingAnalyser(float bpm, int beatFrames, int offset, std::set<int> skip = {})
      : FBpm(bpm), FBeatFrames(beatFrames), FOffset(offset), FSkip(std::move(skip)) {}
  int detectAudioFeatures(float* waveform, int count, int) override {
    for (int k = 0; FOffset + static_cast<int64_t>(k) * FBeatFrames < static_cast<int64_t>(count) * 100; ++k)
      if (!FSkip.count(k)) waveform[(FOffset + k * FBeatFrames) / 100] += kBeatMark;
    if (Gate) Gate();
    return 1;
  }
  float GetBPM() override { return FBpm; }
  float GetBPMAt(int) override { return FBpm; }
  // Runs on the analysis thread once the marks are written.
  std::function<void()> Gate;

 private:
  float FBpm;
  int FBeatFrames;
  int FOffset;
  std::set<int> FSkip;
};

// Beat length in frames of a tempo.
inline int BeatFrames(float bpm) { return static_cast<int>(std::lrint(2646000.0 / bpm)); }

// A deck without threads holding a click track of seconds at bpm, loaded;
// waits for the analysis when wait is set.
inline std::unique_ptr<CSoundSource> ClickDeck(int seconds, float bpm, std::unique_ptr<MarkingAnalyser> analyser = {},
                                               int wait = 1, int index = 0) {
  const int beat = BeatFrames(bpm);
  auto deck = std::make_unique<CSoundSource>(
      index, wxString("/nonexistent/"), std::make_unique<FakeDeckReader>(seconds * 44100, nullptr, Clicks(beat, 0)), 0);
  deck->SetAnalyser(analyser ? std::move(analyser) : std::make_unique<MarkingAnalyser>(bpm, beat, 0));
  deck->LoadSong(wxString("clicks.fake"), 0, nullptr, 0);
  deck->LoaderTick();
  for (int i = 0; wait && i < 1000 && deck->GetAnalysisProgress() <= 100.0f; ++i) {
    deck->LoaderTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return deck;
}

// Renders frames in device-sized calls, with the pre-render steps.
inline void PlayFrames(CSoundSource& deck, int frames, int call = 441) {
  float out[2 * 4410];
  for (int done = 0; done < frames; done += call) {
    const int n = std::min(call, frames - done);
    deck.PrepareRender(0);
    deck.PrepareRender(1);
    deck.Render(out, n);
  }
}

}  // namespace decktest
