#pragma once
// Progress-ring button of the skin. For now it only holds its place in the control
// table and draws nothing.
#include "skin/QVCustomControl.h"

class CSpecialLHButton : public QVCustomControl {
 public:
  CSpecialLHButton(wxWindow* parent, int controlId, int deck);

  void LoadFromXml(QVAttributeBag* bag) override;
};
