#include "timecode/TimecodeHannWindow.h"

#include <cmath>

namespace {

struct HannTables {
  float w256[256];
  float w128[128];
  HannTables() {
    Fill(w256, 256);
    Fill(w128, 128);
  }
  static void Fill(float* w, int n) {
    // Extended precision, then rounded once to float.
    const long double step = 2.0L * 3.141592653589793238462643383279L / n;
    for (int i = 0; i < n; ++i) w[i] = static_cast<float>(0.5L * (1.0L - std::cos(step * i)));
  }
};

const HannTables& HannTablesOnce() {
  static const HannTables tables;
  return tables;
}

// Forces the build at load time, before any audio thread exists.
[[maybe_unused]] const HannTables& kBuiltAtLoad = HannTablesOnce();

}  // namespace

TimecodeHannWindow::TimecodeHannWindow(int length)
    : FLength(length == 128 ? 128 : 256), FValues(FLength == 128 ? HannTablesOnce().w128 : HannTablesOnce().w256) {}
