#pragma once
// The painter of the scrolling waveform: free functions over a view record
// and a cairo context, so that it draws on any surface (the display's own
// composition, or an image surface in a test). Coordinates in the view are
// (time, across): time runs along x, or along y for a vertical view.
typedef struct _cairo cairo_t;

struct TQVWaveformView {
  int width;
  int height;
  int vertical;          // 1 when width < height
  const float* stripes;  // the deck's stripes, one per 100 frames (not owned)
  int position;          // play position in stripes; the paint leaves its left edge here
  int count;             // number of stripes
  int cue;               // cue point in stripes
  int loopActive;
  int loopOpen;          // only the opening bracket is drawn
  int loopStart;         // in stripes
  int loopEnd;           // in stripes
  double speed;          // absolute playback rate
  double previousSpeed;  // speed of the last paint
  int previousPosition;  // left edge of the last paint
  int zoomFactor;        // stripes per column at speed 1; below 1 counts as 1
  int cursorColumn;
  int hideZoomBoxes;
  int hideCursor;
  int drawMode;          // 1 bars from the bottom, 2 from the top, else centred
  float dataColour[4];   // red, green, blue 0..1, one spare
  float cueColour[4];
  float loopColour[4];
  float cursorColour[4];
};

void InitWaveformView(TQVWaveformView& view);
// One column per pixel of the time axis around the play position; beat
// marks full or three-quarter height, a baseline outside the track. Adds all
// columns to one path and strokes it once. full is kept for callers that
// pass it (always 1); clear empties the surface first.
void PaintWaveform(cairo_t* cr, TQVWaveformView& view, int full, int clear);
// Cue line, loop brackets, cursor line and the two zoom boxes, placed by the
// left edge and speed of the last PaintWaveform.
void PaintWaveformMarks(cairo_t* cr, const TQVWaveformView& view);
// A path segment between the pixel centres of (x1, y1) and (x2, y2); the
// swapped form exchanges x and y of both points.
void WaveLine(cairo_t* cr, int x1, int y1, int x2, int y2);
void WaveLineSwapped(cairo_t* cr, int x1, int y1, int x2, int y2);
// WaveLine (swapped when vertical), then stroke.
void WaveStrokeLine(cairo_t* cr, int x1, int y1, int x2, int y2, int vertical);
// The column of an overlay line for the local stripe value v (stripes / zoom)
// after the last paint; -1 when it lies outside columns 1 .. N - 1.
int WaveOverlayColumn(const TQVWaveformView& view, int v);
