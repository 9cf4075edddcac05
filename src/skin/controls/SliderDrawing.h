#pragma once
// Drawing of sliders and knobs into the control's own surface, from the skin
// picture, over the value and geometry of SliderModel. GUI thread only.
#include <wx/colour.h>

#include <vector>

#include "skin/controls/SliderModel.h"

class wxDC;
class wxMemoryDC;
class wxGraphicsContext;
class wxFont;

// What the skin gives a slider to draw with.
struct SliderLook {
  int graphicsMode = -1;
  int upX = -1, upY = -1, overX = -1, overY = -1, selX = -1, selY = -1;
  int forceSymmetric = 0, forceNotSymmetric = 0;
  int cursorUpX = -1, cursorUpY = -1, cursorOverX = -1, cursorOverY = -1;
  int cursorAlpha = 255;
  wxColour back, backOver, cursor, cursorOver;  // graphics mode 1
  // knob
  int positions = -1, spacing = -1, aliasing = -1;
  int useLine = 0, lineWidth = -1, radius = -1, cursorSize = -1;
  wxColour pointer, pointerFocused;
  // level overlay
  int overlayEnabled = 0;
  int overlayX = -1, overlayY = -1;
  int overlayOffsetBegin = 0, overlayOffsetEnd = 0;
  float granularity = 1.0f;
  // track overview
  int overviewEnabled = 0;
  wxColour overviewColour;
};

// Background source in use: up, or over while hovering or dragging.
void SliderBackgroundSource(const SliderModel& model, const SliderLook& look, int* x, int* y);

// A knob: background, then the pointer through context, or one frame of the
// strip. Draws nothing without context (except a strip, which needs none).
void DrawKnob(wxDC& dc, wxGraphicsContext* context, wxMemoryDC& skin, const SliderModel& model,
              const SliderLook& look);

// The level overlay's state of both channels.
struct SliderOverlayState {
  std::vector<float> thresholds;
  LevelOverlayChannel channels[2];
};

// A linear slider: background (colour, overview or picture), selected fill,
// level overlay (vertical), markers (horizontal), cursor. overview may be null.
void DrawLinearSlider(wxDC& dc, wxMemoryDC& skin, wxMemoryDC* overview, const SliderModel& model,
                      const SliderLook& look, SliderOverlayState* overlay,
                      const std::vector<QVSliderMarker>& markers, const wxFont* markerFont);

// The track overview: the up background with the peak line of every column
// of the stripes in the overview colour; the plain background without values.
void DrawTrackOverview(wxDC& overview, wxMemoryDC& skin, const SliderModel& model,
                       const SliderLook& look, const float* values, int count);
