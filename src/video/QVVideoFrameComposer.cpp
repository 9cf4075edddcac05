#include <GL/glew.h>

#include "video/QVVideoFrameComposer.h"

#include "video/QVTexture.h"
#include "video/QVVideoDeckSource.h"
#include "video/VideoProgramSelection.h"
#include "video/VideoSourceRenderer.h"
#include "video/VideoState.h"

namespace {

QVVideoFrameComposer g_composer;

// Decks with a picture this narrow or none are left out of the frame.
constexpr int kMinPictureWidth = 10;

bool HasPicture(QVVideoDeckSource* source) { return source->GetPictureWidth() > kMinPictureWidth; }

void ClearToBlack() {
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

void QVVideoFrameComposer::InitRenderers(int useOpenGL) {
  // Textures a source makes later get the selected programs at once.
  SetVideoTexturesCreatedCallback(&ApplyDeckVideoPrograms);
  GetVideoDeckSources()->Init(useOpenGL);
}
void QVVideoFrameComposer::DeinitRenderers(int useOpenGL) { GetVideoDeckSources()->Deinit(useOpenGL); }

void QVVideoFrameComposer::EffectPass(int width, int height, double frameTime) {
  RenderVideoEffects(frameTime, 1, width, height);
}

void QVVideoFrameComposer::CompositionPass(int preview, int width, int height, double frameTime) {
  ComposeVideoOutput(frameTime, preview ? 0 : 1, width, height);
}

int QVVideoFrameComposer::IsFrameBlank() const {
  QVVideoDeckSource* decks[2] = {GetVideoDeckSources()->GetDeck(0), GetVideoDeckSources()->GetDeck(1)};
  // Without the sources the composition only clears.
  if (!decks[0] || !decks[1]) return 1;
  return !HasPicture(decks[0]) && !HasPicture(decks[1]);
}

QVVideoFrameDrawer* GetVideoFrameComposer() { return &g_composer; }

void RenderVideoEffects(double frameTime, int upload, int, int) {
  const double clock = AdvanceVideoEffectClock(frameTime);
  ApplyVideoProgramChanges();
  QVVideoDeckSource* decks[2] = {GetVideoDeckSources()->GetDeck(0), GetVideoDeckSources()->GetDeck(1)};
  if (!decks[0] || !decks[1]) return;
  if (upload) {
    decks[0]->RenderToTexture();
    decks[1]->RenderToTexture();
  }
  for (int deck = 0; deck < 2; ++deck) {
    QVTexture* target = decks[deck]->GetRenderTarget();
    if (!HasPicture(decks[deck]) || !target) continue;
    if (!target->drawToTexture(1)) continue;
    ClearToBlack();
    if (QVTexture* frame = decks[deck]->GetFrameTexture()) {
      frame->SetEffectTimes(static_cast<float>(frameTime), static_cast<float>(clock));
      // Drawn into a framebuffer object: flipped, so the target's rows keep
      // the picture's order.
      frame->draw(0, deck, 1.0f, 1);
    }
    target->drawToTexture(0);
  }
}

void ComposeVideoOutput(double, int mainOutput, int, int) {
  QVVideoDeckSource* decks[2] = {GetVideoDeckSources()->GetDeck(0), GetVideoDeckSources()->GetDeck(1)};
  // Without the sources there is nothing to compose, but the surface still
  // shows black rather than whatever its buffer held.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, -2.0f);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glDepthMask(GL_TRUE);
  ClearToBlack();
  if (!decks[0] || !decks[1]) return;
  SetVideoMix(g_videoCrossfader.load());
  // Each deck is added weighted by the alpha its transition gives it.
  for (int deck = 0; deck < 2; ++deck) {
    QVTexture* target = decks[deck]->GetRenderTarget();
    if (HasPicture(decks[deck]) && target) target->draw(0, deck, 1.0f, 0);
  }
  if (!mainOutput) {
    for (int deck = 0; deck < 2; ++deck) {
      QVTexture* frame = decks[deck]->GetFrameTexture();
      if (HasPicture(decks[deck]) && frame) frame->draw(1, deck, 1.0f, 0);
    }
  }
}
