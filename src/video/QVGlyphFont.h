#pragma once
// An OpenGL font made with FreeType: one texture and one display list per
// character code 0-255 (Latin-1), for text drawn straight on the output.
//
// Threads: the render thread only (it owns the OpenGL context).
#include <GL/glew.h>

struct TQVGlyphFont {
  float height = 0.0f;
  GLuint textures[256] = {};
  GLuint listBase = 0;  // 0 when the font is not made
  int advances[256] = {};  // whole pixels each code moves right
};

// Makes the font from a font file at height points (96 dpi). 1 on success;
// on any failure nothing is left allocated and the reason is logged.
int LoadGlyphFont(TQVGlyphFont* font, const char* fileName, float height);
void FreeGlyphFont(TQVGlyphFont* font);
// Draws text at x, y (pixels of the viewport, y up from the bottom), lines
// split at line feeds and spaced height / 0.63 downwards, each byte one
// character. Returns the width of the last line.
float PrintGlyphText(const TQVGlyphFont* font, float x, float y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The width text would take on one line, without drawing.
float MeasureGlyphText(const TQVGlyphFont* font, const char* text);

// A projection in viewport pixels (origin bottom left) over the current one,
// and back; the model-view matrix is pushed and popped with it.
void PushPixelProjection();
void PopPixelProjection();
// Stops the FreeType library the glyph fonts share (at shutdown).
void StopGlyphFontLibrary();
