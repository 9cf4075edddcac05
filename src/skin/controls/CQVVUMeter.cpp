/*
 * Shows a level as a bar with a held peak, or a percentage as a striped indicator, depending on
 * FLevelMode. LoadFromXml reads the colours and BuildMeterTables turns them into a gradient, a
 * table of thresholds and a ready lit picture in FLitBitmap. SetLevelDb stores a level, LitLength
 * looks up its bar in the thresholds, and Draw copies that much of the lit picture over the
 * background. Draw also moves the falling bar and the peak one step on, so their speed depends on
 * how often it runs.
 */
#include "skin/controls/CQVVUMeter.h"

#include <wx/brush.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>

#include "common/QVAttributeBag.h"
#include "skin/drawing/SkinColours.h"
#include "skin/windows/SkinPicturePixels.h"

namespace {

wxColour MeterBagColour(const QVAttributeBag& bag, const char* name) {
  char text[100];
  bag.GetString(name, text, sizeof(text), "");
  return ParseSkinColour(text);
}

// The toolkit refuses unset colours; such a colour draws black.
wxColour Usable(const wxColour& colour) { return colour.IsOk() ? colour : *wxBLACK; }

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int RoundToPixel(float x) { return static_cast<int>(std::nearbyint(x)); }

}  // namespace

// Gives each pixel the level from which it is lit, in four segments that rise along the bar. For
// length 60 they are -45 to -10 over 20 pixels, -8.5 to -4 over 10, -3 to 4 over 20 and 5.5 to 10
// over 10. Pixels left over by the divisions go to the last segment, which then runs past 10: at
// length 64 it has 12 pixels and ends at 11.
std::vector<float> BuildMeterThresholds(int length) {
  std::vector<float> thresholds(static_cast<size_t>(std::max(length, 0)));
  const int a = length / 3;
  const int b = length / 6;
  // The value at numerator / divisor along a segment from low to high;
  // without a divisor (a segment of one pixel) the segment's end value.
  auto along = [](int numerator, int divisor, float low, float high) {
    if (divisor <= 0) return high;
    return low + (high - low) * static_cast<float>(numerator) / static_cast<float>(divisor);
  };
  for (int i = 0; i < length; ++i) {
    float v;
    if (i < a)
      v = along(i, a - 1, -45.0f, -10.0f);
    else if (i < a + b)
      v = along(i - a, b - 1, -8.5f, -4.0f);
    else if (i < 2 * a + b)
      v = along(i - a - b, a - 1, -3.0f, 4.0f);
    else
      v = along(i - 2 * a - b, b - 1, 5.5f, 10.0f);
    thresholds[static_cast<size_t>(i)] = v;
  }
  return thresholds;
}

// Relies on thresholds that do not fall along the bar. A horizontal meter gets the number of
// thresholds at or below v, a vertical one the index of the last such threshold, which is one
// less. For 60 pixels and v = 0 that is 39 and 38, and a full vertical meter gives 59.
int MeterLitCount(const std::vector<float>& thresholds, float v, int horizontal) {
  const int length = static_cast<int>(thresholds.size());
  if (length == 0 || v <= thresholds[0]) return 0;
  if (horizontal) {
    for (int i = 0; i < length; ++i)
      if (thresholds[static_cast<size_t>(i)] > v) return i;
    return length;
  }
  for (int i = length - 1; i >= 0; --i)
    if (v >= thresholds[static_cast<size_t>(i)]) return i;
  return 0;
}

CQVVUMeter::CQVVUMeter(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY),
      FBackgroundColour(*wxBLACK) {
  if (FWidth >= 1 && FHeight >= 1 && FLitBitmap.Create(FWidth, FHeight, 32))
    FLitDC.SelectObject(FLitBitmap);
}

// A bitmap must not be destroyed while a DC still has it selected, so it is taken out first.
CQVVUMeter::~CQVVUMeter() { FLitDC.SelectObject(wxNullBitmap); }

void CQVVUMeter::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  QVCustomControl::LoadFromXml(bag);
  // The lit picture is made anew because the base class's load may have changed the size; the DC
  // lets go of the old bitmap before it is dropped.
  FLitDC.SelectObject(wxNullBitmap);
  FLitBitmap = wxNullBitmap;
  if (FWidth >= 1 && FHeight >= 1 && FLitBitmap.Create(FWidth, FHeight, 32))
    FLitDC.SelectObject(FLitBitmap);
  FHorizontal = FHeight < FWidth ? 1 : 0;
  // Bar, peak and level start from rest, so nothing from an earlier load falls through the new
  // meter. A peak of -1 lies below any bar, so the first Draw sets it.
  FLevel = kSilentLevel;
  FPercent = 0;
  FPeakCounter = 0;
  FPeak = -1;
  FIndicatorReversed = 0;
  FPreviousLength = 0;
  FLevelMode = bag->GetBool("indicator", 0) ? 0 : 1;
  FColorLow = MeterBagColour(*bag, "colorlow");
  FColorMid = MeterBagColour(*bag, "colormid");
  FColorHigh = MeterBagColour(*bag, "colorhigh");
  FBackColorLow = MeterBagColour(*bag, "backcolorlow");
  FBackColorMid = MeterBagColour(*bag, "backcolormid");
  FBackColorHigh = MeterBagColour(*bag, "backcolorhigh");
  FTransparent = bag->GetBool("transparent", 0);
  FUpX = bag->GetInt("upx", bag->GetInt("posx", -1));
  FUpY = bag->GetInt("upy", bag->GetInt("posy", -1));
  FActiveUpX = bag->GetInt("activeupx", -1);
  FActiveUpY = bag->GetInt("activeupy", -1);
  // Draw and LitLength divide by the step, so it has to be at least 1.
  FStep = std::max(bag->GetInt("activestepsize", 1), 1);
  FGradientSplit = Length() * 3 / 4;
  // Needs the size, the colours and the FActiveUpX read above, and comes before FinishLoad so that
  // a first drawing finds the tables filled.
  BuildMeterTables();
  FinishLoad();
}

void CQVVUMeter::HandleInput(QVInputEvent) {}

void CQVVUMeter::BuildMeterTables() {
  const int length = std::max(Length(), 0);
  // Built for every meter, so its entries are always defined; a meter with
  // a lit picture draws its peak from that picture instead.
  const int split = length * 3 / 4;
  FGradient.assign(static_cast<size_t>(length), *wxBLACK);
  const wxColour low = Usable(FColorLow);
  const wxColour mid = Usable(FColorMid);
  const wxColour high = Usable(FColorHigh);
  // The first three quarters blend low into mid, the rest mid into high: for length 60, entries 0
  // to 44 and 45 to 59.
  for (int i = 0; i < length; ++i)
    FGradient[static_cast<size_t>(i)] =
        i < split ? BlendSkinColours(low, mid, split, i) : BlendSkinColours(mid, high, length - split, i - split);
  FThresholds = BuildMeterThresholds(length);

  if (!FLitBitmap.IsOk() || !FLitDC.IsOk()) return;
  // A position of 0 or more means the skin has its own lit picture, which is copied instead of
  // drawing the gradient.
  if (FActiveUpX >= 0) {
    if (wxMemoryDC* skin = GetLoadedSkinDC())
      FLitDC.Blit(0, 0, FWidth, FHeight, skin, FActiveUpX, FActiveUpY, wxCOPY);
    return;
  }
  // One line per entry. Entry 0 is the left column of a horizontal meter and the bottom row of a
  // vertical one, the end from which Draw copies.
  for (int i = 0; i < length; ++i) {
    FLitDC.SetPen(wxPen(FGradient[static_cast<size_t>(i)], 1, wxPENSTYLE_SOLID));
    if (FHorizontal)
      FLitDC.DrawLine(i, 0, i, FHeight);
    else
      FLitDC.DrawLine(0, FHeight - i - 1, FWidth, FHeight - i - 1);
  }
  FLitDC.SetPen(wxNullPen);
}

void CQVVUMeter::Draw() {
  if (!FIsDrawable || !FBitmap.IsOk()) return;
  if (!FLevelMode) {
    DrawIndicator();
    return;
  }
  wxMemoryDC& dc = FMemoryDC;
  // The whole background is painted on each redraw, which wipes the previous bar and peak.
  if (FTransparent) {
    if (wxMemoryDC* skin = GetLoadedSkinDC()) dc.Blit(0, 0, FWidth, FHeight, skin, FUpX, FUpY, wxCOPY);
  } else {
    dc.SetPen(wxPen(FBackgroundColour, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(FBackgroundColour, wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, 0, FWidth, FHeight);
  }
  const int length = Length();
  const int step = FStep;
  int c = LitLength();
  // A bar at or above the peak carries the peak along and restarts its hold. This uses the bar of
  // the actual level, before the slower fall below is applied.
  if (c >= FPeak) {
    FPeakCounter = 0;
    FPeak = c;
  }
  // The peak holds for 45 redraws and drops on the 46th. The new count sets the pace after that:
  // with step 1 it restarts at 43 and the peak drops a pixel every third redraw, with step 4 it
  // restarts at 35 and drops 4 pixels every eleventh.
  if (FPeakCounter > 45) {
    FPeak -= step;
    FPeakCounter = step * (43 / step) - (step > 1 ? step + 1 : 0);
  }
  ++FPeakCounter;
  // The bar rises at once and falls two pixels per redraw, never below empty.
  if (c < FPreviousLength) c = std::max(FPreviousLength - 2, 0);
  FPreviousLength = c;

  if (FLitDC.IsOk()) {
    // The falling bar can stop between two steps, so it is rounded to whole ones here: 10 pixels
    // at step 4 are 2.5 steps, rounded to 2, and light 8.
    const int lit = RoundToPixel(static_cast<float>(c) / static_cast<float>(step)) * step;
    if (lit > 0) {
      if (FHorizontal)
        dc.Blit(0, 0, lit, FHeight, &FLitDC, 0, 0, wxCOPY);
      else
        dc.Blit(0, FHeight - lit, FWidth, lit, &FLitDC, 0, FHeight - lit, wxCOPY);
    }
    if (step >= 2 && FPeak >= 1) {
      // A strip of the lit picture one step long, ending at the peak.
      if (FHorizontal)
        dc.Blit(FPeak - step, 0, step, FHeight, &FLitDC, FPeak - step, 0, wxCOPY);
      else
        dc.Blit(0, FHeight - FPeak, FWidth, step, &FLitDC, 0, FHeight - FPeak, wxCOPY);
    } else if (step < 2 && FActiveUpX >= 0 && FPeak >= 1) {
      // A lit picture has no gradient: its own pixels where the line goes.
      if (FHorizontal)
        dc.Blit(FPeak, 0, 1, FHeight, &FLitDC, FPeak, 0, wxCOPY);
      else
        dc.Blit(0, FHeight - FPeak - 1, FWidth, 1, &FLitDC, 0, FHeight - FPeak - 1, wxCOPY);
    }
  }
  // Nothing lit since the peak fell: no line either, so a meter at rest
  // reads nothing.
  if (step < 2 && FActiveUpX < 0 && length > 0 && FPeak >= 1) {
    // The peak may sit at the full length (or one step below 0): its colour
    // is the nearest entry of the gradient.
    const size_t index = static_cast<size_t>(std::clamp(FPeak, 0, length - 1));
    dc.SetPen(wxPen(FGradient[index], 1, wxPENSTYLE_SOLID));
    if (FHorizontal)
      dc.DrawLine(FPeak, 0, FPeak, FHeight);
    else
      dc.DrawLine(0, FHeight - FPeak - 1, FWidth, FHeight - FPeak - 1);
  }
  dc.SetPen(wxNullPen);
  dc.SetBrush(wxNullBrush);
}

void CQVVUMeter::DrawIndicator() {
  if (!FBitmap.IsOk()) return;
  wxMemoryDC& dc = FMemoryDC;
  const wxColour back = Usable(FBackColorLow);
  dc.SetPen(wxPen(back, 1, wxPENSTYLE_SOLID));
  dc.SetBrush(wxBrush(back, wxBRUSHSTYLE_SOLID));
  dc.DrawRectangle(0, 0, FWidth, FHeight);
  dc.SetPen(wxPen(Usable(FColorLow), 1, wxPENSTYLE_SOLID));
  if (FPercent > 0) {
    if (FHeight < FWidth) {
      // Any percentage above 0 shows at least one pixel of length. At width 101, 50 percent gives
      // 50, so columns 1 to 50, or 51 to 100 when reversed; only the odd ones are drawn, which
      // makes 25 stripes.
      const int g = std::clamp(RoundToPixel((FWidth - 1) / 100.0f * FPercent), 1, FWidth - 1);
      const int from = FIndicatorReversed ? FWidth - g : 1;
      const int to = FIndicatorReversed ? FWidth - 1 : g;
      for (int x = from; x <= to; ++x)
        if (x % 2 == 1) dc.DrawLine(x, 1, x, FHeight - 1);
    } else {
      const int g = std::clamp(RoundToPixel((FHeight - 1) / 100.0f * FPercent), 1, FHeight - 1);
      // Row numbers grow downwards, so the normal direction starts at FHeight - g and fills up
      // from the bottom; reversed, it hangs from the top.
      const int from = FIndicatorReversed ? 1 : FHeight - g;
      const int to = FIndicatorReversed ? g : FHeight - 1;
      for (int y = from; y <= to; ++y)
        if (y % 2 == 1) dc.DrawLine(1, y, FWidth - 1, y);
    }
  }
  dc.SetPen(wxNullPen);
  dc.SetBrush(wxNullBrush);
}

void CQVVUMeter::SetLevel(int percent) {
  if (percent == FPercent) return;
  FPercent = std::clamp(percent, 0, 100);
  // A meter that cannot be drawn yet keeps the new value, and its next drawing shows it.
  if (!FIsDrawable) return;
  Draw();
  Refresh(false);
}

void CQVVUMeter::SetLevelDb(float db) {
  // Shifts the input onto the scale of the thresholds: on a bar of 60 pixels, whose table runs
  // from -45 to 10, inputs from -54 to 1 cover it.
  const float level = db + 9.0f;
  const float before = FLevel;
  // Stored before the test below, because LitLength reads FLevel.
  FLevel = level;
  // A meter in level mode moves on each redraw (the bar falls, the peak
  // holds, then falls) until it rests on the bar the level lights; at rest a
  // level lighting the same bar draws the same picture. An indicator does
  // not show the level.
  const bool atRest = FLevelMode ? FPreviousLength == LitLength() && FPeak == LitLength() : level == before;
  // While bar or peak still has to fall, a repeated level must redraw too, or both would stop
  // half-way.
  if (!FIsDrawable || atRest) return;
  Draw();
  Refresh(false);
}

// The lit length in whole steps: 39 pixels at step 4 are 9.75 steps, rounded to 10, which gives
// 40.
int CQVVUMeter::LitLength() const {
  return RoundToPixel(static_cast<float>(MeterLitCount(FThresholds, FLevel, FHorizontal)) / static_cast<float>(FStep)) *
         FStep;
}

void CQVVUMeter::SetIndicatorMode(int levelMode) {
  if (levelMode == FLevelMode) return;
  FLevelMode = levelMode;
  if (!FIsDrawable) return;
  Draw();
  Refresh(false);
}

void CQVVUMeter::SetIndicatorReversed(int reversed) {
  if (reversed == FIndicatorReversed) return;
  FIndicatorReversed = reversed;
  if (!FIsDrawable) return;
  Draw();
  Refresh(false);
}

// The gradient and the lit picture hold colours already worked out, so they are rebuilt before
// drawing; otherwise the meter would go on showing the old ones.
void CQVVUMeter::ColourChanged() {
  BuildMeterTables();
  if (!FIsDrawable) return;
  Draw();
  Refresh(false);
}

void CQVVUMeter::SetColorLow(const wxColour& colour) {
  FColorLow = colour;
  ColourChanged();
}
void CQVVUMeter::SetColorMid(const wxColour& colour) {
  FColorMid = colour;
  ColourChanged();
}
void CQVVUMeter::SetColorHigh(const wxColour& colour) {
  FColorHigh = colour;
  ColourChanged();
}
void CQVVUMeter::SetBackColorLow(const wxColour& colour) {
  FBackColorLow = colour;
  ColourChanged();
}
void CQVVUMeter::SetBackColorMid(const wxColour& colour) {
  FBackColorMid = colour;
  ColourChanged();
}
void CQVVUMeter::SetBackColorHigh(const wxColour& colour) {
  FBackColorHigh = colour;
  ColourChanged();
}
