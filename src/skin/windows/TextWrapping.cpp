#include "skin/windows/TextWrapping.h"

#include <wx/window.h>

namespace {

bool IsBreakAfter(wxUniChar c) { return c == '/' || c == '\\' || c == '-' || c == '_' || c == '.'; }

// How many leading characters of word fit (at least one).
size_t FittingPrefix(const wxString& word, int maxWidth, const TextWidthMeasure& measure) {
  size_t low = 1;  // always taken, so every step moves on
  size_t high = word.length();
  while (low < high) {
    const size_t mid = (low + high + 1) / 2;
    if (measure(word.Left(mid)) <= maxWidth) low = mid;
    else high = mid - 1;
  }
  return low;
}

// One paragraph (no line breaks of its own) into out.
void WrapParagraph(const wxString& paragraph, int maxWidth, const TextWidthMeasure& measure, wxString& out) {
  wxString line;
  bool lineStarted = false;
  auto finishLine = [&] {
    out += line;
    out += '\n';
    line.clear();
    lineStarted = false;
  };
  size_t at = 0;
  for (;;) {
    const size_t blank = paragraph.find(' ', at);
    wxString word = paragraph.substr(at, blank == wxString::npos ? wxString::npos : blank - at);
    const wxString joined = lineStarted ? line + ' ' + word : word;
    if (measure(joined) <= maxWidth) {
      line = joined;
      lineStarted = true;
    } else {
      if (lineStarted) finishLine();
      while (word.length() > 1 && measure(word) > maxWidth) {
        const size_t fits = FittingPrefix(word, maxWidth, measure);
        size_t cut = fits;
        // A path reads best broken after one of its separators, unless that
        // leaves a line mostly empty.
        for (size_t i = fits; i > fits / 2; --i)
          if (IsBreakAfter(word[i - 1])) {
            cut = i;
            break;
          }
        line = word.Left(cut);
        finishLine();
        word = word.Mid(cut);
      }
      line = word;
      lineStarted = true;
    }
    if (blank == wxString::npos) break;
    at = blank + 1;
  }
  out += line;
}

}  // namespace

wxString WrapTextToWidth(const wxString& text, int maxWidth, const TextWidthMeasure& measure) {
  wxString out;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find('\n', at);
    WrapParagraph(text.substr(at, end == wxString::npos ? wxString::npos : end - at), maxWidth, measure, out);
    if (end == wxString::npos) break;
    out += '\n';
    at = end + 1;
  }
  return out;
}

wxString WrapTextToWidth(const wxString& text, int maxWidth, const wxWindow& window) {
  return WrapTextToWidth(text, maxWidth, [&window](const wxString& piece) { return window.GetTextExtent(piece).x; });
}
