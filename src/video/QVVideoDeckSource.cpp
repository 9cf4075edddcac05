/*
 * Serves the decks' pictures from their source renderers unless SetVideoDeckSources has installed
 * other sources.
 */
#include "video/QVVideoDeckSource.h"

#include "video/VideoSourceRenderer.h"

namespace {

// A deck as its source renderer shows it.
class QVRendererDeckSource : public QVVideoDeckSource {
 public:
  explicit QVRendererDeckSource(int deck) : FDeck(deck) {}
  void RenderToTexture() override {
    if (CVideoSourceRenderer* renderer = GetVideoSourceRenderer(FDeck)) renderer->RenderToTexture();
  }
  int GetPictureWidth() override {
    // The renderer is looked up at each call and no pointer to it is kept, so the deck objects can
    // exist before Init and after Deinit.
    CVideoSourceRenderer* renderer = GetVideoSourceRenderer(FDeck);
    return renderer ? renderer->GetPictureWidth() : -1;
  }
  QVTexture* GetFrameTexture() override { return GetVideoSourceTexture(FDeck, 0); }
  QVTexture* GetRenderTarget() override { return GetVideoSourceTexture(FDeck, 1); }

 private:
  int FDeck;
};

// The source renderers of decks A and B, made with the output's context.
class QVRendererDeckSources : public QVVideoDeckSources {
 public:
  void Init(int useOpenGL) override { InitVideoSourceRenderers(useOpenGL); }
  void Deinit(int useOpenGL) override { DeinitVideoSourceRenderers(useOpenGL); }
  QVVideoDeckSource* GetDeck(int deck) override {
    // A deck without a renderer is reported as null, which callers take as having no source.
    if ((deck != 0 && deck != 1) || !GetVideoSourceRenderer(deck)) return nullptr;
    return &FDecks[deck];
  }

 private:
  QVRendererDeckSource FDecks[2] = {QVRendererDeckSource(0), QVRendererDeckSource(1)};
};

QVRendererDeckSources g_rendererSources;
QVVideoDeckSources* g_sources = &g_rendererSources;

}  // namespace

QVVideoDeckSources* GetVideoDeckSources() { return g_sources; }

// Only the pointer is stored, so installed sources must outlive their use; null goes back to the
// built-in ones.
void SetVideoDeckSources(QVVideoDeckSources* sources) { g_sources = sources ? sources : &g_rendererSources; }
