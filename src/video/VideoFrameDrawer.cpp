/*
 * Forwards the default drawer's set-up and effect pass to the video source renderers and clears
 * the canvas in its composition pass.
 */
#include "video/VideoFrameDrawer.h"

#include <GL/glew.h>

#include "video/VideoSourceRenderer.h"

namespace {

QVVideoFrameDrawer g_defaultDrawer;
QVVideoFrameDrawer* g_drawer = &g_defaultDrawer;

}  // namespace

void QVVideoFrameDrawer::InitRenderers(int useOpenGL) { InitVideoSourceRenderers(useOpenGL); }
void QVVideoFrameDrawer::DeinitRenderers(int useOpenGL) { DeinitVideoSourceRenderers(useOpenGL); }
void QVVideoFrameDrawer::EffectPass(int, int, double) { RenderVideoSourceTextures(); }

void QVVideoFrameDrawer::CompositionPass(int, int, int, double) {
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

QVVideoFrameDrawer* GetVideoFrameDrawer() { return g_drawer; }

// Null goes back to g_defaultDrawer, which keeps g_drawer non-null; an installed drawer must
// outlive its use here.
void SetVideoFrameDrawer(QVVideoFrameDrawer* drawer) { g_drawer = drawer ? drawer : &g_defaultDrawer; }
