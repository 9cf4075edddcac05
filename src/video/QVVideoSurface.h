#pragma once
// A surface the render loop draws a frame on (the output canvas, the preview
// control, or a test's stand-in). Both calls come from the render thread only.
class QVVideoSurface {
 public:
  virtual ~QVVideoSurface() = default;
  // Draws one frame; frameTime is the loop's smoothed frame time in seconds.
  // The first call sets up the surface's context on the render thread.
  virtual void Render(double frameTime) = 0;
  // After the loop: releases what Render made (contexts, textures).
  virtual void ReleaseRendering() = 0;
};
