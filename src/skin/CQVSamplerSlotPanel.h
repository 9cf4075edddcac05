#pragma once
// Sampler slot panel, built in code. For now it only holds its place in the control
// table and draws nothing.
#include "skin/QVCustomControl.h"

class CQVSamplerSlotPanel : public QVCustomControl {
 public:
  CQVSamplerSlotPanel(wxWindow* parent, int controlId, int deck);

  void LoadFromXml(QVAttributeBag* bag) override;
};
