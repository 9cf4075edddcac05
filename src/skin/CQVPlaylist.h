#pragma once
// Playlist view of the track lists. For now it only holds its place in the control
// table and draws nothing.
#include "skin/QVCustomControl.h"

class CQVPlaylist : public QVCustomControl {
 public:
  CQVPlaylist(wxWindow* parent, int controlId, int deck);

  void LoadFromXml(QVAttributeBag* bag) override;
};
