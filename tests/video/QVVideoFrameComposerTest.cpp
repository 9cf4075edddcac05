// The two passes of the video frame on Mesa's software renderer, with deck
// pictures the test uploads itself: effects into the render targets, the
// transition under the crossfader, decks without a picture or a texture
// left out, and the selection handed from another thread to the textures.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "OffscreenGLContext.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "video/OverlayPagesOutput.h"
#include "video/QVOverlayGraphics.h"
#include "video/QVTextureOpenGL.h"
#include "video/QVVideoDeckSource.h"
#include "video/QVVideoFrameComposer.h"
#include "video/VideoProgramSelection.h"
#include "video/VideoPrograms.h"
#include "video/VideoState.h"
#include "video/VideoStillFrame.h"
#include "video/VideoTextItems.h"

namespace {

constexpr int kOutW = 64;
constexpr int kOutH = 36;

// A deck showing one solid picture; its textures are made like the source
// renderer makes them, each may be left out.
class SolidDeck : public QVVideoDeckSource {
 public:
  SolidDeck(int deck, unsigned char r, unsigned char g, unsigned char b) : FDeck(deck) {
    for (int i = 0; i < 32 * 18; ++i) FPixels.insert(FPixels.end(), {b, g, r, 255});
  }
  void RenderToTexture() override {
    ++FUploads;
    if (!FMade) {
      FMade = true;
      FFrame = std::make_unique<QVTextureOpenGL>(1);
      FFrame->initWithOrRefreshData(FPixels.data(), 32, 18, kTextureFormat32, 0);
      FTarget = std::make_unique<QVTextureOpenGL>(1);
      FTarget->initDrawToTexture(32, 18, kTextureFormat32);
      ApplyDeckVideoPrograms(FDeck);
    }
  }
  int GetPictureWidth() override { return FWidth; }
  QVTexture* GetFrameTexture() override { return FFrame.get(); }
  QVTexture* GetRenderTarget() override { return FNoTarget ? nullptr : FTarget.get(); }

  int FDeck;
  std::vector<unsigned char> FPixels;
  std::unique_ptr<QVTextureOpenGL> FFrame, FTarget;
  bool FMade = false;
  bool FNoTarget = false;
  int FWidth = 32;
  int FUploads = 0;
};

class TwoDecks : public QVVideoDeckSources {
 public:
  QVVideoDeckSource* GetDeck(int deck) override { return deck == 0 ? FA : FB; }
  QVVideoDeckSource* FA = nullptr;
  QVVideoDeckSource* FB = nullptr;
};

class FrameComposerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FContext.Ready()) GTEST_SKIP() << "no OpenGL on this display";
    SetTextureRenderingEngine(kTextureEngineOpenGL, nullptr);
    ResetVideoProgramSelection();
    g_videoCrossfader.store(0.5);
    FDecks.FA = &FRed;
    FDecks.FB = &FBlue;
    SetVideoDeckSources(&FDecks);
  }
  void TearDown() override {
    SetVideoDeckSources(nullptr);
    ResetVideoProgramSelection();
    g_videoCrossfader.store(0.5);
  }

  // One frame as the output canvas draws it (into a framebuffer object of
  // the output's size standing in for the window); the pixel at (atX, atY),
  // counted from the bottom left, as R, G, B.
  // overlay (may be empty) draws after the composition, as the output's
  // overlays do.
  std::vector<int> Frame(int mainOutput = 1, int atX = kOutW / 2, int atY = kOutH / 2,
                         const std::function<void()>& overlay = {}) {
    if (!FOutput.GetFramebuffer()) FOutput.initDrawToTexture(kOutW, kOutH, kTextureFormat32);
    glBindFramebuffer(GL_FRAMEBUFFER, FOutput.GetFramebuffer());
    QVVideoFrameDrawer* composer = GetVideoFrameComposer();
    if (mainOutput) composer->EffectPass(kOutW, kOutH, 1.0 / 60);
    glViewport(0, 0, kOutW, kOutH);
    composer->CompositionPass(mainOutput ? 0 : 1, kOutW, kOutH, 1.0 / 60);
    if (overlay) overlay();
    unsigned char pixel[4] = {};
    glReadPixels(atX, atY, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return {pixel[0], pixel[1], pixel[2]};
  }

  static void ExpectNear(const std::vector<int>& got, const std::vector<int>& want, const char* what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 3) << what << " channel " << k;
  }

  hmtest::OffscreenGLContext FContext;
  QVTextureOpenGL FOutput{0};
  SolidDeck FRed{0, 200, 0, 0}, FBlue{1, 0, 0, 160};
  TwoDecks FDecks;
};

TEST_F(FrameComposerTest, TheCrossfaderMixesTheDecksThroughTheTransition) {
  // Fade: deck A weighs 1 - x^2, deck B x^2.
  ExpectNear(Frame(), {150, 0, 40}, "Fade at 0.5");
  EXPECT_EQ(FRed.FUploads, 1) << "the main output uploads the pictures";
  g_videoCrossfader.store(0.0);
  ExpectNear(Frame(), {200, 0, 0}, "Fade at 0");
  g_videoCrossfader.store(1.0);
  ExpectNear(Frame(), {0, 0, 160}, "Fade at 1");

  // Cut switches to deck B at 0.5 exactly.
  SetVideoTransition(1);
  g_videoCrossfader.store(0.49);
  ExpectNear(Frame(), {200, 0, 0}, "Cut below 0.5");
  g_videoCrossfader.store(0.5);
  ExpectNear(Frame(), {0, 0, 160}, "Cut at 0.5");

  // Slide H at 0.3: deck B on the left 30 %, deck A on the rest.
  SetVideoTransition(2);
  g_videoCrossfader.store(0.3);
  ExpectNear(Frame(1, kOutW / 10), {0, 0, 160}, "Slide H left");
  ExpectNear(Frame(1, kOutW * 8 / 10), {200, 0, 0}, "Slide H right");

  // The deck's effect runs in the effect pass: Invert on deck A.
  SetVideoTransition(0);
  g_videoCrossfader.store(0.0);
  SetDeckVideoEffect(0, kVideoEffectInvert, 0);
  ExpectNear(Frame(), {55, 255, 255}, "deck A inverted");
}

// Stands in for the canvas text renderer: an opaque white 8 x 4 picture.
int WhiteTextPicture(TQVOverlayItem* item) {
  item->pictureWidth = 8;
  item->pictureHeight = 4;
  item->is32Bit = 1;
  item->pictures.assign(1, std::vector<uint8_t>(8 * 4 * 4, 255));
  return 1;
}

TEST_F(FrameComposerTest, PageTextsDrawOverTheComposedFrame) {
  // Deck A alone, inverted: the effect pass leaves its program, framebuffer
  // and projection behind it.
  g_videoCrossfader.store(0.0);
  SetDeckVideoEffect(0, kVideoEffectInvert, 0);
  SetOverlayTextRenderer(&WhiteTextPicture);
  QVOverlayGraphics pages(&DrawOverlayPageItem, nullptr, 0);
  // Items in the top and bottom halves; the lower one gives no opacity and
  // so is fully see-through.
  pages.addNewPagesFromXML(
      nullptr,
      "<overlay><pages><page id='1' duration='60000'><items>"
      "<item id='1' type='text' left='0.5' top='0.25' width='0.5' height='0.25' opacity='1'>"
      "<item-properties value='upper'/></item>"
      "<item id='2' type='text' left='0.5' top='0.75' width='0.5' height='0.25'>"
      "<item-properties value='lower'/></item>"
      "</items></page></pages></overlay>",
      0, 0, 0);
  SetOverlayTextRenderer(nullptr);
  const auto drawPages = [&] { pages.AdvancePage(1.0 / 60, 1, nullptr, kOutW, kOutH, 0, 0); };
  ExpectNear(Frame(1, kOutW / 2, kOutH * 3 / 4, drawPages), {255, 255, 255}, "the upper text");
  ExpectNear(Frame(1, kOutW / 2, kOutH / 4, drawPages), {55, 255, 255}, "the see-through lower text");
  ExpectNear(Frame(1, kOutW / 10, kOutH * 3 / 4, drawPages), {55, 255, 255}, "beside the upper text");
  pages.ReleasePageVideos();
  pages.Stop();
}

TEST_F(FrameComposerTest, DecksWithoutAPictureOrTexturesAreLeftOut) {
  // The composer also says when its frame is plain black (the surfaces then
  // need not draw it again).
  const QVVideoFrameDrawer* composer = GetVideoFrameComposer();
  ExpectNear(Frame(), {150, 0, 40}, "both decks");
  EXPECT_EQ(composer->IsFrameBlank(), 0);
  // Deck B's render target is gone: deck A alone, no draw of a missing one.
  FBlue.FNoTarget = true;
  ExpectNear(Frame(), {150, 0, 0}, "deck A through its alpha");
  EXPECT_EQ(composer->IsFrameBlank(), 0);
  FBlue.FNoTarget = false;
  // Deck A has no picture: deck B through its alpha over black.
  FRed.FWidth = 10;
  ExpectNear(Frame(), {0, 0, 40}, "deck B alone");
  EXPECT_EQ(composer->IsFrameBlank(), 0);
  FBlue.FWidth = -1;
  ExpectNear(Frame(), {0, 0, 0}, "no pictures: black");
  EXPECT_EQ(composer->IsFrameBlank(), 1);
  // No source for a deck: the frame stays black, nothing is uploaded.
  FRed.FWidth = FBlue.FWidth = 32;
  const int uploads = FRed.FUploads;
  FDecks.FB = nullptr;
  ExpectNear(Frame(), {0, 0, 0}, "a missing deck source");
  EXPECT_EQ(FRed.FUploads, uploads);
  EXPECT_EQ(composer->IsFrameBlank(), 1);
}

// Anything drawn over the black frame makes it worth drawing: text items
// while shown, and running overlay pages.
TEST_F(FrameComposerTest, TextItemsAndOverlayPagesKeepTheFrameFromBeingBlank) {
  SetVideoFrameDrawer(GetVideoFrameComposer());
  FRed.FWidth = FBlue.FWidth = 0;
  EXPECT_EQ(IsVideoFrameBlank(), 1);
  auto items = std::make_unique<OverlayItemArray>(1);
  (*items)[0].type = kOverlayText;
  SetVideoTextItems(std::move(items), 1);
  EXPECT_EQ(IsVideoFrameBlank(), 0) << "a text item is adopted and shown";
  SetVideoTextVisible(0);
  EXPECT_EQ(IsVideoFrameBlank(), 1) << "text hidden";
  SetVideoTextVisible(1);
  SetVideoTextItems(nullptr, 1);
  EXPECT_EQ(IsVideoFrameBlank(), 1);
  StartOverlayPages("/nonexistent/pages.xml", "/nonexistent");
  EXPECT_EQ(IsVideoFrameBlank(), 0) << "pages run";
  StopOverlayPages();
  EXPECT_EQ(IsVideoFrameBlank(), 1);
  FRed.FWidth = 32;
  EXPECT_EQ(IsVideoFrameBlank(), 0) << "a picture";
  FreeVideoTextItems();
  SetVideoFrameDrawer(nullptr);
}

// A surface draws a plain black frame once and leaves the same frame out
// until it shows something else or is asked to draw again.
TEST(VideoStillFrame, APlainBlackFrameIsDrawnOnceUntilSomethingChanges) {
  struct Step {
    int blank;
    int forget;
    int leftOut;
  };
  const Step steps[] = {
      {1, 0, 0}, {1, 0, 1}, {1, 0, 1},  // the first black frame only
      {0, 0, 0}, {0, 0, 0},             // a picture: every frame
      {1, 0, 0}, {1, 0, 1},             // black over the picture once
      {1, 1, 0}, {1, 0, 1},             // a resize or paint draws again
  };
  QVVideoStillFrame still;
  int n = 0;
  for (const Step& step : steps) {
    if (step.forget) still.Forget();
    EXPECT_EQ(still.MayLeaveOut(step.blank), step.leftOut) << "step " << n;
    ++n;
  }
}

TEST_F(FrameComposerTest, ThePreviewAddsTheThumbnailsWithoutEffect) {
  g_videoCrossfader.store(0.0);
  SetDeckVideoEffect(0, kVideoEffectInvert, 0);
  Frame();
  // The thumbnail of deck A sits low on the left, drawn over the output at
  // alpha 0.8 from the frame texture (no effect).
  const std::vector<int> thumb = Frame(0, kOutW / 4, kOutH / 4);
  ExpectNear(thumb, {static_cast<int>(200 * 0.8 + 55 * 0.2), 51, 51}, "deck A's thumbnail");
  ExpectNear(Frame(0, kOutW / 4, kOutH * 3 / 4), {55, 255, 255}, "above it the output");
}

TEST_F(FrameComposerTest, SelectionsMadeOnAnotherThreadReachTheTextures) {
  Frame();
  // Choosing the selected effect again changes nothing unless forced.
  SetDeckVideoEffect(0, 0, 0);
  EXPECT_EQ(ApplyVideoProgramChanges(), 0);
  SetDeckVideoEffect(0, 0, 1);
  EXPECT_EQ(ApplyVideoProgramChanges(), 1);
  SetVideoTransition(0);
  EXPECT_EQ(ApplyVideoProgramChanges(), 0);
  SetDeckVideoEffect(0, 42, 1);
  EXPECT_EQ(ApplyVideoProgramChanges(), 0) << "an unknown effect is ignored";

  std::atomic<int> done{0};
  std::thread gui([&] {
    for (int i = 0; i < 200; ++i) {
      SelectDeckVideoEffect(0, i % kVideoEffectCount);
      SetVideoTransition(i % kVideoTransitionCount);
    }
    SelectDeckVideoEffect(0, kVideoEffectInvert);
    SetVideoTransition(kVideoTransitionFade);
    done.store(1);
  });
  while (!done.load()) Frame();
  gui.join();
  g_videoCrossfader.store(0.0);
  ExpectNear(Frame(), {55, 255, 255}, "the last selection wins");
  EXPECT_EQ(GetDeckVideoEffect(0), kVideoEffectInvert);
  EXPECT_EQ(GetDeckVideoTransition(1), kVideoTransitionFade);
}

TEST(VideoEffectClock, WrapsAtAHundredPi) {
  ResetVideoProgramSelection();
  double clock = 0.0;
  for (int i = 0; i < 315 * 60; ++i) clock = AdvanceVideoEffectClock(1.0 / 60);
  EXPECT_NEAR(clock, 0.84, 0.01);
  ResetVideoProgramSelection();
}

TEST(VideoMix, SmallCrossfaderMovesAreSkipped) {
  ResetVideoProgramSelection();
  SetVideoMix(0.5005);
  EXPECT_EQ(GetVideoMix(), 0.5);
  SetVideoMix(0.502);
  EXPECT_EQ(GetVideoMix(), 0.502);
  ResetVideoProgramSelection();
}

}  // namespace
