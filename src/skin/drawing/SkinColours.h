#pragma once
// Colours of skin files, written "#RRGGBB".
class wxColour;

// Exactly seven characters starting with '#': the three hex pairs (either
// case; any other character counts as 0), alpha 255. Any other text, or null,
// gives an unset colour (!IsOk()), which callers treat as not given.
wxColour ParseSkinColour(const char* text);
// The colour at position of range between a (0) and b (range), alpha 255.
// A range of 0 or less gives a; the position is held within 0..range.
wxColour BlendSkinColours(const wxColour& a, const wxColour& b, int range, int position);
// The colour to paint with: an unset colour paints black.
wxColour SkinColourOrBlack(const wxColour& colour);
