#pragma once
// Byte-string helpers, the deck time text, and the colour, alignment and
// font-style keywords of skins and overlays. Stateless; any thread.
#include <cstdint>

// C texts.
void TrimSpacesCopy(const char* source, char* destination);
void TrimSpaces(char* text);
void TrimWhitespace(char* text);
void ToUpperInPlace(char* text);
void ToLowerInPlace(char* text);
// Frees *slot (malloc'd), then stores a malloc'd copy of text (or null).
void ReplaceStringCopy(char** slot, const char* text);
// 1 when pattern occurs in text ignoring ASCII case; each text is taken up to
// 511 bytes.
int StrStrNoCase(const char* text, const char* pattern);
int HexDigitValue(char character);
// Copies source with its terminator; returns the position past the copied
// terminator in destination.
char* CopyTextReturnEnd(char* destination, const char* source);

// Formatting.
void FormatTwoDigits(int number, char* out);
// "mm:ss.hh" or, with tenths, "mm:ss.t"; position and rate in frames.
void FormatTimeText(int64_t position, int rate, char* out, int tenths);

// Colours: "#RRGGBB" or "#RRGGBBAA"; anything else gives opaque black.
void ParseHexColour(const char* text, unsigned char* r, unsigned char* g,
                    unsigned char* b, unsigned char* a);
void ParseHexColourF(float* rgba, const char* text);

// Alignment codes: 0 center, 1 top, 2 top right, 3 right, 4 bottom right,
// 5 bottom, 6 bottom left, 7 left, 8 top left; -1 unknown.
int ParseAlignment(const char* text);
// Font styles: 0 bold, 1 italic, 2 bold italic; -1 unknown.
int ParseFontStyle(const char* text);
void GetAlignedOffset(int alignment, float outerWidth, float outerHeight,
                      float innerWidth, float innerHeight, float* x, float* y,
                      float xOffset, float yOffset);
int IsPointInRect(int x, int y, int left, int top, int right, int bottom);
