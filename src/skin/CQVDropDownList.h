#pragma once
// Drop-down list of the skin. For now it only holds its place in the control
// table and draws nothing.
#include "skin/QVCustomControl.h"

class CQVDropDownList : public QVCustomControl {
 public:
  CQVDropDownList(wxWindow* parent, int controlId, int deck);

  void LoadFromXml(QVAttributeBag* bag) override;
};
