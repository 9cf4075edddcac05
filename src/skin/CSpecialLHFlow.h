#pragma once
// Cover flow of the skin. For now it only holds its place in the control
// table and draws nothing.
#include "skin/QVCustomControl.h"

class CSpecialLHFlow : public QVCustomControl {
 public:
  CSpecialLHFlow(wxWindow* parent, int controlId, int deck);

  void LoadFromXml(QVAttributeBag* bag) override;
};
