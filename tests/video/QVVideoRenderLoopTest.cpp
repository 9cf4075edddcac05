// The render loop over stand-in surfaces: which frames the preview gets, the
// smoothed frame time (first pass 0, one stall clamped, a pause not fed in),
// the idle loop while video is off, the placement countdown, and the
// processor time of the idle and of the frame-limited loop on a real thread.
#include "video/QVVideoRenderLoop.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "common/QVThread.h"
#include "video/QVVideoSurface.h"
#include "video/VideoState.h"

namespace {

using namespace std::chrono_literals;

class RecordingSurface : public QVVideoSurface {
 public:
  void Render(double frameTime) override {
    frameTimes.push_back(frameTime);
    renders.fetch_add(1);
  }
  void ReleaseRendering() override { released.fetch_add(1); }

  std::vector<double> frameTimes;  // render thread's
  std::atomic<int> renders{0};
  std::atomic<int> released{0};
};

// A clock the test moves by hand; sleeps move it too and are recorded.
struct ManualClock {
  double now = 100.0;
  std::vector<double> sleeps;

  TVideoLoopClock Clock() {
    TVideoLoopClock clock;
    clock.now = [](void* user) { return static_cast<ManualClock*>(user)->now; };
    clock.sleep = [](void* user, double seconds) {
      auto* self = static_cast<ManualClock*>(user);
      self->sleeps.push_back(seconds);
      self->now += seconds;
    };
    clock.user = this;
    return clock;
  }
};

class RenderLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_videoEnabled.store(1);
    g_videoPreviewEnabled.store(1);
  }
  void TearDown() override {
    g_videoEnabled.store(0);
    g_videoPreviewEnabled.store(1);
    SetVideoPlacementCounter(nullptr);
  }
};

TEST_F(RenderLoopTest, PreviewGetsEveryThirdFrameWhileEnabled) {
  for (int previewOn : {1, 0}) {
    g_videoPreviewEnabled.store(previewOn);
    RecordingSurface output, preview;
    ManualClock clock;
    QVVideoRenderLoop loop(&output, &preview, 1, clock.Clock());
    std::vector<int> previewFrames;
    for (int frame = 0; frame < 8; ++frame) {
      const int before = preview.renders.load();
      ASSERT_EQ(loop.RunPass(), VideoPass::Rendered);
      if (preview.renders.load() > before) previewFrames.push_back(frame);
      clock.now += 0.02;
    }
    EXPECT_EQ(output.renders.load(), 8);
    EXPECT_EQ(previewFrames, previewOn ? std::vector<int>({0, 3, 6}) : std::vector<int>()) << previewOn;
  }
}

TEST_F(RenderLoopTest, SmoothsTheFrameTimeAndClampsAStall) {
  const struct {
    int useOpenGL;
    double weight;
  } engines[] = {{1, 0.1}, {0, 0.5}};
  for (const auto& engine : engines) {
    RecordingSurface output;
    ManualClock clock;
    QVVideoRenderLoop loop(&output, nullptr, engine.useOpenGL, clock.Clock());
    // Intervals before each pass: the first pass measures nothing, a 3 s
    // stall counts as 100 ms.
    const double steps[] = {0.0, 0.02, 0.02, 3.0, 0.02};
    const double measured[] = {0.0, 0.02, 0.02, 0.1, 0.02};
    double expected = 0.0;
    for (int i = 0; i < 5; ++i) {
      clock.now += steps[i];
      const double start = clock.now;
      loop.RunPass();
      expected = (1.0 - engine.weight) * expected + engine.weight * measured[i];
      EXPECT_NEAR(output.frameTimes.back(), expected, 1e-9) << "pass " << i << ", engine " << engine.useOpenGL;
      // The limiter's sleeps are part of the next interval: step from them.
      clock.now = start;
    }
  }
}

TEST_F(RenderLoopTest, IdlesWhileVideoIsOffAndDoesNotFeedThePauseIn) {
  RecordingSurface output, preview;
  ManualClock clock;
  QVVideoRenderLoop loop(&output, &preview, 1, clock.Clock());
  loop.RunPass();
  clock.now += 0.02;
  loop.RunPass();
  const double before = loop.GetSmoothedFrameTime();

  g_videoEnabled.store(0);
  clock.sleeps.clear();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(loop.RunPass(), VideoPass::Idle);
  EXPECT_EQ(output.renders.load(), 2) << "nothing drawn while off";
  EXPECT_EQ(clock.sleeps, std::vector<double>(20, 0.1));

  g_videoEnabled.store(1);
  loop.RunPass();
  EXPECT_NEAR(output.frameTimes.back(), 0.9 * before, 1e-9) << "two seconds off measure as 0, not 2 s";
}

TEST_F(RenderLoopTest, WithoutACanvasEachPassSleepsAndPlacementCounts) {
  std::atomic<int> countdown{-1};
  SetVideoPlacementCounter(&countdown);
  ManualClock clock;
  QVVideoRenderLoop loop(nullptr, nullptr, 1, clock.Clock());
  EXPECT_EQ(loop.RunPass(), VideoPass::NoCanvas);
  EXPECT_EQ(clock.sleeps, std::vector<double>({0.1}));
  EXPECT_EQ(countdown.load(), -1) << "not armed: not counted";
  countdown.store(0);
  for (int i = 0; i < 3; ++i) loop.RunPass();
  EXPECT_EQ(countdown.load(), 3);
  EXPECT_EQ(loop.GetRenderedFrames(), 4);
}

TEST_F(RenderLoopTest, LimiterHoldsSixtyFramesASecond) {
  RecordingSurface output;
  ManualClock clock;
  QVVideoRenderLoop loop(&output, nullptr, 1, clock.Clock());
  loop.RunPass();
  ASSERT_EQ(clock.sleeps.size(), 1u) << "a presentation that returned at once is held to the frame period";
  EXPECT_NEAR(clock.sleeps[0], 1.0 / 60.0, 1e-9);
  // A presentation that waited a whole period already gets no sleep.
  struct SlowSurface : RecordingSurface {
    ManualClock* clock;
    void Render(double t) override {
      RecordingSurface::Render(t);
      clock->now += 1.0 / 59.0;
    }
  } slow;
  slow.clock = &clock;
  QVVideoRenderLoop paced(&slow, nullptr, 1, clock.Clock());
  clock.sleeps.clear();
  paced.RunPass();
  EXPECT_TRUE(clock.sleeps.empty());
}

// Processor time of this process (the loop's thread is the only busy one).
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(RenderLoopTest, IdleAndLimitedLoopsLeaveTheProcessorAlone) {
  RecordingSurface output, preview;
  QVVideoRenderLoop loop(&output, &preview, 1);
  QVThread thread;
  g_videoEnabled.store(0);
  ASSERT_EQ(thread.Start([](void* l) {
    static_cast<QVVideoRenderLoop*>(l)->Run();
    return 0;
  }, &loop, 5), 1);

  double cpu = ProcessCpuSeconds();
  std::this_thread::sleep_for(1s);
  const double idleCpu = ProcessCpuSeconds() - cpu;
  EXPECT_EQ(output.renders.load(), 1) << "only the first frame, which makes the context";
  EXPECT_LT(idleCpu, 0.05) << "idle loop";

  // Video on, surfaces that return at once (no vertical sync).
  g_videoEnabled.store(1);
  const int framesBefore = loop.GetRenderedFrames();
  cpu = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1s);
  const double limitedCpu = ProcessCpuSeconds() - cpu;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int frames = loop.GetRenderedFrames() - framesBefore;
  EXPECT_LE(frames, 66 * seconds) << "held near 60 Hz, not spinning";
  EXPECT_GE(frames, 10) << "still drawing";
  EXPECT_LT(limitedCpu, 0.2) << "limited loop";

  loop.RequestStop();
  thread.Join();
  EXPECT_EQ(output.released.load(), 1);
  EXPECT_EQ(preview.released.load(), 1);
}

}  // namespace
