#pragma once
// The frame of the video output, made in two passes. The effect pass draws
// each deck's current picture through the deck's effect into the deck's
// render target; the composition pass adds both render targets through the
// transition under the video crossfader, the decks' thumbnails on the
// preview. The canvases draw the text items over it.
//
// Threads: render thread only, with the surface's context current (the
// drawer calls of QVVideoFrameDrawer).
#include "video/VideoFrameDrawer.h"

class QVVideoFrameComposer : public QVVideoFrameDrawer {
 public:
  void InitRenderers(int useOpenGL) override;
  void DeinitRenderers(int useOpenGL) override;
  void EffectPass(int width, int height, double frameTime) override;
  void CompositionPass(int preview, int width, int height, double frameTime) override;
  // No deck has a picture: both passes leave them out.
  int IsFrameBlank() const override;
};

// The composition the program installs as its frame drawer.
QVVideoFrameDrawer* GetVideoFrameComposer();

// Effect pass: upload is set for the main output (the sources upload their
// pictures first).
void RenderVideoEffects(double frameTime, int upload, int width, int height);
// Composition pass into the current surface: mainOutput 1 for the output
// window, 0 for the preview (which adds the thumbnails).
void ComposeVideoOutput(double frameTime, int mainOutput, int width, int height);
