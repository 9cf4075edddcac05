/*
 * Keeps the playlist pointer it is given and loads through the base class before FinishLoad; a
 * null bag skips both.
 */
#include "skin/CQVBrowser.h"

CQVBrowser::CQVBrowser(wxWindow* parent, int controlId, int deck, CQVPlaylist* playlist, int flags)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY),
      FPlaylist(playlist) {
  (void)flags;
}

void CQVBrowser::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  QVCustomControl::LoadFromXml(bag);
  FinishLoad();
}
