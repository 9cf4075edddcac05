// Output frames of the video composition on the display's OpenGL (Mesa's
// llvmpipe under Xvfb): two decks of 1280 x 720 pictures, each frame
// uploading a new picture per deck, running the effect pass and composing
// into a 1280 x 720 output, finished before the clock stops. Ours: ZoomBlur
// on both decks and the Wave transition. The peer, timed in the same
// iteration on its own textures: no effect and the Fade transition, the
// cheapest frame the composition makes. Reported: frames per second of
// both, ratio = our frame time / the peer's, and the process's processor
// time per second of our frames (the share of one core; llvmpipe draws on
// several threads, so it may pass 1). Run under xvfb-run.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "video/OffscreenGLContext.h"
#include "video/QVTextureOpenGL.h"
#include "video/QVVideoDeckSource.h"
#include "video/QVVideoFrameComposer.h"
#include "video/VideoPrograms.h"
#include "video/VideoState.h"

namespace {

constexpr int kW = 1280;
constexpr int kH = 720;

// A deck alternating between two pictures, one upload per frame.
class MovingDeck : public QVVideoDeckSource {
 public:
  MovingDeck(int deck, int effect, int transition) {
    for (int k = 0; k < 2; ++k) {
      FPictures[k].resize(static_cast<size_t>(kW) * kH * 4);
      for (size_t i = 0; i < FPictures[k].size(); ++i) FPictures[k][i] = static_cast<unsigned char>(i * (3 + k + deck));
    }
    FFrame.initWithOrRefreshData(FPictures[0].data(), kW, kH, kTextureFormat32, 0);
    FTarget.initDrawToTexture(kW, kH, kTextureFormat32);
    FFrame.SetProgramSource(GetVideoEffectSource(effect), kVideoEffectEntry);
    FFrame.SetMix(1.0f);
    FTarget.SetProgramSource(GetVideoTransitionSource(transition, deck), VideoTransitionEntry(deck));
  }
  void RenderToTexture() override {
    FShown ^= 1;
    FFrame.initWithOrRefreshData(FPictures[FShown].data(), kW, kH, kTextureFormat32, 0);
  }
  int GetPictureWidth() override { return kW; }
  QVTexture* GetFrameTexture() override { return &FFrame; }
  QVTexture* GetRenderTarget() override { return &FTarget; }

 private:
  std::vector<unsigned char> FPictures[2];
  QVTextureOpenGL FFrame{1}, FTarget{1};
  int FShown = 0;
};

class Decks : public QVVideoDeckSources {
 public:
  Decks(int effect, int transition) : FA(0, effect, transition), FB(1, effect, transition) {}
  QVVideoDeckSource* GetDeck(int deck) override { return deck == 0 ? &FA : &FB; }
  MovingDeck FA, FB;
};

double ProcessSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One output frame as the output canvas draws it, finished.
void Frame(Decks& decks, QVTextureOpenGL& output) {
  SetVideoDeckSources(&decks);
  glBindFramebuffer(GL_FRAMEBUFFER, output.GetFramebuffer());
  RenderVideoEffects(1.0 / 60, 1, kW, kH);
  glViewport(0, 0, kW, kH);
  ComposeVideoOutput(1.0 / 60, 1, kW, kH);
  glFinish();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void BM_TwoDecks720pZoomBlurWave(benchmark::State& state) {
  hmtest::OffscreenGLContext context;
  if (!context.Ready()) {
    state.SkipWithError("no OpenGL on this display (run under xvfb-run)");
    return;
  }
  SetTextureRenderingEngine(kTextureEngineOpenGL, nullptr);
  g_videoCrossfader.store(0.4);
  QVTextureOpenGL output(0);
  output.initDrawToTexture(kW, kH, kTextureFormat32);
  Decks ours(kVideoEffectZoomBlur, kVideoTransitionWave);
  Decks peer(0, kVideoTransitionFade);
  // The programs compile on the first frame; that is not timed.
  Frame(ours, output);
  Frame(peer, output);
  double oursWall = 0, oursCpu = 0, peerWall = 0;
  int frames = 0;
  for (auto _ : state) {
    double wall = WallSeconds(), cpu = ProcessSeconds();
    Frame(ours, output);
    oursWall += WallSeconds() - wall;
    oursCpu += ProcessSeconds() - cpu;
    wall = WallSeconds();
    Frame(peer, output);
    peerWall += WallSeconds() - wall;
    ++frames;
  }
  SetVideoDeckSources(nullptr);
  state.counters["fps"] = frames / oursWall;
  state.counters["peer_fps"] = frames / peerWall;
  state.counters["ratio"] = oursWall / peerWall;
  state.counters["core_share"] = oursCpu / oursWall;
}
BENCHMARK(BM_TwoDecks720pZoomBlurWave)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
