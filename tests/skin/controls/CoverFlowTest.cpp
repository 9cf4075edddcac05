// The cover flow: fixed-point geometry, the animator, the control's input and
// cards, and a software render.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <vector>

#include "common/QVAttributeBag.h"
#include "skin/controls/CSpecialLHFlow.h"
#include "skin/controls/PictureFlow.h"
#include "skin/windows/QVBaseWindow.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/loading/QVSkinCatalogue.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

namespace {

// Fixed-point values hold 1.0 as 1024, and a full turn is 1024 angle units over 64 table entries,
// 16 units each. FixedSin(8) therefore lies halfway between entries 0 and 1: 3 + 50 = 53.
TEST(CoverFlowMath, SineTableAndGeometry) {
  const int* t = FixedSinTable();
  const int first[] = {3, 103, 202, 300, 394};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(t[i], first[i]);
  EXPECT_EQ(t[16], 1023);
  EXPECT_EQ(t[32], -4);
  EXPECT_EQ(t[48], -1024);
  // The entry after the last repeats the first, so interpolation from entry 63 has a right-hand
  // neighbour.
  EXPECT_EQ(t[64], t[0]);
  // Interpolation truncates toward zero; negative angles wrap.
  EXPECT_EQ(FixedSin(8), 3 + 8 * 100 / 16);
  EXPECT_EQ(FixedSin(-1024 + 8), FixedSin(8));
  EXPECT_EQ(FixedSin(520), -4 + 8 * (-100) / 16);
  EXPECT_EQ(FixedCos(199), 347);
  EXPECT_EQ(FixedSin(199), 961);
  // In real numbers 2 * 0.5 = 1 and 1 / 2 = 0.5. Division by zero yields 0 instead of trapping.
  EXPECT_EQ(FixedMul(2048, 512), 1024);
  EXPECT_EQ(FixedDiv(1024, 2048), 512);
  EXPECT_EQ(FixedDiv(1024, 0), 0);

  TFlowState state;
  state.FSlideWidth = 147;
  state.Reposition();
  // 73 is half of 147 in whole pixels, 677 is 1024 - FixedCos(199) = 1024 - 347, and 961 is
  // FixedSin(199). A new tilt angle or slide width changes both offsets.
  EXPECT_EQ(state.FOffsetX, 73 * 677 + 147 * 1024);
  EXPECT_EQ(state.FOffsetY, 73 * 961 + 147 * 256);
  state.FCentreIndex = 7;
  state.Reset();
  // Slots count outwards from the centre: left slot i holds card 7 - 1 - i and right slot i holds
  // 7 + 1 + i, so right slot 5 holds 13. The outer slots fade, with blend 128 in slot 4 and 0 in
  // slot 5.
  EXPECT_EQ(state.FLeft[0].FSlideIndex, 6);
  EXPECT_EQ(state.FLeft[2].FCx, -(state.FOffsetX + 80 * 1024));
  EXPECT_EQ(state.FRight[5].FSlideIndex, 13);
  EXPECT_EQ(state.FRight[0].FAngle, -199);
  EXPECT_EQ(state.FRight[4].FBlend, 128);
  EXPECT_EQ(state.FLeft[5].FBlend, 0);
}

// Steps the animator to rest; the centre index after each step.
std::vector<int> RunToRest(TFlowAnimator& animator, int limit = 200) {
  std::vector<int> centres;
  // The limit keeps an animator that never comes to rest from hanging the test.
  while (animator.FRunning && limit-- > 0) {
    animator.Update();
    centres.push_back(animator.FState->FCentreIndex);
  }
  return centres;
}

TEST(CoverFlowMath, AnimatorMovesTheCentreOneCardAtATimeAndStopsAtTheTarget) {
  TFlowState state;
  state.FCount = 10;
  state.Reset();
  TFlowAnimator animator(&state);
  // Stop gets the state's centre index before each Start, so the direction is counted from the
  // card that is really in the middle.
  animator.Stop(0);
  animator.Start(1);
  EXPECT_EQ(animator.FStep, 1);
  // The speed works out as 512 + 16 * 1027 = 16944. A whole card is 65536 frame units, so the
  // first step covers about a quarter of the way.
  animator.Update();
  // One card away: a = 0, speed 512 + 16384 x (1024 + 3) / 1024.
  EXPECT_EQ(animator.FFrame, 16944);
  // Going forward, the old centre card already tilts and slides left before the centre index
  // changes.
  EXPECT_GT(state.FCentre.FAngle, 0);
  EXPECT_LT(state.FCentre.FCx, 0);
  std::vector<int> centres = RunToRest(animator);
  ASSERT_FALSE(centres.empty());
  EXPECT_EQ(centres.back(), 1);
  EXPECT_EQ(animator.FRunning, 0);
  EXPECT_EQ(animator.FStep, 0);
  EXPECT_EQ(animator.FFrame, 65536);
  EXPECT_EQ(state.FCentre.FAngle, 0);
  EXPECT_EQ(state.FLeft[0].FSlideIndex, 0);

  // Backwards over two cards: 5 -> 4 -> 3, each reached once, in order.
  state.FCentreIndex = 5;
  state.Reset();
  animator.Stop(5);
  animator.Start(3);
  EXPECT_EQ(animator.FStep, -1);
  centres = RunToRest(animator);
  std::vector<int> changes;
  int last = 5;
  // Repeated values are dropped, since the centre stays the same over several steps. A skipped
  // card would show up as {3} instead of {4, 3}.
  for (int c : centres)
    if (c != last) changes.push_back(last = c);
  EXPECT_EQ(changes, (std::vector<int>{4, 3}));
  EXPECT_EQ(animator.FRunning, 0);
}

// Puts a flow control on a main window and records its callbacks as numbers: 1 press, 2 release,
// 400 + card for a click on the centre, 500 + card for a double click. Centre changes go to a list
// of their own.
class CoverFlowTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    hmtest::WxAppTest::SetUp();
    wxInitAllImageHandlers();
    // The callbacks capture nothing and write to static lists, which outlive a single test and so
    // must be emptied here.
    g_centres.clear();
    g_events.clear();
    FMain = new QVMainWindow("test", 0, 0, 900, 400, nullptr, 0);
    FFlow = new CSpecialLHFlow(FMain, 19, -1);
    FFlow->OnAltPressCallback = [](int v, int, int) { g_centres.push_back(v); };
    FFlow->OnPressCallback = [](int, int, int) { g_events.push_back(1); };
    FFlow->OnReleaseCallback = [](int, int, int) { g_events.push_back(2); };
    FFlow->OnAltReleaseCallback = [](int v, int, int) { g_events.push_back(400 + v); };
    FFlow->OnDoubleClickCallback = [](int v, int, int) { g_events.push_back(500 + v); };
  }
  void TearDown() override {
    delete FMain;
    ProcessEvents();
  }
  void Load(int width, int height) {
    QVAttributeBag bag;
    bag.SetInt("width", width);
    bag.SetInt("height", height);
    bag.SetInt("posx", 0);
    bag.SetInt("posy", 0);
    FFlow->LoadFromXml(&bag);
  }
  // Writes a 40 x 30 picture of one colour into the temporary folder and returns its path. Saving
  // as PNG relies on the image handlers set up in SetUp. The check is an EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  wxString Picture(const char* name, unsigned char r, unsigned char g, unsigned char b) {
    wxImage image(40, 30);
    image.SetRGB(wxRect(0, 0, 40, 30), r, g, b);
    const wxString path = wxString::FromUTF8((FFolder.Path() + "/" + name).c_str());
    EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
    return path;
  }
  void AddSlides(int count) {
    const wxString path = Picture("card.png", 200, 40, 40);
    for (int i = 0; i < count; ++i) FFlow->AddSlide(path);
  }
  // Only kind and x matter to these tests. The kinds used are 0 press, 1 release, 2 double click
  // and 5 move.
  static QVInputEvent Event(int kind, int x) { return {kind, 0, x, 20, 1, -1, 0, -1, -1, -1, 32, 2}; }

  static std::vector<int> g_centres;
  static std::vector<int> g_events;
  hmtest::TempFolder FFolder;
  QVMainWindow* FMain = nullptr;
  CSpecialLHFlow* FFlow = nullptr;
};
std::vector<int> CoverFlowTest::g_centres;
std::vector<int> CoverFlowTest::g_events;

TEST_F(CoverFlowTest, ShowNextTwiceAimsTwoCardsFurther) {
  AddSlides(5);
  EXPECT_EQ(FFlow->GetSlideCount(), 5);
  FFlow->SetCurrentSlide(1);
  FFlow->ShowNext();
  FFlow->UpdateAnimation();
  // The second call comes while the first move is still under way. It must build on the target 2,
  // not on the centre card 1, and so aim at 3.
  FFlow->ShowNext();
  EXPECT_EQ(FFlow->Animator().FTarget, 3);
  for (int i = 0; i < 200 && FFlow->Animator().FRunning; ++i) FFlow->AnimationTick();
  EXPECT_EQ(FFlow->GetCurrentSlide(), 3);
  EXPECT_EQ(g_centres, (std::vector<int>{2, 3}));
  // Clamped at the ends.
  FFlow->SetCurrentSlide(-5);
  EXPECT_EQ(FFlow->GetCurrentSlide(), 0);
  FFlow->SetCurrentSlide(10);
  EXPECT_EQ(FFlow->GetCurrentSlide(), 4);
  FFlow->ShowNext();
  EXPECT_EQ(FFlow->Animator().FRunning, 0);
  // Removing the current last card moves the current index back to the new last one, 3. An index
  // past the end removes nothing.
  FFlow->RemoveSlide(4);
  EXPECT_EQ(FFlow->GetSlideCount(), 4);
  EXPECT_EQ(FFlow->GetCurrentSlide(), 3);
  FFlow->RemoveSlide(9);
  EXPECT_EQ(FFlow->GetSlideCount(), 4);
  EXPECT_EQ(FFlow->GetItem(200).FInts[0], -1);
}

TEST_F(CoverFlowTest, ClicksBesideAndInTheCentreBandAndDrags) {
  FMain->Show();  // a press captures the mouse, which needs a shown window
  ProcessEvents();
  Load(800, 300);
  AddSlides(5);
  FFlow->SetCurrentSlide(2);
  // 147-pixel slides: the band is 400 +- 98.
  EXPECT_FALSE(FFlow->InCentreBand(301));
  // 98 is two thirds of 147, and both edges, 302 and 498, belong to the band.
  EXPECT_TRUE(FFlow->InCentreBand(302));
  EXPECT_TRUE(FFlow->InCentreBand(498));
  EXPECT_FALSE(FFlow->InCentreBand(499));

  FFlow->HandleInput(Event(0, 301));
  FFlow->HandleInput(Event(1, 301));
  EXPECT_EQ(FFlow->Animator().FTarget, 1);
  EXPECT_EQ(g_events, (std::vector<int>{1, 2}));

  FFlow->SetCurrentSlide(2);
  g_events.clear();
  FFlow->HandleInput(Event(0, 499));
  // Checked before the release: a press beside the band starts the move at once.
  EXPECT_EQ(FFlow->Animator().FTarget, 3);
  FFlow->HandleInput(Event(1, 499));
  FFlow->SetCurrentSlide(2);
  FFlow->HandleInput(Event(0, 400));
  FFlow->HandleInput(Event(1, 400));
  EXPECT_EQ(g_events, (std::vector<int>{1, 2, 1, 2, 402}));
  EXPECT_EQ(FFlow->Animator().FRunning, 0);

  // A drag of 8 pixels or more moves a card and is no click.
  g_events.clear();
  FFlow->HandleInput(Event(0, 400));
  // Seven pixels stay below the threshold. At 410 the drag has covered ten, and moving right leads
  // to the next card.
  FFlow->HandleInput(Event(5, 407));
  EXPECT_EQ(FFlow->Animator().FRunning, 0);
  FFlow->HandleInput(Event(5, 410));
  EXPECT_EQ(FFlow->Animator().FTarget, 3);
  FFlow->HandleInput(Event(1, 410));
  EXPECT_EQ(g_events, (std::vector<int>{1, 2}));
  FFlow->SetCurrentSlide(2);
  FFlow->HandleInput(Event(0, 400));
  FFlow->HandleInput(Event(5, 390));
  EXPECT_EQ(FFlow->Animator().FTarget, 1);
  // Losing the capture in mid-drag must end the press just as a release would, leaving neither
  // flag set.
  wxMouseCaptureLostEvent lost;
  FFlow->OnCaptureLost(lost);
  EXPECT_EQ(FFlow->FPressed, 0);
  EXPECT_EQ(FFlow->FCaptureLost, 0);

  g_events.clear();
  FFlow->SetCurrentSlide(2);
  // 450 lies in the band and reports card 2 as 502; 200 lies outside it and reports nothing.
  FFlow->HandleInput(Event(2, 450));
  FFlow->HandleInput(Event(2, 200));
  EXPECT_EQ(g_events, (std::vector<int>{502}));
}

TEST_F(CoverFlowTest, CardsAreDrawnOnTheSkinPictureAndRendered) {
  wxImage skin(740, 1220);
  // One colour over the whole skin picture makes the result independent of which rectangle the
  // cards copy.
  skin.SetRGB(wxRect(0, 0, 740, 1220), 30, 60, 90);
  const wxString skinPath = wxString::FromUTF8((FFolder.Path() + "/skin.png").c_str());
  ASSERT_TRUE(skin.SaveFile(skinPath, wxBITMAP_TYPE_PNG));
  ASSERT_EQ(LoadSkinBitmap(skinPath), 1);
  Load(320, 200);
  const wxString own = Picture("own.png", 10, 200, 10);
  FFlow->AddItem(-1, "Caption", "A long name that will not fit on one line", "x", own, 1, 2, 3, 4);
  FFlow->AddItem(-1, "Second", "Short", "", "", -1, -1, -1, -1);
  // Index -1 appends, while 0 inserts in front, so the order becomes Third, Caption, Second. The
  // later checks on items 0, 1 and 2 depend on this.
  FFlow->AddItem(0, "Third", "", "", "/no/such/file.png", 0, 0, 0, 0);
  ASSERT_EQ(FFlow->GetSlideCount(), 3);
  EXPECT_EQ(FFlow->GetCurrentSlide(), 0);
  EXPECT_EQ(FFlow->GetItem(1).FPicturePath, own);
  EXPECT_EQ(FFlow->GetItem(1).FInts[3], 4);
  EXPECT_EQ(FFlow->GetItem(0).FCaption, "Third");
  // Cards without a picture of their own take the numbered thumbnails.
  const wxString thumb = FFlow->GetItem(2).FPicturePath;
  EXPECT_TRUE(thumb.StartsWith(GetProgramFolder() + "/thumbnails/")) << thumb;
  EXPECT_TRUE(thumb.EndsWith(".bmp"));

  const wxImage& buffer = FFlow->Renderer().GetBuffer();
  ASSERT_TRUE(buffer.IsOk());
  EXPECT_EQ(buffer.GetWidth(), 320);
  // The centre card's background colour from the skin picture is on screen.
  EXPECT_EQ(buffer.GetRed(160, 100), 30);
  EXPECT_EQ(buffer.GetBlue(160, 100), 90);
  FFlow->Clear();
  EXPECT_EQ(FFlow->GetSlideCount(), 0);
}

TEST(CoverFlowCards, NameSplitAndThumbnailCounter) {
  struct Case {
    const char* name;
    const char* first;
    const char* second;
  } cases[] = {
      {"Northern  Lights Hi", "Northern ", "Lights Hi"},
      {"abcdefg hijkl mnopqr", "abcdefg", "hijkl mnopqr"},  // 7 and 13 of 20: left first
      {"abcdef ghijkl mnopqr", "abcdef ghijkl", "mnopqr"},  // 6 and 13: 13 is found first
      {"NoBlanksAtAll", "NoBlan", "ksAtAll"},
  };
  // The cut goes to the blank nearest the middle, and that blank is dropped. With blanks at 6 and
  // 13 of 20 the distances from 10 are 4 and 3, so 13 wins; at 7 and 13 they tie and the left one
  // is taken. Without a blank the name is halved: 13 / 2 = 6 letters, then the rest.
  for (const Case& c : cases) {
    wxString first;
    wxString second;
    SplitCardName(c.name, &first, &second);
    EXPECT_EQ(first, c.first) << c.name;
    EXPECT_EQ(second, c.second) << c.name;
  }
  // The counter is shared by the whole process, so its starting number is unknown and only the
  // succession is checked: 3 gives 4, and 9 goes back to 1.
  std::vector<int> numbers;
  for (int i = 0; i < 10; ++i) {
    const wxString path = CSpecialLHFlow::NextThumbnailPath();
    long n = 0;
    path.AfterLast('/').BeforeFirst('.').ToLong(&n);
    numbers.push_back(static_cast<int>(n));
  }
  for (size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] % 9 + 1);
  EXPECT_EQ(numbers[9], numbers[0]);
}

TEST(CoverFlowRender, SmallSurfacesAndAnimationsDrawWithoutFaults) {
  wxInitAllImageHandlers();
  TFlowState state;
  state.FSlideWidth = 20;
  state.FSlideHeight = 24;
  state.Reposition();
  for (int i = 0; i < 6; ++i) {
    state.FImages[i] = std::make_unique<wxImage>(8, 8);
    state.FImages[i]->SetRGB(wxRect(0, 0, 8, 8), 255, static_cast<unsigned char>(40 * i), 0);
  }
  state.FCount = 6;
  state.FCentreIndex = 2;
  state.Reset();
  PictureFlowSoftwareRenderer renderer(&state);
  renderer.Init(64, 48);
  EXPECT_EQ(renderer.GetRayCount(), 64);
  // With an even number of columns the middle falls between rays 31 and 32, which must mirror each
  // other.
  EXPECT_EQ(renderer.GetRay(31), -renderer.GetRay(32));
  // Counts pixels with some red in them; every test card has red 255, so this tells whether cards
  // reached the buffer.
  auto drawn = [&]() {
    const wxImage& b = renderer.GetBuffer();
    int count = 0;
    for (int y = 0; y < b.GetHeight(); ++y)
      for (int x = 0; x < b.GetWidth(); ++x) count += b.GetRed(x, y) > 0;
    return count;
  };
  renderer.Paint(64, 48, nullptr);
  EXPECT_GT(drawn(), 100);
  TFlowAnimator animator(&state);
  animator.Stop(2);
  animator.Start(5);
  for (int i = 0; i < 400 && animator.FRunning; ++i) {
    animator.Update();
    // The animator is stepped directly and knows only the state, so the renderer has to be told by
    // hand that its picture is out of date.
    renderer.FIsDirty = 1;
    renderer.Paint(64, 48, nullptr);
    EXPECT_GT(drawn(), 0) << i;
  }
  EXPECT_EQ(state.FCentreIndex, 5);
  for (int effect : {0, 1}) {
    state.FReflection = effect;
    renderer.Paint(33, 7, nullptr);
  }
  renderer.Paint(0, 0, nullptr);
  // A surface wider than the ray table is capped at kFlowMaxRays.
  renderer.Paint(5000, 3, nullptr);
  EXPECT_EQ(renderer.GetRayCount(), kFlowMaxRays);
  // These calls have no expectation of their own; they only have to return with slides already
  // drawn.
  renderer.OnSlideRemoved(1);
  renderer.OnSlideInserted(0);
  renderer.DropSurface(3);
}

}  // namespace
