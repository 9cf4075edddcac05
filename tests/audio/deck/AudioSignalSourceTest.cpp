/*
 * Checks the range defaults of CAudioSignalSource through a minimal subclass that leaves the range
 * methods alone.
 */
#include "audio/deck/AudioSignalSource.h"

#include <gtest/gtest.h>

namespace {

// The least a source must give; the range operations keep the base's.
class SilentSource : public CAudioSignalSource {
 public:
  void Render(float* out, int frames) override {
    for (int i = 0; i < 2 * frames; ++i) out[i] = 0.0f;
  }
  void RenderInt16(short*, int) override {}
  float GetBPM() override { return 0.0f; }
  int GetPosition() override { return 0; }
  int GetLength() override { return -1; }
  void PrepareRender(int) override {}
};

}  // namespace

TEST(AudioSignalSource, SourcesWithoutARangeReportNoneWhateverIsSet) {
  SilentSource source;
  CAudioSignalSource& base = source;
  base.SetRangeStartSeconds(1.5);
  base.SetRangeEndSeconds(9.0);
  base.SetRangeStartFrame(100);
  base.SetRangeEndFrame(900);
  // The base setters have no effect on the getters: after 1.5 and 9.0 seconds the start still
  // reads 0 and the end -1, meaning no range.
  EXPECT_EQ(base.GetRangeStartSeconds(), 0.0);
  EXPECT_EQ(base.GetRangeEndSeconds(), -1.0);
  EXPECT_EQ(base.GetRangeStartFrame(), 0);
  EXPECT_EQ(base.GetRangeEndFrame(), -1);
}
