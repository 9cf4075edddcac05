// Waveform files (raw floats, one per 100 frames, beats marked by adding 55,
// 65 or 75): the first 4 bytes choose how the deck shows it (speed, zoom,
// draw mode, play position), the rest is the file. It is painted, with its
// marks, on an image surface as the deck's display paints it.
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "skin/controls/WaveformPainter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::vector<float> stripes((size - 4) / sizeof(float));
  if (!stripes.empty()) std::memcpy(stripes.data(), data + 4, stripes.size() * sizeof(float));
  const int count = static_cast<int>(stripes.size());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 24);
  cairo_t* cr = cairo_create(surface);
  TQVWaveformView view;
  InitWaveformView(view);
  view.width = 64;
  view.height = 24;
  view.stripes = stripes.empty() ? nullptr : stripes.data();
  view.count = count;
  view.speed = (data[0] % 16) / 4.0;
  view.zoomFactor = data[1] % 9;
  view.drawMode = data[2] % 3;
  view.position = count > 0 ? data[3] % (count + 32) - 16 : 0;
  view.cue = count / 2;
  view.loopActive = 1;
  view.loopStart = count / 4;
  view.loopEnd = count / 3;
  if (view.stripes) {
    PaintWaveform(cr, view, 1, 1);
    PaintWaveformMarks(cr, view);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return 0;
}
