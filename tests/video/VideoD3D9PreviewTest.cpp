// The preview of the Direct3D engine: the device's additional swap chain on
// a second X window of the output's visual, built by a reset at the size and
// on the window the preview gives, drawn with the composition and the deck
// thumbnails, and released before every reset and with the device.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Direct3D9.h"
#include "support/LogCapture.h"
#include "video/QVGLXContext.h"
#include "video/QVTexture.h"
#include "video/QVVideoDeckSource.h"
#include "video/QVVideoFrameComposer.h"
#include "video/VideoD3D9Device.h"
#include "video/VideoGLSupport.h"
#include "video/VideoProgramSelection.h"
#include "video/VideoState.h"

// Last: Xlib's macros (None, Bool) would clash with the headers above.
#include <GL/glx.h>

namespace d3d = platform::d3d9;

namespace {

// A deck showing one solid picture in textures of the current engine.
class SolidDeck : public QVVideoDeckSource {
 public:
  SolidDeck(int deck, unsigned char r, unsigned char g, unsigned char b) : FDeck(deck) {
    for (int i = 0; i < 32 * 18; ++i) FPixels.insert(FPixels.end(), {b, g, r, 255});
  }
  void RenderToTexture() override {
    if (!FFrame) {
      FFrame.reset(CreateTexture(1));
      FTarget.reset(CreateTexture(1));
      FTarget->initDrawToTexture(32, 18, kTextureFormat32);
      ApplyDeckVideoPrograms(FDeck);
    }
    // Made again after a reset released the storage.
    FFrame->initWithOrRefreshData(FPixels.data(), 32, 18, kTextureFormat32, 0);
    FTarget->initDrawToTexture(32, 18, kTextureFormat32);
  }
  int GetPictureWidth() override { return 32; }
  QVTexture* GetFrameTexture() override { return FFrame.get(); }
  QVTexture* GetRenderTarget() override { return FTarget.get(); }

  int FDeck;
  std::vector<unsigned char> FPixels;
  std::unique_ptr<QVTexture> FFrame, FTarget;
};

class TwoDecks : public QVVideoDeckSources {
 public:
  QVVideoDeckSource* GetDeck(int deck) override { return deck == 0 ? &FA : &FB; }
  SolidDeck FA{0, 200, 0, 0}, FB{1, 0, 0, 160};
};

// Two mapped X windows of one double-buffered GL visual (the output canvas
// and the preview stand-ins), and the render thread's context on the first.
class D3D9PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDisplay = XOpenDisplay(nullptr);
    if (!FDisplay) GTEST_SKIP() << "no X display";
    const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE,
                              GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                              GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 16, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(FDisplay, DefaultScreen(FDisplay), attributes, &count);
    XVisualInfo* visual = configs && count > 0 ? glXGetVisualFromFBConfig(FDisplay, configs[0]) : nullptr;
    if (configs) XFree(configs);
    if (!visual) GTEST_SKIP() << "no OpenGL window visual";
    FOutputWindow = MakeWindow(visual, 400, 225);
    FPreviewWindow = MakeWindow(visual, kPreviewW, kPreviewH);
    FOtherWindow = MakeWindow(visual, kPreviewW, kPreviewH);
    XFree(visual);
    XSync(FDisplay, False);
    if (!FContext.Create(nullptr, FOutputWindow, nullptr) || !FContext.MakeCurrent(FOutputWindow) || !InitGlew())
      GTEST_SKIP() << "no OpenGL context for the window";
    d3d::ClearFaultPlan();
    ASSERT_EQ(D3D9InitDevice(1280, 1024, nullptr, nullptr), 1);
    SetTextureRenderingEngine(kTextureEngineDirect3D, D3D9GetDevice());
    ResetVideoProgramSelection();
    g_videoCrossfader.store(0.5);
    SetVideoDeckSources(&FDecks);
  }

  void TearDown() override {
    SetVideoDeckSources(nullptr);
    ResetVideoProgramSelection();
    D3D9SetPreviewWindow(0);
    D3D9SetPreviewSize(266, 150);
    D3D9ReleaseDevice();
    SetTextureRenderingEngine(0, nullptr);
    FContext.Destroy();
    if (FDisplay) XCloseDisplay(FDisplay);
  }

  unsigned long MakeWindow(XVisualInfo* visual, int width, int height) {
    XSetWindowAttributes attributes{};
    const Window root = RootWindow(FDisplay, visual->screen);
    attributes.colormap = XCreateColormap(FDisplay, root, visual->visual, AllocNone);
    const Window window = XCreateWindow(FDisplay, root, 0, 0, width, height, 0, visual->depth, InputOutput,
                                        visual->visual, CWColormap, &attributes);
    XMapWindow(FDisplay, window);
    return window;
  }

  // Asks for the preview's swap chain as the preview control does and runs
  // the check before the next output frame.
  void BuildPreview(unsigned long window) {
    D3D9SetPreviewSize(kPreviewW, kPreviewH);
    D3D9SetPreviewWindow(window);
    D3D9RequestReset();
    ASSERT_EQ(D3D9CheckDevice(), 1);
  }

  // One composition of the preview (1) or the main output (0) drawn into the
  // current window's back buffer; its pixels as R, G, B, A rows from the
  // bottom.
  static std::vector<unsigned char> Compose(int preview, int width, int height) {
    GetVideoFrameComposer()->CompositionPass(preview, width, height, 1.0 / 60);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  // R, G, B at a fraction of the width and of the height from the top.
  static std::vector<int> At(const std::vector<unsigned char>& pixels, double fx, double fyFromTop) {
    const int x = static_cast<int>(fx * kPreviewW), y = kPreviewH - 1 - static_cast<int>(fyFromTop * kPreviewH);
    const size_t at = (static_cast<size_t>(y) * kPreviewW + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
  }

  static void ExpectNear(const std::vector<int>& got, const std::vector<int>& want, const char* what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 3) << what << " channel " << k;
  }

  static constexpr int kPreviewW = 96;
  static constexpr int kPreviewH = 54;
  Display* FDisplay = nullptr;
  unsigned long FOutputWindow = 0, FPreviewWindow = 0, FOtherWindow = 0;
  QVGLXContext FContext;
  TwoDecks FDecks;
};

TEST_F(D3D9PreviewTest, ThePreviewShowsTheCompositionWithTheThumbnails) {
  {
    hmtest::LogCapture log;
    BuildPreview(FPreviewWindow);
    EXPECT_TRUE(log.Contains("w=96, h=54"));
  }
  d3d::Device* device = D3D9GetDevice();
  EXPECT_EQ(device->LiveDefaultPoolResources(), 1) << "the swap chain";
  // The main output of the frame: effect pass, then its composition.
  GetVideoFrameComposer()->EffectPass(800, 600, 1.0 / 60);
  ASSERT_EQ(device->SetRenderTarget(device->GetBackBuffer()), d3d::D3D_OK);
  glViewport(0, 0, kPreviewW, kPreviewH);
  const std::vector<unsigned char> output = Compose(0, kPreviewW, kPreviewH);

  int width = 0, height = 0;
  ASSERT_EQ(D3D9BeginPreview(FPreviewWindow, &width, &height), 1);
  EXPECT_EQ(width, kPreviewW);
  EXPECT_EQ(height, kPreviewH);
  EXPECT_EQ(glXGetCurrentDrawable(), FPreviewWindow);
  const std::vector<unsigned char> preview = Compose(1, kPreviewW, kPreviewH);
  D3D9PresentPreview();
  EXPECT_EQ(glXGetCurrentDrawable(), FOutputWindow) << "not left on a window its owner may destroy";

  // Above the thumbnails the preview shows what the output shows: deck B
  // over deck A through the fade.
  const std::vector<int> mixed = At(output, 0.5, 0.25);
  EXPECT_GT(mixed[0], 60);
  EXPECT_GT(mixed[2], 20);
  ExpectNear(At(preview, 0.5, 0.25), mixed, "the composition");
  // Low on the left deck A's picture, on the right deck B's, each from the
  // texture alone; the output has none.
  ExpectNear(At(preview, 0.2275, 0.7725), {200, 0, 0}, "deck A's thumbnail");
  ExpectNear(At(preview, 0.7725, 0.7725), {0, 0, 160}, "deck B's thumbnail");
  ExpectNear(At(output, 0.2275, 0.7725), mixed, "no thumbnail on the output");
  // Between the thumbnails the composition again.
  ExpectNear(At(preview, 0.5, 0.7725), mixed, "between the thumbnails");
}

TEST_F(D3D9PreviewTest, TheSwapChainFollowsTheWindowAndGoesBeforeEveryReset) {
  // No window given: the reset makes no swap chain and the preview draws
  // nothing.
  BuildPreview(0);
  EXPECT_EQ(D3D9BeginPreview(FPreviewWindow, nullptr, nullptr), 0);

  BuildPreview(FPreviewWindow);
  ASSERT_EQ(D3D9BeginPreview(FPreviewWindow, nullptr, nullptr), 1);
  // A new window (the control was reparented): nothing is drawn into the
  // old one's chain until the reset builds the chain on the new one.
  EXPECT_EQ(D3D9BeginPreview(FOtherWindow, nullptr, nullptr), 0);
  d3d::Device* device = D3D9GetDevice();
  ASSERT_EQ(device->SetRenderTarget(device->GetBackBuffer()), d3d::D3D_OK);
  {
    hmtest::LogCapture log;
    BuildPreview(FOtherWindow);
    EXPECT_TRUE(log.Contains("ok: D3D device was reset [on demand]"));
  }
  EXPECT_EQ(device->LiveDefaultPoolResources(), 1) << "the old chain went before the reset";
  EXPECT_EQ(D3D9BeginPreview(FPreviewWindow, nullptr, nullptr), 0);
  ASSERT_EQ(D3D9BeginPreview(FOtherWindow, nullptr, nullptr), 1);

  // Released with the device while drawn into: the context goes back to the
  // output's window.
  D3D9ReleaseDevice();
  EXPECT_EQ(glXGetCurrentDrawable(), FOutputWindow);
  EXPECT_EQ(D3D9BeginPreview(FOtherWindow, nullptr, nullptr), 0);
}

}  // namespace
