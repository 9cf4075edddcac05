#pragma once
// What buttons and text labels read of their look from a skin element: the
// label font and "#RRGGBB" colours. The label font comes from "fontstyle"
// (lower-cased, one of "bold", "italic", "underline", else plain), "fontsize"
// (size index; below 0: family "small" at index 3) and "fontname" (family
// keyword; shorter than 2 characters: "small"); indexes above the table's
// last are held at the last. GUI thread only.
class QVAttributeBag;
class wxColour;
class wxFont;
class wxMemoryDC;
struct SkinTextGraphics;
struct SkinTextFont;

// The colour attribute name of bag (text read into 100 bytes); unset when
// absent or malformed.
wxColour ReadSkinColour(const QVAttributeBag& bag, const char* name);
// The label font of the element; the result belongs to the caller.
wxFont* NewSkinControlFont(const QVAttributeBag& bag);
// Replaces font by the element's and, when the surface holds a bitmap,
// selects it there and makes the text pair (graphics, textFont) for it.
void LoadSkinControlFont(wxMemoryDC& surface, const QVAttributeBag& bag, wxFont*& font,
                         SkinTextGraphics*& graphics, SkinTextFont*& textFont);
// Frees the text pair, takes the font out of the surface and deletes it.
void FreeSkinControlFont(wxMemoryDC& surface, wxFont*& font, SkinTextGraphics*& graphics,
                         SkinTextFont*& textFont);
