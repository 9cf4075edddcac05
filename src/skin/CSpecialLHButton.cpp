/*
 * Starts the control at a nominal 10 by 10 and lets the base class read the skin's attributes
 * before finishing the load.
 */
#include "skin/CSpecialLHButton.h"

CSpecialLHButton::CSpecialLHButton(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY) {
}

void CSpecialLHButton::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  QVCustomControl::LoadFromXml(bag);
  FinishLoad();
}
