#pragma once
// The render loop of the video output: while video is on it draws the output
// surface every pass and the preview every third rendered frame, feeding both
// the smoothed frame time; while video is off it sleeps in 100 ms steps.
// Where the presentation does not wait for the display (no vertical sync, as
// on Xvfb), a frame limiter keeps the loop near 60 Hz.
//
// Threads: Run and RunPass on the render thread only. RequestStop from any
// thread. The counters are written by the render thread and read by others.
#include <atomic>

class QVVideoSurface;

// Time source of the loop: seconds on a steady clock, and a sleep. Tests
// pass their own.
struct TVideoLoopClock {
  double (*now)(void* user) = nullptr;
  void (*sleep)(void* user, double seconds) = nullptr;
  void* user = nullptr;
};
TVideoLoopClock SystemVideoLoopClock();

// What one pass did.
enum class VideoPass { Idle, Rendered, NoCanvas };

class QVVideoRenderLoop {
 public:
  // Either surface may be null. useOpenGL picks the smoothing of the engine.
  QVVideoRenderLoop(QVVideoSurface* output, QVVideoSurface* preview, int useOpenGL,
                    TVideoLoopClock clock = SystemVideoLoopClock());
  QVVideoRenderLoop(const QVVideoRenderLoop&) = delete;
  QVVideoRenderLoop& operator=(const QVVideoRenderLoop&) = delete;

  // The whole loop: one frame at once (1/60 s), passes until a stop is
  // requested, then the surfaces release their rendering.
  void Run();
  VideoPass RunPass();
  void RequestStop() { FStop.store(1); }
  int IsStopRequested() const { return FStop.load(); }

  int GetRenderedFrames() const { return FRenderedFrames.load(); }
  double GetSmoothedFrameTime() const { return FSmoothed.load(); }

  // The longest interval one pass feeds into the smoothing, and the frame
  // period the limiter holds.
  static constexpr double kMaxElapsedSeconds = 0.1;
  static constexpr double kFramePeriodSeconds = 1.0 / 60.0;
  static constexpr double kIdleSleepSeconds = 0.1;

 private:
  void LimitFrameRate(double frameStart);

  QVVideoSurface* FOutput;
  QVVideoSurface* FPreview;
  int FUseOpenGL;
  TVideoLoopClock FClock;
  std::atomic<int> FStop{0};
  // Render thread's own.
  int FPass = 0;
  double FPrevious = 0.0;
  double FCurrent = 0.0;
  std::atomic<int> FRenderedFrames{0};
  std::atomic<double> FSmoothed{0.0};
};
