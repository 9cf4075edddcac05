#pragma once
// Text entry control of the skin. For now it only holds its place in the control
// table and draws nothing.
#include "skin/QVCustomControl.h"

class CQVEditText : public QVCustomControl {
 public:
  CQVEditText(wxWindow* parent, int controlId, int deck);

  void LoadFromXml(QVAttributeBag* bag) override;
};
