// The clip renderer on a fake clip and a fake clock: looping, the play end,
// the end of a clip that does not loop, pictures dropped when the output is
// slow, the preview surface, and files that cannot be opened.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "OffscreenGLContext.h"
#include "OutputFrameReadBack.h"
#include "support/TempFolder.h"
#include "video/QVTexture.h"
#include "video/QVVideoSimpleRenderer.h"

namespace {

// Pictures every 1 / rate seconds up to the length; the first pixel's blue
// byte carries the picture's index.
class FakeClip : public QVClipSource {
 public:
  FakeClip(double length, double rate) : FLength(length), FRate(rate) {}
  int Open(const char* path, double* length, double* rate, int* width, int* height) override {
    if (std::string(path) != "clip") return 0;
    *length = FLength;
    *rate = FRate;
    *width = 4;
    *height = 2;
    FIndex = 0;
    return 1;
  }
  int Next(uint8_t* pixels, double* time, int rewind) override {
    if (rewind) FIndex = 0;
    if (FIndex >= std::lround(FLength * FRate)) return 0;
    pixels[0] = static_cast<uint8_t>(FIndex);
    *time = FIndex++ / FRate;
    return 1;
  }
  double GetStartTime() override { return 0.0; }

 private:
  double FLength, FRate;
  long FIndex = 0;
};

class ClipRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!context.Ready()) GTEST_SKIP() << "no OpenGL context on this display";
    frame = std::make_unique<hmtest::OutputFrameReadBack>(64, 64);
  }
  void TearDown() override { frame.reset(); }
  // One composition into the off-screen frame.
  void Draw(QVVideoSimpleRenderer& clip, double frameTime, int openGL, void* device, int width,
            int height, int preview, int hidden) {
    frame->Draw([&] { clip.Draw(frameTime, openGL, device, width, height, preview, hidden); });
  }
  hmtest::OffscreenGLContext context;
  std::unique_ptr<hmtest::OutputFrameReadBack> frame;
};

TEST_F(ClipRendererTest, LoopsAndEndsOnTheClock) {
  const struct {
    double length, endTime, frameTime;
    double stopsAt, lastShown;
    int loops;
  } cases[] = {
      {3.0, 10.0, 0.125, 10.0, 9.875, 3},  // loops: 3 + t, 6 + t, 9 + t
      {5.0, 2.0, 0.125, 2.0, 1.875, 0},    // stops at 2 s of a 5 s file
      {3.0, -1.0, 0.125, 3.0, 2.875, 0},   // no loop: keeps its last picture
      {3.0, 10.0, 0.375, 10.125, 9.75, 3}, // slow output: pictures skipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endTime + c.frameTime);
    QVVideoSimpleRenderer clip(std::make_unique<FakeClip>(c.length, 8.0), 0);
    ASSERT_EQ(1, clip.Open("clip", c.endTime, 1));
    clip.ReadAhead();
    ASSERT_EQ(1, clip.IsOpen());
    double previous = -1.0;
    int frames = 0;
    while (clip.IsPlaying() && frames++ < 1000) {
      const double clock = clip.GetPlayClock();
      Draw(clip, c.frameTime, 1, nullptr, 64, 64, 0, 0);
      const double shown = clip.GetShownTime();
      // Shown times only move on, and never lag more than one picture.
      EXPECT_GE(shown, previous);
      EXPECT_GT(shown, clock - 0.125 - 1e-9) << clock;
      EXPECT_LE(shown, clock + 1e-9);
      previous = shown;
      clip.ReadAhead();
    }
    EXPECT_DOUBLE_EQ(c.stopsAt, clip.GetPlayClock());
    EXPECT_DOUBLE_EQ(c.lastShown, clip.GetShownTime());
    EXPECT_EQ(c.loops, clip.GetLoopCount());
    for (int i = 0; i < 5; ++i) {
      clip.ReadAhead();
      Draw(clip, c.frameTime, 1, nullptr, 64, 64, 0, 0);
    }
    EXPECT_DOUBLE_EQ(c.lastShown, clip.GetShownTime());
    EXPECT_DOUBLE_EQ(c.stopsAt, clip.GetPlayClock());
    ASSERT_NE(nullptr, clip.GetTexture());
    EXPECT_EQ(4, clip.GetTexture()->GetWidth());
  }
}

TEST_F(ClipRendererTest, PreviewNeitherMakesTheTextureNorRuns) {
  QVVideoSimpleRenderer clip(std::make_unique<FakeClip>(3.0, 8.0), 0);
  clip.Open("clip", -1, 1);
  clip.ReadAhead();
  for (int i = 0; i < 4; ++i) Draw(clip, 0.125, 1, nullptr, 64, 64, 1, 0);
  EXPECT_EQ(nullptr, clip.GetTexture());
  EXPECT_DOUBLE_EQ(0.0, clip.GetPlayClock());
  // Paused: the clock holds until playing again.
  clip.SetPlaying(0);
  Draw(clip, 0.125, 1, nullptr, 64, 64, 0, 0);
  EXPECT_DOUBLE_EQ(0.0, clip.GetPlayClock());
  clip.SetPlaying(1);
  Draw(clip, 0.125, 1, nullptr, 64, 64, 0, 0);
  EXPECT_DOUBLE_EQ(0.125, clip.GetPlayClock());
  // Released display: nothing drawn or made again.
  clip.ReleaseDisplay();
  Draw(clip, 0.125, 1, nullptr, 64, 64, 0, 0);
  EXPECT_EQ(nullptr, clip.GetTexture());
}

TEST(ClipRendererFilesTest, UnopenableFilesStayClosed) {
  hmtest::TempFolder folder;
  hmtest::TempFolder::WriteFile(folder / "notvideo.mp4", "not a video");
  QVVideoSimpleRenderer clip;
  EXPECT_EQ(0, clip.Open(std::string(kClipFileNameMax + 1, 'a').c_str(), -1, 1));
  for (const std::string name : {folder / "notvideo.mp4", folder / "missing.mp4",
                                 std::string("http://127.0.0.1:1/clip.mp4"), folder.Path()}) {
    ASSERT_EQ(1, clip.Open(name.c_str(), -1, 1));
    for (int i = 0; i < 200 && clip.IsOpenRequested(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(0, clip.IsOpenRequested());
    EXPECT_EQ(0, clip.IsOpen()) << name;
  }
}

}  // namespace
