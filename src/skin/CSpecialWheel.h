#pragma once
// Jog wheel of the skin. For now it only holds its place in the control
// table and draws nothing.
#include "skin/QVCustomControl.h"

class CSpecialWheel : public QVCustomControl {
 public:
  CSpecialWheel(wxWindow* parent, int controlId, int deck);

  void LoadFromXml(QVAttributeBag* bag) override;
};
