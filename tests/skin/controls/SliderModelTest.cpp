// Value and geometry of sliders and knobs, without a display.
#include <gtest/gtest.h>

#include <cmath>

#include "skin/controls/SliderModel.h"

namespace {

// Checks the arithmetic behind sliders and knobs with no window or drawing surface. Linear and
// Knob build models, the tests feed them values, mouse events, MIDI messages and shortcuts, and
// then compare the value, the cursor offset and the SliderEffects returned to the caller. The
// later tests cover free functions that compute level thresholds, overview columns, markers, knob
// frames and fill rectangles. Linear's track is 100 pixels long with a 20-pixel cursor, so the
// offset runs from 0 to 80, and over the range 0 to 100 one unit is 0.8 pixels.
SliderModel Linear(bool horizontal, int minimum = 0, int maximum = 100) {
  SliderModel m;
  m.horizontal = horizontal ? 1 : 0;
  m.width = horizontal ? 100 : 20;
  m.height = horizontal ? 20 : 100;
  m.cursorWidth = horizontal ? 20 : 20;
  m.cursorHeight = horizontal ? 20 : 20;
  m.SetMin(minimum);
  m.SetMax(maximum);
  return m;
}

// With a range of 0 to 270 one unit equals one degree of the 270-degree rotation, so values and
// angles can be compared directly.
SliderModel Knob(int minimum, int maximum, int continuous = 0) {
  SliderModel m;
  m.isKnob = 1;
  m.rotation = 270;
  m.continuous = continuous;
  m.SetMin(minimum);
  m.SetMax(maximum);
  return m;
}

}  // namespace

TEST(SliderModel, CursorOffsetFollowsTheValueAlongEitherAxis) {
  struct Case {
    bool horizontal;
    int value, offset;
  } cases[] = {{true, 0, 0}, {true, 50, 40}, {true, 100, 80}, {true, 150, 80},
               {false, 0, 80}, {false, 25, 60}, {false, 100, 0}, {false, -7, 80}};
  for (const Case& c : cases) {
    SliderModel m = Linear(c.horizontal);
    const SliderEffects e = m.SetValue(c.value, 0);
    EXPECT_EQ(m.Offset(), c.offset) << c.horizontal << " " << c.value;
    EXPECT_TRUE(e.draw && e.press && !e.release);
    EXPECT_EQ(m.CursorX(), c.horizontal ? c.offset : 0);
    EXPECT_EQ(m.CursorY(), c.horizontal ? 0 : c.offset);
  }
  SliderModel m = Linear(true);
  // The second argument decides whether release is reported; with 0, as in the loop above, it
  // stays false.
  EXPECT_TRUE(m.SetValue(10, 1).release);
}

TEST(SliderModel, EmptyRangeStoresTheMinimumWithoutCallbacks) {
  SliderModel m = Linear(true, 40, 40);
  // A range of zero width has no scale to place a value on, so 70 is replaced by the bound, and
  // even the requested release is not reported.
  const SliderEffects e = m.SetValue(70, 1);
  EXPECT_EQ(m.GetValue(), 40);
  EXPECT_FALSE(e.draw || e.press || e.release);
}

TEST(SliderModel, PressOffTheCursorCentresItAndOnTheCursorKeepsTheGrab) {
  SliderModel m = Linear(true);
  m.SetValue(50, 0);  // cursor 40..59
  // Pressing at 45 hits the cursor 5 pixels from its left edge. That distance is kept, so the
  // press itself moves nothing, yet press and release are still reported.
  SliderEffects e = m.Mouse(kSliderMouseDown, kSliderButtonLeft, 45, 5);
  EXPECT_TRUE(e.capture && e.draw && e.press && e.release);
  EXPECT_EQ(m.Offset(), 40);
  EXPECT_EQ(m.GetValue(), 50);
  m.Mouse(kSliderMouseMove, 0, 65, 5);  // grabbed 5 pixels in
  EXPECT_EQ(m.Offset(), 60);
  // Offset 65 - 5 = 60 out of 80 pixels of travel gives 75.
  EXPECT_EQ(m.GetValue(), 75);
  e = m.Mouse(kSliderMouseUp, kSliderButtonLeft, 65, 5);
  // The end of a left drag is signalled through altPress, not press.
  EXPECT_TRUE(e.releaseCapture && e.altPress && !e.press);
  EXPECT_FALSE(m.Dragging());

  m.Mouse(kSliderMouseDown, kSliderButtonLeft, 10, 5);  // off the cursor
  // Centring under 10 gives 10 - 20 / 2 = 0.
  EXPECT_EQ(m.Offset(), 0);
  EXPECT_EQ(m.GetValue(), 0);
  m.Mouse(kSliderMouseMove, 0, 35, 5);  // grab is half the cursor
  EXPECT_EQ(m.Offset(), 25);
  // 35 - 10 = 25 pixels, and 25 / 80 * 100 = 31.25 rounds to 31.
  EXPECT_EQ(m.GetValue(), 31);
  // The application's values wait while the user drags.
  EXPECT_FALSE(m.SetValue(90, 1).draw);
  EXPECT_EQ(m.GetValue(), 31);
}

TEST(SliderModel, VerticalPressMapsTheTopToTheMaximum) {
  SliderModel m = Linear(false);
  // Centring on y 0 would give offset -10, which is clamped to 0, the top end of the track.
  m.Mouse(kSliderMouseDown, kSliderButtonLeft, 5, 0);
  EXPECT_EQ(m.GetValue(), 100);
  m.Mouse(kSliderMouseMove, 0, 5, 70);
  EXPECT_EQ(m.Offset(), 60);
  // The grab is half the cursor, so 70 - 10 = 60. Counted from the bottom that is 20 of 80 pixels,
  // or 25.
  EXPECT_EQ(m.GetValue(), 25);
}

TEST(SliderModel, CaptureLostEndsTheDragWithoutReleasingTheMouse) {
  SliderModel m = Linear(true);
  m.Mouse(kSliderMouseDown, kSliderButtonLeft, 50, 5);
  // The window system has already taken the capture away here, so asking the caller to release it
  // again would be wrong. The drag still has to end with altPress.
  SliderEffects e = m.CaptureLost();
  EXPECT_TRUE(e.altPress && !e.releaseCapture);
  EXPECT_FALSE(m.Dragging());
  // A later drag gives its capture back again.
  m.Mouse(kSliderMouseDown, kSliderButtonLeft, 50, 5);
  EXPECT_TRUE(m.Mouse(kSliderMouseUp, kSliderButtonLeft, 50, 5).releaseCapture);
}

TEST(SliderModel, RightDragSpringsBackWithAndWithoutNotify) {
  SliderModel m = Linear(true);
  m.SetValue(50, 0);
  // The value before the press, 50, is remembered for the spring back. Centring on 90 gives offset
  // 80, the maximum.
  SliderEffects e = m.Mouse(kSliderMouseDown, kSliderButtonRight, 90, 5);
  EXPECT_FALSE(e.capture);
  EXPECT_TRUE(e.press && e.release);
  EXPECT_EQ(m.GetValue(), 100);
  m.Mouse(kSliderMouseMove, 0, 20, 5);
  EXPECT_EQ(m.GetValue(), 12);  // 12.5 rounds to even
  e = m.Mouse(kSliderMouseUp, kSliderButtonRight, 20, 5);
  EXPECT_EQ(m.GetValue(), 50);
  EXPECT_TRUE(e.press && e.release);

  m.Mouse(kSliderMouseDown, kSliderButtonRight, 0, 5);
  // A right drag takes no capture, so the button may come up outside the control. Leaving
  // therefore ends the drag and restores 50, but without reporting release.
  e = m.Mouse(kSliderMouseLeave, 0, -3, 5);
  EXPECT_EQ(m.GetValue(), 50);
  EXPECT_TRUE(e.press && !e.release);
  EXPECT_FALSE(m.RightDragging());
  // A release without a right drag only redraws.
  e = m.Mouse(kSliderMouseUp, kSliderButtonRight, 0, 5);
  EXPECT_TRUE(e.draw && !e.press);

  // On a continuous slider the right button drags like the left one.
  SliderModel c = Linear(true);
  c.continuous = 1;
  EXPECT_TRUE(c.Mouse(kSliderMouseDown, kSliderButtonRight, 90, 5).capture);
  EXPECT_TRUE(c.Mouse(kSliderMouseUp, kSliderButtonRight, 90, 5).altPress);
  // The value stays where it was dragged; there is no spring back in this mode.
  EXPECT_EQ(c.GetValue(), 100);
}

TEST(SliderModel, ReversedValueIsStoredMirroredAndReadBack) {
  SliderModel m = Linear(true, 0, 100);
  m.reversed = 1;
  m.SetValue(30, 0);
  // Mirroring within 0 to 100 turns 30 into 70, and the cursor follows the stored form: 70 * 0.8 =
  // 56.
  EXPECT_EQ(m.GetStored(), 70);
  EXPECT_EQ(m.GetValue(), 30);
  EXPECT_EQ(m.Offset(), 56);
  // A reload re-applies the value it showed, not the stored form.
  const int shown = m.GetValue();
  m.reversed = 1;
  m.SetValue(shown, 0);
  EXPECT_EQ(m.GetValue(), 30);
}

TEST(SliderModel, MidiControlChangeNoteCyclingAndShortcuts) {
  struct Case {
    int minimum, maximum, status, data2, expected;
  } cases[] = {{-50, 50, 0xB0, 63, 0},  {-50, 50, 0xB0, 64, 0},   {-50, 50, 0xB0, 127, 50},
               {-50, 50, 0xE0, 0, -50}, {0, 100, 0xB0, 64, 50},   {0, 100, 0xB0, 63, 50},
               {0, 100, 0xB3, 127, 100}, {-50, 40, 0xB0, 64, -5}};
  for (const Case& c : cases) {
    SliderModel m = Linear(true, c.minimum, c.maximum);
    const SliderEffects e = m.Midi(c.status, c.data2, 2);
    EXPECT_EQ(m.GetValue(), c.expected) << c.minimum << ".." << c.maximum << " " << c.data2;
    EXPECT_TRUE(e.press && e.release);
    EXPECT_EQ(e.deck, 2);
  }

  SliderModel centred = Linear(true, -50, 50);
  centred.SetValue(-50, 0);
  // On a centred range a note steps from the minimum to the middle, then the maximum, then back to
  // the minimum.
  const int cycle[] = {0, 50, -50, 0};
  for (int expected : cycle) {
    centred.Midi(0x90, 127, 0);
    EXPECT_EQ(centred.GetValue(), expected);
  }
  EXPECT_FALSE(centred.Midi(0x90, 0, 0).release);  // note on with 0 is a note off
  EXPECT_FALSE(centred.Midi(0x80, 64, 0).release);

  SliderModel plain = Linear(true);
  plain.SetValue(30, 0);
  // A range that is not centred has two stops: 30 is not yet the maximum, so the first note goes
  // there and the next returns to the minimum.
  plain.Midi(0x90, 127, 0);
  EXPECT_EQ(plain.GetValue(), 100);
  plain.Midi(0x90, 127, 0);
  EXPECT_EQ(plain.GetValue(), 0);

  plain.SetValue(50, 0);
  SliderEffects e = plain.Shortcut(1, 3);
  // One shortcut moves 5 units on this range; a first argument of 1 goes up and 0 goes down.
  EXPECT_EQ(plain.GetValue(), 55);
  EXPECT_TRUE(e.release);
  EXPECT_EQ(e.deck, 3);
  plain.Shortcut(0, 3);
  plain.Shortcut(0, 3);
  EXPECT_EQ(plain.GetValue(), 45);
  plain.SetValue(98, 0);
  plain.Shortcut(1, 0);
  EXPECT_EQ(plain.GetValue(), 100);  // clamped
}

TEST(SliderModel, SettingABoundReclampsTheValueAndTheCentredFlag) {
  SliderModel m = Linear(true, 0, 100);
  m.SetValue(80, 0);
  EXPECT_FALSE(m.IsSymmetric());
  // Lowering the maximum below the current 80 pulls the value down with it, so it cannot be left
  // outside the range.
  m.SetMax(60);
  EXPECT_EQ(m.GetValue(), 60);
  m.SetMin(-60);
  // The bounds are now -60 and 60, equal distances from zero, which is what the flag reports.
  EXPECT_TRUE(m.IsSymmetric());
}

TEST(SliderModel, KnobTurnsTwoDegreesPerPixelAndClamps) {
  SliderModel m = Knob(0, 270);
  SliderEffects e = m.Mouse(kSliderMouseDown, kSliderButtonLeft, 10, 10);
  // Pressing a knob has no position to jump to, so it captures the mouse without changing or
  // reporting a value.
  EXPECT_TRUE(e.capture && !e.press);
  e = m.Mouse(kSliderMouseMove, 0, 20, 10);  // right 10
  EXPECT_DOUBLE_EQ(m.Angle(), 20.0);
  EXPECT_EQ(m.GetValue(), 20);
  EXPECT_TRUE(e.press && e.release);
  m.Mouse(kSliderMouseMove, 0, 20, 0);  // and up 10
  // Moving up counts as positive although y falls: another 10 pixels add 20 degrees to the 20
  // already there.
  EXPECT_EQ(m.GetValue(), 40);
  // 480 pixels would add 960 degrees; this knob is not continuous, so it stops at 270.
  m.Mouse(kSliderMouseMove, 0, 500, 0);
  EXPECT_EQ(m.GetValue(), 270);
  EXPECT_TRUE(m.Mouse(kSliderMouseUp, kSliderButtonLeft, 500, 0).altPress);

  // Right click resets to zero, or to the bound nearest it.
  EXPECT_TRUE(m.Mouse(kSliderMouseDown, kSliderButtonRight, 0, 0).release);
  EXPECT_EQ(m.GetValue(), 0);
  SliderModel above = Knob(10, 100);
  above.SetValue(60, 0);
  above.Mouse(kSliderMouseDown, kSliderButtonRight, 0, 0);
  // Zero lies outside 10 to 100, so the reset stops at the lower bound.
  EXPECT_EQ(above.GetValue(), 10);

  SliderModel v = Knob(0, 100);
  v.SetValue(50, 0);
  EXPECT_DOUBLE_EQ(v.Angle(), 135.0);
}

TEST(SliderModel, ContinuousKnobWrapsBothWays) {
  SliderModel m = Knob(0, 270, 1);
  m.SetValue(265, 0);
  m.Mouse(kSliderMouseDown, kSliderButtonRight, 0, 0);  // right drags too
  EXPECT_TRUE(m.Dragging());
  m.Mouse(kSliderMouseMove, 0, 10, 0);  // one degree per pixel
  // 265 + 10 = 275 passes the end of the rotation and wraps to 275 - 270 = 5.
  EXPECT_DOUBLE_EQ(m.Angle(), 5.0);
  EXPECT_EQ(m.GetValue(), 5);
  m.Mouse(kSliderMouseMove, 0, 2, 0);  // from the last move, not the press
  // Moving back 8 pixels gives 5 - 8 = -3, which wraps to 267.
  EXPECT_DOUBLE_EQ(m.Angle(), 267.0);
  EXPECT_TRUE(m.Mouse(kSliderMouseUp, kSliderButtonRight, 2, 0).altPress);
}

TEST(SliderOverlay, ThresholdsAreSizedFromTheSpanAndFiniteForShortSpans) {
  const std::vector<float> t = BuildLevelThresholds(300);
  ASSERT_EQ(t.size(), 300u);
  // The 300 entries form four runs of 100, 50, 100 and 50, each with its own even step. The checks
  // read the first and last entry of each run, since that is where a wrong run length would show.
  EXPECT_FLOAT_EQ(t[0], -45.0f);
  EXPECT_FLOAT_EQ(t[99], -10.0f);
  EXPECT_FLOAT_EQ(t[100], -8.5f);
  EXPECT_FLOAT_EQ(t[149], -4.0f);
  EXPECT_FLOAT_EQ(t[150], -3.0f);
  EXPECT_FLOAT_EQ(t[249], 4.0f);
  EXPECT_FLOAT_EQ(t[250], 5.5f);
  EXPECT_FLOAT_EQ(t[299], 10.0f);
  EXPECT_EQ(BuildLevelThresholds(600).size(), 600u);  // longer than any fixed table
  EXPECT_TRUE(BuildLevelThresholds(0).empty());
  EXPECT_TRUE(BuildLevelThresholds(-4).empty());
  // Spans this short leave runs with one entry or none, where dividing by the length minus one
  // could give an infinite or undefined step.
  for (int span = 1; span < 14; ++span)
    for (float v : BuildLevelThresholds(span))
      EXPECT_TRUE(std::isfinite(v)) << span;
  // A one-pixel segment holds its end value.
  EXPECT_FLOAT_EQ(BuildLevelThresholds(7)[2], -4.0f);
}

TEST(SliderOverlay, PeakHoldsFortyFiveRedrawsThenFallsOneStepPerThree) {
  const std::vector<float> t = BuildLevelThresholds(300);
  LevelOverlayChannel channel;
  channel.level = 30.0f;
  // The first step raises both bar and peak to the top index, 299, before the counted redraws
  // begin.
  EXPECT_EQ(channel.Step(t, 1.0f), 299);
  channel.level = 0.0f;  // -12 dB
  std::vector<int> drops;
  int lit = 0;
  for (int redraw = 1; redraw <= 55; ++redraw) {
    const float before = channel.peak;
    lit = channel.Step(t, 1.0f);
    if (channel.peak < before) drops.push_back(redraw);
  }
  EXPECT_EQ(drops, (std::vector<int>{46, 49, 52, 55}));
  // Four drops of one step each: 299 - 4 = 295.
  EXPECT_FLOAT_EQ(channel.peak, 295.0f);
  // The bar falls by span / 35 per redraw towards the level.
  LevelOverlayChannel fall;
  fall.level = 30.0f;
  fall.Step(t, 1.0f);
  fall.level = 0.0f;
  // 300 / 35 is 8 in whole steps, so one redraw lowers the bar from 299 to 291, however far the
  // level fell.
  EXPECT_EQ(fall.Step(t, 1.0f), 299 - 8);
  EXPECT_GT(lit, 0);
  // Granularity rounds the bar to whole steps.
  LevelOverlayChannel coarse;
  coarse.level = 12.0f;
  EXPECT_EQ(coarse.Step(t, 4.0f) % 4, 0);
}

TEST(SliderOverview, ColumnsTakeTheLargestLevelAndSkipBeatMarks) {
  // 10 stripes over 11 columns: one stripe per column 1..9.
  float values[10] = {0.5f, 0.0f, 55.3f, 1.0f, 1.99f, 2.0f, 0.1f, 0.2f, 0.3f, 0.4f};
  const std::vector<OverviewLine> lines = ComputeOverviewLines(values, 10, 11, 8);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0].along, 1);
  // 0.5 * 8 = 4 pixels, centred by starting at 1 + (8 - 4) / 2 = 3.
  EXPECT_EQ(lines[0].length, 4);
  EXPECT_EQ(lines[0].from, 3);
  EXPECT_EQ(lines[1].length, 1);  // silence: one pixel
  EXPECT_EQ(lines[1].from, 4);
  // The fraction of 55.3 is not used as a level; 0.3 would have given 2 pixels.
  EXPECT_EQ(lines[2].length, 1);  // beat mark only
  EXPECT_EQ(lines[3].length, 8);
  EXPECT_EQ(lines[3].from, 1);
  EXPECT_EQ(lines[5].length, 1);  // 2.0 is a beat mark too

  float mixed[20] = {0.25f, 65.5f};
  const std::vector<OverviewLine> two = ComputeOverviewLines(mixed, 20, 11, 8);
  // Two stripes share this column. The mark 65.5 is passed over although it is larger, leaving
  // 0.25 * 8 = 2.
  EXPECT_EQ(two[0].length, 2);
  EXPECT_TRUE(ComputeOverviewLines(nullptr, 10, 11, 8).empty());
  // The first and last columns stay empty, so a width of 2 has no column left to fill.
  EXPECT_TRUE(ComputeOverviewLines(values, 10, 2, 8).empty());
}

TEST(SliderMarkers, LoopEndsAreSkippedAndLabelsFlipPastTheMiddle) {
  QVSliderMarker m;
  m.position = 0.3f;
  MarkerPlacement p = PlaceMarker(m, 102, 20);
  EXPECT_TRUE(p.drawn);
  // Positions scale over the width less 2 pixels: 0.3 * 100 = 30.
  EXPECT_EQ(p.x, 30);
  EXPECT_EQ(p.boxX, 30);
  m.position = 0.7f;
  p = PlaceMarker(m, 102, 20);
  EXPECT_EQ(p.x, 70);
  // Past the middle the label box starts 24 pixels left of the marker, 70 - 24 = 46, so it extends
  // back over the track and not towards the right edge.
  EXPECT_EQ(p.boxX, 46);
  for (int type : {32, 128}) {
    m.type = type;
    EXPECT_FALSE(PlaceMarker(m, 102, 20).drawn);
  }
  m.type = 64;
  EXPECT_TRUE(PlaceMarker(m, 102, 20).drawn);
}

TEST(SliderKnobFrames, StripWrapsOntoRowsAndDegenerateStripsStop) {
  struct Case {
    double angle;
    int width, spacing, pictureWidth;
    bool ok;
    int x, y;
  } cases[] = {
      {144.0, 20, 0, 100, true, 60, 0},   // frame 3
      {216.0, 20, 0, 100, true, 0, 20},   // frame 5 wraps to the second row
      {0.0, 20, 0, 100, true, 0, 0},      // k 0 gives frame -1: the first
      {216.0, 200, 0, 100, true, 0, 0},   // frame wider than the picture
      {216.0, 1, -1, 100, true, 0, 0},    // no step between frames
      {216.0, 0, 0, 100, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 makes a source coordinate that was never written fail the comparison.
    int x = -1, y = -1;
    const bool ok = KnobFrameSource(c.angle, 10, 1, c.spacing, 0, 0, c.width, 20,
                                    c.pictureWidth, &x, &y);
    EXPECT_EQ(ok, c.ok) << c.angle << " " << c.width;
    if (ok) {
      EXPECT_EQ(x, c.x) << c.angle << " " << c.width;
      EXPECT_EQ(y, c.y) << c.angle << " " << c.width;
    }
  }
}

TEST(SliderFill, SelectedPartRunsFromTheReferenceToTheCursorCentre) {
  SliderRect r;
  SliderModel plain = Linear(true);
  plain.SetValue(75, 0);  // offset 60, centre 70
  ASSERT_TRUE(SelectedFillRect(plain, 0, 0, &r));
  EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}), (std::vector<int>{0, 0, 70, 20}));
  // The flag is set after the value, so the cursor stays put and just the reference moves to the
  // right edge: 100 - 70 = 30.
  plain.reversed = 1;
  ASSERT_TRUE(SelectedFillRect(plain, 0, 0, &r));
  EXPECT_EQ((std::vector<int>{r.x, r.w}), (std::vector<int>{70, 30}));
  plain.reversed = 0;
  ASSERT_TRUE(SelectedFillRect(plain, 1, 0, &r));  // forced centre fill
  // From the middle at 50 to the cursor centre at 70.
  EXPECT_EQ((std::vector<int>{r.x, r.w}), (std::vector<int>{50, 20}));

  SliderModel centred = Linear(true, -50, 50);
  centred.SetValue(0, 0);
  // The cursor centre, 40 + 10, coincides with the middle, so there is nothing to fill and the
  // function returns false.
  EXPECT_FALSE(SelectedFillRect(centred, 0, 0, &r));
  centred.SetValue(-25, 0);  // offset 20, centre 30
  ASSERT_TRUE(SelectedFillRect(centred, 0, 0, &r));
  EXPECT_EQ((std::vector<int>{r.x, r.w}), (std::vector<int>{30, 20}));
  ASSERT_TRUE(SelectedFillRect(centred, 0, 1, &r));  // forced plain
  EXPECT_EQ((std::vector<int>{r.x, r.w}), (std::vector<int>{0, 30}));

  SliderModel vertical = Linear(false);
  vertical.SetValue(75, 0);  // offset 20, centre 30: filled from the top edge
  ASSERT_TRUE(SelectedFillRect(vertical, 0, 0, &r));
  EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}), (std::vector<int>{0, 0, 20, 30}));
}

TEST(SliderKnobPointer, MinimumSitsBottomLeftAndMaximumBottomRight) {
  KnobPointer p = PlaceKnobPointer(0.0, 270, 40, 40, 10, 4);
  // The outer end lies at radius 10 on the diagonal, 10 * 0.7071 = 7.071, and the inner end at 10
  // - 4 = 6, giving 4.243. Since y grows downwards, adding to it means below the centre.
  EXPECT_NEAR(p.x0, 20 - 7.071, 0.01);
  EXPECT_NEAR(p.y0, 20 + 7.071, 0.01);
  EXPECT_NEAR(p.x1, 20 - 4.243, 0.01);
  p = PlaceKnobPointer(270.0, 270, 40, 40, 10, 4);
  EXPECT_NEAR(p.x0, 20 + 7.071, 0.01);
  EXPECT_NEAR(p.y0, 20 + 7.071, 0.01);
}
