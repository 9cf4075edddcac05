#pragma once
// One marker the sound display draws on a deck's waveform: a cue point, the
// automatic cue-in or cue-out, or a loop end.
#include <wx/colour.h>
#include <wx/string.h>

// Marker kinds, one bit each.
enum : int {
  kMarkerAutoIn = 1,
  kMarkerAutoOut = 2,
  kMarkerCuePoint = 4,
  kMarkerMainCue = 8,
  kMarkerSavedLoopStart = 16,
  kMarkerSavedLoopEnd = 32,
  kMarkerLoopStart = 64,
  kMarkerLoopEnd = 128,
};
constexpr int kDeckMaxMarkers = 32;

struct TDeckMarker {
  wxString FText;
  wxColour FColour;          // left as constructed; the display picks colours by kind
  float FPosition = 0.0f;    // fraction of the song length, 0 to 1
  int FReserved = 0;
  int FKind = 0;
};
