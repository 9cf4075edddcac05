/*
 * Registers itself as a holder for its whole lifetime and, when called, releases text item and
 * overlay picture textures.
 */
#include "video/D3D9OverlayTextures.h"

#include "video/OverlayPagesOutput.h"
#include "video/VideoTextItems.h"

D3D9OverlayTextures::D3D9OverlayTextures() { D3D9RegisterHolder(this); }

D3D9OverlayTextures::~D3D9OverlayTextures() { D3D9UnregisterHolder(this); }

void D3D9OverlayTextures::ReleaseDefaultPool() {
  ReleaseTextItemTextures();
  ReleaseOverlayPictures();
}
