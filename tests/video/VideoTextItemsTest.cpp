// The overlay items over the video output: the hand-over to the render
// thread, drawing read back from the framebuffer, and the image pictures.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <wx/anidecod.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/palette.h>
#include <wx/wfstream.h>

#include "OffscreenGLContext.h"
#include "OutputFrameReadBack.h"

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "video/QVOverlayGraphics.h"
#include "video/QVTexture.h"
#include "video/VideoTextItems.h"

namespace {

// The aspect test works out its expected edges from this 16:9 shape, and RedAt scales its
// fractions by the same two sizes.
constexpr int kWidth = 160, kHeight = 90;

// Fills the pictures in directly, so no image file is loaded. Each picture is one solid colour, so
// a single pixel read back tells whether the item was drawn and which of its pictures was used.
std::unique_ptr<OverlayItemArray> OneSolidItem(int frames, double left, double top, int layer = 0) {
  auto items = std::make_unique<OverlayItemArray>(1);
  TQVOverlayItem& item = (*items)[0];
  item.type = kOverlayImage;
  item.layer = layer;
  // The tests read the item's middle at this point. Top grows upward here, so 0.75 lies in the
  // upper part of the output.
  item.value[kOverlayLeft] = left;
  item.value[kOverlayTop] = top;
  item.value[kOverlayWidth] = 0.2;
  item.value[kOverlayHeight] = 0.2;
  item.pictureWidth = item.pictureHeight = 4;
  item.is32Bit = 1;
  for (int f = 0; f < frames; ++f) {
    std::vector<uint8_t> pixels;
    // Sixteen pixels make the 4 x 4 picture. Red is the third of the four bytes, and 200 + f marks
    // the picture: three frames give 200, 201 and 202. From f = 56 on the value would no longer
    // fit a byte.
    for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), {0, 0, static_cast<uint8_t>(200 + f), 255});
    item.pictures.push_back(pixels);
  }
  return items;
}

// The items under test live in the module, not in the fixture, so both SetUp and TearDown empty
// them and switch the text visible again. Otherwise one test's array or hidden state would carry
// over into the next.
class VideoTextItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp here with FReadBack still null. TearDown runs all the same, and
    // resetting a null pointer does nothing.
    if (!FContext.Ready()) GTEST_SKIP() << "no OpenGL on this display";
    SetTextureRenderingEngine(kTextureEngineOpenGL, nullptr);
    SetVideoTextVisible(1);
    FreeVideoTextItems();
    FReadBack = std::make_unique<hmtest::OutputFrameReadBack>(kWidth, kHeight);
  }
  void TearDown() override {
    FReadBack.reset();
    FreeVideoTextItems();
    DeleteHandedOverTextures();
    SetVideoTextVisible(1);
  }

  // One frame as the output canvas draws it (preview 1: as the preview).
  std::vector<uint8_t> Frame(int preview = 0) {
    // Each call with preview 0 moves pictures and animated values on by one step of 1/60 second,
    // so the number and order of calls is part of what a test checks.
    return FReadBack->Draw([&] { DrawVideoTextItems(preview, kWidth, kHeight, 1.0 / 60.0); });
  }
  // Red at (x, y) from the bottom left, as fractions.
  static int RedAt(const std::vector<uint8_t>& p, double fx, double fy) {
    // Fractions must stay below 1 to remain inside the buffer. For (0.25, 0.75), x is 40 and y is
    // 67.5 cut to 67, so red is at byte (67 * 160 + 40) * 4 = 43040.
    const int x = static_cast<int>(fx * kWidth), y = static_cast<int>(fy * kHeight);
    return p[(static_cast<size_t>(y) * kWidth + x) * 4];
  }

  // Declared before FReadBack, so it is built first and destroyed last. It also outlives TearDown,
  // which needs the context to delete textures.
  hmtest::OffscreenGLContext FContext;
  std::unique_ptr<hmtest::OutputFrameReadBack> FReadBack;
};

TEST_F(VideoTextItemsTest, DrawsWhereTheItemIsPlacedAndOnlyWhenShown) {
  SetVideoTextItems(OneSolidItem(1, 0.25, 0.75), 1);
  std::vector<uint8_t> frame = Frame();
  EXPECT_GT(RedAt(frame, 0.25, 0.75), 150) << "left 0.25, top 0.75 is the upper left";
  EXPECT_EQ(RedAt(frame, 0.75, 0.25), 0);

  // Hidden text, then the music layer: nothing drawn, the array stays.
  SetVideoTextVisible(0);
  EXPECT_EQ(RedAt(Frame(), 0.25, 0.75), 0);
  EXPECT_NE(SwapVideoTextItems(), nullptr);
  SetVideoTextVisible(1);
  SetVideoTextItems(OneSolidItem(1, 0.25, 0.75, 1), 1);
  EXPECT_EQ(RedAt(Frame(), 0.25, 0.75), 0);
  // Same place and colour as the layer 1 item just before, so only the layer can explain why this
  // one appears.
  SetVideoTextItems(OneSolidItem(1, 0.25, 0.75, 4), 1);
  EXPECT_GT(RedAt(Frame(), 0.25, 0.75), 150);
}

TEST_F(VideoTextItemsTest, TwoHandOversBeforeAFrameAdoptOnlyTheSecond) {
  auto first = OneSolidItem(1, 0.25, 0.75);
  auto second = OneSolidItem(1, 0.75, 0.25);
  // Ownership moves away below. The raw pointer serves to recognise the array and to read it while
  // it is still the current one.
  OverlayItemArray* secondArray = second.get();
  EXPECT_EQ(SetVideoTextItems(std::move(first), 1), 0);
  EXPECT_EQ(SetVideoTextItems(std::move(second), 1), 0) << "the unadopted first is freed, not given back";
  std::vector<uint8_t> frame = Frame();
  EXPECT_EQ(SwapVideoTextItems(), secondArray);
  EXPECT_EQ(RedAt(frame, 0.25, 0.75), 0);
  EXPECT_GT(RedAt(frame, 0.75, 0.25), 150);
  EXPECT_EQ((*secondArray)[0].frameCount, 1) << "textures made once, on the first frame";

  // The next hand-over is adopted, the second's textures released by the
  // render thread and the array given back to the producer.
  SetVideoTextItems(OneSolidItem(1, 0.25, 0.75), 1);
  Frame();
  // A null array is a hand-over too. The result is 1 because the second array, replaced in the
  // last frame, is given back here; the next frame then takes over the null and no array is
  // current.
  EXPECT_EQ(SetVideoTextItems(nullptr, 1), 1);
  Frame();
  EXPECT_EQ(SwapVideoTextItems(), nullptr);
}

TEST_F(VideoTextItemsTest, HandOverFromAnotherThreadWhileFramesAreDrawn) {
  std::thread producer([] {
    for (int i = 0; i < 50; ++i) SetVideoTextItems(OneSolidItem(2, 0.5, 0.5), 1);
  });
  // Drawing stays on the test's thread, where the context is. Hand-overs and frames interleave in
  // no fixed order, so only the end state can be checked.
  for (int i = 0; i < 50; ++i) Frame();
  producer.join();
  // The loop above may finish before the producer's last hand-over. One frame after the join makes
  // sure the last array is taken over.
  Frame();
  ASSERT_NE(SwapVideoTextItems(), nullptr);
}

TEST_F(VideoTextItemsTest, PicturesCycleOnTheMainOutputOnly) {
  SetVideoTextItems(OneSolidItem(3, 0.5, 0.5), 1);
  EXPECT_EQ(RedAt(Frame(1), 0.5, 0.5), 0) << "the preview creates nothing";
  // A braced list is evaluated from left to right, so these four calls are four successive frames
  // and the index is the frame number.
  const int seen[] = {RedAt(Frame(), 0.5, 0.5), RedAt(Frame(), 0.5, 0.5), RedAt(Frame(), 0.5, 0.5),
                      RedAt(Frame(), 0.5, 0.5)};
  EXPECT_EQ(seen[0], 200);
  EXPECT_EQ(seen[1], 201);
  EXPECT_EQ(seen[2], 202);
  EXPECT_EQ(seen[3], 200);
  // The fourth frame drew picture 0 and moved on to picture 1, hence 201. The second preview gives
  // 201 again because previews do not advance the pictures.
  EXPECT_EQ(RedAt(Frame(1), 0.5, 0.5), 201) << "the preview shows the current picture";
  EXPECT_EQ(RedAt(Frame(1), 0.5, 0.5), 201);
}

TEST_F(VideoTextItemsTest, AnimatedValuesMoveByTheFrameTimeOnTheMainOutputOnly) {
  auto items = OneSolidItem(1, 0.25, 0.5);
  TQVOverlayItem& item = (*items)[0];
  // In milliseconds: 0.25 to 0.75 in one second is 0.5 / 60, about 0.0083, for each frame.
  item.duration = 1000.0f;
  item.animate[kOverlayLeft] = 1;
  item.start[kOverlayLeft] = 0.25f;
  item.final_[kOverlayLeft] = 0.75f;
  SetVideoTextItems(std::move(items), 1);
  // A preview frame comes first to show that it leaves the value at exactly 0.25.
  Frame(1);
  OverlayItemArray* current = SwapVideoTextItems();
  ASSERT_NE(current, nullptr);
  EXPECT_DOUBLE_EQ((*current)[0].value[kOverlayLeft], 0.25);
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_NEAR((*current)[0].value[kOverlayLeft], 0.75, 1e-6) << "one second of a one-second animation";
  Frame();
  EXPECT_GT((*current)[0].value[kOverlayLeft], 0.75) << "it keeps moving; the producer decides how long";
}

TEST_F(VideoTextItemsTest, KeepAspectFollowsThePictureAndTheSurface) {
  // A 4:3 picture, width 0.5 as reference, on a 16:9 surface: height 0.667
  // of the view, so the quad reaches from 0.167 to 0.833 of the height.
  auto items = OneSolidItem(1, 0.5, 0.5);
  TQVOverlayItem& item = (*items)[0];
  item.keepAspectRatio = 1;
  // Half of 160 is 80 pixels, which at 4:3 gives 60 of the 90 rows, from row 15 to row 75. The
  // height of 0.2 set by OneSolidItem would only reach from 0.4 to 0.6, so the reads at 0.20 and
  // 0.80 show that it is not used.
  item.value[kOverlayWidth] = 0.5;
  item.pictureWidth = 4;
  item.pictureHeight = 3;
  // Cuts the 64 bytes of the 4 x 4 picture to the 48 that 4 x 3 needs, so the data matches the
  // declared size.
  item.pictures[0].resize(4 * 3 * 4);
  SetVideoTextItems(std::move(items), 1);
  std::vector<uint8_t> frame = Frame();
  EXPECT_GT(RedAt(frame, 0.5, 0.20), 150);
  EXPECT_GT(RedAt(frame, 0.5, 0.80), 150);
  EXPECT_EQ(RedAt(frame, 0.5, 0.12), 0);
  EXPECT_EQ(RedAt(frame, 0.5, 0.88), 0);
}

TEST_F(VideoTextItemsTest, OneItemShowsByTheCallersHiddenAndItsLayer) {
  // Music is the reverse of none and overlays: it is drawn just when the caller passes hidden. The
  // layer for all is drawn either way.
  const struct {
    int layer, hidden, drawn;
  } cases[] = {{kOverlayLayerNone, 0, 1},     {kOverlayLayerNone, 1, 0},  {kOverlayLayerMusic, 0, 0},
               {kOverlayLayerMusic, 1, 1},    {kOverlayLayerOverlays, 0, 1}, {kOverlayLayerOverlays, 1, 0},
               {kOverlayLayerAll, 0, 1},      {kOverlayLayerAll, 1, 1}};
  for (const auto& c : cases) {
    auto items = OneSolidItem(1, 0.5, 0.5, c.layer);
    TQVOverlayItem& item = (*items)[0];
    const std::vector<uint8_t> frame =
        FReadBack->Draw([&] { DrawOverlayItem(&item, nullptr, 0, kWidth, kHeight, 1.0 / 60.0, c.hidden); });
    EXPECT_EQ(RedAt(frame, 0.5, 0.5) > 150, c.drawn == 1) << "layer " << c.layer << " hidden " << c.hidden;
    // This item was never handed over, so the fixture's clean-up does not reach it. It is released
    // here, before its array goes at the end of the pass.
    ReleaseOverlayItem(&item, 1, 0);
  }
}

TEST_F(VideoTextItemsTest, APagePlacesAndFadesItsItems) {
  // The page is the upper right quarter at half opacity; the item sits in
  // the middle of it.
  TQVOverlayPage page;
  page.left = 0.5f;
  page.top = 0.0f;
  page.width = 0.5f;
  page.height = 0.5f;
  page.opacity = 0.5f;
  auto items = OneSolidItem(1, 0.5, 0.5);
  TQVOverlayItem& item = (*items)[0];
  const std::vector<uint8_t> frame = FReadBack->Draw(
      [&] { DrawOverlayPageItem(&item, &page, 1, nullptr, kWidth, kHeight, 1.0 / 60.0, 0, 0, nullptr); });
  // The page covers 0.5 to 1 across and, from the bottom, 0.5 to 1 up, so its middle is (0.75,
  // 0.75). Red 200 at half opacity over black gives 100.
  EXPECT_NEAR(RedAt(frame, 0.75, 0.75), 100, 2) << "half of the item's red, in the page's middle";
  EXPECT_EQ(RedAt(frame, 0.5, 0.5), 0) << "not where the whole output would place it";
  EXPECT_EQ(RedAt(frame, 0.75, 0.25), 0) << "the page's top counts from the top";
  // The same item is drawn again without the page, which shows that the page's place and opacity
  // leave nothing behind in the item.
  const std::vector<uint8_t> whole = FReadBack->Draw(
      [&] { DrawOverlayItem(&item, nullptr, 0, kWidth, kHeight, 1.0 / 60.0, 0); });
  EXPECT_EQ(RedAt(whole, 0.5, 0.5), 200) << "without a page: the whole output, opacity as it is";
  ReleaseOverlayItem(&item, 1, 0);
}

class OverlayPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler list belongs to the whole process and owns what is added, while SetUp runs
    // before each test, hence the look-up first.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
    FFolder = wxFileName::CreateTempFileName("hmoverlay");
    // CreateTempFileName also creates the file, which has to go before a folder can take its name.
    wxRemoveFile(FFolder);
    wxMkdir(FFolder);
  }
  void TearDown() override { wxFileName::Rmdir(FFolder, wxPATH_RMDIR_RECURSIVE); }
  std::string Path(const char* name) const { return (FFolder + "/" + name).ToStdString(); }
  static TQVOverlayItem ImageItem(const std::string& path) {
    TQVOverlayItem item;
    item.type = kOverlayImage;
    CopyOverlayText(item.text, sizeof item.text, path.c_str());
    return item;
  }
  wxString FFolder;
};

TEST_F(OverlayPictureTest, AnimatedGifGivesOnePicturePerFrameWithMagentaSeeThrough) {
  auto writeGif = [&](const char* name, int count) {
    wxImageArray frames;
    // The remainder keeps 20 * (f % 12) between 0 and 220, within a byte however many frames are
    // asked for, and neighbouring frames still differ.
    for (int f = 0; f < count; ++f) {
      wxImage image(8, 8);
      image.SetRGB(wxRect(0, 0, 8, 8), 20 * (f % 12), 100, 0);
      image.SetRGB(wxRect(0, 0, 4, 4), 255, 0, 255);
      // An exact palette: the encoder's own quantising would move magenta.
      const unsigned char r[] = {255, static_cast<unsigned char>(20 * (f % 12))}, g[] = {0, 100}, b[] = {255, 0};
      image.SetPalette(wxPalette(2, r, g, b));
      frames.Add(image);
    }
    const std::string path = Path(name);
    // The stream closes when the lambda returns, so the file is complete before the caller loads
    // it.
    wxFileOutputStream out(path);
    EXPECT_TRUE(wxGIFHandler().SaveAnimation(frames, &out, false, 40));
    return path;
  };
  TQVOverlayItem item = ImageItem(writeGif("dance.GIF", 12));
  ASSERT_EQ(LoadOverlayItem(&item, 0, 0), 1);
  ASSERT_EQ(item.pictures.size(), 12u);
  EXPECT_EQ(item.is32Bit, 1);
  EXPECT_EQ(item.pictureWidth, 8);
  // The fourth byte of a pixel is its alpha. The first pixel lies in the magenta square, the last
  // one, (7 * 8 + 7) * 4 + 3 = 255, outside it.
  EXPECT_EQ(item.pictures[0][3], 0) << "magenta corner";
  EXPECT_EQ(item.pictures[0][(7 * 8 + 7) * 4 + 3], 255);

  // One frame over the limit: the load still succeeds and the surplus frame is dropped.
  TQVOverlayItem longer = ImageItem(writeGif("long.gif", kOverlayMaxFrames + 1));
  ASSERT_EQ(LoadOverlayItem(&longer, 0, 0), 1);
  EXPECT_EQ(longer.pictures.size(), static_cast<size_t>(kOverlayMaxFrames));
}

TEST_F(OverlayPictureTest, LargePictureIsScaledAndKeptAs24Bit) {
  const std::string path = Path("wide.png");
  ASSERT_TRUE(wxImage(3000, 1000).SaveFile(path, wxBITMAP_TYPE_PNG));
  TQVOverlayItem item = ImageItem(path);
  ASSERT_EQ(LoadOverlayItem(&item, 0, 0), 1);
  EXPECT_EQ(item.pictureWidth, 1024);
  // 1000 * 1024 / 3000 is 341.3, cut to 341, so the shape is kept while the width comes down to
  // 1024.
  EXPECT_EQ(item.pictureHeight, 341);
  EXPECT_EQ(item.is32Bit, 0);
  ASSERT_EQ(item.pictures.size(), 1u);
  EXPECT_EQ(item.pictures[0].size(), 1024u * 341u * 3u);

  TQVOverlayItem missing = ImageItem(Path("missing.png"));
  EXPECT_EQ(LoadOverlayItem(&missing, 0, 0), 0);
  EXPECT_TRUE(missing.pictures.empty());
}

// A GIF of `frames` frames, each declaring frameW x frameH pixels but
// carrying one pixel's worth of data: a few bytes that declare a lot.
std::string DeclaringGif(int screenW, int screenH, int frameW, int frameH, int frames) {
  std::string bytes = "GIF89a";
  // Low byte first, as GIF stores its numbers: 20000 is 0x4E20 and becomes 20 4E. Values must fit
  // in 16 bits.
  auto le16 = [&](int v) { bytes += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  le16(screenW);
  le16(screenH);
  // The length is given because the text holds zero bytes, at the first of which a plain
  // conversion would stop.
  bytes += std::string("\x80\0\0\0\0\0\xff\xff\xff", 9);  // two colours
  // A frame costs 15 bytes whatever size it declares, so 600 frames of 2000 x 2000 make a file of
  // about 9 KB.
  for (int f = 0; f < frames; ++f) {
    bytes += ',';
    le16(0);
    le16(0);
    le16(frameW);
    le16(frameH);
    bytes += '\0';
    // Minimum code size 2; the codes clear, colour 0, end.
    bytes += std::string("\x02\x02\x44\x01\0", 5);
  }
  return bytes + ";";
}

// Peak resident memory (bytes) since the last reset; -1 where the system
// keeps no such figure or cannot reset it.
long long PeakMemorySinceReset(bool reset) {
  // On Linux, writing 5 to clear_refs sets the peak back to the current resident size, so a call
  // with reset returns the baseline to compare with.
  if (reset) {
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (!clear) return -1;
    const bool ok = std::fputs("5", clear) >= 0;
    // The write is buffered, so a refusal may only show on closing. fclose stands first in the
    // condition so that it runs in both cases.
    if (std::fclose(clear) != 0 || !ok) return -1;
  }
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long long kb = -1;
  // Lines other than VmHWM match nothing and are passed over. If none matches, kb stays -1 and so
  // does the result.
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1) break;
  std::fclose(status);
  return kb < 0 ? -1 : kb * 1024;
}

// Files declaring more than the caps allow: refused, or cut to the frames
// within them, before the toolkit decodes what the rest declares (which
// would take gigabytes and many seconds). Memory shows what was decoded.
TEST_F(OverlayPictureTest, DeclaredSizesAndFramesOverTheCapsAreNeverDecoded) {
  // The size fields hold 0x4E20, 20000 each way, and no image data follows. Explicit lengths keep
  // the zero bytes in both pieces.
  std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\x4e\x20\x08\x06\0\0\0", 29);
  png += std::string(4, '\0') + std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  const struct {
    const char* name;
    std::string bytes;
    size_t pictures;  // 0: refused
    const char* logged;
  } cases[] = {
      {"bomb.gif", DeclaringGif(20000, 20000, 20000, 20000, 1), 0, "declares 20000 x 20000 pixels"},
      {"bomb-named.png", DeclaringGif(20000, 20000, 20000, 20000, 1), 0, "declares 20000 x 20000 pixels"},
      {"first-frame.gif", DeclaringGif(100, 100, 20000, 20000, 2), 0, "its first frame alone is over the limit"},
      // 16 MB a frame at 4 bytes a pixel: 8 fit in 128 MB.
      {"many.gif", DeclaringGif(2000, 2000, 2000, 2000, 600), 8, nullptr},
      {"bomb.png", png, 0, "declares 20000 x 20000 pixels"},
  };
  const long long before = PeakMemorySinceReset(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    {
      // The inner block closes the stream, so the whole file is on disk before it is loaded.
      wxFileOutputStream out(path);
      ASSERT_TRUE(out.WriteAll(c.bytes.data(), c.bytes.size()));
    }
    // A new capture for each case, so a message logged for an earlier file cannot satisfy this
    // one.
    hmtest::LogCapture log;
    TQVOverlayItem item = ImageItem(path);
    EXPECT_EQ(LoadOverlayItem(&item, 0, 0), c.pictures ? 1 : 0);
    EXPECT_EQ(item.pictures.size(), c.pictures);
    if (c.logged) EXPECT_TRUE(log.Contains(c.logged));
  }
  // Read without a reset, so the peak spans all the cases. The eight kept frames take 128 MB as
  // pictures and, at 3 bytes a pixel, 96 MB as toolkit images, which stays below the limit.
  const long long peak = PeakMemorySinceReset(false);
  if (before >= 0 && peak >= 0) {
    // The eight frames kept take their toolkit images and pictures; any
    // one refused file decoded would take over 1 GB.
    EXPECT_LT(peak - before, 300LL << 20);
  }
}

TEST(OverlayText, CopiesAreCutOnWholeCharacters) {
  // Five bytes of text and the terminator: abc takes three and the first é two, so the second é is
  // left out whole.
  char field[6];
  CopyOverlayText(field, sizeof field, "abc\xC3\xA9\xC3\xA9");  // "abcéé"
  EXPECT_STREQ(field, "abc\xC3\xA9");
  // The field still holds the earlier text here, so a null source has to empty it, not leave it as
  // it was.
  CopyOverlayText(field, sizeof field, nullptr);
  EXPECT_STREQ(field, "");
}

}  // namespace
