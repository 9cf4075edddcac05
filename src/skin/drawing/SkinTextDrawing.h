#pragma once
// Anti-aliased text on a control's drawing surface. A control keeps one text
// pair (graphics and font) for its surface, made after it selected its font,
// and remakes it whenever it loads a skin or its surface gets another bitmap.
// GUI thread only.
class wxColour;
class wxDC;
class wxString;

struct SkinTextGraphics;  // the surface's drawing context (cairo)
struct SkinTextFont;      // the surface's font, sized in pixels (Pango)

// Makes the pair for surface from the font selected in it. When the surface
// offers no cairo context, graphics stays null and measuring and drawing use
// the surface's own text functions.
void CreateGdiPlusText(wxDC& surface, SkinTextGraphics*& graphics, SkinTextFont*& font);
// Frees both and sets them to null; null pointers are fine.
void ReleaseGdiPlusText(SkinTextGraphics*& graphics, SkinTextFont*& font);
// Size in pixels; an empty text measures 0 x 0 without touching the engine.
void MeasureSkinText(wxDC& surface, SkinTextGraphics* graphics, SkinTextFont* font,
                     const wxString& text, int& width, int& height);
// Draws text in colour (opaque): with boxWidth -1 its top-left corner at
// (x, y); otherwise wrapped inside the box (x + 0.5, y + 0.5, boxWidth,
// boxHeight) and clipped to it.
void DrawSkinText(wxDC& surface, SkinTextGraphics* graphics, SkinTextFont* font, int x, int y,
                  const wxString& text, const wxColour& colour, int boxWidth, int boxHeight);
// Measures text laid out in a 2,048 x 512 box (lines wrap at 2,048 pixels):
// width and height of its bounds plus 1; 0 x 0 without graphics or font.
void MeasureTextByRanges(SkinTextGraphics* graphics, const wxString& text, SkinTextFont* font,
                         float& width, float& height);
