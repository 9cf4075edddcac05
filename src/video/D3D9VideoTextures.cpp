/*
 * Stays registered as a holder for its whole lifetime and, when called, releases the source, text
 * item and overlay textures together.
 */
#include "video/D3D9VideoTextures.h"

#include "video/OverlayPagesOutput.h"
#include "video/VideoSourceRenderer.h"
#include "video/VideoTextItems.h"

D3D9VideoTextures::D3D9VideoTextures() { D3D9RegisterHolder(this); }

D3D9VideoTextures::~D3D9VideoTextures() { D3D9UnregisterHolder(this); }

void D3D9VideoTextures::ReleaseDefaultPool() {
  ReleaseVideoSourceTextures();
  ReleaseTextItemTextures();
  ReleaseOverlayPictures();
}
