#pragma once
// Push and switch button of the skin. For now it only holds its place in the control
// table and draws nothing.
#include "skin/QVCustomControl.h"

class CQVButton : public QVCustomControl {
 public:
  CQVButton(wxWindow* parent, int controlId, int deck, wxWindowID windowId);

  void LoadFromXml(QVAttributeBag* bag) override;
};
