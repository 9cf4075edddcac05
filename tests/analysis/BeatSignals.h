#pragma once
// Generated rhythmic material for the tempo and beat tests.
#include <vector>

class QVAudioDetection;

namespace beattest {

constexpr int kRate = 44100;

struct TClickTrack {
  double FBpm = 128.0;
  double FSeconds = 40.0;
  // Beats starting inside [FGapFrom, FGapTo) seconds are left out.
  double FGapFrom = 0.0;
  double FGapTo = 0.0;
  float FLevel = 0.5f;           // peak of each click
  float FLevelAfterGap = 0.5f;   // peak of the clicks after the gap
  float FPadLevel = 0.0f;        // peak of a steady sine under the clicks
  double FPadHz = 220.0;
};

// Mono: a 25 ms burst of a 170 Hz sine (inside the kick band the tempo
// estimator listens to) on every beat, the first at 0.1 s.
std::vector<float> Clicks(const TClickTrack& track);
// The frame at which each click starts.
std::vector<int> ClickFrames(const TClickTrack& track);
// Both channels equal, scaled to the 16-bit range.
std::vector<short> ToStereo16(const std::vector<float>& mono);

// Feeds 16-bit stereo to an engine in one-second blocks, as a deck does, each
// block inside the key window; returns the waveform values written.
std::vector<float> FeedInBlocks(QVAudioDetection& engine, const std::vector<short>& stereo);

}  // namespace beattest
