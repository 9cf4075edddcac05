// The waveform painter on a plain image surface: no window involved.
#include <cairo.h>
#include <gtest/gtest.h>

#include <vector>

#include "skin/controls/WaveformPainter.h"

namespace {

// A black surface with a context, read back per pixel as R, G, B.
class Canvas {
 public:
  Canvas(int w, int h) : FWidth(w), FHeight(h) {
    FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    FCr = cairo_create(FSurface);
    cairo_set_source_rgb(FCr, 0, 0, 0);
    cairo_paint(FCr);
  }
  ~Canvas() {
    cairo_destroy(FCr);
    cairo_surface_destroy(FSurface);
  }
  cairo_t* Cr() { return FCr; }
  int Channel(int x, int y, int c) {
    cairo_surface_flush(FSurface);
    const unsigned char* data = cairo_image_surface_get_data(FSurface);
    const int stride = cairo_image_surface_get_stride(FSurface);
    return data[y * stride + x * 4 + (2 - c)];  // B, G, R, A in memory
  }
  // First and last row of column x (or columns of row y when swapped) lit in
  // red above half; {-1, -1} when none.
  std::pair<int, int> LitRange(int along, bool swapped = false) {
    int first = -1, last = -1;
    const int across = swapped ? FWidth : FHeight;
    for (int k = 0; k < across; ++k) {
      const int v = swapped ? Channel(k, along, 0) : Channel(along, k, 0);
      if (v > 100) {
        if (first < 0) first = k;
        last = k;
      }
    }
    return {first, last};
  }

 private:
  int FWidth, FHeight;
  cairo_surface_t* FSurface;
  cairo_t* FCr;
};

TQVWaveformView MakeView(int w, int h, const std::vector<float>& stripes, int position) {
  TQVWaveformView view;
  InitWaveformView(view);
  view.width = w;
  view.height = h;
  view.vertical = w < h ? 1 : 0;
  view.stripes = stripes.empty() ? nullptr : stripes.data();
  view.count = static_cast<int>(stripes.size());
  view.position = position;
  view.hideZoomBoxes = 1;
  view.hideCursor = 1;
  view.dataColour[0] = view.dataColour[1] = view.dataColour[2] = 1.0f;
  view.cueColour[0] = 1.0f;   // red
  view.loopColour[1] = 1.0f;  // green
  view.cursorColour[2] = 1.0f;
  return view;
}

TEST(WaveformPainterTest, ColumnsBeatMarksAndBaselines) {
  // 60 x 40: centre B = 20, half height D = 18. Values 0.5 give rows 10..29.
  std::vector<float> stripes(60, 0.5f);
  stripes[36] += 55.0f;  // a beat: full height
  stripes[45] += 65.0f;  // three quarters
  stripes[47] = 0.2f + 75.0f;
  stripes[51] = -3.0f;   // a negative maximum draws like silence
  stripes[52] = stripes[53] = -3.0f;
  struct Case {
    int drawMode;
    int column;
    std::pair<int, int> rows;
  };
  // Position 30 at zoom 3 and cursor 1: column i covers stripes 27 + 3i .. 29 + 3i.
  const Case cases[] = {
      {0, 1, {10, 29}},  {0, 3, {1, 38}},   {0, 6, {5, 33}},   {0, 8, {19, 20}},
      {0, 11, {19, 20}},  // past the end (60 stripes): baseline
      {1, 1, {21, 39}},  {1, 3, {3, 39}},   {1, 11, {39, 39}},
      {2, 1, {0, 19}},    {2, 3, {0, 37}},   {2, 11, {0, 1}},
  };
  for (const Case& c : cases) {
    Canvas canvas(60, 40);
    TQVWaveformView view = MakeView(60, 40, stripes, 30);
    view.drawMode = c.drawMode;
    PaintWaveform(canvas.Cr(), view, 1, 0);
    EXPECT_EQ(canvas.LitRange(c.column), c.rows) << "mode " << c.drawMode << " column " << c.column;
    EXPECT_EQ(view.position, 9);  // the left edge, in stripes per zoom step
    EXPECT_EQ(view.previousPosition, 9);
  }

  // Before the start of the track: column 0 shows stripes -3 .. -1.
  Canvas canvas(60, 40);
  TQVWaveformView view = MakeView(60, 40, stripes, 0);
  PaintWaveform(canvas.Cr(), view, 1, 0);
  EXPECT_EQ(canvas.LitRange(0), std::make_pair(19, 20));
  EXPECT_EQ(canvas.LitRange(1), std::make_pair(10, 29));

  // No stripes: baselines only, at speed 1 from position 0.
  Canvas empty(60, 40);
  TQVWaveformView none = MakeView(60, 40, {}, 500);
  none.speed = 2.0;
  PaintWaveform(empty.Cr(), none, 1, 0);
  EXPECT_EQ(empty.LitRange(30), std::make_pair(19, 20));
  EXPECT_EQ(none.previousSpeed, 1.0);
}

TEST(WaveformPainterTest, SpeedScalesTheStripesPerColumn) {
  std::vector<float> stripes(1000, 0.0f);
  stripes[400] = 55.5f;
  // Zoom 3, position 300: at speed 1 column i covers 297 + 3i, so stripe 400
  // falls in column 34; at 1.08 a column covers 3.24 stripes and it falls
  // in column 32 (stripes 399 .. 401).
  const struct {
    double speed;
    int column;
    int edge;
  } cases[] = {{1.0, 34, 99}, {1.08, 32, 98}};
  for (const auto& c : cases) {
    Canvas canvas(60, 40);
    TQVWaveformView view = MakeView(60, 40, stripes, 300);
    view.speed = c.speed;
    PaintWaveform(canvas.Cr(), view, 1, 0);
    EXPECT_EQ(view.position, c.edge) << c.speed;
    EXPECT_DOUBLE_EQ(view.previousSpeed, c.speed);
    for (int i = 0; i < 60; ++i)
      EXPECT_EQ(canvas.LitRange(i).first, i == c.column ? 1 : 19) << c.speed << " column " << i;
  }

  // A vertical view runs time down the rows.
  Canvas canvas(40, 60);
  TQVWaveformView view = MakeView(40, 60, stripes, 300);
  PaintWaveform(canvas.Cr(), view, 1, 0);
  EXPECT_EQ(canvas.LitRange(34, true), std::make_pair(1, 38));
  EXPECT_EQ(canvas.LitRange(33, true), std::make_pair(19, 20));
}

TEST(WaveformPainterTest, OverlayLinesPlacedByTheLastPaint) {
  // Without stripes the left edge is -1 at speed 1, so local value v lies in
  // column v + 1. Zoom 3: a cue at stripe 30 is local 10, column 11.
  struct Case {
    int cue, loopActive, loopOpen, loopStart, loopEnd;
    std::vector<int> redColumns, greenColumns;
  };
  const Case cases[] = {
      {30, 0, 0, 0, 0, {11}, {}},
      {0, 0, 0, 0, 0, {}, {}},          // a cue at 0 is not drawn
      {0, 1, 0, -3, 120, {}, {41}},      // a start in column 0 is not drawn
      {0, 1, 0, 60, 120, {}, {21, 41}},  // closed loop: both brackets
      {0, 1, 1, 60, 120, {}, {21}},      // open loop: the opening bracket only
      {0, 0, 1, 60, 120, {}, {21}},
      {0, 1, 0, 60, 600, {}, {21}},      // an end past the last column
  };
  for (const Case& c : cases) {
    Canvas canvas(60, 40);
    TQVWaveformView view = MakeView(60, 40, {}, 0);
    view.cue = c.cue;
    view.loopActive = c.loopActive;
    view.loopOpen = c.loopOpen;
    view.loopStart = c.loopStart;
    view.loopEnd = c.loopEnd;
    PaintWaveform(canvas.Cr(), view, 1, 0);
    PaintWaveformMarks(canvas.Cr(), view);
    PaintWaveformMarks(canvas.Cr(), view);  // the marks are not divided twice
    EXPECT_EQ(view.cue, c.cue);
    EXPECT_EQ(view.loopStart, c.loopStart);
    std::vector<int> red, green;
    for (int x = 0; x < 60; ++x) {
      // Full-height lines only (row 8 is clear of baselines and bracket
      // ticks); two paints at alpha 0.75 give 239 where a line covers the
      // whole pixel.
      if (canvas.Channel(x, 8, 0) > 200 && canvas.Channel(x, 8, 1) < 50) red.push_back(x);
      if (canvas.Channel(x, 8, 1) > 200 && canvas.Channel(x, 8, 0) < 50) green.push_back(x);
    }
    // The cue is 3 pixels wide (columns l - 1 .. l + 1); a bracket's 2 pixels
    // cover column l and half of each neighbour.
    std::vector<int> wantRed;
    for (int l : c.redColumns)
      for (int k = l - 1; k <= l + 1; ++k) wantRed.push_back(k);
    EXPECT_EQ(red, wantRed) << "cue " << c.cue;
    EXPECT_EQ(green, c.greenColumns) << "loop " << c.loopStart << "-" << c.loopEnd << " open " << c.loopOpen;
  }

  // Bracket ticks point into the loop.
  Canvas canvas(60, 40);
  TQVWaveformView view = MakeView(60, 40, {}, 0);
  view.loopActive = 1;
  view.loopStart = 60;
  view.loopEnd = 120;
  PaintWaveform(canvas.Cr(), view, 1, 0);
  PaintWaveformMarks(canvas.Cr(), view);
  EXPECT_GT(canvas.Channel(23, 1, 1), 100);  // start at 21, tick to 24
  EXPECT_LT(canvas.Channel(18, 1, 1), 50);
  EXPECT_GT(canvas.Channel(39, 38, 1), 100);  // end at 41, tick from 38
  EXPECT_LT(canvas.Channel(43, 38, 1), 50);
}

TEST(WaveformPainterTest, CursorAndZoomBoxes) {
  Canvas canvas(100, 40);
  TQVWaveformView view = MakeView(100, 40, {}, 0);
  view.hideCursor = 0;
  view.hideZoomBoxes = 0;
  view.cursorColumn = 33;
  PaintWaveform(canvas.Cr(), view, 1, 0);
  PaintWaveformMarks(canvas.Cr(), view);
  EXPECT_GT(canvas.Channel(33, 5, 2), 80);  // blue at half alpha
  EXPECT_LT(canvas.Channel(30, 5, 2), 10);
  // Boxes at (72, 27) and (85, 27), 9 pixels on the outside: minus and plus.
  EXPECT_GT(canvas.Channel(72, 30, 0), 150);
  EXPECT_GT(canvas.Channel(80, 30, 0), 150);
  EXPECT_GT(canvas.Channel(75, 31, 0), 150);  // minus
  EXPECT_LT(canvas.Channel(75, 29, 0), 50);
  EXPECT_GT(canvas.Channel(89, 29, 0), 150);  // plus, upright
  EXPECT_LT(canvas.Channel(76, 29, 0), 50);   // the minus has none
}

}  // namespace
