/*
 * Turns input into state changes and callbacks, and draws the look that fits the state.
 * LoadFromXml fills the position and colour tables, which are indexed by look; HandleInput updates
 * the pressed, hover and switch flags through PressStep and ReleaseStep; Draw reduces those flags
 * to one look and one label colour and paints into the control's bitmap. Callbacks raised by input
 * carry the deck of the event, while SetState passes the button's own deck.
 */
#include "skin/controls/CQVButton.h"

#include <wx/brush.h>
#include <wx/font.h>
#include <wx/pen.h>

#include "common/DebugLog.h"
#include "common/QVAttributeBag.h"
#include "skin/drawing/SkinColours.h"
#include "skin/drawing/SkinControlStyle.h"
#include "skin/drawing/SkinTextDrawing.h"

namespace {

// Position attributes in look order, and the look each falls back to
// (-1: the element's own position).
struct LookAttributes {
  const char* x;
  const char* y;
  int fallback;
};
constexpr LookAttributes kLookAttributes[kButtonLookCount] = {
    {"upx", "upy", -1},          {"overx", "overy", kButtonUp},
    {"downx", "downy", kButtonOver}, {"selx", "sely", -1},
    {"overselx", "oversely", kButtonSel}, {"downselx", "downsely", kButtonOverSel},
};
constexpr const char* kBackColourNames[kButtonLookCount] = {
    "backcolor", "backcolorover", "backcolordown", "backcolorsel", "backcoloroversel", "backcolordownsel"};
constexpr const char* kBorderColourNames[kButtonLookCount] = {
    "bordercolor",    "bordercolorover",    "bordercolordown",
    "bordercolorsel", "bordercoloroversel", "bordercolordownsel"};
constexpr const char* kFontColourNames[3] = {"fontcolor", "fontcolorpressed", "fontcolorswitched"};

}  // namespace

TQVButtonVisual GetButtonVisualState(int selected, int pressed, int hover) {
  if (selected) {
    if (pressed) return {kButtonDownSel, kLabelSwitched};
    return {hover ? kButtonOverSel : kButtonSel, kLabelSwitched};
  }
  if (pressed) return {kButtonDown, kLabelPressed};
  return {hover ? kButtonOver : kButtonUp, kLabelNormal};
}

// Example for the split: on a 60 x 40 button a label 70 wide and 12 high exceeds 54. With halves
// 30 and 32 wide, x1 is 16 and x2 is 15; y1 is (20 - 12) / 2 + 3 + 1 = 8 and y2 is 4 + 20 - 3 + 1
// = 22. The pressed shift applies to the single line only.
TQVButtonLabelPlacement PlaceButtonLabel(const std::string& label, int width, int height,
                                         int pressed, const QVTextMeasure& measure) {
  TQVButtonLabelPlacement placement;
  int w = 0;
  int h = 0;
  measure(label, w, h);
  if (w > width - 6) {
    // Cutting at a blank byte cannot break a UTF-8 character. Without a blank the whole label
    // becomes line1 on the upper half and line2 stays empty.
    const size_t blank = label.find(' ');
    placement.lines = 2;
    placement.line1 = label.substr(0, blank);
    placement.line2 = blank == std::string::npos ? std::string() : label.substr(blank + 1);
    int w1 = 0;
    int w2 = 0;
    int unused = 0;
    measure(placement.line1, w1, unused);
    measure(placement.line2, w2, unused);
    placement.x1 = (width - w1) / 2 + 1;
    placement.y1 = (height / 2 - h) / 2 + h / 4 + 1;
    placement.x2 = (width - w2) / 2 + 1;
    placement.y2 = (height / 2 - h) / 2 + height / 2 - h / 4 + 1;
    return placement;
  }
  placement.line1 = label;
  placement.x1 = (width - w) / 2 + (pressed ? 1 : 0);
  placement.y1 = (height - h) / 2 + (pressed ? 1 : 0);
  return placement;
}

CQVButton::CQVButton(wxWindow* parent, int controlId, int deck, wxWindowID windowId)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, windowId) {}

CQVButton::~CQVButton() {
  // Cleared first so that Draw returns at once from here on and does not use the font being
  // released.
  FIsDrawable = 0;
  FreeSkinControlFont(FMemoryDC, FLabelFont, FTextGraphics, FTextFont);
}

void CQVButton::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  // The text pair draws on the old bitmap, which the base replaces.
  ReleaseGdiPlusText(FTextGraphics, FTextFont);
  QVCustomControl::LoadFromXml(bag);

  FSwitchMode = bag->GetBool("isswitch", 0);
  const int posX = bag->GetInt("posx", -1);
  const int posY = bag->GetInt("posy", -1);
  // Each fallback names an earlier look, so its position is already resolved when it is needed;
  // keep that order when changing the table. With only upx=20 and overx=40 given, the down look
  // gets 40, while the three selected looks get posx. A value of -1 counts as not given.
  for (int look = 0; look < kButtonLookCount; ++look) {
    const LookAttributes& names = kLookAttributes[look];
    const int fallbackX = names.fallback < 0 ? posX : FLookX[names.fallback];
    const int fallbackY = names.fallback < 0 ? posY : FLookY[names.fallback];
    FLookX[look] = bag->GetInt(names.x, -1);
    FLookY[look] = bag->GetInt(names.y, -1);
    if (FLookX[look] == -1) FLookX[look] = fallbackX;
    if (FLookY[look] == -1) FLookY[look] = fallbackY;
  }
  FLeftPressed = 0;
  FRightPressed = 0;
  FHover = 0;

  for (int i = 0; i < 3; ++i) FFontColour[i] = ReadSkinColour(*bag, kFontColourNames[i]);
  FShowLabel = bag->GetBool("showlabel", 0);
  for (int look = 0; look < kButtonLookCount; ++look) {
    FBackColour[look] = ReadSkinColour(*bag, kBackColourNames[look]);
    FBorderColour[look] = ReadSkinColour(*bag, kBorderColourNames[look]);
  }

  // Comes after the base load because the text pair is tied to the bitmap that load creates.
  LoadSkinControlFont(FMemoryDC, *bag, FLabelFont, FTextGraphics, FTextFont);
  FinishLoad();
}

// The switch toggles on the press, not on the release, and before the redraw and the callback, so
// both see the new state. The release callback later reports that same state.
void CQVButton::PressStep(int& pressed, QVControlCallback callback, int deck) {
  pressed = 1;
  if (FSwitchMode) FState = FState == 0 ? 1 : 0;
  RedrawNow();
  CallBack(callback, FState, deck);
}

// The callback runs only if the press was registered here. A button let go after the pointer has
// left stays silent, because leaving already reported the release.
void CQVButton::ReleaseStep(int& pressed, QVControlCallback callback, int deck) {
  const int was = pressed;
  pressed = 0;
  RedrawNow();
  if (was) CallBack(callback, FState, deck);
}

void CQVButton::HandleInput(QVInputEvent event) {
  const int deck = event.deck;
  const int lookChanges = FGraphicsMode != 0 || FLookY[kButtonUp] != FLookY[kButtonOver];
  switch (event.kind) {
    case 0:
      if (event.button == 1) PressStep(FLeftPressed, FPressCallback, deck);
      else if (event.button == 3) PressStep(FRightPressed, FRightPressCallback, deck);
      break;
    case 1:
      if (event.button == 1) ReleaseStep(FLeftPressed, FReleaseCallback, deck);
      else if (event.button == 3) ReleaseStep(FRightPressed, FRightReleaseCallback, deck);
      break;
    case 2:
      CallBack(FDoubleClickCallback, FState, deck);
      break;
    case 3:
      // While the highlight is forced, enter and leave must not change FHover, or the forced look
      // would be lost.
      if (!FHighlight) FHover = 1;
      if (lookChanges) RedrawNow();
      break;
    case 4: {
      if (!FHighlight) FHover = 0;
      const int wasPressed = FLeftPressed || FRightPressed;
      // Leaving with a button held counts as its release, so each press the owner saw is followed
      // by a release. The flags are cleared afterwards, which keeps the real release from being
      // reported twice.
      if (FLeftPressed) CallBack(FReleaseCallback, FState, deck);
      if (FRightPressed) CallBack(FRightReleaseCallback, FState, deck);
      if (wasPressed || lookChanges) {
        FLeftPressed = 0;
        FRightPressed = 0;
        RedrawNow();
      }
      break;
    }
    case 9:
      DebugLog("button mt_CHAR");
      break;
    case 10: {
      // The record carries the channel in a word of its own; a status with
      // the channel still in its low bits counts the same.
      const int status = event.status & 0xF0;
      // A note-on with velocity 0 is a release by MIDI convention. Status 0x93, for example, is
      // masked to 0x90 and treated as a note-on.
      if (status == 0x90 && event.data2 > 0) {
        PressStep(FLeftPressed, FPressCallback, deck);
      } else if ((status == 0x90 && event.data2 == 0) || status == 0x80) {
        ReleaseStep(FLeftPressed, FReleaseCallback, deck);
      } else if (status == 0xB0) {
        // Simulated presses: both calls, no toggle, no redraw.
        CallBack(FPressCallback, FState, deck);
        CallBack(FReleaseCallback, FState, deck);
      }
      break;
    }
    case 11:
      // A complete press in one step: a switch toggles once and both callbacks get the new state.
      // The pressed flags stay untouched, so the pressed look is not shown.
      if (FSwitchMode) FState = FState == 0 ? 1 : 0;
      RedrawNow();
      CallBack(FPressCallback, FState, deck);
      CallBack(FReleaseCallback, FState, deck);
      break;
    default:
      break;
  }
}

void CQVButton::Draw() {
  if (!FIsDrawable) return;
  // FLit selects the switched-on look without touching FState, so a lit push button still reports
  // 0 to its callbacks.
  const TQVButtonVisual visual =
      GetButtonVisualState((FSwitchMode && FState != 0) || FLit, FLeftPressed || FRightPressed, FHover);
  FPictureX = FLookX[visual.look];
  FPictureY = FLookY[visual.look];
  wxMemoryDC* skin = GetSkinDC();
  if (skin == nullptr || !FBitmap.IsOk()) return;
  if (FGraphicsMode == 1) {
    FMemoryDC.SetPen(wxPen(SkinColourOrBlack(FBorderColour[visual.look]), 1, wxPENSTYLE_SOLID));
    FMemoryDC.SetBrush(wxBrush(SkinColourOrBlack(FBackColour[visual.look]), wxBRUSHSTYLE_SOLID));
    FMemoryDC.DrawRectangle(0, 0, FWidth, FHeight);
    FMemoryDC.SetPen(wxNullPen);
    FMemoryDC.SetBrush(wxNullBrush);
  } else if (skin->IsOk()) {  // a surface without a picture has nothing to copy
    FMemoryDC.Blit(0, 0, FWidth, FHeight, skin, FPictureX, FPictureY, wxCOPY);
  }
  if (FShowLabel) DrawLabel(visual);
}

void CQVButton::DrawLabel(const TQVButtonVisual& visual) {
  const wxColour colour = SkinColourOrBlack(FFontColour[visual.labelColour]);
  // Measured with the same font pair that draws, so the centring matches the text as painted.
  const TQVButtonLabelPlacement placement = PlaceButtonLabel(
      FLabel, FWidth, FHeight, FLeftPressed || FRightPressed,
      [this](const std::string& text, int& width, int& height) {
        MeasureSkinText(FMemoryDC, FTextGraphics, FTextFont, wxString::FromUTF8(text), width, height);
      });
  DrawSkinText(FMemoryDC, FTextGraphics, FTextFont, placement.x1, placement.y1,
               wxString::FromUTF8(placement.line1), colour, -1, -1);
  if (placement.lines == 2)
    DrawSkinText(FMemoryDC, FTextGraphics, FTextFont, placement.x2, placement.y2,
                 wxString::FromUTF8(placement.line2), colour, -1, -1);
}

// Before loading, the value is stored for either kind of button, since the mode is not known yet.
// On a loaded push button the call does not redraw or notify, even with notify set.
void CQVButton::SetState(int value, int notify) {
  if (FIsDrawable && !FSwitchMode) {
    FState = 0;
    return;
  }
  FState = value;
  RedrawNow();
  if (notify) {
    CallBack(FPressCallback, FState, FOwnDeck);
    CallBack(FReleaseCallback, FState, FOwnDeck);
  }
}

int CQVButton::GetState() const { return FIsDrawable && !FSwitchMode ? 0 : FState; }

void CQVButton::SetLabel(const char* text) {
  FLabel = text ? text : "";
  RedrawNow();
}

// Turning it off also drops the hover look, even with the pointer over the button; the next enter
// event brings it back.
void CQVButton::SetHighlight(int on) {
  FHover = on;
  FHighlight = on;
  RedrawNow();
}

void CQVButton::SetLit(int on) {
  // Reduced to 0 or 1 first, so that a call with 2 while lit counts as no change.
  on = on ? 1 : 0;
  if (on == FLit) return;
  FLit = on;
  RedrawNow();
}

// LoadFromXml overwrites the mode from "isswitch", so a mode chosen by the program has to be set
// after loading.
void CQVButton::SetSwitchMode(int on) {
  FState = 0;
  FSwitchMode = on;
  RedrawNow();
}
