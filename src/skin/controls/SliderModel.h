#pragma once
// Value and geometry of a skin slider or knob, apart from any drawing or
// toolkit: value mapping (reversed ranges, cursor offsets, knob angles),
// mouse, MIDI and shortcut input, and the level overlay's thresholds and
// ballistics. Each input returns the effects the control must carry out, in
// a fixed order: capture changes, draw and refresh, then the callbacks.
// GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

// One marker shown on a horizontal slider (the deck's cue and loop points).
struct QVSliderMarker {
  std::string label;       // drawn beside the line when not empty
  uint32_t colour = 0;     // 0xRRGGBB: line, label text and label box
  float position = 0.0f;   // 0.0 to 1.0 of the slider's width
  int width = 1;           // line width in pixels
  int type = 0;            // single bit set by the deck; 32 and 128 are not drawn
};

// Marker types that have no line of their own (the ends of loops).
constexpr int kSliderMarkerSavedLoopEnd = 32;
constexpr int kSliderMarkerActiveLoopEnd = 128;

// rnd(x): nearest integer, halves to the even neighbour.
int SliderRound(double x);

// Deck word of the callbacks when no input event gave one: the control's own.
constexpr int kSliderOwnDeck = -1000;

struct SliderEffects {
  bool capture = false;         // take the mouse
  bool releaseCapture = false;  // give the mouse back
  bool draw = false;            // draw and refresh
  bool press = false;           // OnPressCallback (value changed)
  bool release = false;         // OnReleaseCallback (changed by the user)
  bool altPress = false;        // OnAltPressCallback (drag ended)
  int deck = kSliderOwnDeck;    // deck word of the callbacks
};

// Input kinds of the control's event record that the slider answers.
enum SliderMouseKind { kSliderMouseDown = 0, kSliderMouseUp = 1, kSliderMouseEnter = 3,
                       kSliderMouseLeave = 4, kSliderMouseMove = 5 };
constexpr int kSliderButtonLeft = 1;
constexpr int kSliderButtonRight = 3;

class SliderModel {
 public:
  SliderModel();

  // ---- shape, set by the skin ----
  int isKnob = 0;
  int horizontal = 1;
  int width = 10, height = 10;
  int cursorWidth = -1, cursorHeight = -1;
  int rotation = -1;   // knob: degrees from minimum to maximum (at least 270 once loaded)
  int continuous = 0;
  int reversed = 0;
  int shortcutSteps = 20;

  // ---- value ----
  int GetValue() const;
  int GetStored() const { return FStored; }
  int GetMin() const { return FMin; }
  int GetMax() const { return FMax; }
  bool IsSymmetric() const { return FSymmetric != 0; }
  SliderEffects SetValue(int value, int notify);
  SliderEffects UpdateCursorFromValue(int value, int notify);
  SliderEffects SetMin(int minimum);
  SliderEffects SetMax(int maximum);

  // ---- geometry ----
  int Length() const { return horizontal ? width : height; }
  int CursorSize() const { return horizontal ? cursorWidth : cursorHeight; }
  int Offset() const { return FOffset; }
  int CursorX() const { return horizontal ? FOffset : 0; }
  int CursorY() const { return horizontal ? 0 : FOffset; }
  double Angle() const { return FAngle; }
  int EffectiveRotation() const { return rotation > 0 ? rotation : 270; }

  // ---- input state ----
  bool Dragging() const { return FDragging != 0; }
  bool RightDragging() const { return FRightDragging != 0; }
  bool Hover() const { return FHover != 0; }
  // Hovering or dragging: the "over" pictures and colours are in use.
  bool Highlighted() const { return FHover || FDragging || FRightDragging; }
  // A skin load clears the drag and hover flags.
  void ClearInputState();

  // ---- input ----
  SliderEffects Mouse(int kind, int button, int x, int y);
  SliderEffects CaptureLost();
  // MIDI (status 0xB0, 0xE0 or 0x90 and the value 0..127), deck of the event.
  SliderEffects Midi(int status, int data2, int deck);
  // A keyboard shortcut: slot index 0 steps down, any other slot steps up.
  SliderEffects Shortcut(int slot, int deck);

 private:
  SliderEffects LinearPress(int position);
  SliderEffects LinearMove(int position);
  SliderEffects EndDrag();
  void MapOffsetToValue();
  int ClampOffset(int offset) const;
  void SetKnobAngleFromDrag(int x, int y);

  int FMin = 0, FMax = 100;
  int FSymmetric = 0;
  int FStored = 0;
  int FSaved = 0;
  int FOffset = 0;
  int FGrab = 0;
  double FAngle = 0.0;
  double FStartAngle = 0.0;
  int FAnchorX = 0, FAnchorY = 0;
  int FDragging = 0, FRightDragging = 0, FHover = 0;
  int FCaptureLost = 0;
};

// ---- level overlay ----

// Threshold of every pixel of an overlay span (0 = bottom) in dB + 12, sized
// from the span itself. Segments too short for their formula (the divisions
// by a - 1 and b - 1) take the segment's end value.
std::vector<float> BuildLevelThresholds(int span);

// Bar and peak of one overlay channel, advanced once per redraw.
struct LevelOverlayChannel {
  float level = 0.0f;    // dB + 12
  int lastLength = 0;    // pixels drawn last time
  float peak = -1.0f;    // peak line position in pixels
  float peakCounter = 0.0f;
  // Advances the ballistics for the stored level; returns the lit length L.
  int Step(const std::vector<float>& thresholds, float granularity);
};

// ---- track overview ----

struct OverviewLine {
  int along;  // column (row when vertical), 1 .. N - 2
  int from;   // o
  int length; // m
};
// The peak line of every column of a track overview of length N and
// thickness T from the deck's stripes; magnitudes of 2 or more are beat marks
// and are skipped.
std::vector<OverviewLine> ComputeOverviewLines(const float* values, int count, int n, int t);

// ---- markers ----

struct MarkerPlacement {
  bool drawn = false;  // false for the loop-end types
  int x = 0;           // line position
  int boxX = 0;        // label box left edge for a label textWidth wide
};
MarkerPlacement PlaceMarker(const QVSliderMarker& marker, int width, int textWidth);

// ---- knob frame strip ----

// Source of the frame for angle out of a strip of frames (positions >= 2)
// starting at (sourceX, sourceY) of a picture pictureWidth wide, wrapping onto
// further rows. Returns false when no frame can be drawn. A frame step of 0 or
// less, or a frame wider than the picture, gives the first frame.
bool KnobFrameSource(double angle, int positions, int aliasing, int spacing, int sourceX,
                     int sourceY, int width, int height, int pictureWidth, int* outX, int* outY);

// ---- selected fill ----

struct SliderRect {
  int x = 0, y = 0, w = 0, h = 0;
};
// The part of a linear slider between its reference point and the cursor
// centre that shows the "selected" picture; false when nothing is filled. The
// fill starts at the middle for a range centred on zero or when forced.
bool SelectedFillRect(const SliderModel& model, int forceSymmetric, int forceNotSymmetric,
                      SliderRect* rect);

// ---- knob pointer ----

// The pointer at angle: a line from (x0, y0) inwards to (x1, y1), or a dot
// centred at (x0, y0). The minimum sits at rotation / 2 degrees clockwise
// from the right, so the gap between the ends is centred at the bottom.
struct KnobPointer {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
KnobPointer PlaceKnobPointer(double angle, int rotation, int width, int height, int radius,
                             int cursorSize);
