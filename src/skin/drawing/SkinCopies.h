#pragma once
// Masked and constant-alpha copies between a control's drawing surfaces, and
// the use-counted table saying which of these copies (and see-through
// windows) the system offers. GUI thread only.
class wxDC;
class wxMemoryDC;

// Copies the width x height picture at (pictureX, pictureY) of source to
// (x, y) of destination, leaving the destination where the mask beside it
// (at (maskX, maskY), black on white) is white. The picture is black there,
// as skins draw it.
void BlitWithMask(wxDC& destination, int x, int y, int width, int height, wxMemoryDC& source,
                  int pictureX, int pictureY, int maskX, int maskY);
// Blends the source rectangle over destination with constant opacity alpha
// (0 to 255) when alpha <= 254 and blending is available; a plain copy
// otherwise.
void AlphaBlit(wxDC& destination, int x, int y, int width, int height, wxMemoryDC& source,
               int sourceX, int sourceY, int alpha);

void LoadOptionalGdiFunctions();
void FreeOptionalGdiFunctions();
// What the table offers while loaded (all 0 when not).
int HasAlphaBlend();
int HasTransparentCopy();
int HasLayeredWindows();
