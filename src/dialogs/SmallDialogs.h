#pragma once
// Small pieces of the dialogs other subsystems use: the About box, the two
// logo pictures and the picture panel layouts that show them. GUI thread only.
#include <wx/bitmap.h>

class wxSizer;
class wxWindow;

constexpr int kImagePanelPictureId = 10029;
constexpr int kLogoWidth = 400;
constexpr int kLogoHeight = 200;

// Control callback of `about` and `about2` (arguments ignored): a message
// box with the product name and version, captioned with "txt_about".
void ShowAboutBox(int value, int userData, int deck);
// Logo picture 0 or 1 (400 x 200); an empty bitmap for any other index.
wxBitmap MakeBitmapFromResource(int index);
// One picture control (10029) showing logo picture 0, or 1 for the second.
wxSizer* BuildImagePanelLayout(wxWindow* parent, bool fit, bool setSizer);
wxSizer* BuildImagePanelLayout2(wxWindow* parent, bool fit, bool setSizer);
