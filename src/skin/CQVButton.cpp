/*
 * Passes the caller's window id to the base control; loading runs the base class first, then
 * FinishLoad.
 */
#include "skin/CQVButton.h"

CQVButton::CQVButton(wxWindow* parent, int controlId, int deck, wxWindowID windowId)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, windowId) {
}

void CQVButton::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  QVCustomControl::LoadFromXml(bag);
  FinishLoad();
}
