/*
 * Builds a base control with default id and loads it, base class first, then FinishLoad.
 */
#include "skin/CQVSlider.h"

CQVSlider::CQVSlider(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY) {
}

void CQVSlider::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  QVCustomControl::LoadFromXml(bag);
  FinishLoad();
}
