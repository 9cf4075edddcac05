#pragma once
// The textures of the items drawn over the Direct3D output (the text items
// and the overlay page's pictures) as one default-pool holder: before a
// device reset, and before the device goes, the items give their textures up
// so that they upload their pictures again on the next draw (a texture that
// only lost its storage would stay empty, since pictures are uploaded once).
//
// Threads: the render thread only (made, called and deleted there).
#include "video/VideoD3D9Device.h"

class D3D9OverlayTextures : public D3D9DefaultPoolHolder {
 public:
  D3D9OverlayTextures();
  ~D3D9OverlayTextures() override;
  D3D9OverlayTextures(const D3D9OverlayTextures&) = delete;
  D3D9OverlayTextures& operator=(const D3D9OverlayTextures&) = delete;

  void ReleaseDefaultPool() override;
};
