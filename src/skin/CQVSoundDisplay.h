#pragma once
// Waveform display of the skin. For now it only holds its place in the control
// table and draws nothing.
#include "skin/QVCustomControl.h"

class CQVSoundDisplay : public QVCustomControl {
 public:
  CQVSoundDisplay(wxWindow* parent, int controlId, int deck);

  void LoadFromXml(QVAttributeBag* bag) override;
};
