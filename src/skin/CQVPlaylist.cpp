/*
 * Sets up a control that takes keyboard input and double clicks.
 */
#include "skin/CQVPlaylist.h"

// wxWANTS_CHARS brings in keys such as Tab and Enter.
CQVPlaylist::CQVPlaylist(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, wxWANTS_CHARS, wxID_ANY) {
  // Double clicks arrive as kind 2 here.
  SetDoubleClickMode(1);
}

void CQVPlaylist::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  QVCustomControl::LoadFromXml(bag);
  FinishLoad();
}
