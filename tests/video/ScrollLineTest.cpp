// The scrolling text line: its registry, segments and offsets, its drawing
// read back from a framebuffer, and the FTGL font cache.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Direct3DTargetReadBack.h"
#include "OffscreenGLContext.h"
#include "OutputFrameReadBack.h"
#include "platform/Direct3D9.h"
#include "support/LogCapture.h"
#include "video/CQVScrollLine.h"
#include "video/FontCache.h"
#include "video/QVD3D9Font.h"
#include "video/VideoD3D9Device.h"

namespace {

std::vector<std::string> Texts(const CQVScrollLine& line) {
  std::vector<std::string> out;
  for (const TQVScrollSegment& s : line.GetSegments()) out.push_back(s.text + "/" + std::to_string(s.key));
  return out;
}

TEST(ScrollLineRegistryTest, UseCountsAndSlots) {
  CQVScrollLine* line = GetScrollLine(7, 720, 576, 24, 20);
  ASSERT_NE(nullptr, line);
  EXPECT_EQ(line, GetScrollLine(7, 1, 1, 1, 1));
  EXPECT_EQ(2, line->FUseCount);
  ReleaseScrollLine(7);
  EXPECT_EQ(1, line->FUseCount);  // survives the first release
  ReleaseScrollLine(7);
  CQVScrollLine* again = GetScrollLine(7, 720, 576, 24, 20);
  EXPECT_EQ(1, again->FUseCount);
  EXPECT_TRUE(again->GetSegments().empty());
  ReleaseScrollLine(7);
  // Sixteen slots, then none.
  for (int id = 100; id < 100 + kScrollLineSlots; ++id) ASSERT_NE(nullptr, GetScrollLine(id, 720, 576, 24, 20));
  EXPECT_EQ(nullptr, GetScrollLine(99, 720, 576, 24, 20));
  for (int id = 100; id < 100 + kScrollLineSlots; ++id) ReleaseScrollLine(id);
  ASSERT_NE(nullptr, GetScrollLine(99, 720, 576, 24, 20));
  ReleaseScrollLine(99);
}

TEST(ScrollLineTest, Segments) {
  CQVScrollLine line(1, 720, 576, 24, 20);
  line.AddText("a", 1, -1);
  line.AddText("b", 2, -1);
  line.AddText("c", 3, 0);    // before the first
  line.AddText("d", 4, 99);   // beyond the end: appended
  line.AddText("B", 2, 0);    // existing key: replaced in place
  EXPECT_EQ(std::vector<std::string>({"c/3", "a/1", "B/2", "d/4"}), Texts(line));
  line.AddText(std::string(600, 'x').c_str(), 5, -1);
  EXPECT_EQ(511u, line.GetSegments().back().text.size());
  line.AddText("e", 3, -1);
  line.Remove(1, 3);  // "a" by position, then key 3
  EXPECT_EQ(std::vector<std::string>({"B/2", "d/4", std::string(511, 'x') + "/5"}), Texts(line));
  line.Remove(-1, 5);
  EXPECT_EQ(std::vector<std::string>({"B/2", "d/4"}), Texts(line));
  line.Clear();
  EXPECT_TRUE(line.GetSegments().empty());
  EXPECT_EQ(0.0f, line.GetTotalWidth());
}

TEST(ScrollLineTest, OffsetAndSizeArithmetic) {
  EXPECT_FLOAT_EQ(3.0f, AdvanceScrollOffset(498, 5, 500));
  EXPECT_FLOAT_EQ(100.0f, AdvanceScrollOffset(90, 10, 0));
  EXPECT_EQ(24, ScrollLineFontSize(720, 576, 720, 576, 24));
  EXPECT_EQ(48, ScrollLineFontSize(1440, 1152, 720, 576, 24));
}

// Lit pixels (any colour channel above 128) per row band.
int LitPixels(const std::vector<uint8_t>& rgba, int width, int fromRow, int toRow) {
  int lit = 0;
  for (int row = fromRow; row < toRow; ++row)
    for (int x = 0; x < width; ++x) lit += rgba[(static_cast<size_t>(row) * width + x) * 4] > 128 ? 1 : 0;
  return lit;
}

TEST(ScrollLineTest, DrawsAndScrollsAtTheOutputScale) {
  constexpr int kWidth = 320, kHeight = 240;
  hmtest::OffscreenGLContext context(kWidth, kHeight);
  if (!context.Ready()) GTEST_SKIP() << "no OpenGL context on this display";
  hmtest::OutputFrameReadBack frame(kWidth, kHeight);
  // Reference size half the output: the font and the scroll step double.
  CQVScrollLine line(1, kWidth / 2, kHeight / 2, 12, 10);
  line.AddText("HELLO WORLD", 1, -1);
  line.SetColour(255, 255, 0);
  const std::vector<uint8_t> pixels = frame.Draw([&] { line.Draw(1, 1, 1.0, nullptr, kWidth, kHeight); });
  EXPECT_EQ(24, line.GetFontSize());
  ASSERT_GT(line.GetTotalWidth(), 60.0f);
  EXPECT_FLOAT_EQ(60.0f, line.GetOffset());  // 30 reference pixels per second, doubled
  // Yellow text on the baseline 20 pixels above the bottom, nothing higher up.
  EXPECT_GT(LitPixels(pixels, kWidth, 20, 60), 100);
  EXPECT_EQ(0, LitPixels(pixels, kWidth, 120, kHeight));
  EXPECT_EQ(0, pixels[(static_cast<size_t>(25) * kWidth + 10) * 4 + 2] > 128 &&
                   pixels[(static_cast<size_t>(25) * kWidth + 10) * 4] < 128);
  // The picture moves left by the offset.
  const std::vector<uint8_t> later = frame.Draw([&] { line.Draw(0, 1, 0.0, nullptr, kWidth, kHeight); });
  int matching = 0, litLater = 0;
  for (int row = 20; row < 60; ++row)
    for (int x = 0; x + 60 < kWidth; ++x) {
      const bool before = pixels[(static_cast<size_t>(row) * kWidth + x + 60) * 4] > 128;
      const bool after = later[(static_cast<size_t>(row) * kWidth + x) * 4] > 128;
      litLater += after;
      matching += before && after;
    }
  EXPECT_GT(litLater, 100);
  EXPECT_GT(matching, litLater * 9 / 10);
}

// Yellow pixels (B, G, R, A rows from the top) in rows [fromRow, toRow).
int YellowPixels(const std::vector<uint8_t>& bgra, int width, int fromRow, int toRow) {
  int lit = 0;
  for (int row = fromRow; row < toRow; ++row)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &bgra[(static_cast<size_t>(row) * width + x) * 4];
      lit += p[2] > 128 && p[1] > 128 && p[0] < 64 ? 1 : 0;
    }
  return lit;
}

TEST(ScrollLineTest, Direct3DDrawsWithTheDeviceFontWhichGoesBeforeAReset) {
  constexpr int kWidth = 320, kHeight = 240;
  hmtest::OffscreenGLContext context(kWidth, kHeight);
  if (!context.Ready()) GTEST_SKIP() << "no OpenGL context on this display";
  platform::d3d9::SetFaultPlan(platform::d3d9::FaultPlan{});
  ASSERT_EQ(1, D3D9InitDevice(1280, 1024, nullptr, nullptr));
  platform::d3d9::Device* device = D3D9GetDevice();
  SetTextureRenderingEngine(kTextureEngineDirect3D, device);
  {
    hmtest::Direct3DTargetReadBack frame(kWidth, kHeight);
    // Reference size half the output: the font and the scroll step double.
    CQVScrollLine line(1, kWidth / 2, kHeight / 2, 12, 10);
    line.AddText("HELLO WORLD", 1, -1);
    line.SetColour(255, 255, 0);
    EXPECT_TRUE(frame.Draw([&] { line.Draw(1, 0, 1.0, nullptr, kWidth, kHeight); }).size() > 0);
    EXPECT_EQ(nullptr, line.GetDirect3DFont()) << "no device, no font";
    const std::vector<uint8_t> pixels = frame.Draw([&] { line.Draw(1, 0, 1.0, device, kWidth, kHeight); });
    EXPECT_EQ(24, line.GetFontSize());
    ASSERT_NE(nullptr, line.GetDirect3DFont());
    EXPECT_TRUE(line.GetDirect3DFont()->HasFont());
    // Measured by the device's font of that height, plus the 20-pixel gap.
    QVD3D9Font same("Arial", 24);
    EXPECT_FLOAT_EQ(static_cast<float>(same.Measure("HELLO WORLD") + 20), line.GetTotalWidth());
    EXPECT_FLOAT_EQ(60.0f, line.GetOffset());
    // Bottom on the baseline 20 pixels above the bottom edge: text just above
    // it, nothing below it or in the upper half.
    EXPECT_GT(YellowPixels(pixels, kWidth, kHeight - 40, kHeight - 20), 100);
    EXPECT_EQ(0, YellowPixels(pixels, kWidth, kHeight - 18, kHeight));
    EXPECT_EQ(0, YellowPixels(pixels, kWidth, 0, kHeight / 2));
    // The picture moves left by the offset.
    const std::vector<uint8_t> later = frame.Draw([&] { line.Draw(0, 0, 0.0, device, kWidth, kHeight); });
    int matching = 0, litLater = 0;
    for (int row = kHeight - 40; row < kHeight - 20; ++row)
      for (int x = 0; x + 60 < kWidth; ++x) {
        const uint8_t* before = &pixels[(static_cast<size_t>(row) * kWidth + x + 60) * 4];
        const uint8_t* after = &later[(static_cast<size_t>(row) * kWidth + x) * 4];
        const bool lit = after[2] > 128 && after[0] < 64;
        litLater += lit;
        matching += lit && before[2] > 128 && before[0] < 64;
      }
    EXPECT_GT(litLater, 100);
    EXPECT_GT(matching, litLater * 9 / 10);

    // The font is a default-pool resource: gone before the reset (which
    // refuses while one lives), made again by the next draw.
    hmtest::LogCapture log;
    D3D9RequestReset();
    EXPECT_EQ(1, D3D9CheckDevice());
    EXPECT_TRUE(log.Contains("ok: D3D device was reset [on demand]"));
    EXPECT_FALSE(line.GetDirect3DFont()->HasFont());
    const std::vector<uint8_t> again = frame.Draw([&] { line.Draw(0, 0, 0.0, device, kWidth, kHeight); });
    EXPECT_TRUE(line.GetDirect3DFont()->HasFont());
    EXPECT_EQ(YellowPixels(later, kWidth, kHeight - 40, kHeight - 20),
              YellowPixels(again, kWidth, kHeight - 40, kHeight - 20));
  }
  D3D9ReleaseDevice();
  SetTextureRenderingEngine(0, nullptr);
  platform::d3d9::ClearFaultPlan();
}

TEST(FontCacheTest, FindsCachesAndKeepsHeldFonts) {
  std::string file;
  EXPECT_EQ(1, FindFontFile("dejavu sans", &file));
  EXPECT_NE(std::string::npos, file.find("DejaVuSans"));
  EXPECT_EQ(0, FindFontFile("No Such Face Anywhere", &file));
  FTFont* font = GetCachedFont("DejaVu Sans", 1);
  ASSERT_NE(nullptr, font);
  EXPECT_EQ(font, GetCachedFont("DejaVu Sans", 1));
  EXPECT_NE(font, GetCachedFont("DejaVu Sans", 0));  // the pixmap table is apart
  std::vector<FTFont*> held;
  for (int i = 1; i < kFontCacheEntries; ++i) {
    held.push_back(GetCachedFont(("Face " + std::to_string(i)).c_str(), 1));
    ASSERT_NE(nullptr, held.back()) << i;  // an unknown face gets the nearest one
  }
  EXPECT_EQ(nullptr, GetCachedFont("One Too Many", 1));  // every entry held
  ReleaseCachedFont(held[3]);
  FTFont* added = GetCachedFont("One Too Many", 1);
  EXPECT_NE(nullptr, added);
  EXPECT_EQ(kFontCacheEntries, GetCachedFontCount(1));
  EXPECT_EQ(font, GetCachedFont("DejaVu Sans", 1));  // the held font stayed
  EmptyFontCache();
  EXPECT_EQ(0, GetCachedFontCount(1));
}

}  // namespace
