// Drop-down list and drop zone: menu ids, selection and its callbacks, the
// popup on release, what they draw.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <vector>

#include "PictureControlFixture.h"
#include "common/QVAttributeBag.h"
#include "skin/controls/CQVDropDownList.h"
#include "skin/controls/CQVDropZone.h"

namespace {

using hmtest::MouseEvent;

// One recorded callback. The defaulted comparison lets a test compare whole vectors, and with them
// the order of the calls.
struct Call {
  char which;  // 'b' before, 'a' after
  int value, userData, deck;
  bool operator==(const Call&) const = default;
};
std::vector<Call> g_dropCalls;
void Before(int v, int u, int d) { g_dropCalls.push_back({'b', v, u, d}); }
void After(int v, int u, int d) { g_dropCalls.push_back({'a', v, u, d}); }

// Menus the list asked to open. The hook only notes the pointer, so no real popup appears and
// waits for a user.
std::vector<wxMenu*> g_popups;
void RecordPopup(wxWindow*, wxMenu* menu) { g_popups.push_back(menu); }

// Sets up a list of deck 1 and user data 77 with three entries: A at index 0, a separator at 1 and
// B at 2. A menu id is 3000 plus the index, so B is 3002.
class CQVDropDownListTest : public hmtest::PictureControlTest {
 protected:
  void SetUp() override {
    PictureControlTest::SetUp();
    g_dropCalls.clear();
    g_popups.clear();
    SetPopupMenuHook(RecordPopup);
    FList = new CQVDropDownList(FMain, 7, 1);
    FList->SetUserData(77);
    FList->FBeforeChangeCallback = Before;
    FList->FAfterChangeCallback = After;
    FList->AddItem("A");
    FList->AddItem("");
    FList->AddItem("B");
  }
  void TearDown() override {
    // The hook is not part of the list, so it would outlive this test and keep recording for later
    // ones.
    SetPopupMenuHook(nullptr);
    PictureControlTest::TearDown();
  }
  // What the toolkit sends when the user picks the item of that id.
  void Choose(int menuId) {
    wxCommandEvent event(wxEVT_MENU, menuId);
    event.SetEventObject(FList);
    FList->GetEventHandler()->ProcessEvent(event);
  }
  CQVDropDownList* FList = nullptr;
};

TEST_F(CQVDropDownListTest, SeparatorsTakeAnIndexAndCannotBeSelected) {
  EXPECT_EQ(FList->GetItemCount(), 3);
  ASSERT_NE(FList->GetMenu()->FindItem(3002), nullptr);
  EXPECT_EQ(FList->GetMenu()->FindItem(3002)->GetItemLabelText(), "B");
  // The separator uses up index 1 but does not get the id 3001, so no menu command can refer to
  // it.
  EXPECT_EQ(FList->GetMenu()->FindItem(3001), nullptr);

  // The separator, one past the end, a negative index and one far beyond: each is refused without
  // a callback, although notify is 1.
  for (int index : {1, 3, -1, 500}) FList->SetSelection(index, 1);
  EXPECT_EQ(FList->GetSelection(), -1);
  EXPECT_TRUE(g_dropCalls.empty());

  FList->SetSelection(2, 0);  // quiet: label and selection only
  EXPECT_EQ(FList->GetSelection(), 2);
  EXPECT_EQ(FList->FLabel, "B");
  EXPECT_TRUE(g_dropCalls.empty());

  FList->SetSelection(0, 1);
  // The before callback gets the old index, 2, and the after callback the new one, 0.
  EXPECT_EQ(g_dropCalls, (std::vector<Call>{{'b', 2, 77, 1}, {'a', 0, 77, 1}}));
  EXPECT_EQ(FList->FLabel, "A");

  FList->ClearItems();  // the label and the selection stay
  EXPECT_EQ(FList->GetItemCount(), 0);
  EXPECT_EQ(FList->GetMenu()->GetMenuItemCount(), 0u);
  EXPECT_EQ(FList->GetSelection(), 0);
  EXPECT_EQ(FList->FLabel, "A");
  // Numbering starts again at 0 after a clear. The ampersand has to survive in the label, although
  // wx menus read a single one as the mark of a shortcut letter.
  FList->AddItem("Rock & Roll");
  FList->SetSelection(0, 0);
  EXPECT_EQ(FList->FLabel, "Rock & Roll");
}

// Only a release of the left or right button opens the menu; presses, moves and the middle button
// do not. Choosing an item arrives later as a separate menu command, which is what changes the
// selection.
TEST_F(CQVDropDownListTest, ReleaseOpensTheMenuAndItsCommandsSelect) {
  struct Case {
    int kind, button;
    size_t popups;
  };
  const Case cases[] = {{0, 1, 0}, {0, 3, 0}, {1, 2, 0}, {5, 0, 0}, {1, 1, 1}, {1, 3, 1}};
  for (const Case& c : cases) {
    g_popups.clear();
    FList->HandleInput(MouseEvent(c.kind, c.button, 3, 3));
    EXPECT_EQ(g_popups.size(), c.popups) << "kind " << c.kind << " button " << c.button;
  }
  // The loop empties the record before each case, so this one entry comes from the last case, the
  // right button's release.
  ASSERT_EQ(g_popups.size(), 1u);
  EXPECT_EQ(g_popups[0], FList->GetMenu());

  Choose(3002);
  Choose(3002);  // the same item again still calls both
  // The first before call carries -1 because nothing had been selected until then.
  EXPECT_EQ(g_dropCalls, (std::vector<Call>{
                         {'b', -1, 77, 1}, {'a', 2, 77, 1}, {'b', 2, 77, 1}, {'a', 2, 77, 1}}));
  g_dropCalls.clear();
  Choose(3001);  // the separator
  Choose(3040);  // no such item
  EXPECT_TRUE(g_dropCalls.empty());
  EXPECT_EQ(FList->GetSelection(), 2);

  // Without callbacks a choice still sets the label.
  FList->FBeforeChangeCallback = nullptr;
  FList->FAfterChangeCallback = nullptr;
  Choose(3000);
  EXPECT_EQ(FList->FLabel, "A");
}

// Switches the list's layers on and off by attribute and reads back pixels. The skin picture under
// it is green and the background navy, so a pixel tells which layer it came from.
TEST_F(CQVDropDownListTest, DrawsBackgroundFrameAndLabel) {
  LoadPicture({{0, 0, 60, 20, wxColour(0, 128, 0)}});
  QVAttributeBag bag;
  bag.SetInt("width", 60);
  bag.SetInt("height", 20);
  bag.SetInt("posx", 0);
  bag.SetInt("posy", 0);
  bag.SetString("backcolor", "#000080");
  bag.SetString("fontcolor", "#FFFFFF");
  bag.SetString("bordervisible", "yes");
  bag.SetString("dontshowlabel", "yes");
  // Gives the list a label to draw, so that the plain interior below shows dontshowlabel at work
  // and not just an empty label.
  FList->SetSelection(0, 0);
  FList->LoadFromXml(&bag);
  EXPECT_TRUE(FList->IsShown());
  // Only the background and the frame.
  const wxColour navy(0, 0, 128);
  // The toolkit smooths the 1-pixel frame a little into the background.
  for (wxPoint p : {wxPoint(0, 0), wxPoint(59, 19), wxPoint(30, 0), wxPoint(0, 10)}) {
    const wxColour c = At(FList, p.x, p.y);
    EXPECT_TRUE(c.Red() > 200 && c.Green() == 0 && c.Blue() < 60) << c.GetAsString();
  }
  // Columns 1 to 58 and rows 1 to 18 are what a 1-pixel frame leaves free of 60 by 20. They must
  // match navy exactly, so a smoothed frame may not spill inward.
  for (int x = 1; x < 59; ++x)
    for (int y = 1; y < 19; ++y) ASSERT_EQ(At(FList, x, y), navy) << x << "," << y;

  // The label: some pixels leave the background; a reload keeps items and selection.
  bag.SetString("dontshowlabel", "no");
  bag.SetString("bordervisible", "no");
  FList->LoadFromXml(&bag);
  EXPECT_EQ(FList->GetItemCount(), 3);
  EXPECT_EQ(FList->FLabel, "A");
  // Counts pixels that differ from the background. A low threshold is enough to prove that text
  // was drawn, without tying the test to the exact shapes of a font.
  int lit = 0;
  for (int x = 0; x < 60; ++x)
    for (int y = 0; y < 20; ++y) lit += At(FList, x, y) != navy;
  EXPECT_GT(lit, 3);

  // Transparent: the picture shows through.
  bag.SetString("transparent", "yes");
  bag.SetString("dontshowlabel", "yes");
  FList->LoadFromXml(&bag);
  EXPECT_EQ(At(FList, 30, 10), wxColour(0, 128, 0));
}

// posx and posy say where the zone sits and, without upx and upy, also where its picture is copied
// from. The two coloured patches tell the sources apart: orange at (40, 30), blue at (100, 0).
TEST_F(CQVDropDownListTest, DropZoneCopiesFromPosxWithoutUpx) {
  LoadPicture({{40, 30, 20, 10, wxColour(200, 100, 0)}, {100, 0, 20, 10, wxColour(0, 0, 255)}});
  auto* zone = new CQVDropZone(FMain, 6, 0);
  QVAttributeBag bag;
  bag.SetInt("width", 20);
  bag.SetInt("height", 10);
  bag.SetInt("posx", 40);
  bag.SetInt("posy", 30);
  zone->LoadFromXml(&bag);
  EXPECT_TRUE(zone->IsShown());
  EXPECT_EQ(zone->GetPosition(), wxPoint(40, 30));
  EXPECT_EQ(At(zone, 10, 5), wxColour(200, 100, 0));
  // With upx and upy only the source of the picture moves to (100, 0); the bag still places the
  // zone at (40, 30).
  bag.SetInt("upx", 100);
  bag.SetInt("upy", 0);
  zone->LoadFromXml(&bag);
  EXPECT_EQ(At(zone, 10, 5), wxColour(0, 0, 255));
  zone->HandleInput(MouseEvent(0, 1, 1, 1));  // ignored
}

}  // namespace
