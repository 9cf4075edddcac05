// The playlist view over a real skin picture: painting probed at a few
// pixels, synthetic mouse, wheel and key input, menu commands, file
// deletion and drops.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/image.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/QVAttributeBag.h"
#include "library/CQVAbstractList.h"
#include "library/CQVPlaylist.h"
#include "library/PlaylistCoreHooks.h"
#include "skin/windows/QVBaseWindow.h"
#include "skin/loading/QVMainWindow.h"
#include "support/AnsweringDialogGateway.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

namespace {

// Six distinct colours, so one pixel tells which paint step drew it. SetUp fills the skin picture
// with kBackground, and NewView passes the other five as hex strings, for example #FF0000 for
// kCursor. The two places must be changed together.
const wxColour kBackground(10, 20, 30);
const wxColour kCursor(255, 0, 0);
const wxColour kGrid(0, 255, 0);
const wxColour kSlider(0, 0, 255);
const wxColour kBorder(255, 255, 0);
const wxColour kFill(0, 255, 255);

// One recorded hook call. The pointer in what stays valid because HOOK fills it with a string
// literal.
struct HookCall {
  const char* what;
  int value, userData, deck;
};
std::vector<HookCall> g_hooks;
// The lambda captures nothing, so it can only report through the global g_hooks. The hook name is
// baked in at each expansion, and the three arguments are stored in the order value, user data,
// deck.
#define HOOK(name) \
  [](int v, int u, int d) { g_hooks.push_back({name, v, u, d}); }

std::vector<int> g_activated;
std::vector<int> g_keys;

// Fills the event by position, so the order must follow the fields of QVInputEvent. The tests use
// kind 0 for a press, 1 for a release, 2 for a double click, 5 for a move and 6 for the wheel,
// with button 1 as left and 3 as right. Status and deck are set afterwards where a test needs
// them.
QVInputEvent PlaylistMouse(int kind, int button, int x, int y, int modifiers = 0) {
  return {kind, 0, x, y, button, -1, modifiers, -1, -1, -1, 32, -1};
}
// A key event is kind 9 and has no position. Key code and character are separate fields: the
// letter tests pass 'A' with 'a', the font size tests pass '+' in both.
QVInputEvent Key(int key, int modifiers = 0, int character = 32) {
  return {9, 0, -1, -1, 0, key, modifiers, -1, -1, -1, character, -1};
}
// Both modifier bits are set, so the tests do not depend on which of the two the view looks at.
constexpr int kCtrl = kQVModCtrl | kQVModCommand;

// Appends rows, since index -1 inserts at the end. The two-digit number makes text order equal row
// order: "Title 02" sorts before "Title 10", which the sorting tests rely on. The files named here
// are not created.
void FillList(CQVAbstractList& list, int rows, const wxString& prefix = "Title ") {
  for (int i = 0; i < rows; ++i) {
    TQVListElement e;
    e.SetText(kColumnTitle, wxString::Format("%s%02d", prefix, i));
    e.SetText(kColumnArtist, "Artist");
    e.SetText(kColumnFileName, wxString::Format("/music/%s%02d.mp3", prefix, i));
    list.InsertElement(e, -1, wxString());
  }
}

// The views are child windows of FMain and go away with it, so no test deletes them. FList is a
// member and is destroyed only after TearDown, so it is still there while the window that shows it
// is torn down.
class CQVPlaylistTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    hmtest::WxAppTest::SetUp();
    g_hooks.clear();
    g_activated.clear();
    g_keys.clear();
    FMain = new QVMainWindow("test", 0, 0, 400, 300, nullptr, 0);
    FMain->Show();  // capturing the mouse needs a shown window
    ProcessEvents();
    // The picture has the same size as the main window and one flat colour. BMP keeps the colours
    // exactly, which the equality checks on pixels need, and wxWidgets has its BMP handler
    // installed from the start.
    wxImage picture(400, 300);
    picture.SetRGB(wxRect(0, 0, 400, 300), kBackground.Red(), kBackground.Green(), kBackground.Blue());
    const wxString path = wxString::FromUTF8((FFolder.Path() + "/skin.bmp").c_str());
    ASSERT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_BMP));
    ASSERT_EQ(LoadSkinBitmap(path), 1);
    FView = NewView();
    FillList(FList, 20);
    FView->SetList(&FList, 0);
    TPlaylistCoreHooks hooks;
    hooks.onPreviewSongPress = HOOK("preview");
    hooks.loadSelectedItemIntoDeck = HOOK("load");
    hooks.queueSelectedForAnalysis = HOOK("analyze");
    hooks.onClearClick = HOOK("clear");
    hooks.onSearchStopPress = HOOK("searchstop");
    SetPlaylistCoreHooks(&hooks);
  }
  void TearDown() override {
    // The hooks are process-wide, so they are taken out before the window goes and do not reach
    // into the next test.
    SetPlaylistCoreHooks(nullptr);
    delete FMain;
    ProcessEvents();
  }
  // Makes a 300 by 200 view at the top left of the window. The pixel positions in the tests are
  // computed from this size, such as 300 - b for the vertical bar. Tests that need a second view
  // call this again and keep the result themselves, so FView stays the first one.
  CQVPlaylist* NewView() {
    auto* view = new CQVPlaylist(FMain, 420, -1);
    QVAttributeBag bag;
    bag.SetInt("width", 300);
    bag.SetInt("height", 200);
    bag.SetInt("posx", 0);
    bag.SetInt("posy", 0);
    bag.SetString("cursorcolor", "#FF0000");
    bag.SetString("gridcolor", "#00FF00");
    bag.SetString("slidercolor", "#0000FF");
    bag.SetString("headerbordercolor", "#FFFF00");
    bag.SetString("headerfillcolor", "#00FFFF");
    bag.SetString("fontcolor", "#FFFFFF");
    bag.SetString("headerfontcolor", "#000000");
    view->LoadFromXml(&bag);
    return view;
  }
  wxColour At(int x, int y) {
    // Reads the off-screen bitmap, not the screen. A bitmap should not be converted while it is
    // selected into a memory DC, so it is taken out first and put back afterwards, or later
    // painting would miss it.
    FView->FMemoryDC.SelectObject(wxNullBitmap);
    const wxImage image = FView->FBitmap.ConvertToImage();
    FView->FMemoryDC.SelectObject(FView->FBitmap);
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  }
  // Middle of row r as drawn at the current scroll position, at x.
  int RowY(int r) const {
    // With a rows top of 21, a line height of 20 and no scrolling, row 2 gives 21 + 40 + 10 = 71.
    // The result can lie outside the visible area if the row is scrolled away, so tests scroll
    // first or use a row near the top.
    return FView->GetRowsTop() + r * FView->FLineHeight - static_cast<int>(FView->FVScroll.GetDataOffset()) +
           FView->FLineHeight / 2;
  }
  // Press and release at one point, because a part of the click handling waits for the release.
  void Click(int x, int y, int modifiers = 0) {
    FView->HandleInput(PlaylistMouse(0, 1, x, y, modifiers));
    FView->HandleInput(PlaylistMouse(1, 1, x, y, modifiers));
  }
  // Bit i stands for row i, so rows 3 to 7 give 0xF8. The limit of 30 rows keeps the shift inside
  // a positive int.
  int Selected() const {
    int bits = 0;
    for (int i = 0; i < FList.GetCount() && i < 30; ++i)
      if (FList.GetElement(i)->FSelected) bits |= 1 << i;
    return bits;
  }

  hmtest::TempFolder FFolder;
  QVMainWindow* FMain = nullptr;
  CQVPlaylist* FView = nullptr;
  CQVAbstractList FList;
};

}  // namespace

TEST_F(CQVPlaylistTest, PaintsCursorGridThumbAndSortTriangle) {
  const int b = FView->FBarSize, w = 300;
  // More than 10 pixels a line makes 20 rows at least 220 pixels high, more than the 200 of the
  // view, so the scrolling checks below have something to scroll.
  EXPECT_GT(FView->FLineHeight, 10);
  EXPECT_EQ(FView->FBarSize, FView->FLineHeight - 1);
  // At does not trigger a paint and no events are processed here, so SetMainCursor has to redraw
  // the bitmap before it returns.
  FView->SetMainCursor(2);
  EXPECT_EQ(At(10, RowY(2)), kCursor);       // cursor fill
  EXPECT_EQ(At(10, RowY(3)), kBackground);   // a plain row shows the picture
  EXPECT_EQ(At(61, RowY(5)), kGrid);         // separator after column 0 (1 + 60)
  EXPECT_EQ(At(w - b + 4, b + 5), kSlider);  // vertical thumb at the top
  EXPECT_EQ(At(w - b, b + 30), kGrid);       // left edge of the vertical bar

  FView->SetMainCursor(19);  // scrolled to the end: the thumb leaves the top
  EXPECT_NE(At(w - b + 4, b + 5), kSlider);
  EXPECT_EQ(At(10, RowY(19)), kCursor);

  FView->SortByColumn(kColumnTitle, 1, 0);  // ascending triangle on column 1
  // Column 1 starts at 62, after the separator at 61, and is 150 wide, so r is 213. The triangle
  // is probed 6 and 8 pixels left of that. Ascending, its edge runs outwards going down: at c it
  // passes r - 6, at c + 2 it has reached r - 8.
  const int r = 62 + 150 + 1, c = b / 2;
  EXPECT_EQ(At(r - 6, c), kBorder);
  EXPECT_EQ(At(r - 8, c), kFill);
  EXPECT_EQ(At(r - 8, c + 2), kBorder);
  // Upside down now: the wide line near the top covers r - 8 at c + 1, while two pixels lower the
  // edge has moved in to r - 6 and r - 8 shows header fill again.
  FView->SortByColumn(kColumnTitle, 0, 0);  // descending: the wide line on top
  EXPECT_EQ(At(r - 8, c + 1), kBorder);
  EXPECT_EQ(At(r - 6, c + 3), kBorder);
  EXPECT_EQ(At(r - 8, c + 3), kFill);
}

TEST_F(CQVPlaylistTest, EmptyListAndNoListPaintNothingBroken) {
  CQVAbstractList empty;
  FView->SetList(&empty, 0);
  const int b = FView->FBarSize;
  // Total 0: the thumb is as long as the track.
  EXPECT_EQ(At(300 - b + 4, 200 - b - 4), kSlider);
  FView->SetList(nullptr, 0);
  EXPECT_EQ(FView->GetSelectedCount(), 0);
  EXPECT_EQ(FView->GetFirstSelected(), -1);
  EXPECT_EQ(FView->GetSortDirection(), -1);
  EXPECT_EQ(FView->GetElement(0), nullptr);
  // These three have no expectation: they pass if a press, a key and a menu command return
  // normally without a list.
  FView->HandleInput(PlaylistMouse(0, 1, 10, 40));
  FView->HandleInput(Key(WXK_DOWN));
  FView->RunMenuCommand(kMenuSetAsNext);
}

TEST_F(CQVPlaylistTest, ClicksMoveTheCursorAndSelect) {
  Click(10, RowY(3));
  EXPECT_EQ(FList.GetMainCursor(), 3);
  Click(10, RowY(5), kCtrl);  // nothing selected: main cursor row, then row 5
  EXPECT_EQ(Selected(), (1 << 3) | (1 << 5));
  EXPECT_EQ(FList.GetMainCursor(), -1);
  // Bits 3 to 7 are 0x08 + 0x10 + 0x20 + 0x40 + 0x80 = 0xF8. Unlike the Ctrl click, which left no
  // main cursor, the Shift click sets it to the clicked row.
  Click(10, RowY(7), kQVModShift);  // range from the first selected to 7
  EXPECT_EQ(Selected(), 0xF8);
  EXPECT_EQ(FList.GetMainCursor(), 7);
  // A plain press on a selected row keeps the selection until the release.
  FView->HandleInput(PlaylistMouse(0, 1, 10, RowY(4)));
  EXPECT_EQ(FList.GetSelectedCount(), 5);
  // The release without a drag settles the pending click: five selected rows become none, and the
  // pressed row 4 takes the main cursor.
  FView->HandleInput(PlaylistMouse(1, 1, 10, RowY(4)));
  EXPECT_EQ(FList.GetSelectedCount(), 0);
  EXPECT_EQ(FList.GetMainCursor(), 4);

  FView->FUserData = 111;
  FView->FActivateCallback = [](int v, int u, int d) { g_activated.insert(g_activated.end(), {v, u, d}); };
  FView->HandleInput(PlaylistMouse(2, 1, 10, RowY(6)));  // not the main cursor: nothing
  EXPECT_TRUE(g_activated.empty());
  // The deck travels in the event itself, so the callback gets row 4, the view's user data 111 and
  // deck 2.
  QVInputEvent dbl = PlaylistMouse(2, 1, 10, RowY(4));
  dbl.deck = 2;
  FView->HandleInput(dbl);
  EXPECT_EQ(g_activated, (std::vector<int>{4, 111, 2}));
}

TEST_F(CQVPlaylistTest, WheelHeaderAndBorderDrag) {
  const int l = FView->FLineHeight, b = FView->FBarSize;
  QVInputEvent wheel = PlaylistMouse(6, 0, 10, 50);
  wheel.status = -120;
  FView->HandleInput(wheel);
  // One notch down scrolls two and a half lines. The division truncates like the cast: a line
  // height of 15 gives 37.5, and both sides become 37.
  EXPECT_EQ(static_cast<int>(FView->FVScroll.GetDataOffset()), (5 * l) / 2);
  wheel.status = 120;
  FView->HandleInput(wheel);
  FView->HandleInput(wheel);
  EXPECT_EQ(static_cast<int>(FView->FVScroll.GetDataOffset()), 0);  // the paint clamps it

  // With the default widths, x 100 lies in column 1, which spans 62 to 211, and half the bar size
  // is a height inside the header.
  Click(100, b / 2);  // header of column 1: ascending, then descending
  EXPECT_EQ(FList.GetSortColumn(), kColumnTitle);
  EXPECT_EQ(FList.GetSortDirection(), 1);
  Click(100, b / 2);
  EXPECT_EQ(FList.GetSortDirection(), -1);
  EXPECT_EQ(FList.GetElement(0)->GetText(kColumnTitle), "Title 19");
  Click(30, b / 2);  // column 0 never sorts
  EXPECT_EQ(FList.GetSortColumn(), kColumnTitle);

  // The border between columns 0 and 1 (x 61) dragged 30 pixels right.
  FView->HandleInput(PlaylistMouse(0, 1, 61, b / 2));
  FView->HandleInput(PlaylistMouse(5, 0, 91, b / 2));
  FView->HandleInput(PlaylistMouse(1, 1, 91, b / 2));
  // The old width 60 plus the 30 pixels moved.
  EXPECT_EQ(FList.GetColumn(0).FWidth, 90);
  EXPECT_EQ(FList.GetSortDirection(), -1);  // a border press does not sort
  FView->HandleInput(PlaylistMouse(0, 1, 91, b / 2));
  // 80 pixels to the left would leave 90 - 80 = 10, so the width stops at 60.
  FView->HandleInput(PlaylistMouse(5, 0, 11, b / 2));  // not below the minimum width
  FView->HandleInput(PlaylistMouse(1, 1, 11, b / 2));
  EXPECT_EQ(FList.GetColumn(0).FWidth, 60);

  // From here on dialogs go to this object, which records them in FCalls. A click on a locked
  // header leads to one such call, and the descending order from before stays.
  hmtest::AnsweringDialogGateway gateway;
  FList.FColumnSortingLocked = 1;
  Click(100, b / 2);
  ASSERT_EQ(gateway.FCalls.size(), 1u);
  EXPECT_EQ(FList.GetSortDirection(), -1);
  EXPECT_EQ(FView->FLeftDown, 0);
}

TEST_F(CQVPlaylistTest, ThumbDragsAndArrowHold) {
  const int b = FView->FBarSize;
  // The middle of the vertical bar, a few pixels below the top of its track, where the thumb sits
  // while nothing is scrolled.
  FView->HandleInput(PlaylistMouse(0, 1, 300 - b / 2, b + 5));  // on the vertical thumb
  FView->HandleInput(PlaylistMouse(5, 0, 300 - b / 2, b + 25));
  FView->HandleInput(PlaylistMouse(1, 1, 300 - b / 2, b + 25));
  EXPECT_GT(FView->FVScroll.GetDataOffset(), 0);
  const double offset = FView->FVScroll.GetDataOffset();
  // The right button drags too, but the thumb goes back at the release.
  FView->HandleInput(PlaylistMouse(0, 3, 300 - b / 2, b + 25));
  FView->HandleInput(PlaylistMouse(5, 0, 300 - b / 2, b + 60));
  FView->HandleInput(PlaylistMouse(1, 3, 300 - b / 2, b + 60));
  EXPECT_DOUBLE_EQ(FView->FVScroll.GetDataOffset(), offset);
  // The bottom arrow held scrolls on each tick.
  FView->HandleInput(PlaylistMouse(0, 1, 300 - b / 2, 198));
  FView->AutoScrollTick();
  FView->AutoScrollTick();
  EXPECT_DOUBLE_EQ(FView->FVScroll.GetDataOffset(), offset + 2 * std::max(2, FView->FLineHeight / 4));
  FView->HandleInput(PlaylistMouse(1, 1, 300 - b / 2, 198));
  // The tick after the release must change nothing, so the expected offset is the same as before.
  FView->AutoScrollTick();
  EXPECT_DOUBLE_EQ(FView->FVScroll.GetDataOffset(), offset + 2 * std::max(2, FView->FLineHeight / 4));
  // A lost capture ends both presses and every drag state.
  FView->HandleInput(PlaylistMouse(0, 1, 300 - b / 2, b + 25));
  FView->HandleInput(PlaylistMouse(0, 3, 10, RowY(1)));
  wxMouseCaptureLostEvent lost;
  FView->OnCaptureLost(lost);
  EXPECT_EQ(FView->FLeftDown, 0);
  EXPECT_EQ(FView->FRightDown, 0);
  EXPECT_EQ(FView->FVThumbPressY, 0);
  EXPECT_EQ(FView->FClickPending, 0);
}

TEST_F(CQVPlaylistTest, KeyTable) {
  FView->SetMainCursor(5);
  struct Step {
    int key, modifiers, character, main, selected;
  };
  // Whole rows that fit. With 160 pixels and a line height of 20 that is 8, and page down from row
  // 0 lands on row 7.
  const int rows = FView->GetRowsHeight() / FView->FLineHeight;
  // The steps share one list, so each starts from the cursor and selection the one before left; a
  // new step in the middle changes what follows. 0xFFFFF is all 20 rows. Ctrl+A a second time
  // clears them again, and Insert at row 0 moves to row 1 with both rows selected, bits 0 and 1.
  const Step steps[] = {
      {WXK_DOWN, 0, 32, 6, 0},
      {WXK_UP, 0, 32, 5, 0},
      {WXK_DOWN, kQVModShift, 32, 6, (1 << 5) | (1 << 6)},
      {WXK_UP, 0, 32, 5, 0},  // a plain move clears the selection
      {WXK_END, 0, 32, 19, 0},
      {WXK_DOWN, 0, 32, 19, 0},  // clamped
      {WXK_HOME, 0, 32, 0, 0},
      {WXK_PAGEDOWN, 0, 32, rows - 1, 0},
      {WXK_PAGEUP, 0, 32, 0, 0},
      {'A', kCtrl, 'a', 0, 0xFFFFF},
      {'A', kCtrl, 'a', 0, 0},
      {WXK_INSERT, 0, 32, 1, 3},
  };
  for (const Step& s : steps) {
    FView->HandleInput(Key(s.key, s.modifiers, s.character));
    EXPECT_EQ(FList.GetMainCursor(), s.main) << s.key;
    EXPECT_EQ(Selected(), s.selected) << s.key;
  }
  FView->SelectAll(1);
  FView->HandleInput(Key(WXK_RETURN));
  // Row 1 is where the Insert step left the main cursor.
  EXPECT_EQ(FList.GetNextCursor(), 1);
  // Font size keys: "+" up to 10, "0" resets, "-" not below 0.
  const int line = FView->FLineHeight;
  // Twelve presses, two more than the limit, to show that the value stops at 10.
  for (int i = 0; i < 12; ++i) FView->HandleInput(Key('+', 0, '+'));
  EXPECT_EQ(FView->FFontAdjust, 10);
  EXPECT_GT(FView->FLineHeight, line);
  FView->HandleInput(Key('0', 0, '0'));
  EXPECT_EQ(FView->FFontAdjust, 0);
  EXPECT_EQ(FView->FLineHeight, line);
  FView->HandleInput(Key('-', 0, '-'));
  EXPECT_EQ(FView->FFontAdjust, 0);
  // Ctrl+Down moves the element; unhandled keys go to the key callback.
  FView->SetMainCursor(0);
  FView->HandleInput(Key(WXK_DOWN, kCtrl));
  EXPECT_EQ(FList.GetElement(1)->GetText(kColumnTitle), "Title 00");
  FView->FKeyCallback = [](int key, int, int) { g_keys.push_back(key); };
  // The callback receives the key code 'Q', not the character 'q'.
  FView->HandleInput(Key('Q', 0, 'q'));
  EXPECT_EQ(g_keys, std::vector<int>{'Q'});
  // Delete: asks with a selection; Ctrl removes nothing; locked removes nothing.
  hmtest::AnsweringDialogGateway gateway;
  FView->SelectRange(0, 1, 1);
  // One gateway call is made even with Ctrl, yet all 20 rows stay.
  FView->HandleInput(Key(WXK_DELETE, kCtrl));
  EXPECT_EQ(FList.GetCount(), 20);
  EXPECT_EQ(gateway.FCalls.size(), 1u);
  // An answer of 0 declines and 1 agrees, so the two selected rows go only with the second Delete:
  // 20 - 2 = 18.
  gateway.FConfirmAnswer = 0;
  FView->HandleInput(Key(WXK_DELETE));
  EXPECT_EQ(FList.GetCount(), 20);
  gateway.FConfirmAnswer = 1;
  FView->HandleInput(Key(WXK_DELETE));
  EXPECT_EQ(FList.GetCount(), 18);
  FView->SetLocked(1);
  FView->SetMainCursor(0);
  FView->HandleInput(Key(WXK_DELETE));
  EXPECT_EQ(FList.GetCount(), 18);
}

TEST_F(CQVPlaylistTest, MenuCommandsNameTheirOwnView) {
  FView->SetMainCursor(4);
  FView->RunMenuCommand(kMenuSetAsNext);
  EXPECT_EQ(FList.GetNextCursor(), 4);
  // Decks count from zero in the hooks: deck C arrives as 2, and deck A further down as 0.
  FView->RunMenuCommand(kMenuLoadDeckC);
  FView->RunMenuCommand(kMenuPrelisten);
  // The second view gets user data 111 and its menu passes it on.
  CQVPlaylist* second = NewView();
  CQVAbstractList other;
  FillList(other, 3, "Other ");
  second->SetList(&other, 0);
  second->SetUserData(111);
  second->RunMenuCommand(kMenuLoadDeckA);
  second->RunMenuCommand(kMenuAnalyze);
  second->RunMenuCommand(kMenuClearList);
  // An assertion that stops the test, since the lines below index g_hooks up to 4. The calls come
  // in command order, two from the first view and three from the second.
  ASSERT_EQ(g_hooks.size(), 5u);
  EXPECT_STREQ(g_hooks[0].what, "load");
  EXPECT_EQ(g_hooks[0].userData, -1);
  EXPECT_EQ(g_hooks[0].deck, 2);
  // The preview hook gets 10 as user data, although the load from the same view passed -1.
  EXPECT_STREQ(g_hooks[1].what, "preview");
  EXPECT_EQ(g_hooks[1].userData, 10);
  EXPECT_EQ(g_hooks[1].value, -1);
  EXPECT_EQ(g_hooks[2].userData, 111);
  EXPECT_EQ(g_hooks[2].deck, 0);
  EXPECT_EQ(g_hooks[3].userData, 111);
  EXPECT_EQ(g_hooks[4].userData, 111);

  // Column menu: lock flags and column visibility; captions that may not be
  // hidden stay.
  FView->RunMenuCommand(kMenuLockColumnSorting);
  EXPECT_EQ(FList.FColumnSortingLocked, 1);
  FView->RunMenuCommand(kMenuLockColumnSizes);
  EXPECT_EQ(FList.FColumnSizesLocked, 1);
  // The menu id of a column is its index added to kMenuFirstColumn. The command flips the
  // visibility and must also update the check mark in the menu.
  FView->RunMenuCommand(kMenuFirstColumn + kColumnGenre);
  EXPECT_EQ(FList.GetColumn(kColumnGenre).FVisible, 0);
  EXPECT_FALSE(FView->GetColumnMenu()->IsChecked(kMenuFirstColumn + kColumnGenre));
  FView->RunMenuCommand(kMenuFirstColumn + kColumnTitle);
  EXPECT_EQ(FList.GetColumn(kColumnTitle).FVisible, 1);

  // Dead files: the count goes into the text without using it as a format.
  hmtest::AnsweringDialogGateway gateway;
  // All three rows of the second view name files under /music that the test did not create, so all
  // three count as missing.
  EXPECT_EQ(second->RemoveMissingFiles(), 3);
  ASSERT_EQ(gateway.FCalls.size(), 1u);
  EXPECT_TRUE(gateway.FCalls[0].message.Contains("3"));
}

TEST_F(CQVPlaylistTest, DeletingFilesTakesOnlyRegularFiles) {
  hmtest::AnsweringDialogGateway gateway;
  CQVAbstractList list;
  const std::string a = FFolder / "a.mp3", b = FFolder / "b.mp3", target = FFolder / "target.mp3",
                    link = FFolder / "link.mp3";
  // The target is written but gets no row of its own. It can only be reached through the link,
  // which shows whether deleting follows links.
  for (const std::string& p : {a, b, target}) hmtest::TempFolder::WriteFile(p, "x");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  for (const std::string& p : {a, link, b, std::string("/cd/track01.cda$")}) {
    TQVListElement e;
    e.SetText(kColumnFileName, wxString::FromUTF8(p.c_str()));
    list.InsertElement(e, -1, wxString());
  }
  FView->SetList(&list, 0);
  FView->SelectAll(0);
  gateway.FConfirmAnswer = 0;
  // Declined: the question already names the count and the first path, but rows and files stay.
  // The selection stays too, as the second call below works without selecting again.
  FView->DeleteSelectedFiles();
  ASSERT_EQ(gateway.FCalls.size(), 1u);
  EXPECT_TRUE(gateway.FCalls[0].message.Contains("4 files"));
  EXPECT_TRUE(gateway.FCalls[0].message.Contains(wxString::FromUTF8(a.c_str())));
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(::access(a.c_str(), F_OK), 0);

  gateway.FConfirmAnswer = 1;
  FView->DeleteSelectedFiles();
  EXPECT_NE(::access(a.c_str(), F_OK), 0);
  EXPECT_NE(::access(b.c_str(), F_OK), 0);
  struct stat st;
  // lstat looks at the link itself and access follows it to the target, so both calls are needed
  // to show that neither was removed.
  EXPECT_EQ(::lstat(link.c_str(), &st), 0);  // the link stays, and so does its target
  EXPECT_EQ(::access(target.c_str(), F_OK), 0);
  // The rows were a, link, b and the CD track. Rows 0 and 2 are gone, so the link moves up to row
  // 0, and the two that remain are still selected.
  ASSERT_EQ(list.GetCount(), 2);  // the rows whose files stayed
  EXPECT_EQ(list.GetElement(0)->GetPath(), wxString::FromUTF8(link.c_str()));
  EXPECT_EQ(list.GetSelectedCount(), 2);

  // Not while a search across lists shows other lists' rows.
  TQVListSlot slots[2] = {{&list}, {&FList}};
  list.SetSearchFilter("title", 1, slots, 2, -1);
  const size_t asked = gateway.FCalls.size();
  FView->SelectAll(0);
  FView->DeleteSelectedFiles();
  // Exactly one more call, and it is a message instead of a question, so the user is told and not
  // asked. Clearing the filter then brings back the list's own two rows.
  EXPECT_EQ(gateway.FCalls.size(), asked + 1);
  EXPECT_EQ(gateway.FCalls.back().kind, hmtest::AnsweringDialogGateway::Kind::Message);
  list.ClearSearchFilter();
  EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(CQVPlaylistTest, DropsInsertAtTheRowOrAppendTheSelection) {
  TQVListElement dropped;
  dropped.SetText(kColumnTitle, "Dropped");
  // The new row takes index 3 and pushes the old row 3 down, giving 21 rows.
  FView->OnListElementDropped(&dropped, 10, RowY(3), 0, nullptr);
  EXPECT_EQ(FList.GetElement(3)->GetText(kColumnTitle), "Dropped");
  EXPECT_EQ(FList.GetMainCursor(), 3);
  // 40 lines further down is past the last row, so this one is appended at index 21.
  FView->OnListElementDropped(&dropped, 10, RowY(3) + 40 * FView->FLineHeight, 0, nullptr);
  EXPECT_EQ(FList.GetCount(), 22);
  EXPECT_EQ(FList.GetElement(21)->GetText(kColumnTitle), "Dropped");
  EXPECT_EQ(FList.GetMainCursor(), 21);

  CQVPlaylist* second = NewView();
  CQVAbstractList other;
  FillList(other, 5, "Other ");
  second->SetList(&other, 0);
  // Selected in the order 3, 1, but they must arrive in list order, 01 before 03.
  second->SelectElement(3, 1);
  second->SelectElement(1, 1);
  // With multi set, the selected rows of the source view are copied and the passed element is not
  // used. They go to the end, 22 + 2 = 24, although the position is that of row 0, and the copies
  // arrive unselected.
  FView->OnListElementDropped(&dropped, 10, RowY(0), 1, second);
  ASSERT_EQ(FList.GetCount(), 24);
  EXPECT_EQ(FList.GetElement(22)->GetText(kColumnTitle), "Other 01");
  EXPECT_EQ(FList.GetElement(23)->GetText(kColumnTitle), "Other 03");
  EXPECT_EQ(FList.GetElement(23)->FSelected, 0);

  FView->SetLocked(1);
  FView->OnListElementDropped(&dropped, 10, RowY(0), 0, nullptr);
  EXPECT_EQ(FList.GetCount(), 24);
  // The view passed in is the one asked to take the drop: FView refuses while locked, the unlocked
  // second view agrees.
  EXPECT_EQ(CQVPlaylist::AcceptDrop(0, 0, wxDragCopy, FView, -1), wxDragNone);
  EXPECT_EQ(CQVPlaylist::AcceptDrop(0, 0, wxDragCopy, second, -1), wxDragCopy);
}

namespace {
CQVPlaylist* g_dropOn = nullptr;
std::vector<unsigned char> g_payload;
// Starts as an error, so the check for wxDragNone fails if the fake drag does not run at all.
wxDragResult g_ownResult = wxDragError;
// A drag as the toolkit runs it inside this process: the payload leaves the
// source's data object as bytes and reaches the target's data object.
wxDragResult FakeDrag(wxWindow* window, CQVDndObject_TQVListElement& object) {
  g_payload.assign(kDragPayloadSize, 0);
  EXPECT_TRUE(object.GetDataHere(g_payload.data()));
  auto* source = static_cast<CQVPlaylist*>(window);
  // Asked in the middle of the drag, when the source view must turn down its own row.
  g_ownResult = CQVPlaylist::AcceptDrop(0, 0, wxDragMove, source, -1);
  CQVDndObject* data = g_dropOn->FDropTarget->Data();
  if (!data->SetData(wxDataFormat(kListElementFormatId), g_payload.size(), g_payload.data())) return wxDragNone;
  // A position far below the rows, so the element is appended to the target's list.
  return g_dropOn->FDropTarget->Deliver(10, 1000, wxDragMove);
}
}  // namespace

TEST_F(CQVPlaylistTest, DragCarriesATokenOnlyWhileItRuns) {
  CQVPlaylist* second = NewView();
  CQVAbstractList other;
  second->SetList(&other, 0);
  g_dropOn = second;
  // FRunDrag is static and shared by all views, so the old value is kept and put back right after
  // the one drag.
  auto previous = CQVPlaylist::FRunDrag;
  // The payload can only be written and read between BeginDrag and EndDrag, so the whole transfer
  // has to happen inside this pair.
  CQVPlaylist::FRunDrag = [](wxWindow* w, CQVDndObject_TQVListElement& o) {
    o.BeginDrag();
    const wxDragResult result = FakeDrag(w, o);
    o.EndDrag();
    return result;
  };
  // Press on row 2, move more than 10 pixels: the drag runs and drops a copy.
  FView->HandleInput(PlaylistMouse(0, 1, 10, RowY(2)));
  FView->HandleInput(PlaylistMouse(5, 0, 30, RowY(2)));
  CQVPlaylist::FRunDrag = previous;
  EXPECT_EQ(g_ownResult, wxDragNone);  // the source refuses its own drag
  // The drag ran inside HandleInput and no release event was sent, so the view has to clear its
  // drag and button state when the drag returns.
  EXPECT_EQ(FView->FIsDragSource, 0);
  EXPECT_EQ(FView->FLeftDown, 0);
  ASSERT_EQ(other.GetCount(), 1);
  EXPECT_EQ(other.GetElement(0)->GetText(kColumnTitle), "Title 02");
  // No address in the payload: 8 bytes of token, multi 0, deck -1.
  ASSERT_EQ(g_payload.size(), 16u);
  EXPECT_EQ(ReadDragPayload(g_payload.data()).multi, 0);
  EXPECT_EQ(ReadDragPayload(g_payload.data()).deck, -1);

  // The same bytes after the drag ended, a foreign token and a wrong length
  // are refused.
  CQVDndObject* data = second->FDropTarget->Data();
  const wxDataFormat format(kListElementFormatId);
  EXPECT_FALSE(data->FElement->SetData(16, g_payload.data()));
  TQVListElement e;
  // A second drag, started by hand, gives a valid payload to compare the refused ones with. The
  // receiver finds the source view again from the token.
  CQVDndObject_TQVListElement running(&e, 0, FView, -1);
  running.BeginDrag();
  unsigned char bytes[16];
  ASSERT_TRUE(running.GetDataHere(bytes));
  EXPECT_TRUE(data->FElement->SetData(16, bytes));
  EXPECT_EQ(data->FElement->FSource, FView);
  unsigned char foreign[16];
  std::memcpy(foreign, bytes, 16);
  // XOR with a nonzero value always changes the byte, so this token differs from the running one
  // in its first byte.
  foreign[0] ^= 0x5A;
  EXPECT_FALSE(data->FElement->SetData(16, foreign));
  EXPECT_FALSE(data->FElement->SetData(12, bytes));
  EXPECT_FALSE(data->FElement->SetData(16, nullptr));
  running.EndDrag();
  EXPECT_FALSE(running.GetDataHere(bytes));
  CQVDndObject_TQVListElement empty(nullptr, 0, nullptr, -1);
  empty.BeginDrag();
  EXPECT_FALSE(empty.GetDataHere(bytes));  // no element, no payload
}

TEST_F(CQVPlaylistTest, DroppedFilesReachTheInstalledCallbackOnly) {
  // Static so that the lambda can use it without a capture, and cleared because it outlives one
  // run of the test.
  static std::vector<wxString> names;
  names.clear();
  CQVDndObject* data = FView->FDropTarget->Data();
  wxFileDataObject files;
  files.AddFile("/music/a.mp3");
  const size_t size = files.GetDataSize();
  std::vector<char> buffer(size);
  ASSERT_TRUE(files.GetDataHere(buffer.data()));
  // The file names pass through their byte form, as in a real drop, so the target's own data
  // object has to decode them.
  ASSERT_TRUE(data->SetData(wxDataFormat(wxDF_FILENAME), size, buffer.data()));
  EXPECT_EQ(FView->FDropTarget->Deliver(1, 1, wxDragCopy), wxDragCopy);
  EXPECT_TRUE(names.empty());  // nothing installed yet
  FView->SetFileDropCallback([](const wxArrayString& n, void*, int) {
    for (const wxString& s : n) names.push_back(s);
  });
  // The data object still holds the names from above. One entry in the result shows that the first
  // delivery was not kept for later.
  FView->FDropTarget->Deliver(1, 1, wxDragCopy);
  EXPECT_EQ(names, std::vector<wxString>{"/music/a.mp3"});
}

// Sources may be compiled together: the macro ends with this file.
#undef HOOK
