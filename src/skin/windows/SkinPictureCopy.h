#pragma once
// Copies out of the skin picture every window and control shares. GUI thread.
class wxDC;

// Copies the width x height rectangle at (pictureX, pictureY) of the skin
// picture to (x, y) of target. Returns 1 when it copied, 0 while no skin
// window or no picture exists (target is left as it was).
int CopyFromSkinPicture(wxDC& target, int x, int y, int width, int height, int pictureX,
                        int pictureY);

class QVAttributeBag;
// A picture coordinate of a skin element: the integer attribute name, or
// fallback when it is missing or -1.
int ReadPicturePosition(const QVAttributeBag& bag, const char* name, int fallback);
