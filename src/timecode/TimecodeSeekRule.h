#pragma once
// When the native format's position is trusted enough to move a deck. A
// decoded value is trusted only at a value unit boundary (two frames in a
// row stepping by one in the direction of play), so a run of equal values,
// misread alike, never passes. A boundary within one unit of the value last
// trusted only follows it (the deck is already there). One further away
// (the needle was moved) must be confirmed: the next boundary has to step
// on by one more in the same direction after about one unit of the medium
// (half to one and a half units, measured by the speed), which a misread
// that keeps the steps of the true values (a value shifted or halved
// alike in every frame) does not give. Then the deck is sent to where the
// medium was at the start of the block.
//
// Threads: audio thread only (the live input's render); no allocation.
#include "timecode/TimecodeDecoder.h"

class TimecodeSeekRule {
 public:
  // One block of `frames` frames played at speed (signed, medium samples per
  // frame) with its boundaries in order: the frame the deck should be at
  // the block's start, or -1 when it should not jump.
  double Next(const TTimecodeBoundary* boundaries, int count, double speed, int frames);
  // The carrier was lost: a boundary waiting for its confirmation is
  // dropped (the value last trusted stays).
  void Forget() { FPending.value = -1; }
  void Reset();
  int LastValue() const { return FLast; }

  // Where the medium is when the frame that completes a boundary has been
  // read: one frame into the unit forwards; backwards one frame below the
  // unit's top, and the half-wave after it (the reader needs it). The
  // symbols lag the carrier by a quarter cycle.
  static double MediumAt(const TTimecodeBoundary& boundary);

 private:
  int FLast = 0;
  TTimecodeBoundary FPending;
  double FMediumSincePending = 0.0;
};
