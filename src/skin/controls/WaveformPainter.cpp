/*
 * Draws a scrolling waveform and its marks through cairo, one line per column of the time axis.
 * PaintWaveform turns the play position into a left edge, draws the peaks and leaves that edge and
 * the speed in the view. PaintWaveformMarks places cue and loop lines from those two values, so it
 * has to run after the waveform paint it belongs to. Coordinates are (time, across) and are
 * swapped at the last moment for vertical views.
 */
#include "skin/controls/WaveformPainter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {

int Round(double x) { return static_cast<int>(std::nearbyint(x)); }

// The result is used as a divisor, so values below 1 count as 1.
int ZoomOf(const TQVWaveformView& view) { return view.zoomFactor < 1 ? 1 : view.zoomFactor; }
int TimeLength(const TQVWaveformView& view) { return view.vertical ? view.height : view.width; }
int Thickness(const TQVWaveformView& view) { return view.vertical ? view.width : view.height; }

void SetColour(cairo_t* cr, const float* rgb, double alpha) {
  cairo_set_source_rgba(cr, rgb[0], rgb[1], rgb[2], alpha);
}

// A column line in view coordinates (time, across).
void ColumnLine(cairo_t* cr, const TQVWaveformView& view, int i, int from, int to) {
  if (view.vertical)
    WaveLineSwapped(cr, i, from, i, to);
  else
    WaveLine(cr, i, from, i, to);
}

// Stands in for a column without data, at the edge or middle from which the draw mode grows its
// peaks. It only extends the path; PaintWaveform strokes it.
void Baseline(cairo_t* cr, const TQVWaveformView& view, int i, int t, int b) {
  switch (view.drawMode) {
    case 1: ColumnLine(cr, view, i, t - 1, t); break;
    case 2: ColumnLine(cr, view, i, 0, 1); break;
    default: ColumnLine(cr, view, i, b - 1, b); break;
  }
}

}  // namespace

void InitWaveformView(TQVWaveformView& view) {
  view = TQVWaveformView{};
  view.width = 100;
  view.height = 100;
  view.speed = 1.0;
  // WaveOverlayColumn divides by this, so it must not be zero before the first paint.
  view.previousSpeed = 1.0;
  view.previousPosition = -1;
  view.zoomFactor = 3;
  view.cursorColumn = 1;
}

void WaveLine(cairo_t* cr, int x1, int y1, int x2, int y2) {
  // The half pixel puts a line of width 1 on pixel centres; on whole coordinates it would blur
  // over two pixels.
  cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
  cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
}

void WaveLineSwapped(cairo_t* cr, int x1, int y1, int x2, int y2) { WaveLine(cr, y1, x1, y2, x2); }

void WaveStrokeLine(cairo_t* cr, int x1, int y1, int x2, int y2, int vertical) {
  if (vertical)
    WaveLineSwapped(cr, x1, y1, x2, y2);
  else
    WaveLine(cr, x1, y1, x2, y2);
  cairo_stroke(cr);
}

void PaintWaveform(cairo_t* cr, TQVWaveformView& view, int /*full*/, int clear) {
  // A count of 0 turns every column into baseline, so the null stripes are never read.
  if (!view.stripes) {
    view.speed = 1.0;
    view.position = 0;
    view.count = 0;
  }
  // A rate of zero (or a broken one) would divide by zero below; such a
  // deck is drawn at normal speed.
  if (!(view.speed > 0.0) || !std::isfinite(view.speed)) view.speed = 1.0;
  const double speed = view.speed;
  const int r = ZoomOf(view);
  const double u = static_cast<double>(view.position / r) - view.cursorColumn * speed;
  // The left edge is snapped to a multiple of the speed, so a column groups the same stripes while
  // scrolling and peaks do not flicker. Position 3000 at zoom 3, cursor column 100 and speed 1.5
  // give 850, snapped to 849.
  const double w = std::floor(u / speed) * speed;
  // The play position is replaced by the left edge in zoomed units, so the caller must set it
  // again before the next paint.
  view.position = Round(w);

  const int n = TimeLength(view);
  const int t = Thickness(view);
  const int b = t / 2;
  const int d = b - 2;

  cairo_set_line_width(cr, 1.0);
  SetColour(cr, view.dataColour, 1.0);
  view.previousSpeed = speed;
  if (clear) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    // Painting with CLEAR makes the surface transparent; save and restore keep the operator change
    // local.
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

  for (int i = 0; i < n; ++i) {
    // With speed 1.5, left edge 849 and zoom 3, column 10 covers stripes 2592 to 2595. Its end is
    // computed like the next column's start, so columns meet without gaps.
    const int a = Round((i * speed + w) * r);
    const int e = Round(((i + 1) * speed + w) * r);
    if (a < 0) {
      Baseline(cr, view, i, t, b);
      continue;
    }
    if (e >= view.count) {
      // Later columns lie further on, so the rest of the view is baseline too.
      for (; i < n; ++i) Baseline(cr, view, i, t, b);
      break;
    }
    // Starting from the first stripe gives a column a value even when its range is empty.
    float m = view.stripes[a];
    for (int k = a + 1; k < e; ++k) m = std::max(m, view.stripes[k]);
    if (m < 0.0f)
      m = 0.0f;
    else if (m > 60.0f)
      m = 0.75f;  // beat marked +65 or +75
    else if (m > 1.0f)
      m = 1.0f;   // beat marked +55
    // For a thickness of 100 and a peak of 0.5, l is 24: the centred mode draws 25 to 74, and the
    // first mode 51 to 100.
    const float l = m * static_cast<float>(d);
    switch (view.drawMode) {
      case 1: ColumnLine(cr, view, i, static_cast<int>(t - (2 * l + 1)), t); break;
      case 2: ColumnLine(cr, view, i, 0, static_cast<int>(2 * l + 1)); break;
      default:
        ColumnLine(cr, view, i, static_cast<int>(b - l - 1), static_cast<int>(b + l));
        break;
    }
  }
  cairo_stroke(cr);
  view.previousPosition = view.position;
}

int WaveOverlayColumn(const TQVWaveformView& view, int v) {
  const float l = static_cast<float>(v - view.previousPosition) / static_cast<float>(view.previousSpeed);
  // Column 0 counts as outside, and the negated test also rejects NaN.
  if (!(l >= 1.0f) || l >= static_cast<float>(TimeLength(view))) return -1;
  return static_cast<int>(l);
}

void PaintWaveformMarks(cairo_t* cr, const TQVWaveformView& view) {
  // The marks come in stripes and the left edge in stripes per zoom step.
  // The local copies keep the view's own values for the next paint.
  const int r = ZoomOf(view);
  const int cue = view.cue / r;
  const int loopStart = view.loopStart / r;
  const int loopEnd = view.loopEnd / r;
  const int t = Thickness(view);
  const int vertical = view.vertical;

  // A cue of 0, or one less than a zoom step from the start, is not drawn.
  if (cue > 0) {
    const int l = WaveOverlayColumn(view, cue);
    if (l >= 0) {
      SetColour(cr, view.cueColour, 0.75);
      cairo_set_line_width(cr, 3.0);
      WaveStrokeLine(cr, l, 0, l, t - 1, vertical);
    }
  }
  if (view.loopActive || view.loopOpen) {
    SetColour(cr, view.loopColour, 0.75);
    cairo_set_line_width(cr, 2.0);
    const int l = WaveOverlayColumn(view, loopStart);
    if (l >= 0) {
      WaveStrokeLine(cr, l, 0, l, t - 1, vertical);
      WaveStrokeLine(cr, l, 1, l + 3, 1, vertical);
      WaveStrokeLine(cr, l, t - 2, l + 3, t - 2, vertical);
    }
    // An open loop has no end yet, so only its start bracket is drawn.
    const int m = view.loopOpen ? -1 : WaveOverlayColumn(view, loopEnd);
    if (m >= 0) {
      WaveStrokeLine(cr, m, 0, m, t - 1, vertical);
      WaveStrokeLine(cr, m - 3, 1, m, 1, vertical);
      WaveStrokeLine(cr, m - 3, t - 2, m, t - 2, vertical);
    }
  }
  if (!view.hideCursor) {
    SetColour(cr, view.cursorColour, 0.5);
    cairo_set_line_width(cr, 2.5);
    WaveStrokeLine(cr, view.cursorColumn, 0, view.cursorColumn, t - 1, vertical);
  }
  if (!view.hideZoomBoxes) {
    // Plain width and height keep the boxes, minus on the left and plus on the right, in the
    // bottom right corner of vertical views too.
    const int w = view.width;
    const int h = view.height;
    SetColour(cr, view.dataColour, 0.75);
    cairo_set_line_width(cr, 1.0);
    cairo_rectangle(cr, w - 28 + 0.5, h - 13 + 0.5, 8, 8);
    cairo_rectangle(cr, w - 15 + 0.5, h - 13 + 0.5, 8, 8);
    WaveLine(cr, w - 27, h - 9, w - 21, h - 9);
    WaveLine(cr, w - 14, h - 9, w - 8, h - 9);
    WaveLine(cr, w - 11, h - 12, w - 11, h - 6);
    cairo_stroke(cr);
  }
}
