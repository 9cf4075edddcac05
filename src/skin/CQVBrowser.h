#pragma once
// Browser tree of the track lists. For now it only holds its place in the control
// table and draws nothing.
#include "skin/QVCustomControl.h"

class CQVPlaylist;

class CQVBrowser : public QVCustomControl {
 public:
  CQVBrowser(wxWindow* parent, int controlId, int deck, CQVPlaylist* playlist, int flags);

  void LoadFromXml(QVAttributeBag* bag) override;
  // Rebuilds the tree's drive nodes (a volume came or went).
  virtual void RebuildTree() {}

  CQVPlaylist* FPlaylist;
};
