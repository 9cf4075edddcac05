#pragma once
// What the output surfaces draw in a frame: the surfaces own the context and
// the presentation, the drawer the picture. The effect pass draws each deck's
// picture into its render target; the composition pass draws the frame into
// the current surface (it starts by clearing it). The default drawer shows a
// black frame; the frame composition installs its own.
//
// Threads: every method runs on the render thread with the surface's context
// current. SetVideoFrameDrawer runs on the GUI thread before the output
// window is built (the render thread's start publishes it).
class QVVideoFrameDrawer {
 public:
  virtual ~QVVideoFrameDrawer() = default;
  // Once the output's context exists / before it goes (source renderers).
  virtual void InitRenderers(int useOpenGL);
  virtual void DeinitRenderers(int useOpenGL);
  // Effect pass with picture upload, at the last output size.
  virtual void EffectPass(int width, int height, double frameTime);
  // Composition pass for the main output (preview 0) or the preview (1).
  virtual void CompositionPass(int preview, int width, int height, double frameTime);
  // 1 when the composition pass would draw plain black now (after this
  // frame's effect pass). Drawers that cannot tell say 0: always drawn.
  virtual int IsFrameBlank() const { return 0; }
};

// The installed drawer, never null (the default one when none is set).
QVVideoFrameDrawer* GetVideoFrameDrawer();
// Installs drawer (null: the default); the caller keeps ownership.
void SetVideoFrameDrawer(QVVideoFrameDrawer* drawer);
