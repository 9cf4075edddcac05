#pragma once
// Image of the skin: one frame of a picture strip (frames side by side in the
// skin picture), with six mouse callbacks. GUI thread only.
#include "skin/windows/QVCustomControl.h"

class CQVImage : public QVCustomControl {
 public:
  CQVImage(wxWindow* parent, int controlId, int deck);
  ~CQVImage() override;

  void LoadFromXml(QVAttributeBag* bag) override;
  void HandleInput(QVInputEvent event) override;
  void Draw() override;

  // Shows frame when it is 0 or more and below the frame count; others are
  // ignored.
  void SetFrame(int frame);
  int GetFrame() const { return FFrame; }

  // Callbacks, installed by the application core; each gets (-1, user data,
  // the event's deck).
  QVControlCallback FPressCallback = nullptr;
  QVControlCallback FReleaseCallback = nullptr;
  QVControlCallback FRightPressCallback = nullptr;
  QVControlCallback FRightReleaseCallback = nullptr;
  QVControlCallback FEnterCallback = nullptr;
  QVControlCallback FLeaveCallback = nullptr;
  int FUpX = -1;
  int FUpY = -1;
  int FFrame = 0;
  int FFrameCount = 1;
  int FLeftPressed = 0;
  int FRightPressed = 0;
};
