#pragma once
// Generated broken-beat drum tracks (drum and bass, jungle, breakbeat) for
// the tempo tests: kicks and snares off the four-to-the-floor grid, hats,
// a sub bass and pads, arranged in sections that may drop the drums.
#include <cstdint>
#include <vector>

namespace beattest {

enum class TBreakStyle {
  TwoStep,    // drum and bass: kick on 1 and the "and" of 3, snare on 2 and 4
  Rolling,    // drum and bass: two-step with a second kick and ghost snares
  Amen,       // jungle: a chopped break, a different chop every bar or two
  Breakbeat,  // syncopated kicks around a backbeat
  // Straight beats, for comparison.
  FourFloor,  // house and techno
  HipHop,     // kicks off the beat, snare on 2 and 4
  Garage,     // two-step: kick on 1 and the "and" of 2 and 3, snare on 2 and 4
  HalfTime,   // trap: snare on 3 only
};

// A stretch of bars and what plays in it.
struct TSection {
  int FBars = 16;
  bool FDrums = true;   // kicks and snares
  bool FHats = true;
  bool FBass = true;    // sub bass notes on the kicks
  bool FPad = false;    // a sustained chord
};

struct TBreakTrack {
  TBreakStyle FStyle = TBreakStyle::TwoStep;
  double FBpm = 174.0;
  uint32_t FSeed = 1;
  // Kick and snare levels: drum and bass snares are often as loud as the
  // kick in the kick band.
  float FKick = 0.7f;
  float FSnare = 0.5f;
  double FSwing = 0.0;    // delay of every second sixteenth, in sixteenths
  double FJitter = 0.002;  // largest timing error of a hit, seconds
  double FDrift = 0.0;     // tempo wander, a fraction of the tempo
  std::vector<TSection> FSections;
};

// Mono, 44,100 Hz.
std::vector<float> BreakTrack(const TBreakTrack& track);

}  // namespace beattest
