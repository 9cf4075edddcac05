#pragma once
// Text label of the skin: one line of text in a skin font and colour over a
// back colour or a rectangle of the skin picture, left, centred or right; a
// text wider than the label can scroll back and forth (LabelScroller). A press
// can call callbacks (value -1, user data, deck). GUI thread only.
#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/pen.h>

#include <string>

#include "skin/controls/LabelScroller.h"
#include "skin/windows/QVCustomControl.h"

struct SkinTextGraphics;
struct SkinTextFont;

class CQVStaticText : public QVCustomControl {
 public:
  CQVStaticText(wxWindow* parent, int controlId, int deck);
  ~CQVStaticText() override;

  void LoadFromXml(QVAttributeBag* bag) override;
  void HandleInput(QVInputEvent event) override;
  void Draw() override;

  // Stores the text (UTF-8), measures it while scrolling is enabled, starts
  // its scroll from the beginning and redraws.
  void SetText(const char* text);
  const std::string& GetText() const { return FText; }
  void SetScrollEnabled(int on);
  // One scroll step (the GUI tick's); redraws when the text moved or paused.
  void ScrollStep();
  const LabelScroller& GetScroller() const { return FScroller; }

  QVControlCallback FPressCallback = nullptr;
  QVControlCallback FReleaseCallback = nullptr;
  QVControlCallback FRightPressCallback = nullptr;
  QVControlCallback FRightReleaseCallback = nullptr;
  int FUpX = 0;
  int FUpY = 0;
  int FTransparent = 0;
  int FBorderVisible = 0;
  int FFontSize = -1;
  wxColour FBackColour;
  wxColour FFontColour;
  wxFont* FLabelFont = nullptr;

 private:
  void MeasureText(int& width, int& height);

  std::string FText;
  wxBrush FBackBrush;
  wxPen FTextPen;
  wxPen FBackPen;
  LabelScroller FScroller;
  SkinTextGraphics* FTextGraphics = nullptr;
  SkinTextFont* FTextFont = nullptr;
};
