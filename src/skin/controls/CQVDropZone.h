#pragma once
// Drop zone of the skin: shows its own rectangle of the skin picture and
// exists to give a skin area a drop target. It ignores all input.
// GUI thread only.
#include "skin/windows/QVCustomControl.h"

class CQVDropZone : public QVCustomControl {
 public:
  CQVDropZone(wxWindow* parent, int controlId, int deck);
  ~CQVDropZone() override;

  void LoadFromXml(QVAttributeBag* bag) override;
  void HandleInput(QVInputEvent event) override;
  void Draw() override;

  int FPictureX = 0;
  int FPictureY = 0;
};
