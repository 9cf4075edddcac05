// The GUI tick hands every control its state on each pass; a control whose
// picture would not change must not be drawn again, or an idle program keeps
// a core busy. Each case: the state handed over again draws nothing, a
// change draws.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "SkinPictureFixture.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVSoundDisplay.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/controls/CQVVUMeter.h"
#include "skin/controls/CSpecialLHButton.h"
#include "skin/controls/CSpecialWheel.h"

namespace {

using hmtest::Counting;

constexpr float kRestingSilenceDb = -318.7f;

int g_presses = 0;
void CountPress(int, int, int) { ++g_presses; }

class RestingControlsTest : public hmtest::SkinPictureTest {
 protected:
  void SetUp() override {
    SkinPictureTest::SetUp();
    wxImage picture(200, 100);
    Fill(picture, 0, 0, 200, 100, 40, 60, 80);
    LoadPicture(picture);
  }
  template <class Control>
  Counting<Control>* Make(QVAttributeBag bag, int controlId) {
    auto* control = new Counting<Control>(FWindow, controlId, 0);
    control->LoadFromXml(&bag);
    return control;
  }
};

TEST_F(RestingControlsTest, MeterAtRestIsNotDrawnUntilTheLevelMoves) {
  QVAttributeBag bag = PlacedBag(30, 6);
  bag.SetString("colorlow", "#00FF00");
  auto* meter = Make<CQVVUMeter>(bag, 11);
  // After a full-scale level the bar falls two pixels a redraw, the peak
  // holds, then falls a pixel every third: drawn each time until both rest.
  meter->SetLevelDb(1.0f);
  int draws = 0;
  for (int i = 0; i < 200; ++i) {
    meter->SetLevelDb(kRestingSilenceDb);
    if (meter->FPeak > 0) draws = meter->FDraws;
  }
  EXPECT_EQ(meter->FPreviousLength, 0);
  EXPECT_EQ(meter->FPeak, 0);
  EXPECT_GE(draws, 100);
  EXPECT_LE(meter->FDraws, draws + 1);
  draws = meter->FDraws;
  for (int i = 0; i < 60; ++i) meter->SetLevelDb(kRestingSilenceDb);
  EXPECT_EQ(meter->FDraws, draws);
  meter->SetLevelDb(1.0f);
  EXPECT_EQ(meter->FDraws, draws + 1);
  EXPECT_EQ(meter->FPreviousLength, 30);
  // Full scale again: bar and peak already stand there.
  meter->SetLevelDb(1.0f);
  EXPECT_EQ(meter->FDraws, draws + 1);
}

TEST_F(RestingControlsTest, WheelTextAndRingOfAStoppedDeck) {
  QVAttributeBag wheelBag = PlacedBag(40, 40);
  auto* wheel = Make<CSpecialWheel>(wheelBag, 300);
  wheel->SetPlayPosition(10.0, 33);
  int draws = wheel->FDraws;
  wheel->SetPlayPosition(10.0, 33);
  EXPECT_EQ(wheel->FDraws, draws);
  wheel->SetPlayPosition(10.2, 33);
  EXPECT_EQ(wheel->FDraws, draws + 1);

  QVAttributeBag textBag = PlacedBag(60, 20);
  auto* text = Make<CQVStaticText>(textBag, 30);
  text->SetText("01:23");
  draws = text->FDraws;
  text->SetText("01:23");
  EXPECT_EQ(text->FDraws, draws);
  text->SetText("01:24");
  EXPECT_EQ(text->FDraws, draws + 1);

  QVAttributeBag ringBag = PlacedBag(40, 40);
  auto* ring = Make<CSpecialLHButton>(ringBag, 40);
  ring->AdvanceRing(1);  // playing: the trail turns, drawn every tick
  ring->AdvanceRing(1);
  EXPECT_EQ(ring->FDraws, 2);
  ring->AdvanceRing(0);  // stopped: drawn once in one colour, then at rest
  draws = ring->FDraws;
  for (int i = 0; i < 5; ++i) ring->AdvanceRing(0);
  EXPECT_EQ(ring->FDraws, draws);
  ring->AdvanceRing(1);
  EXPECT_EQ(ring->FDraws, draws + 1);
}

TEST_F(RestingControlsTest, SliderStillReportsButDrawsOnlyAChange) {
  QVAttributeBag bag = PlacedBag(100, 20);
  bag.SetInt("cursorwidth", 20);
  bag.SetInt("cursorheight", 20);
  auto* slider = Make<CQVSlider>(bag, 5);
  slider->OnPressCallback = CountPress;
  slider->SetMax(1000);
  slider->SetValue(500, 0);
  int draws = slider->FDraws;
  g_presses = 0;
  slider->SetValue(500, 0);
  EXPECT_EQ(slider->FDraws, draws);
  EXPECT_EQ(g_presses, 1);
  slider->SetValue(600, 0);
  EXPECT_EQ(slider->FDraws, draws + 1);

  // Markers handed over again are not drawn; a new one shows at once.
  std::vector<QVSliderMarker> markers(1);
  markers[0].position = 0.25f;
  slider->SetMarkers(markers.data(), 1);
  draws = slider->FDraws;
  slider->SetMarkers(markers.data(), 1);
  EXPECT_EQ(slider->FDraws, draws);
  markers[0].position = 0.5f;
  slider->SetMarkers(markers.data(), 1);
  EXPECT_EQ(slider->FDraws, draws + 1);
  slider->SetMarkers(nullptr, 0);
  EXPECT_EQ(slider->FDraws, draws + 2);
}

TEST_F(RestingControlsTest, DisplayOfAStillDeckComposesOnlyWhatChanged) {
  QVAttributeBag bag = PlacedBag(100, 40);
  auto* display = Make<CQVSoundDisplay>(bag, 12);
  std::vector<float> stripes(2000, 0.5f);
  uint32_t generation = 7;
  auto hand = [&] { display->SetDeckState(stripes.data(), generation, 700, 2000, 0.0, 100, 0, 0, 0, 0); };
  hand();
  const int draws = display->FDraws;
  hand();
  hand();
  EXPECT_EQ(display->FDraws, draws);
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"the waveform's generation", [&] { ++generation; }},
      {"the text line", [&] { display->SetText("Loaded"); }},
      {"the zoom", [&] { display->SetZoomFactor(4); }},
      {"the beat counter", [&] { display->SetBeatInfo(0.1f, 0.0f, 0, 0, 0, 2); }},
  };
  int expected = draws;
  for (const auto& c : changes) {
    c.change();
    hand();
    EXPECT_EQ(display->FDraws, ++expected) << c.what;
    hand();
    hand();
    EXPECT_EQ(display->FDraws, expected) << c.what;
  }
  // Values gone (the deck unloaded) draw even at the same generation.
  display->SetDeckState(nullptr, generation, 700, 2000, 0.0, 100, 0, 0, 0, 0);
  EXPECT_EQ(display->FDraws, ++expected);
  display->SetDeckState(stripes.data(), generation, 701, 2000, 1.0, 100, 0, 0, 0, 0);
  EXPECT_EQ(display->FDraws, expected + 1);
}

}  // namespace
