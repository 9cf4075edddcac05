#pragma once
// Beat position display of the skin. For now it only holds its place in the control
// table and draws nothing.
#include "skin/QVCustomControl.h"

class CSpecialBeatPos : public QVCustomControl {
 public:
  CSpecialBeatPos(wxWindow* parent, int controlId, int deck);

  void LoadFromXml(QVAttributeBag* bag) override;
};
