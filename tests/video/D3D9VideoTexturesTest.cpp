// What the Direct3D output draws over the composition: the overlay page's
// pictures and clips and the text items, placed as on OpenGL, read back from
// a render target of the device, and made again after a device reset.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Direct3DTargetReadBack.h"
#include "OffscreenGLContext.h"
#include "platform/Direct3D9.h"
#include "support/FfmpegTool.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "video/D3D9VideoTextures.h"
#include "video/OverlayPagesOutput.h"
#include "video/VideoD3D9Device.h"
#include "video/VideoTextItems.h"

namespace d3d = platform::d3d9;

namespace {

// 4:3 like the device's projection, so that view fractions are pixel fractions.
constexpr int kWidth = 64, kHeight = 48;

class D3D9OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FContext.Ready()) GTEST_SKIP() << "no OpenGL on this display";
    d3d::SetFaultPlan(d3d::FaultPlan{});
    ASSERT_EQ(D3D9InitDevice(1280, 1024, nullptr, nullptr), 1);
    SetTextureRenderingEngine(kTextureEngineDirect3D, D3D9GetDevice());
    SetVideoTextVisible(1);
    FReadBack = std::make_unique<hmtest::Direct3DTargetReadBack>(kWidth, kHeight);
  }
  void TearDown() override {
    StopOverlayPages();
    FreeVideoTextItems();
    DeleteHandedOverTextures();
    FReadBack.reset();
    D3D9ReleaseDevice();
    SetTextureRenderingEngine(0, nullptr);
    d3d::ClearFaultPlan();
  }
  // One output frame as the Direct3D canvas draws it after the composition.
  std::vector<uint8_t> Frame(double frameTime = 0.02) {
    return FReadBack->Draw([&] {
      DrawVideoTextItems(0, kWidth, kHeight, frameTime, 0, D3D9GetDevice());
      AdvanceOverlayPages(0, kWidth, kHeight, frameTime, 0, D3D9GetDevice());
    });
  }
  // Starts the pages of a document whose one page holds items.
  void StartPage(const std::string& items) {
    hmtest::TempFolder::WriteFile(FClips / "overlays.xml", "<overlay><pages><page id='1' duration='600000'><items>" +
                                                                items + "</items></page></pages></overlay>");
    ASSERT_EQ(1, StartOverlayPages((FClips / "overlays.xml").c_str(), FClips.Path().c_str()));
  }

  hmtest::OffscreenGLContext FContext{kWidth, kHeight};
  hmtest::TempFolder FClips;
  std::unique_ptr<hmtest::Direct3DTargetReadBack> FReadBack;
};

std::unique_ptr<OverlayItemArray> BlueTextItem(double left, double top) {
  auto items = std::make_unique<OverlayItemArray>(1);
  TQVOverlayItem& item = (*items)[0];
  item.type = kOverlayText;
  item.value[kOverlayLeft] = left;
  item.value[kOverlayTop] = top;
  item.value[kOverlayWidth] = item.value[kOverlayHeight] = 0.2;
  item.pictureWidth = item.pictureHeight = 4;
  item.is32Bit = 1;
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), {220, 0, 0, 255});
  item.pictures.push_back(pixels);
  return items;
}

bool IsRed(const std::vector<int>& bgra) { return bgra[2] > 180 && bgra[1] < 60 && bgra[0] < 60; }
bool IsBlue(const std::vector<int>& bgra) { return bgra[0] > 180 && bgra[1] < 60 && bgra[2] < 60; }

TEST_F(D3D9OverlayTest, PagePicturesAndTextItemsArePlacedAndComeBackAfterAReset) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage red(16, 16);
  red.SetRGB(wxRect(0, 0, 16, 16), 230, 0, 0);
  ASSERT_TRUE(red.SaveFile(FClips / "red.png", wxBITMAP_TYPE_PNG));
  // The page's picture in the upper left quarter (a document's top counts
  // from the top), the text item in the lower right.
  StartPage("<item id='1' type='image' left='0.25' top='0.25' width='0.2' height='0.2' opacity='1'>"
            "<item-properties filename='red.png'/></item>");
  SetVideoTextItems(BlueTextItem(0.75, 0.25), 1);
  D3D9VideoTextures overlayTextures;

  auto expectPlaced = [&](const std::vector<uint8_t>& frame, const char* when) {
    ASSERT_FALSE(frame.empty()) << when;
    EXPECT_TRUE(IsRed(FReadBack->At(frame, 16, 12))) << when;
    EXPECT_TRUE(IsBlue(FReadBack->At(frame, 48, 36))) << when;
    EXPECT_EQ(FReadBack->At(frame, 48, 12), (std::vector<int>{0, 0, 0, 255})) << when;
    EXPECT_EQ(FReadBack->At(frame, 16, 36), (std::vector<int>{0, 0, 0, 255})) << when;
    // Outside the 0.2-wide quads.
    EXPECT_FALSE(IsRed(FReadBack->At(frame, 2, 12))) << when;
    EXPECT_FALSE(IsBlue(FReadBack->At(frame, 62, 36))) << when;
  };
  expectPlaced(Frame(), "first frame");

  hmtest::LogCapture log;
  D3D9RequestReset();
  ASSERT_EQ(D3D9CheckDevice(), 1);
  EXPECT_TRUE(log.Contains("ok: D3D device was reset [on demand]"));
  expectPlaced(Frame(), "after the reset");

  // Released with the rendering: nothing of the page or the items stays on
  // the device but the read-back target (its texture and surface).
  ReleaseOverlayVideos();
  ReleaseTextItemTextures();
  EXPECT_EQ(D3D9GetDevice()->LiveDefaultPoolResources(), 2);
}

TEST_F(D3D9OverlayTest, APageClipPlaysThroughTheDirect3DEngine) {
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=64x48:d=3:r=10", "-f", "lavfi", "-i",
                                 "sine=d=3", "-shortest", "-c:v", "mpeg4", "-c:a", "aac", FClips / "red.mp4"}));
  StartPage("<item id='5' type='video' width='1' height='1' opacity='1'>"
            "<item-properties filename='red.mp4'/></item>");
  D3D9VideoTextures overlayTextures;
  bool red = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!red && std::chrono::steady_clock::now() < end) {
    const std::vector<uint8_t> frame = Frame();
    ASSERT_FALSE(frame.empty());
    red = IsRed(FReadBack->At(frame, 32, 24)) && IsRed(FReadBack->At(frame, 2, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(red) << "the clip's red picture covers the output";
}

}  // namespace
