/*
 * Reads the text attributes of a skin element one after another, mostly through one shared buffer,
 * so a value is converted before the next read overwrites it.
 */
#include "skin/drawing/SkinTextAttributes.h"

#include <wx/string.h>

#include "common/QVAttributeBag.h"
#include "skin/drawing/SkinColours.h"
#include "skin/drawing/SkinFonts.h"

namespace {
// Skin texts are read into buffers of this size.
constexpr int kSkinTextSize = 100;
}  // namespace

SkinTextLook ReadSkinTextLook(const QVAttributeBag& bag) {
  SkinTextLook look;
  char text[kSkinTextSize];
  bag.GetString("fontalign", text, sizeof text, "");
  look.alignment = GetSkinAlignment(text);
  bag.GetString("backcolor", text, sizeof text, "");
  look.back = ParseSkinColour(text);
  bag.GetString("fontcolor", text, sizeof text, "");
  look.fore = ParseSkinColour(text);
  // The index is stored as given, while CreateSkinFont clamps its own use of it: a missing size
  // keeps -1 here but makes an index 0 font, 8 points for the default family.
  look.fontSize = bag.GetInt("fontsize", -1);
  bag.GetString("fontstyle", text, sizeof text, "");
  const wxString style = wxString::FromUTF8(text).Lower();
  char family[kSkinTextSize];
  bag.GetString("fontname", family, sizeof family, "");
  look.font = CreateSkinFont(family, look.fontSize, style == "italic", style == "underline",
                             style == "bold");
  return look;
}
