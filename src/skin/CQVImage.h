#pragma once
// Image of the skin. For now it only holds its place in the control
// table and draws nothing.
#include "skin/QVCustomControl.h"

class CQVImage : public QVCustomControl {
 public:
  CQVImage(wxWindow* parent, int controlId, int deck);

  void LoadFromXml(QVAttributeBag* bag) override;
};
