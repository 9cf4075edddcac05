/*
 * Draws one line of text over a back colour or a piece of the skin picture, and lets FScroller
 * decide where the text stands. LoadFromXml has to come first, since it makes the font that
 * measuring and drawing need; it ends by setting the current text again. SetText, ScrollStep and
 * SetScrollEnabled change the scroller's state and redraw, while Draw asks it for the position.
 * Presses go to callbacks and can restart a resting scroll.
 */
#include "skin/controls/CQVStaticText.h"

#include <wx/font.h>

#include "common/QVAttributeBag.h"
#include "skin/drawing/SkinColours.h"
#include "skin/drawing/SkinControlStyle.h"
#include "skin/drawing/SkinFonts.h"
#include "skin/drawing/SkinTextDrawing.h"

CQVStaticText::CQVStaticText(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY) {}

CQVStaticText::~CQVStaticText() {
  FreeSkinControlFont(FMemoryDC, FLabelFont, FTextGraphics, FTextFont);
}

void CQVStaticText::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  // The text pair draws on the old bitmap, which the base replaces.
  ReleaseGdiPlusText(FTextGraphics, FTextFont);
  QVCustomControl::LoadFromXml(bag);

  FUpX = bag->GetInt("upx", -1);
  FUpY = bag->GetInt("upy", -1);
  // An explicit upx wins; -1 counts as not set and falls back to the control's own position.
  if (FUpX == -1) FUpX = bag->GetInt("posx", -1);
  if (FUpY == -1) FUpY = bag->GetInt("posy", -1);
  FTransparent = bag->GetBool("transparent", 0);
  FBorderVisible = bag->GetBool("bordervisible", 0);
  char text[100];
  bag->GetString("fontalign", text, sizeof text, "");
  FScroller.SetConfiguredAlignment(GetSkinAlignment(text));
  FBackColour = ReadSkinColour(*bag, "backcolor");
  FFontColour = ReadSkinColour(*bag, "fontcolor");
  FTextPen = wxPen(SkinColourOrBlack(FFontColour), 1, wxPENSTYLE_SOLID);
  FBackPen = wxPen(SkinColourOrBlack(FBackColour), 1, wxPENSTYLE_SOLID);
  FBackBrush = wxBrush(SkinColourOrBlack(FBackColour), wxBRUSHSTYLE_SOLID);

  FFontSize = bag->GetInt("fontsize", -1);
  // Comes after the base class's load, because the text pair has to be made for the new bitmap.
  LoadSkinControlFont(FMemoryDC, *bag, FLabelFont, FTextGraphics, FTextFont);
  FinishLoad();
  // Measures the text again in the new font.
  const std::string current = FText;
  SetText(current.c_str());
}

void CQVStaticText::MeasureText(int& width, int& height) {
  width = height = 0;
  // Before the first load there is nothing to measure with.
  if (!FBitmap.IsOk() || FTextFont == nullptr) return;
  MeasureSkinText(FMemoryDC, FTextGraphics, FTextFont, wxString::FromUTF8(FText), width, height);
}

void CQVStaticText::SetText(const char* text) {
  // A null pointer counts as an empty text.
  FText = text ? text : "";
  int width = 0;
  int height = 0;
  // Without scrolling, the scroller is handed a size of 0 by 0; Draw measures for itself in either
  // case.
  if (FScroller.FEnabled) MeasureText(width, height);
  FScroller.NewText(width, height, FWidth);
  RedrawNow();
}

void CQVStaticText::SetScrollEnabled(int on) {
  // Read before SetEnabled, which may change both values.
  const int wasMoving = FScroller.FEnabled && FScroller.FOffset != 0;
  FScroller.SetEnabled(on);
  // A text stopped half-way goes back to its start at once.
  if (wasMoving && !on) RedrawNow();
}

void CQVStaticText::ScrollStep() {
  if (FScroller.Step(FWidth)) RedrawNow();
}

void CQVStaticText::HandleInput(QVInputEvent event) {
  if (event.kind == 0 && (event.button == 1 || event.button == 3)) {
    // A press sets a scroll that is enabled but at rest going again; one already running is left
    // alone.
    if (FScroller.FEnabled && !FScroller.FActive) {
      int width = 0;
      int height = 0;
      MeasureText(width, height);
      FScroller.Restart(width, FWidth);
    }
    CallBack(event.button == 1 ? FPressCallback : FRightPressCallback, -1, event.deck);
  } else if (event.kind == 1) {
    if (event.button == 1) CallBack(FReleaseCallback, -1, event.deck);
    else if (event.button == 3) CallBack(FRightReleaseCallback, -1, event.deck);
  }
}

void CQVStaticText::Draw() {
  if (!FIsDrawable || !FBitmap.IsOk()) return;
  if (FTransparent) {
    wxMemoryDC* skin = GetSkinDC();
    // Without a skin picture nothing is painted, and the bitmap keeps what it showed before.
    if (skin == nullptr || !skin->IsOk()) return;
    FMemoryDC.Blit(0, 0, FWidth, FHeight, skin, FUpX, FUpY, wxCOPY);
    // The outline below leaves the picture inside it alone.
    FMemoryDC.SetBrush(*wxTRANSPARENT_BRUSH);
  } else {
    FMemoryDC.SetPen(FBackPen);
    FMemoryDC.SetBrush(FBackBrush);
    FMemoryDC.DrawRectangle(0, 0, FWidth, FHeight);
  }
  // Has to come before the text: over a back colour the brush is still the back brush, so this
  // rectangle fills the inside again.
  if (FBorderVisible) {
    FMemoryDC.SetPen(wxPen(*wxRED, 1, wxPENSTYLE_SOLID));
    FMemoryDC.DrawRectangle(0, 0, FWidth, FHeight);
  }
  FMemoryDC.SetPen(FTextPen);
  FMemoryDC.SetTextBackground(SkinColourOrBlack(FBackColour));
  FMemoryDC.SetTextForeground(SkinColourOrBlack(FFontColour));

  int w = 0;
  int h = 0;
  MeasureText(w, h);
  int x = 0;
  int y = 0;
  // The scroller can also answer that there is nothing to draw; x and y are used only when it
  // returns true.
  if (FScroller.TextPosition(FWidth, FHeight, w, h, &x, &y))
    DrawSkinText(FMemoryDC, FTextGraphics, FTextFont, x, y, wxString::FromUTF8(FText),
                 SkinColourOrBlack(FFontColour), -1, -1);
  FMemoryDC.SetPen(wxNullPen);
  FMemoryDC.SetBrush(wxNullBrush);
}
