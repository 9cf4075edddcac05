#pragma once
// Breaks a text into lines that fit a width, for boxes whose texts hold long
// file paths: a path has no blank to break at, and a box as wide as the path
// runs off the screen. GUI thread (measuring uses the toolkit's fonts).
#include <functional>

#include <wx/string.h>

class wxWindow;

// Width of a text in pixels (or any unit), as it will be drawn.
using TextWidthMeasure = std::function<int(const wxString& text)>;

// The text with line breaks added so that no line is wider than maxWidth as
// measure gives it. Lines break at a blank (the blank gives way to the
// break); a word wider than a line, such as a path, breaks after its last
// '/', '\\', '-', '_' or '.' that fits, else after the last character that
// fits (one at least). The text's own line breaks stay; apart from the
// blanks that gave way, no character is added or lost.
wxString WrapTextToWidth(const wxString& text, int maxWidth, const TextWidthMeasure& measure);

// The same, measured in window's font.
wxString WrapTextToWidth(const wxString& text, int maxWidth, const wxWindow& window);
