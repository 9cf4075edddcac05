/*
 * Relies on the base control for loading, then calls FinishLoad; a null bag changes nothing.
 */
#include "skin/CQVStaticText.h"

CQVStaticText::CQVStaticText(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY) {
}

void CQVStaticText::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  QVCustomControl::LoadFromXml(bag);
  FinishLoad();
}
