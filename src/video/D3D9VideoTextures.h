#pragma once
// The textures of the Direct3D output's pictures (the decks' source
// renderers) and of the items drawn over it (the text items and the overlay
// page's pictures) as one default-pool holder: before a device reset, and
// before the device goes, they are given up so that the pictures are
// uploaded again on the next frame (a texture that only lost its storage
// would stay empty: a picture is uploaded once, or a deck's only when the
// picture changes, which a paused deck's never does).
//
// Threads: the render thread only (made, called and deleted there).
#include "video/VideoD3D9Device.h"

class D3D9VideoTextures : public D3D9DefaultPoolHolder {
 public:
  D3D9VideoTextures();
  ~D3D9VideoTextures() override;
  D3D9VideoTextures(const D3D9VideoTextures&) = delete;
  D3D9VideoTextures& operator=(const D3D9VideoTextures&) = delete;

  void ReleaseDefaultPool() override;
};
