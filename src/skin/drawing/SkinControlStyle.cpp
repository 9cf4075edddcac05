/*
 * Turns the font attributes of a skin element into a font, selects it into the control's surface
 * and derives the text pair from it. Loading starts by freeing what the control held, so the font
 * and pair pointers must be null or come from an earlier load. The last load still needs a
 * FreeSkinControlFont, as the font is owned through the caller's pointer.
 */
#include "skin/drawing/SkinControlStyle.h"

#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/font.h>

#include <cctype>
#include <cstring>

#include "common/QVAttributeBag.h"
#include "skin/drawing/SkinColours.h"
#include "skin/drawing/SkinFonts.h"
#include "skin/drawing/SkinTextDrawing.h"

wxColour ReadSkinColour(const QVAttributeBag& bag, const char* name) {
  char text[100];
  bag.GetString(name, text, sizeof text, "");
  return ParseSkinColour(text);
}

wxFont* NewSkinControlFont(const QVAttributeBag& bag) {
  // Text values are read into 100-byte buffers, as skins have always had them.
  char style[100];
  bag.GetString("fontstyle", style, sizeof style, "");
  for (char* c = style; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  int sizeIndex = bag.GetInt("fontsize", -1);
  char family[100];
  // A missing or negative size ignores fontname altogether: small at index 3 is 6 points.
  if (sizeIndex < 0) {
    std::strcpy(family, "small");
    sizeIndex = 3;
  } else {
    bag.GetString("fontname", family, sizeof family, "");
    if (std::strlen(family) < 2) std::strcpy(family, "small");
  }
  const int italic = std::strcmp(style, "italic") == 0;
  const int underline = std::strcmp(style, "underline") == 0;
  const int bold = std::strcmp(style, "bold") == 0;
  return NewSkinFont(family, sizeIndex, italic, underline, bold);
}

void LoadSkinControlFont(wxMemoryDC& surface, const QVAttributeBag& bag, wxFont*& font,
                         SkinTextGraphics*& graphics, SkinTextFont*& textFont) {
  FreeSkinControlFont(surface, font, graphics, textFont);
  font = NewSkinControlFont(bag);
  // Without a bitmap the control still gets its font, but the pair stays null.
  if (!surface.IsOk()) return;
  // CreateGdiPlusText reads the font back from the surface, so it has to be selected first.
  surface.SetFont(*font);
  CreateGdiPlusText(surface, graphics, textFont);
}

void FreeSkinControlFont(wxMemoryDC& surface, wxFont*& font, SkinTextGraphics*& graphics,
                         SkinTextFont*& textFont) {
  ReleaseGdiPlusText(graphics, textFont);
  if (surface.IsOk()) surface.SetFont(wxNullFont);
  delete font;
  font = nullptr;
}
