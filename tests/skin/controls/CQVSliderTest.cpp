// The slider control over a real skin picture: loading, input, callbacks and
// what it draws into its own bitmap.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <vector>

#include "common/QVAttributeBag.h"
#include "skin/controls/CQVSlider.h"
#include "skin/windows/QVBaseWindow.h"
#include "skin/loading/QVMainWindow.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

namespace {

// One recorded callback of the slider. The field which tells the recorders apart: 0 is a press, 1
// a release and 2 an alternate press; the rest are the callback's arguments in the order they
// arrive.
struct Call {
  int which, value, userData, deck;
};
// The callbacks are plain functions with no access to the fixture, so their records live in
// globals, and SetUp has to empty them for each test.
std::vector<Call> g_calls;
void Press(int v, int u, int d) { g_calls.push_back({0, v, u, d}); }
void Release(int v, int u, int d) { g_calls.push_back({1, v, u, d}); }
void AltPress(int v, int u, int d) { g_calls.push_back({2, v, u, d}); }
std::vector<int> g_extra;
void Extra(int id, int, int) { g_extra.push_back(id); }

// Builds a mouse event for deck 1, the last field. The kinds used here are 0 press, 1 release, 2
// double click, 3 enter, 5 move and 6 wheel.
QVInputEvent Event(int kind, int button, int x, int y) {
  return {kind, 0, x, y, button, -1, 0, -1, -1, -1, 32, 1};
}

class CQVSliderTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    hmtest::WxAppTest::SetUp();
    g_calls.clear();
    g_extra.clear();
    FMain = new QVMainWindow("test", 0, 0, 400, 300, nullptr, 0);
    FMain->Show();  // a drag captures the mouse, which needs a shown window
    ProcessEvents();
    // Skin picture: background blue at y 0, selected fill green at y 20,
    // cursor red at y 40, background while hovering yellow at y 60.
    wxImage picture(100, 80);
    // Paints a band 20 rows high and w wide, starting at row y.
    auto fill = [&](int y, int w, unsigned char r, unsigned char g, unsigned char b) {
      picture.SetRGB(wxRect(0, y, w, 20), r, g, b);
    };
    fill(0, 100, 0, 0, 255);
    fill(20, 100, 0, 255, 0);
    fill(40, 20, 255, 0, 0);
    fill(60, 100, 255, 255, 0);
    const wxString path = wxString::FromUTF8((FFolder.Path() + "/skin.bmp").c_str());
    // A failed assertion leaves SetUp here and the test body is skipped, but TearDown still runs;
    // FMain is already set by then.
    ASSERT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_BMP));
    ASSERT_EQ(LoadSkinBitmap(path), 1);
    // Control id 5 on deck 1; the tests expect both numbers back in the callbacks.
    FSlider = new CQVSlider(FMain, 5, 1);
    FSlider->SetUserData(77);
    FSlider->OnPressCallback = Press;
    FSlider->OnReleaseCallback = Release;
    FSlider->OnAltPressCallback = AltPress;
  }
  void TearDown() override {
    // Deleted at once: a shown frame's Destroy waits for an idle time that
    // the next test in the same process would not give it.
    delete FMain;
    ProcessEvents();
  }
  // A 100 x 20 slider whose picture offsets match the bands painted in SetUp, so a pixel's colour
  // tells which picture it came from.
  QVAttributeBag HorizontalBag() {
    QVAttributeBag bag;
    bag.SetInt("width", 100);
    bag.SetInt("height", 20);
    bag.SetInt("posx", 0);
    bag.SetInt("posy", 0);
    bag.SetInt("upx", 0);
    bag.SetInt("upy", 0);
    bag.SetInt("overx", 0);
    bag.SetInt("overy", 60);
    bag.SetInt("selx", 0);
    bag.SetInt("sely", 20);
    bag.SetInt("cursorwidth", 20);
    bag.SetInt("cursorheight", 20);
    bag.SetInt("cursorupx", 0);
    bag.SetInt("cursorupy", 40);
    return bag;
  }
  // The bitmap is taken out of the slider's DC while it is converted, then selected again so that
  // later drawing still reaches it.
  wxColour At(int x, int y) {
    FSlider->FMemoryDC.SelectObject(wxNullBitmap);
    const wxImage image = FSlider->FBitmap.ConvertToImage();
    FSlider->FMemoryDC.SelectObject(FSlider->FBitmap);
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  }

  hmtest::TempFolder FFolder;
  QVMainWindow* FMain = nullptr;
  // A child window of FMain, which deletes it; TearDown must not delete it again.
  CQVSlider* FSlider = nullptr;
};

}  // namespace

TEST_F(CQVSliderTest, LoadShowsTheValueAndTheMouseMovesIt) {
  FSlider->SetValue(50, 0);
  EXPECT_FALSE(FSlider->IsShown());
  QVAttributeBag bag = HorizontalBag();
  g_calls.clear();
  FSlider->LoadFromXml(&bag);
  EXPECT_TRUE(FSlider->IsShown());
  EXPECT_TRUE(FSlider->Model().horizontal);
  ASSERT_EQ(g_calls.size(), 1u);  // the load re-applies the value
  EXPECT_EQ(g_calls[0].which, 0);
  EXPECT_EQ(g_calls[0].value, 50);
  EXPECT_EQ(g_calls[0].userData, 77);
  EXPECT_EQ(g_calls[0].deck, 1);
  // At 50 the 20 pixel cursor covers 40 to 59, with the selected fill to its left and the
  // background to its right.
  EXPECT_EQ(At(20, 10), *wxGREEN);
  EXPECT_EQ(At(50, 10), *wxRED);
  EXPECT_EQ(At(80, 10), *wxBLUE);

  g_calls.clear();
  FSlider->HandleInput(Event(3, 0, 10, 5));  // enter: the over picture
  EXPECT_EQ(At(80, 10), *wxYELLOW);
  FSlider->HandleInput(Event(0, 1, 90, 5));
  FSlider->HandleInput(Event(5, 0, 95, 5));
  FSlider->HandleInput(Event(1, 1, 95, 5));
  // The cursor's centre runs from 10 to 90, so the move to 95 lies past the end and the value
  // stays at 100.
  EXPECT_EQ(FSlider->GetValue(), 100);
  ASSERT_EQ(g_calls.size(), 5u);
  EXPECT_EQ(g_calls[4].which, 2);
  EXPECT_EQ(At(90, 10), *wxRED);
  // Double clicks, wheels and key characters are not the slider's.
  g_calls.clear();
  FSlider->HandleInput(Event(2, 1, 10, 5));
  FSlider->HandleInput(Event(6, 0, 10, 5));
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(CQVSliderTest, ReversedValueSurvivesAReload) {
  QVAttributeBag bag = HorizontalBag();
  bag.SetBool("reversed", 1);
  FSlider->LoadFromXml(&bag);
  FSlider->SetValue(30, 0);
  // Reversed, the model keeps 100 - 30 = 70. A reload has to carry over the visible 30, or the
  // value would flip each time.
  EXPECT_EQ(FSlider->Model().GetStored(), 70);
  FSlider->LoadFromXml(&bag);
  EXPECT_EQ(FSlider->GetValue(), 30);
  // Reloaded without reversed, it still shows 30.
  QVAttributeBag plain = HorizontalBag();
  FSlider->LoadFromXml(&plain);
  EXPECT_EQ(FSlider->GetValue(), 30);
}

TEST_F(CQVSliderTest, MidiAndShortcutsReportTheEventDeck) {
  QVAttributeBag bag = HorizontalBag();
  FSlider->LoadFromXml(&bag);
  FSlider->SetMin(-50);
  FSlider->SetMax(50);
  g_calls.clear();
  // A control change with value 64, about half of 0 to 127, which lands on 0 in the range -50 to
  // 50. Its deck is 3 while the slider was built with 1, so the check below shows which one is
  // reported.
  QVInputEvent midi{10, 0xB0, 0, 0, 0, -1, 0, 0, 7, 64, 32, 3};
  FSlider->HandleInput(midi);
  EXPECT_EQ(FSlider->GetValue(), 0);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[1].which, 1);
  EXPECT_EQ(g_calls[1].deck, 3);
  // Steps up from the 0 that the MIDI event left, so the order matters.
  FSlider->TriggerFromShortcut(1);
  EXPECT_EQ(FSlider->GetValue(), 5);
}

TEST_F(CQVSliderTest, KnobSizeAndRotationDefaults) {
  QVAttributeBag bag;
  bag.SetInt("size", 40);
  bag.SetInt("upx", 0);
  bag.SetInt("upy", 0);
  bag.SetInt("rotation", 180);
  bag.SetInt("radius", 12);
  bag.SetInt("cursorsize", 6);
  bag.SetString("cursorcolor", "#00FF00");
  bag.SetInt("cursoralpha", 5);
  FSlider->LoadFromXml(&bag);
  EXPECT_EQ(FSlider->FWidth, 40);
  EXPECT_EQ(FSlider->FHeight, 40);
  EXPECT_TRUE(FSlider->Model().isKnob);
  // The bag's 180 does not stick: the knob turns through 270 degrees. The cursor alpha of 5
  // likewise reads back as 255.
  EXPECT_EQ(FSlider->Model().rotation, 270);
  EXPECT_EQ(FSlider->Look().cursorAlpha, 255);
  // With the centre at (20, 20) and radius 12, a diagonal offset is 12 x 0.707, about 8 pixels
  // each way. The maximum mirrors it at the bottom right.
  EXPECT_EQ(At(20 - 8, 20 + 8), *wxGREEN);  // the minimum sits bottom left
  FSlider->SetValue(100, 0);
  EXPECT_EQ(At(20 + 8, 20 + 8), *wxGREEN);
}

TEST_F(CQVSliderTest, OverviewAsksForTheWaveformAndMarkersAreCopied) {
  QVAttributeBag bag = HorizontalBag();
  bag.SetString("audiocolor", "#FFFFFF");
  // Must be set before the load, because the request for the waveform is made during it.
  FSlider->SetExtraCallback(Extra);
  FSlider->LoadFromXml(&bag);
  EXPECT_EQ(g_extra, std::vector<int>{5});
  FSlider->SetValue(0, 0);  // cursor at 0..19, selected fill up to 10
  std::vector<float> values(99, 1.0f);
  values[30] = 60.0f;  // a beat mark alone: one pixel in the middle
  FSlider->SetWaveform(values.data(), 99);
  EXPECT_TRUE(FSlider->HasOverview());
  // Columns 30 and 31 are clear of the cursor and the green fill. The value 60 reaches up to row
  // 2, while its neighbour of 1 leaves that row blue and shows near the middle.
  EXPECT_EQ(At(30, 2), *wxWHITE);
  EXPECT_EQ(At(31, 2), *wxBLUE);
  EXPECT_EQ(At(31, 9), *wxWHITE);

  QVSliderMarker markers[2];
  markers[0].label = "In";
  markers[0].position = 0.4f;
  markers[0].colour = 0xFF00FF;
  markers[1].type = 128;
  FSlider->SetMarkers(markers, 2);
  markers[0].label = "changed";
  EXPECT_EQ(FSlider->MarkerCount(), 2);
  FSlider->RedrawNow();
  // A position is a fraction of the length: 0.4 of 100 pixels shows at column 39.
  EXPECT_EQ(At(39, 10), wxColour(255, 0, 255));
  // A null array empties the list even though the count says 5.
  FSlider->SetMarkers(nullptr, 5);
  EXPECT_EQ(FSlider->MarkerCount(), 0);
}
