/*
 * Keeps one integer value in step with the cursor offset or knob angle that shows it, and answers
 * input with flags for the caller to carry out. Application values, MIDI and shortcuts enter
 * through SetValue, which clamps them and derives the offset or angle. Drags run the other way:
 * the mouse sets the offset or angle and the value is computed from it. FStored is the value on
 * the cursor's side; only GetValue and SetValue mirror it for reversed ranges. The free functions
 * at the end compute geometry from their arguments alone, while the overlay's Step carries state
 * from one redraw to the next.
 */
#include "skin/controls/SliderModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kMidiControlChange = 0xB0;
constexpr int kMidiPitchBend = 0xE0;
constexpr int kMidiNoteOn = 0x90;
// Redraws a level overlay peak is held before it starts to fall.
constexpr int kPeakHoldRedraws = 45;
// Stripe magnitudes from here up carry a beat mark, not a level.
constexpr float kBeatMarkMagnitude = 2.0f;

SliderEffects Drawn() {
  SliderEffects e;
  e.draw = true;
  return e;
}

}  // namespace

// Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
int SliderRound(double x) { return static_cast<int>(std::nearbyint(x)); }

SliderModel::SliderModel() { SetValue(0, 0); }

// The mirror is its own inverse, so SetValue uses the same formula: in a reversed 0..100 a stored
// 30 reads as 70.
int SliderModel::GetValue() const { return reversed ? FMin + FMax - FStored : FStored; }

SliderEffects SliderModel::SetValue(int value, int notify) {
  // The limits are sorted first because std::clamp needs low <= high, and changing one limit at a
  // time can leave FMin above FMax.
  value = std::clamp(value, std::min(FMin, FMax), std::max(FMin, FMax));
  if (reversed) value = FMin + FMax - value;
  // A knob takes the value even while it is dragged; the next move computes the angle from
  // FStartAngle again.
  if (isKnob) {
    FStored = value;
    // With 0..100 over 270 degrees, a stored 50 gives 135. Equal limits would divide by zero, so
    // the angle then stays.
    if (FMax != FMin)
      FAngle = static_cast<double>(FStored - FMin) * EffectiveRotation() / (FMax - FMin);
    SliderEffects e = Drawn();
    e.press = true;
    e.release = notify != 0;
    return e;
  }
  // The user's drag wins over the application.
  if (FDragging || FRightDragging) return {};
  return UpdateCursorFromValue(value, notify);
}

// Expects a value already on the stored side and does not mirror it. A vertical slider has its
// maximum at the top: for 0..100 with 100 pixels of travel, 25 gives offset 25 horizontally and 75
// vertically. An empty range stores the limit and asks for no drawing.
SliderEffects SliderModel::UpdateCursorFromValue(int value, int notify) {
  if (FMax == FMin) {
    FStored = FMin;
    return {};
  }
  FStored = std::clamp(value, std::min(FMin, FMax), std::max(FMin, FMax));
  const double range = static_cast<double>(FMax) - FMin;
  const double along = horizontal ? (static_cast<double>(FStored) - FMin) * (width - cursorWidth)
                                  : (static_cast<double>(FMax) - FStored) * (height - cursorHeight);
  FOffset = ClampOffset(SliderRound(along / range));
  SliderEffects e = Drawn();
  e.press = true;
  e.release = notify != 0;
  return e;
}

SliderEffects SliderModel::SetMin(int minimum) {
  // Must be read before the limit changes, because GetValue mirrors a reversed value with the
  // current limits.
  const int value = GetValue();
  FMin = minimum;
  // A sum of 1 either way still counts as centred on zero, so -64..63 is symmetric.
  FSymmetric = std::abs(FMin + FMax) < 2;
  return SetValue(value, 0);
}

SliderEffects SliderModel::SetMax(int maximum) {
  const int value = GetValue();
  FMax = maximum;
  FSymmetric = std::abs(FMin + FMax) < 2;
  return SetValue(value, 0);
}

void SliderModel::ClearInputState() {
  FDragging = 0;
  FRightDragging = 0;
  FHover = 0;
}

int SliderModel::ClampOffset(int offset) const {
  // The outer max wins, so a cursor longer than the control stays at 0.
  return std::max(0, std::min(offset, Length() - CursorSize()));
}

// Inverse of UpdateCursorFromValue, writing FStored without mirroring. For 0..127 with 100 pixels
// of travel, offset 50 gives a step of 63.5, rounded to 64: the value is 64 horizontally and 63
// vertically.
void SliderModel::MapOffsetToValue() {
  const int travel = Length() - CursorSize();
  // A cursor as long as the control has no travel: the value stays.
  if (travel <= 0) return;
  const int step = SliderRound((static_cast<double>(FMax) - FMin) * FOffset / travel);
  FStored = horizontal ? FMin + step : FMax - step;
}

// A press on the cursor remembers where it was gripped, so the cursor does not jump; a press
// elsewhere centres it there. The value is remapped in both cases, so it can change without
// movement: 333 in 0..1000 over 100 pixels sits at offset 33 and becomes 330.
SliderEffects SliderModel::LinearPress(int position) {
  const int size = CursorSize();
  if (position >= FOffset && position <= FOffset + size - 1) {
    FGrab = position - FOffset;
  } else {
    FGrab = size / 2;
    FOffset = ClampOffset(position - size / 2);
  }
  MapOffsetToValue();
  SliderEffects e = Drawn();
  e.press = true;
  e.release = true;
  return e;
}

SliderEffects SliderModel::LinearMove(int position) {
  FOffset = ClampOffset(position - FGrab);
  MapOffsetToValue();
  SliderEffects e = Drawn();
  e.press = true;
  e.release = true;
  return e;
}

// Shared by button release and capture loss. It does nothing without a drag, and asks to give the
// mouse back only if the capture has not gone already.
SliderEffects SliderModel::EndDrag() {
  if (!FDragging) return {};
  SliderEffects e = Drawn();
  e.releaseCapture = FCaptureLost == 0;
  FDragging = 0;
  FCaptureLost = 0;
  e.altPress = true;
  return e;
}

void SliderModel::SetKnobAngleFromDrag(int x, int y) {
  const int rotationDegrees = EffectiveRotation();
  // Moving right or up turns the knob up: 10 right and 5 up give 15.
  const int delta = (x - FAnchorX) - (y - FAnchorY);
  if (!continuous) {
    // Two degrees per pixel, measured from the press: a start of 90 and a delta of 15 give 120.
    FAngle = std::clamp(FStartAngle + 2.0 * delta, 0.0, static_cast<double>(rotationDegrees));
  } else {
    FAngle = FStartAngle + delta;
    if (FAngle < 0) FAngle += rotationDegrees;
    if (FAngle > rotationDegrees) FAngle -= rotationDegrees;
    // Each move becomes the start of the next, so the angle can wrap without end: with a rotation
    // of 360, 355 plus 10 becomes 5.
    FStartAngle = FAngle;
    FAnchorX = x;
    FAnchorY = y;
  }
  FStored = FMin + SliderRound((static_cast<double>(FMax) - FMin) * FAngle / rotationDegrees);
}

SliderEffects SliderModel::Mouse(int kind, int button, int x, int y) {
  // On a continuous control the right button drags like the left. Otherwise it is momentary: a
  // linear slider returns to its old value, a knob goes to 0.
  const bool dragButton =
      button == kSliderButtonLeft || (button == kSliderButtonRight && continuous);
  const bool springButton = button == kSliderButtonRight && !continuous;
  if (kind == kSliderMouseEnter) {
    FHover = 1;
    return Drawn();
  }
  if (isKnob) {
    switch (kind) {
      case kSliderMouseDown:
        if (dragButton) {
          SliderEffects e = Drawn();
          e.capture = true;
          FCaptureLost = 0;
          FDragging = 1;
          FStartAngle = FAngle;
          FAnchorX = x;
          FAnchorY = y;
          return e;
        }
        // SetValue clamps the 0, so a knob with range 20..100 goes to 20.
        if (springButton && !FDragging) return SetValue(0, 1);
        return {};
      case kSliderMouseUp:
        return dragButton ? EndDrag() : SliderEffects{};
      case kSliderMouseMove: {
        if (!FDragging) return {};
        SetKnobAngleFromDrag(x, y);
        SliderEffects e = Drawn();
        e.press = true;
        e.release = true;
        return e;
      }
      case kSliderMouseLeave:
        FHover = 0;
        return Drawn();
      default:
        return {};
    }
  }
  const int position = horizontal ? x : y;
  switch (kind) {
    case kSliderMouseDown:
      if (dragButton) {
        FCaptureLost = 0;
        FDragging = 1;
        SliderEffects e = LinearPress(position);
        e.capture = true;
        return e;
      }
      if (springButton) {
        // Saved as GetValue gives it, not as stored, because SetValue mirrors it again on the way
        // back.
        FSaved = GetValue();
        FRightDragging = 1;
        return LinearPress(position);
      }
      return {};
    case kSliderMouseUp:
      if (dragButton) return EndDrag();
      if (springButton) {
        // Leaving the control has already put the saved value back, so only a redraw remains.
        if (!FRightDragging) return Drawn();
        // The flag must be cleared first: SetValue refuses values while it is set.
        FRightDragging = 0;
        return SetValue(FSaved, 1);
      }
      return {};
    case kSliderMouseMove:
      if (!FDragging && !FRightDragging) return {};
      return LinearMove(position);
    case kSliderMouseLeave:
      FHover = 0;
      // The right drag never takes the capture, so leaving the control ends it. A left drag holds
      // the capture and goes on.
      if (FRightDragging) {
        FRightDragging = 0;
        return SetValue(FSaved, 0);
      }
      return Drawn();
    default:
      return {};
  }
}

SliderEffects SliderModel::CaptureLost() {
  // Set before EndDrag so that it does not ask to release a capture that is gone.
  FCaptureLost = 1;
  return EndDrag();
}

SliderEffects SliderModel::Midi(int status, int data2, int deck) {
  int target;
  const int kind = status & 0xF0;
  if (kind == kMidiControlChange || kind == kMidiPitchBend) {
    const float span = static_cast<float>(FMax - FMin);
    target = FMin + SliderRound(span * static_cast<float>(data2) / 127.0f);
    // 0..127 has no exact middle: for -100..100, 63 maps to -1 and 64 to 1, so both are snapped to
    // 0.
    if (FMax == -FMin && (data2 == 63 || data2 == 64)) target = 0;
  } else if (kind == kMidiNoteOn && data2 > 0) {
    // A note toggles. An uncentred range jumps to the farther end, so 30 in 0..100 goes to 100. A
    // range centred on zero cycles from minimum to 0 to maximum and back to minimum. A note-on
    // with value 0 is ignored.
    const int value = GetValue();
    const int lo = std::abs(value - FMin);
    const int hi = std::abs(value - FMax);
    const int mid = std::abs(value);
    if (FMax != -FMin)
      target = lo < hi ? FMax : FMin;
    else if (lo < hi)
      target = lo < mid ? 0 : FMin;
    else
      target = mid < hi ? FMax : FMin;
  } else {
    return {};
  }
  SliderEffects e = SetValue(target, 0);
  e.release = true;
  e.deck = deck;
  return e;
}

SliderEffects SliderModel::Shortcut(int slot, int deck) {
  const int steps = shortcutSteps > 0 ? shortcutSteps : 1;
  // 0..100 in 20 steps moves by 5; SetValue stops it at the limits.
  const int step = SliderRound(static_cast<float>(FMax - FMin) / static_cast<float>(steps));
  SliderEffects e = SetValue(slot != 0 ? GetValue() + step : GetValue() - step, 0);
  e.release = true;
  e.deck = deck;
  return e;
}

// ---- level overlay ----

std::vector<float> BuildLevelThresholds(int span) {
  std::vector<float> thresholds(static_cast<size_t>(std::max(span, 0)));
  // The four segments take about a third, a sixth, a third and a sixth of the span: 60 pixels
  // split into 20, 10, 20 and 10. Pixels left over by the division extend the last slope, so a
  // span of 65 ends at 11.5 instead of 10.
  const int a = span / 3;
  const int b = span / 6;
  // value at t of 0..1 along a segment; a segment of one pixel (or a span
  // too short for its divisor) takes the segment's end value.
  auto along = [](int numerator, int divisor, float low, float high, bool rising) {
    if (divisor <= 0) return high;
    const float t = static_cast<float>(numerator) / static_cast<float>(divisor);
    return rising ? low + (high - low) * t : high - (high - low) * t;
  };
  for (int i = 0; i < span; ++i) {
    float v;
    if (i < a)
      v = along(a - 1 - i, a - 1, -45.0f, -10.0f, false);
    else if (i < a + b)
      v = along(a + b - 1 - i, b - 1, -8.5f, -4.0f, false);
    else if (i < 2 * a + b)
      v = along(i - a - b, a - 1, -3.0f, 4.0f, true);
    else
      v = along(i - 2 * a - b, b - 1, 5.5f, 10.0f, true);
    thresholds[static_cast<size_t>(i)] = v;
  }
  return thresholds;
}

int LevelOverlayChannel::Step(const std::vector<float>& thresholds, float granularity) {
  const int span = static_cast<int>(thresholds.size());
  int idx = 0;
  if (span > 0 && level > thresholds[0]) {
    // Searching from the top finds the highest pixel reached, which relies on the thresholds
    // rising.
    for (int i = span - 1; i >= 0; --i)
      if (level >= thresholds[static_cast<size_t>(i)]) {
        idx = i;
        break;
      }
  }
  int len = SliderRound(SliderRound(idx / granularity) * granularity);
  if (len >= peak) {
    peakCounter = 0;
    peak = static_cast<float>(len);
  } else if (peakCounter > kPeakHoldRedraws) {
    // Restarting just below the hold limit makes the peak fall in steps: one pixel every third
    // redraw at granularity 1, four pixels every eighth at granularity 4.
    peakCounter = granularity > 1 ? 42 - granularity : 43;
    peak -= granularity;
  }
  peakCounter += 1;
  // The bar rises at once but falls by span / 35 pixels per redraw, 5 for a span of 200.
  if (len < lastLength) len = std::max(lastLength - std::max(span / 35, 1), 0);
  // The unrounded length is kept. At granularity 4 a fall from 8 to 7 still draws 8, and storing
  // that 8 would stop the fall.
  lastLength = len;
  return SliderRound(SliderRound(len / granularity) * granularity);
}

// ---- track overview ----

std::vector<OverviewLine> ComputeOverviewLines(const float* values, int count, int n, int t) {
  std::vector<OverviewLine> lines;
  if (!values || count <= 0 || n < 3 || t <= 0) return lines;
  const float g = static_cast<float>(count) / static_cast<float>(n - 1);
  float sum = 0.0f;
  for (int i = 1; i <= n - 2; ++i) {
    const int from = std::clamp(SliderRound(sum), 0, count);
    // The end of one column is the start of the next, so no value is skipped or counted twice
    // between them.
    sum += g;
    const int to = std::clamp(SliderRound(sum), 0, count);
    float p = 0.0f;
    for (int k = from; k < to; ++k) {
      const float magnitude = std::fabs(values[k]);
      if (magnitude < kBeatMarkMagnitude && magnitude > p) p = magnitude;
    }
    // At least one pixel, so silent columns still form a centre line.
    const int m = std::clamp(SliderRound(p * t), 1, t);
    lines.push_back({i, (t - m) / 2 + 1, m});
  }
  return lines;
}

// ---- markers ----

MarkerPlacement PlaceMarker(const QVSliderMarker& marker, int width, int textWidth) {
  MarkerPlacement placement;
  if (marker.type == kSliderMarkerSavedLoopEnd || marker.type == kSliderMarkerActiveLoopEnd)
    return placement;
  placement.drawn = true;
  // In the right half the label goes left of the line to stay inside: position 0.75 at width 202
  // gives x 150, and a 30 pixel label starts at 116.
  placement.x = SliderRound(static_cast<double>(marker.position) * (width - 2));
  placement.boxX = marker.position > 0.5f ? placement.x - textWidth - 4 : placement.x;
  return placement;
}

// ---- knob frame strip ----

bool KnobFrameSource(double angle, int positions, int aliasing, int spacing, int sourceX,
                     int sourceY, int width, int height, int pictureWidth, int* outX, int* outY) {
  if (positions < 2 || width <= 0 || height <= 0 || pictureWidth <= 0) return false;
  aliasing = std::max(aliasing, 1);
  const int step = width + spacing;
  const int perRow = step > 0 ? pictureWidth / step : 0;
  *outX = sourceX;
  *outY = sourceY;
  // No frame step, or a frame wider than the picture: only the first frame.
  if (step <= 0 || perRow <= 0) return true;
  // The strip covers 1/aliasing of a full turn and repeats. With 9 positions and aliasing 4 a
  // frame spans 10 degrees: 90 degrees gives frame 8, 100 degrees frame 0. Angle 0 gives -1, which
  // takes the first frame.
  const int n = positions * aliasing;
  const int k = SliderRound(angle / (360.0 / n));
  const int f = (k - 1) % positions;
  int x = f >= 1 ? sourceX + f * step : sourceX;
  int y = sourceY;
  // Each pass moves back one row's width and down one row: frame 8 of 50 pixel frames in a 200
  // pixel picture goes from x 400 to 0, two rows down.
  while (x + width > pictureWidth) {
    x -= perRow * step;
    y += height + spacing;
  }
  *outX = x;
  *outY = y;
  return true;
}

// ---- selected fill ----

bool SelectedFillRect(const SliderModel& model, int forceSymmetric, int forceNotSymmetric,
                      SliderRect* rect) {
  // forceNotSymmetric overrides both the range and forceSymmetric.
  const bool centreFill = (model.IsSymmetric() || forceSymmetric) && !forceNotSymmetric;
  const int length = model.Length();
  const int c = model.Offset() + model.CursorSize() / 2;
  int from, size;
  if (centreFill) {
    const int m = length / 2;
    if (std::abs(c - m) <= 1) return false;
    if (c > m) {
      from = m;
      size = c - m;
    } else {
      from = c;
      // Reaches the mirrored middle, so an odd length includes the centre pixel: length 101 with
      // the cursor at 20 fills 20..50.
      size = length - m - c;
    }
  } else if (!model.reversed) {
    from = 0;
    size = c;
  } else {
    from = c;
    size = length - c;
  }
  if (size <= 0) return false;
  if (model.horizontal)
    *rect = {from, 0, size, model.height};
  else
    *rect = {0, from, model.width, size};
  return true;
}

// ---- knob pointer ----

KnobPointer PlaceKnobPointer(double angle, int rotation, int width, int height, int radius,
                             int cursorSize) {
  // Screen y grows downwards, so angles run clockwise. With rotation 270, angle 0 points lower
  // left (135 degrees), 135 straight up and 270 lower right.
  const double a = (rotation / 2 + angle) * M_PI / 180.0;
  KnobPointer p;
  p.x0 = width / 2 + std::cos(a) * radius;
  p.y0 = height / 2 + std::sin(a) * radius;
  p.x1 = width / 2 + std::cos(a) * (radius - cursorSize);
  p.y1 = height / 2 + std::sin(a) * (radius - cursorSize);
  return p;
}
