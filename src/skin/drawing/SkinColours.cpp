/*
 * Reads skin colour words, mixes two colours and supplies black for painting when a colour was
 * never set.
 */
#include "skin/drawing/SkinColours.h"

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <algorithm>
#include <cstring>

#include "common/TextHelpers.h"

wxColour ParseSkinColour(const char* text) {
  if (!text || std::strlen(text) != 7 || text[0] != '#') return wxColour();
  auto pair = [text](int i) {
    return static_cast<unsigned char>(HexDigitValue(text[i]) * 16 + HexDigitValue(text[i + 1]));
  };
  return wxColour(pair(1), pair(3), pair(5), 255);
}

wxColour BlendSkinColours(const wxColour& a, const wxColour& b, int range, int position) {
  if (range <= 0) return wxColour(a.Red(), a.Green(), a.Blue(), 255);
  position = std::clamp(position, 0, range);
  // The position is first scaled to a whole step of 0..255, fraction dropped: 1 of 2 gives 127, so
  // channels 0 and 200 mix to 99. At position == range the step is 255 and b comes out exactly.
  const int t = static_cast<int>(static_cast<double>(position) * 255.0 / range);
  auto mix = [t](int from, int to) {
    return static_cast<unsigned char>(from + t * (to - from) / 255);
  };
  return wxColour(mix(a.Red(), b.Red()), mix(a.Green(), b.Green()), mix(a.Blue(), b.Blue()), 255);
}

wxColour SkinColourOrBlack(const wxColour& colour) { return colour.IsOk() ? colour : *wxBLACK; }
