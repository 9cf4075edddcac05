#pragma once
// The text look a skin element gives a control: "backcolor", "fontcolor",
// "fontalign", "fontsize", "fontstyle" and "fontname". GUI thread.
#include <wx/colour.h>
#include <wx/font.h>

class QVAttributeBag;

struct SkinTextLook {
  wxColour back;   // unset when not given
  wxColour fore;   // unset when not given
  int alignment;   // 0 left, 1 centre, 2 right
  int fontSize;    // the size index as given (-1 when missing)
  wxFont font;     // CreateSkinFont of the family, size and style word
};

// "fontstyle" is one word, compared lower-cased with "bold", "italic" and
// "underline".
SkinTextLook ReadSkinTextLook(const QVAttributeBag& bag);
