#pragma once
// x/y pad of the skin: the user drags a cursor picture over a background and
// the pad reports the cursor position as x and y in 0..1000 (y grows
// downwards) on the press, on every move while dragging and on the release.
// GUI thread only.
#include "skin/windows/QVCustomControl.h"

// (phase, x, y, button, user data, deck); phase 1 press, 0 release, -1 drag.
using QVPadCallback = void (*)(int phase, int x, int y, int button, int userData, int deck);

// Where the cursor sits for a pointer position, and the fraction of its
// travel that is. Pure: the pad's whole mapping.
struct PadCursorPlace {
  int left;
  int top;
  float xFraction;  // 0..1
  float yFraction;  // 0..1
};
PadCursorPlace PlacePadCursor(int x, int y, int width, int height, int cursorWidth,
                              int cursorHeight);
// A fraction as the pad reports it: times 1000, rounded to the nearest integer.
int PadReportValue(float fraction);

class CQVPad : public QVCustomControl {
 public:
  CQVPad(wxWindow* parent, int controlId, int deck);
  ~CQVPad() override;

  void LoadFromXml(QVAttributeBag* bag) override;
  void HandleInput(QVInputEvent event) override;
  void Draw() override;
  void OnCaptureLost(wxMouseCaptureLostEvent& event) override;

  // Callbacks, installed by the application core.
  QVPadCallback FDownCallback = nullptr;
  QVPadCallback FUpCallback = nullptr;
  QVPadCallback FDragCallback = nullptr;
  int FCaptureLost = 0;
  int FUpX = -1;
  int FUpY = -1;
  int FOverX = -1;
  int FOverY = -1;
  int FCursorWidth = -1;
  int FCursorHeight = -1;
  int FCursorUpX = -1;
  int FCursorUpY = -1;
  int FCursorOverX = -1;
  int FCursorOverY = -1;
  int FCursorLeft = 0;
  int FCursorTop = 0;
  float FXFraction = 0.0f;
  float FYFraction = 0.0f;
  int FDragging = 0;
  int FHover = 0;

 private:
  void MoveCursor(int x, int y);
  // The release step, shared by a button release and a lost capture.
  void Release(int x, int y, int button);
  void Report(QVPadCallback callback, int phase, int button) const;
};
