#include "video/QVVideoRenderLoop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "video/QVVideoSurface.h"
#include "video/VideoState.h"

namespace {

double SteadyNow(void*) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SleepFor(void*, double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace

TVideoLoopClock SystemVideoLoopClock() {
  TVideoLoopClock clock;
  clock.now = &SteadyNow;
  clock.sleep = &SleepFor;
  return clock;
}

QVVideoRenderLoop::QVVideoRenderLoop(QVVideoSurface* output, QVVideoSurface* preview, int useOpenGL,
                                     TVideoLoopClock clock)
    : FOutput(output), FPreview(preview), FUseOpenGL(useOpenGL), FClock(clock) {}

void QVVideoRenderLoop::Run() {
  // The first frame makes the surface's context on this thread.
  if (FOutput) FOutput->Render(kFramePeriodSeconds);
  while (!FStop.load()) RunPass();
  if (FPreview) FPreview->ReleaseRendering();
  if (FOutput) FOutput->ReleaseRendering();
}

VideoPass QVVideoRenderLoop::RunPass() {
  if (!g_videoEnabled.load()) {
    // The pass count starts again, so the first frame after a pause measures
    // nothing instead of the whole pause.
    FPass = 0;
    FClock.sleep(FClock.user, kIdleSleepSeconds);
    return VideoPass::Idle;
  }
  const double now = FClock.now(FClock.user);
  ++FPass;
  double elapsed = 0.0;
  if (FPass == 1) {
    FPrevious = FCurrent = now;
  } else {
    FPrevious = FCurrent;
    FCurrent = now;
    // One late frame (a stall, a debugger stop) must not throw the
    // effects' clocks far ahead.
    elapsed = std::clamp(FCurrent - FPrevious, 0.0, kMaxElapsedSeconds);
  }
  const double weight = FUseOpenGL ? 0.1 : 0.5;
  const double smoothed = (1.0 - weight) * FSmoothed.load() + weight * elapsed;
  FSmoothed.store(smoothed);

  const int frames = FRenderedFrames.load();
  if (g_videoPreviewEnabled.load() && FPreview && frames % 3 == 0) FPreview->Render(smoothed);
  VideoPass result = VideoPass::Rendered;
  if (FOutput) {
    FOutput->Render(smoothed);
    LimitFrameRate(now);
  } else {
    FClock.sleep(FClock.user, kIdleSleepSeconds);
    result = VideoPass::NoCanvas;
  }
  CountVideoPlacementPass();
  FRenderedFrames.store(frames + 1);
  return result;
}

void QVVideoRenderLoop::LimitFrameRate(double frameStart) {
  // A presentation that waits for the display takes the whole period
  // already; one that returns at once would otherwise spin a core.
  const double left = frameStart + kFramePeriodSeconds - FClock.now(FClock.user);
  if (left > 0.001) FClock.sleep(FClock.user, left);
}
