#pragma once
// Push and switch button of the skin: one of six rectangles of the skin
// picture, or in colour mode a rectangle in one of six colour pairs, with an
// optional one- or two-line label. Mouse, MIDI and shortcut input become calls
// of its five callbacks (value = state, user data, deck). A push button keeps
// no state; a switch toggles 0/1 on every press and shows it. GUI thread only.
#include <wx/colour.h>

#include <functional>
#include <string>

#include "skin/windows/QVCustomControl.h"

struct SkinTextGraphics;
struct SkinTextFont;

// The six looks, in the order of the picture and colour attributes.
enum TQVButtonLook { kButtonUp, kButtonOver, kButtonDown, kButtonSel, kButtonOverSel, kButtonDownSel };
constexpr int kButtonLookCount = 6;
// The three label colours: "fontcolor", "fontcolorpressed", "fontcolorswitched".
enum TQVButtonLabelColour { kLabelNormal, kLabelPressed, kLabelSwitched };

struct TQVButtonVisual {
  int look;
  int labelColour;
};

// Pressed wins over hover; a selected switch always labels in the switched
// colour.
TQVButtonVisual GetButtonVisualState(int selected, int pressed, int hover);

// Where a label goes on a width x height button. Labels wider than
// width - 6 split at the first blank into two centred lines on the upper and
// lower half; otherwise one centred line, one pixel down and right while
// pressed.
struct TQVButtonLabelPlacement {
  int lines = 1;
  std::string line1;
  std::string line2;
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
};
using QVTextMeasure = std::function<void(const std::string& text, int& width, int& height)>;
TQVButtonLabelPlacement PlaceButtonLabel(const std::string& label, int width, int height,
                                         int pressed, const QVTextMeasure& measure);

class CQVButton : public QVCustomControl {
 public:
  CQVButton(wxWindow* parent, int controlId, int deck, wxWindowID windowId);
  ~CQVButton() override;

  void LoadFromXml(QVAttributeBag* bag) override;
  void HandleInput(QVInputEvent event) override;
  void Draw() override;

  // A loaded push button stays at 0. Otherwise stores value, redraws and,
  // with notify, calls press then release with (state, user data, own deck).
  void SetState(int value, int notify);
  int GetState() const;
  // The label text (UTF-8); "label" until set.
  using wxControl::SetLabel;
  void SetLabel(const char* text);
  const std::string& GetButtonLabel() const { return FLabel; }
  // Forces the hover look; enter and leave leave it alone while on.
  void SetHighlight(int on);
  // Shows the selected (switched-on) look while on, push button or switch,
  // for a light that tells a state the program keeps (a cue that is set, a
  // sync that holds); input still works as without it. Redraws only on a
  // change.
  void SetLit(int on);
  int IsLit() const { return FLit; }
  // Switch or push; the state returns to 0.
  void SetSwitchMode(int on);

  // Callbacks, written by the owning code; null ones are skipped.
  QVControlCallback FPressCallback = nullptr;
  QVControlCallback FReleaseCallback = nullptr;
  QVControlCallback FRightPressCallback = nullptr;
  QVControlCallback FRightReleaseCallback = nullptr;
  QVControlCallback FDoubleClickCallback = nullptr;
  int FPictureX = 0;
  int FPictureY = 0;
  // Picture positions in look order (up, over, down, sel, oversel, downsel).
  int FLookX[kButtonLookCount] = {};
  int FLookY[kButtonLookCount] = {};
  int FSwitchMode = 0;
  int FState = 0;
  int FLeftPressed = 0;
  int FRightPressed = 0;
  int FHover = 0;
  int FHighlight = 0;
  int FLit = 0;
  int FShowLabel = 0;
  wxColour FFontColour[3];
  wxColour FBackColour[kButtonLookCount];
  wxColour FBorderColour[kButtonLookCount];
  wxFont* FLabelFont = nullptr;

 private:
  void PressStep(int& pressed, QVControlCallback callback, int deck);
  void ReleaseStep(int& pressed, QVControlCallback callback, int deck);
  void DrawLabel(const TQVButtonVisual& visual);

  std::string FLabel = "label";
  SkinTextGraphics* FTextGraphics = nullptr;
  SkinTextFont* FTextFont = nullptr;
};
