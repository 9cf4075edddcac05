#pragma once
// Level meter of the skin. For now it only holds its place in the control
// table and draws nothing.
#include "skin/QVCustomControl.h"

class CQVVUMeter : public QVCustomControl {
 public:
  CQVVUMeter(wxWindow* parent, int controlId, int deck);

  void LoadFromXml(QVAttributeBag* bag) override;
};
