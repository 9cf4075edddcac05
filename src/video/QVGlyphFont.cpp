/*
 * Turns a font file into 256 textures and display lists, one for each byte value, and prints
 * formatted text with them in pixel coordinates. LoadGlyphFont rasterises the characters through
 * FreeType and keeps nothing of the face afterwards. PrintGlyphText sets up a pixel projection,
 * calls the lists line by line and puts the OpenGL state back. Loading, printing and freeing need
 * a current OpenGL context that has the font's objects.
 */
#include "video/QVGlyphFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/DebugLog.h"
#include "video/QVTexture.h"

namespace {

// Made by the first LoadGlyphFont and kept for later fonts until StopGlyphFontLibrary. No lock
// guards it.
FT_Library g_library = nullptr;

// Longer formatted text is cut to this many bytes.
constexpr int kMaxPrintBytes = 1000;

// Also clears up a half-loaded font: OpenGL ignores texture name 0, and a listBase of 0 marks the
// font as not loaded.
void DeleteListsAndTextures(TQVGlyphFont* font) {
  if (font->listBase) glDeleteLists(font->listBase, 256);
  glDeleteTextures(256, font->textures);
  std::memset(font->textures, 0, sizeof font->textures);
  font->listBase = 0;
}

// One character: its texture and the display list that draws it and moves on.
bool MakeGlyph(FT_Face face, int code, TQVGlyphFont* font) {
  // A character the font lacks has index 0, the missing-glyph shape, so it still gets a list.
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_DEFAULT)) {
    DebugLog("FT_Load_Glyph failed");
    return false;
  }
  FT_Glyph glyph = nullptr;
  if (FT_Get_Glyph(face->glyph, &glyph)) {
    DebugLog("FT_Get_Glyph failed");
    return false;
  }
  // The last argument replaces the outline by its bitmap and frees the outline. On failure the
  // outline remains and has to be released here.
  if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1)) {
    DebugLog("FT_Glyph_To_Bitmap failed");
    FT_Done_Glyph(glyph);
    return false;
  }
  const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
  const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
  const int rows = static_cast<int>(bitmap.rows), columns = static_cast<int>(bitmap.width);
  // Never below 2, so a character without pixels, such as a space, still has a valid texture.
  const int textureWidth = std::max(2, NextPowerOfTwo(columns)), textureHeight = std::max(2, NextPowerOfTwo(rows));
  // Luminance 255, the glyph's coverage as alpha.
  std::vector<GLubyte> texels(static_cast<size_t>(textureWidth) * textureHeight * 2, 0);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) {
      GLubyte* texel = &texels[(static_cast<size_t>(y) * textureWidth + x) * 2];
      texel[0] = 255;
      // Rows are found by pitch, not width, since FreeType may pad them.
      texel[1] = bitmap.buffer[y * bitmap.pitch + x];
    }
  glBindTexture(GL_TEXTURE_2D, font->textures[code]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The rows in texels follow each other without padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, textureWidth, textureHeight, 0,
               GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, texels.data());
  // The part of the texture the glyph fills: 10 columns in a width of 16 give 0.625, which keeps
  // the empty margin out of the quad.
  const float s = static_cast<float>(columns) / textureWidth;
  const float t = static_cast<float>(rows) / textureHeight;
  const float left = static_cast<float>(bitmapGlyph->left);
  const float top = static_cast<float>(bitmapGlyph->top);
  // FreeType counts in 64ths of a pixel, so 640 becomes 10.
  const int advance = static_cast<int>(face->glyph->advance.x >> 6);
  font->advances[code] = advance;
  glNewList(font->listBase + code, GL_COMPILE);
  glBindTexture(GL_TEXTURE_2D, font->textures[code]);
  glBegin(GL_QUADS);
  glTexCoord2f(0, t);
  // The bitmap's first row is its top, so the lower edge takes t and the upper edge 0. Where rows
  // exceeds top, the glyph reaches below the baseline.
  glVertex2f(left, top - rows);
  glTexCoord2f(s, t);
  glVertex2f(left + columns, top - rows);
  glTexCoord2f(s, 0);
  glVertex2f(left + columns, top);
  glTexCoord2f(0, 0);
  glVertex2f(left, top);
  glEnd();
  // Left in the matrix on purpose: the next list called starts where this character ends.
  glTranslatef(static_cast<float>(advance), 0.0f, 0.0f);
  glEndList();
  FT_Done_Glyph(glyph);
  return true;
}

}  // namespace

void StopGlyphFontLibrary() {
  if (g_library) FT_Done_FreeType(g_library);
  g_library = nullptr;
}

int LoadGlyphFont(TQVGlyphFont* font, const char* fileName, float height) {
  if (!font || !fileName || height <= 0.0f) return 0;
  if (!g_library && FT_Init_FreeType(&g_library)) {
    DebugLog("FT_Init_FreeType failed");
    g_library = nullptr;
    return 0;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(g_library, fileName, 0, &face)) {
    DebugLog("FT_New_Face failed (there is probably a problem with your font file)");
    return 0;
  }
  // In 64ths of a point. At 96 dots per inch a height of 12 becomes 768, which is 16 pixels.
  const FT_F26Dot6 size = static_cast<FT_F26Dot6>(height * 64.0f);
  FT_Set_Char_Size(face, size, size, 96, 96);
  font->height = height;
  // The lists are consecutive, so a byte value plus the base is its list.
  font->listBase = glGenLists(256);
  glGenTextures(256, font->textures);
  bool ok = font->listBase != 0;
  // One failed character fails the whole font, and what was made so far is deleted below.
  for (int code = 0; ok && code < 256; ++code) ok = MakeGlyph(face, code, font);
  FT_Done_Face(face);
  if (!ok) {
    DeleteListsAndTextures(font);
    return 0;
  }
  return 1;
}

void FreeGlyphFont(TQVGlyphFont* font) {
  if (!font || !font->listBase) return;
  DeleteListsAndTextures(font);
}

void PushPixelProjection() {
  GLint viewport[4] = {0, 0, 1, 1};
  glGetIntegerv(GL_VIEWPORT, viewport);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one pixel, with the origin at the viewport's lower left.
  glOrtho(0, viewport[2], 0, viewport[3], -1, 1);
  glMatrixMode(GL_MODELVIEW);
  // Saved but not reset, so the caller's own model transform still applies to the text.
  glPushMatrix();
}

void PopPixelProjection() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

float MeasureGlyphText(const TQVGlyphFont* font, const char* text) {
  if (!font || !text) return 0.0f;
  int width = 0;
  // Without the cast, bytes above 127 could index before the array where char is signed.
  for (const char* c = text; *c && *c != '\n'; ++c) width += font->advances[static_cast<unsigned char>(*c)];
  return static_cast<float>(width);
}

float PrintGlyphText(const TQVGlyphFont* font, float x, float y, const char* format, ...) {
  if (!font || !font->listBase || !format) return 0.0f;
  char text[kMaxPrintBytes + 1];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  const float spacing = font->height / 0.63f;
  PushPixelProjection();
  // Pushed after the projection and popped before it, so the two saved states nest.
  glPushAttrib(GL_LIST_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_COLOR_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glListBase(font->listBase);
  float width = 0.0f;
  int lineNumber = 0;
  for (const char* line = text;; ++lineNumber) {
    const char* end = std::strchr(line, '\n');
    const size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
    // Undoes the advances of this line's characters, so the next line starts at x again.
    glPushMatrix();
    glTranslatef(x, y - spacing * lineNumber, 0.0f);
    glCallLists(static_cast<GLsizei>(length), GL_UNSIGNED_BYTE, line);
    glPopMatrix();
    // Each line replaces the value, so the result is the width of the last line.
    width = MeasureGlyphText(font, std::string(line, length).c_str());
    if (!end) break;
    line = end + 1;
  }
  glPopAttrib();
  PopPixelProjection();
  return width;
}
