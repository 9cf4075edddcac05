#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "skin/controls/CQVVUMeter.h"
#include "SkinPictureFixture.h"

namespace {

constexpr float kSilenceDb = -318.7f;

TEST(MeterTablesTest, ThresholdsAlongTheScale) {
  // 96 pixels: a = 32, b = 16.
  const std::vector<float> t = BuildMeterThresholds(96);
  ASSERT_EQ(t.size(), 96u);
  const struct {
    int i;
    float v;
  } points[] = {{0, -45.0f}, {31, -10.0f}, {32, -8.5f}, {47, -4.0f}, {48, -3.0f},
                {79, 4.0f},  {80, 5.5f},   {95, 10.0f}};
  for (const auto& p : points) EXPECT_NEAR(t[static_cast<size_t>(p.i)], p.v, 1e-4f) << p.i;
  // Tables follow the meter's length, also past 512 pixels.
  const std::vector<float> long700 = BuildMeterThresholds(700);
  ASSERT_EQ(long700.size(), 700u);
  EXPECT_NEAR(long700[582 + 115], 10.0f, 1e-4f);  // 2a + b + b - 1
  // Short meters: a segment of one pixel takes its end value, never a
  // division by zero; every table rises.
  for (int length = 1; length <= 40; ++length) {
    const std::vector<float> s = BuildMeterThresholds(length);
    for (size_t i = 0; i < s.size(); ++i) {
      EXPECT_TRUE(std::isfinite(s[i])) << length << " " << i;
      if (i > 0) {
        EXPECT_GE(s[i], s[i - 1]) << length << " " << i;
      }
    }
  }
  EXPECT_EQ(BuildMeterThresholds(5), (std::vector<float>{-10.0f, 4.0f, 10.0f, 10.0f, 10.0f}));
  EXPECT_EQ(BuildMeterThresholds(8)[2], -4.0f);  // b = 1
}

TEST(MeterTablesTest, LitCounts) {
  const std::vector<float> t = BuildMeterThresholds(96);
  const struct {
    float v;
    int horizontal, vertical;
  } cases[] = {
      {-50.0f, 0, 0}, {-45.0f, 0, 0},       // at or below the first threshold
      {-10.0f, 32, 31},                      // horizontal: first above; vertical: last reached
      {-9.0f, 32, 31}, {10.0f, 96, 95}, {40.0f, 96, 95},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MeterLitCount(t, c.v, 1), c.horizontal) << c.v;
    EXPECT_EQ(MeterLitCount(t, c.v, 0), c.vertical) << c.v;
  }
  EXPECT_EQ(MeterLitCount({}, 5.0f, 1), 0);
}

using CountingMeter = hmtest::Counting<CQVVUMeter>;

class CQVVUMeterTest : public hmtest::SkinPictureTest {
 protected:
  CountingMeter* Make(int w, int h, int step = 1, bool indicator = false) {
    QVAttributeBag bag = PlacedBag(w, h);
    bag.SetString("colorlow", "#00FF00");
    bag.SetString("colormid", "#FFFF00");
    bag.SetString("colorhigh", "#FF0000");
    bag.SetInt("activestepsize", step);
    bag.SetBool("indicator", indicator ? 1 : 0);
    auto* meter = new CountingMeter(FWindow, 11, 0);
    meter->LoadFromXml(&bag);
    return meter;
  }
  // Lit (not black) pixels along the middle row of a horizontal meter.
  static std::vector<int> LitColumns(const wxImage& image) {
    std::vector<int> lit;
    const int y = image.GetHeight() / 2;
    for (int x = 0; x < image.GetWidth(); ++x)
      if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) > 60) lit.push_back(x);
    return lit;
  }
  static std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i < to; ++i) v.push_back(i);
    return v;
  }
};

TEST_F(CQVVUMeterTest, AFreshMeterReadsNothingAndALevelRisesAtOnceAndFalls) {
  // A fresh load shows neither a bar nor a peak line, before and after the
  // first silent levels.
  CountingMeter* meter = Make(30, 6);
  EXPECT_EQ(meter->FPreviousLength, 0);
  EXPECT_TRUE(LitColumns(Painted(*meter)).empty());
  for (int i = 0; i < 3; ++i) meter->SetLevelDb(kSilenceDb);
  EXPECT_EQ(meter->FPreviousLength, 0);
  EXPECT_TRUE(LitColumns(Painted(*meter)).empty());
  // A level rises at once, then the bar falls 2 pixels per silent redraw.
  meter->SetLevelDb(1.0f);
  EXPECT_EQ(meter->FPreviousLength, 30);
  std::vector<int> lengths;
  for (int i = 0; i < 4; ++i) {
    meter->SetLevelDb(kSilenceDb);
    lengths.push_back(meter->FPreviousLength);
  }
  EXPECT_EQ(lengths, (std::vector<int>{28, 26, 24, 22}));
  EXPECT_FLOAT_EQ(meter->GetLevelDb(), kSilenceDb);
}

TEST_F(CQVVUMeterTest, FullScaleLightsTheWholeLengthAndThePeakHolds) {
  CountingMeter* meter = Make(100, 10);
  meter->SetLevelDb(5.0f);  // above the top of the scale
  wxImage image = Painted(*meter);
  EXPECT_EQ(LitColumns(image), Range(0, 100));
  EXPECT_TRUE(IsColour(image, 99, 5, 255, 0, 0, 12));  // the gradient ends in the high colour
  EXPECT_EQ(meter->FPeak, 100);

  // The peak holds for 45 redraws, then falls a pixel every third one.
  std::vector<int> drops;
  for (int i = 1; i <= 52; ++i) {
    const int before = meter->FPeak;
    meter->SetLevelDb(kSilenceDb);
    if (meter->FPeak != before) drops.push_back(i);
  }
  EXPECT_EQ(drops, (std::vector<int>{46, 49, 52}));
  EXPECT_EQ(meter->FPeak, 97);
  // The peak line stands alone in its gradient colour.
  image = Painted(*meter);
  const std::vector<int> lit = LitColumns(image);
  ASSERT_FALSE(lit.empty());
  EXPECT_EQ(lit.back(), 97);
  EXPECT_TRUE(IsColour(image, 97, 5, 255, 0, 0, 40));
}

TEST_F(CQVVUMeterTest, StepSizeQuantisesBarAndPeakStrip) {
  CountingMeter* meter = Make(100, 10, 4);
  meter->SetLevelDb(5.0f);
  for (int i = 0; i < 10; ++i) meter->SetLevelDb(kSilenceDb);
  // The bar fell to 80 (2 per redraw), a multiple of 4; the peak strip is
  // the 4 pixels below the peak at 100.
  EXPECT_EQ(meter->FPreviousLength, 80);
  std::vector<int> want = Range(0, 80);
  for (int x = 96; x < 100; ++x) want.push_back(x);
  EXPECT_EQ(LitColumns(Painted(*meter)), want);
  meter->SetLevelDb(kSilenceDb);  // 78 is drawn as rnd(19.5) x 4 = 80
  EXPECT_EQ(LitColumns(Painted(*meter)), want);
  meter->SetLevelDb(kSilenceDb);  // 76
  want = Range(0, 76);
  for (int x = 96; x < 100; ++x) want.push_back(x);
  EXPECT_EQ(LitColumns(Painted(*meter)), want);
}

TEST_F(CQVVUMeterTest, IndicatorLinesAndRedraws) {
  CountingMeter* meter = Make(101, 10, 1, true);
  meter->SetLevel(50);
  std::vector<int> odd;
  for (int x = 1; x <= 50; x += 2) odd.push_back(x);
  EXPECT_EQ(LitColumns(Painted(*meter)), odd);
  meter->SetIndicatorReversed(1);
  odd.clear();
  for (int x = 51; x <= 100; x += 2) odd.push_back(x);
  EXPECT_EQ(LitColumns(Painted(*meter)), odd);
  // Lines run from 1 to height - 1, clear of the edges.
  const wxImage image = Painted(*meter);
  EXPECT_TRUE(IsColour(image, 51, 2, 0, 255, 0));
  EXPECT_TRUE(IsColour(image, 51, 8, 0, 255, 0));
  EXPECT_TRUE(IsColour(image, 51, 0, 0, 0, 0));
  EXPECT_TRUE(IsColour(image, 52, 5, 0, 0, 0));

  // The same percent does not redraw; a level in dB only when it changes.
  const int draws = meter->FDraws;
  meter->SetLevel(50);
  EXPECT_EQ(meter->FDraws, draws);
  meter->SetLevel(150);
  EXPECT_EQ(meter->FPercent, 100);
  EXPECT_EQ(meter->FDraws, draws + 1);
  meter->SetLevel(0);
  EXPECT_TRUE(LitColumns(Painted(*meter)).empty());
  meter->SetLevelDb(-20.0f);
  meter->SetLevelDb(-20.0f);
  EXPECT_EQ(meter->FDraws, draws + 3);

  // A vertical indicator fills upwards on every other row.
  CountingMeter* column = Make(10, 21, 1, true);
  column->SetLevel(50);
  const wxImage tall = Painted(*column);
  std::vector<int> rows;
  for (int y = 0; y < 21; ++y)
    if (tall.GetGreen(5, y) > 100) rows.push_back(y);
  EXPECT_EQ(rows, (std::vector<int>{11, 13, 15, 17, 19}));
}

TEST_F(CQVVUMeterTest, LitPictureFromTheSkinAndTransparentBackground) {
  wxImage picture(200, 50);
  Fill(picture, 0, 0, 200, 50, 0, 0, 90);     // background row at (0, 0)
  Fill(picture, 0, 20, 100, 10, 200, 0, 200);  // lit picture at (0, 20)
  LoadPicture(picture);
  QVAttributeBag bag = PlacedBag(100, 10);
  bag.SetBool("transparent", 1);
  bag.SetInt("activeupx", 0);
  bag.SetInt("activeupy", 20);
  auto* meter = new CountingMeter(FWindow, 11, 0);
  meter->LoadFromXml(&bag);
  meter->SetLevelDb(5.0f);
  for (int i = 0; i < 10; ++i) meter->SetLevelDb(kSilenceDb);
  const wxImage image = Painted(*meter);
  // Bar of 80 from the lit picture, the skin picture beyond, the peak as one
  // pixel of the lit picture at 100 (outside), so none inside.
  EXPECT_TRUE(IsColour(image, 79, 5, 200, 0, 200));
  EXPECT_TRUE(IsColour(image, 80, 5, 0, 0, 90));
  EXPECT_TRUE(IsColour(image, 99, 5, 0, 0, 90));
}

}  // namespace
