#pragma once
// Level meter of the skin (control "vumeter"): a level in dB lights a bar of
// a lit picture rendered once per skin load (a colour gradient or a
// rectangle of the skin picture), with a bar that falls slowly and a peak
// line that holds and then falls; or, as an indicator, a percentage shown as
// thin lines on every other pixel. Takes no input. GUI thread only.
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dcmemory.h>

#include <vector>

#include "skin/windows/QVCustomControl.h"

// Threshold of every pixel along a meter of length pixels (0 = bottom or
// left), in dB + 9: a third of the length for -45 .. -10, a sixth for
// -8.5 .. -4, a third for -3 .. +4, the rest 5.5 .. 10. A segment too short
// for its divisor takes the segment's end value.
std::vector<float> BuildMeterThresholds(int length);
// Pixels lit for the stored level v (dB + 9): 0 at or below the first
// threshold; horizontal meters the index of the first threshold above v (the
// length when v reaches all), vertical ones the highest index v reaches.
int MeterLitCount(const std::vector<float>& thresholds, float v, int horizontal);

class CQVVUMeter : public QVCustomControl {
 public:
  CQVVUMeter(wxWindow* parent, int controlId, int deck);
  ~CQVVUMeter() override;

  void LoadFromXml(QVAttributeBag* bag) override;
  void HandleInput(QVInputEvent event) override;
  void Draw() override;

  // Indicator: percent 0..100; the same value again does not redraw.
  void SetLevel(int percent);
  // Level meter: the level in dB; every call redraws (and advances the bar).
  void SetLevelDb(float db);
  float GetLevelDb() const { return FLevel - 9.0f; }
  void BuildMeterTables();
  void DrawIndicator();
  void SetIndicatorMode(int levelMode);
  void SetIndicatorReversed(int reversed);
  void SetColorLow(const wxColour& colour);
  void SetColorMid(const wxColour& colour);
  void SetColorHigh(const wxColour& colour);
  void SetBackColorLow(const wxColour& colour);
  void SetBackColorMid(const wxColour& colour);
  void SetBackColorHigh(const wxColour& colour);

  int Length() const { return FHorizontal ? FWidth : FHeight; }
  // The bar length the level lights, in whole steps.
  int LitLength() const;

  // A meter starts silent: no bar, no peak, until a level lights one.
  static constexpr float kSilentLevel = -320.0f + 9.0f;
  float FLevel = kSilentLevel;  // dB + 9
  int FPercent = 0;
  int FIndicatorReversed = 0;
  int FLevelMode = 1;
  int FPreviousLength = 0;
  int FPeak = -1;
  int FPeakCounter = 0;
  wxColour FColorLow, FColorMid, FColorHigh;
  wxColour FBackColorLow, FBackColorMid, FBackColorHigh;
  wxColour FBackgroundColour;
  int FUpX = -1, FUpY = -1;
  int FHorizontal = 0;
  int FTransparent = 0;
  int FActiveUpX = -1, FActiveUpY = -1;
  int FStep = 1;
  int FGradientSplit = 0;
  // One entry per pixel of the length (sized by the meter, not fixed).
  std::vector<wxColour> FGradient;
  std::vector<float> FThresholds;
  wxBitmap FLitBitmap;
  wxMemoryDC FLitDC;

 private:
  void ColourChanged();
};
