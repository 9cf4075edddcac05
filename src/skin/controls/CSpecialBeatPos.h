#pragma once
// Beat position of a deck (skin control "sg_beatpos"): a row of four
// elements from the skin picture that lights the element of the current
// beat in the bar. GUI thread only.
#include "skin/windows/QVCustomControl.h"

class CSpecialBeatPos : public QVCustomControl {
 public:
  CSpecialBeatPos(wxWindow* parent, int controlId, int deck);

  void LoadFromXml(QVAttributeBag* bag) override;
  void HandleInput(QVInputEvent event) override;
  void Draw() override;
  void OnCaptureLost(wxMouseCaptureLostEvent& event) override;

  // 0 to 3 lights that element, any other value none; the same beat again
  // does nothing.
  void SetBeatPosition(int beat);

  int FCaptureLost = 0;
  int FPressed = 0;
  int FHover = 0;
  int FUpX = -1, FUpY = -1;
  int FOnX = -1, FOnY = -1;
  int FElementWidth = 10;
  int FFirstElementOffset = 0;
  int FBeat = -1;
};
