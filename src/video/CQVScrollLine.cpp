/*
 * Draws a ticker line by repeating its text segments across the view, shifted left by a running
 * offset, and shares the lines by id through a small table. Editing the segments zeroes the total
 * width, and the next Draw measures again, since widths depend on the font in use. Draw first
 * makes the font if size or output changed, then paints, then moves the offset. GetScrollLine and
 * ReleaseScrollLine must be paired, because the last release deletes the line.
 */
#include "video/CQVScrollLine.h"

#include <cmath>
#include <iterator>

#include "common/DebugLog.h"
#include "video/FontCache.h"
#include "video/OverlayItems.h"

namespace {

CQVScrollLine* g_lines[kScrollLineSlots] = {};

// Code points above 255 have no glyph and show as '?'.
std::string Latin1Of(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A character cut off by the end of the string also gives '?', and moving on by one byte keeps
    // the reads inside the string.
    if (extra < 0 || i + extra >= utf8.size() + (extra ? 0 : 1)) {
      out += '?';
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9, one
    // Latin-1 byte.
    unsigned code = extra ? c & (0x3F >> extra) : c;
    for (int k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += code <= 0xFF ? static_cast<char>(code) : '?';
    i += extra + 1;
  }
  return out;
}

}  // namespace

int ScrollLineFontSize(int viewWidth, int viewHeight, float displayWidth, float displayHeight,
                       float baseFontSize) {
  const float sx = viewWidth / displayWidth, sy = viewHeight / displayHeight;
  // Width counts three times as much as height: sx 2, sy 1 and a base of 20 give 7 / 4 * 20 = 35.
  return static_cast<int>(std::lround((3.0f * sx + sy) / 4.0f * baseFontSize));
}

float AdvanceScrollOffset(float offset, float step, float totalWidth) {
  offset += step;
  // fmod keeps the overshoot, so the motion does not jump: 95 + 10 with a total of 100 gives 5. A
  // total of 0 is left out because fmod would return NaN.
  if (totalWidth > 0.0f && offset >= totalWidth) offset = std::fmod(offset, totalWidth);
  return offset;
}

CQVScrollLine::CQVScrollLine(int id, float displayWidth, float displayHeight, float baseFontSize,
                             float margin)
    : FId(id),
      FDisplayWidth(displayWidth > 0.0f ? displayWidth : 1.0f),
      FDisplayHeight(displayHeight > 0.0f ? displayHeight : 1.0f),
      FBaseFontSize(baseFontSize),
      FMargin(margin) {}

CQVScrollLine::~CQVScrollLine() { FreeFonts(); }

void CQVScrollLine::AddText(const char* text, int key, int position) {
  char cut[kScrollSegmentTextBytes];
  CopyOverlayText(cut, sizeof cut, text ? text : "");
  FTotalWidth = 0.0f;
  // Just the first segment with the key is replaced, and it keeps its place; key -1 matches
  // nothing, so such a text is inserted.
  for (TQVScrollSegment& segment : FSegments)
    if (key != -1 && segment.key == key) {
      segment.text = cut;
      segment.latin1 = Latin1Of(segment.text);
      segment.width = 0.0f;
      return;
    }
  TQVScrollSegment segment;
  segment.text = cut;
  segment.latin1 = Latin1Of(segment.text);
  segment.key = key;
  auto where = FSegments.end();
  if (position >= 0 && position < static_cast<int>(FSegments.size()))
    where = std::next(FSegments.begin(), position);
  FSegments.insert(where, std::move(segment));
}

void CQVScrollLine::Remove(int position, int key) {
  // The position is used before the keyed removal, which could shift the segments. Unlike AddText,
  // the key here takes out every match.
  if (position >= 0 && position < static_cast<int>(FSegments.size()))
    FSegments.erase(std::next(FSegments.begin(), position));
  if (key != -1) FSegments.remove_if([key](const TQVScrollSegment& s) { return s.key == key; });
  FTotalWidth = 0.0f;
}

void CQVScrollLine::Clear() {
  FSegments.clear();
  FTotalWidth = 0.0f;
}

void CQVScrollLine::SetColour(int red, int green, int blue) {
  FRed = red;
  FGreen = green;
  FBlue = blue;
}

void CQVScrollLine::SetSpeed(float factor) { FSpeed = factor; }

int CQVScrollLine::MakeFont(int size) {
  if (size <= 0) return 0;
  if (FDirect3D) {
    // Made on the device now, so that a face that cannot be had shows here.
    FD3DFont = std::make_unique<QVD3D9Font>("Arial", size);
    return FD3DFont->Measure("") >= 0;
  }
  std::string file;
  if (!FindFontFile("Arial", &file) && !FindFontFile("Liberation Sans", &file) &&
      !FindFontFile("DejaVu Sans", &file))
    return 0;
  return LoadGlyphFont(&FFont, file.c_str(), static_cast<float>(size));
}

void CQVScrollLine::FreeFonts() {
  FreeGlyphFont(&FFont);
  FD3DFont.reset();
}

void CQVScrollLine::Draw(int advance, int openGL, double frameTime, void* device, int viewWidth,
                         int viewHeight) {
  if (viewWidth <= 0 || viewHeight <= 0 || (!openGL && !device)) return;
  const float sx = viewWidth / FDisplayWidth, sy = viewHeight / FDisplayHeight;
  const int size = ScrollLineFontSize(viewWidth, viewHeight, FDisplayWidth, FDisplayHeight, FBaseFontSize);
  const int direct3D = openGL ? 0 : 1;
  // A font belongs to one size, one kind of output and, on Direct3D, one device; a change in any
  // of them makes it anew.
  if (!FFontReady || size != FLastFontSize || direct3D != FDirect3D || (direct3D && device != FDevice)) {
    FreeFonts();
    // Cleared first so that a failure is tried again on the next draw; the failed draw paints
    // nothing and does not move the offset.
    FFontReady = 0;
    FLastFontSize = size;
    FDirect3D = direct3D;
    FDevice = direct3D ? device : nullptr;
    if (!MakeFont(size)) {
      FreeFonts();
      return;
    }
    FFontReady = 1;
    for (TQVScrollSegment& segment : FSegments) segment.width = 0.0f;
    FTotalWidth = 0.0f;
  }
  const float gap = 10.0f * sx;
  if (FTotalWidth == 0.0f) {
    for (TQVScrollSegment& segment : FSegments) {
      if (segment.width == 0.0f) {
        segment.width = direct3D ? static_cast<float>(FD3DFont->Measure(segment.text.c_str()))
                                 : MeasureGlyphText(&FFont, segment.latin1.c_str());
        // A failed measurement must not make x run backwards in the loop below.
        if (segment.width < 0.0f) segment.width = gap;
      }
      FTotalWidth += segment.width + gap;
    }
  }
  // The baseline lies margin reference pixels above the bottom edge; the
  // glyph font counts from the bottom, the device's font from the top.
  const float y = direct3D ? (FDisplayHeight - FMargin) * sy : FMargin * sy;
  if (!direct3D) {
    glPushMatrix();
    glLoadIdentity();
    glColor3ub(static_cast<GLubyte>(FRed), static_cast<GLubyte>(FGreen), static_cast<GLubyte>(FBlue));
  }
  // The gap must be above 0 so that x still grows when all the texts are empty.
  if (!FSegments.empty() && gap > 0.0f) {
    float x = 0.0f;
    auto segment = FSegments.begin();
    // The list repeats until the view is full. One segment 50 wide, gap 10, offset 30 and a view
    // of 100 give x = 0, 60 and 120, drawn at -30, 30 and 90.
    while (viewWidth + FOffset > x) {
      if (x + segment->width >= FOffset) {
        if (direct3D)
          FD3DFont->Draw(segment->text.c_str(), x - FOffset, y, FRed, FGreen, FBlue);
        else
          PrintGlyphText(&FFont, x - FOffset, y, "%s", segment->latin1.c_str());
      }
      x += segment->width + gap;
      if (++segment == FSegments.end()) segment = FSegments.begin();
    }
  }
  if (!direct3D) glPopMatrix();
  // Speed 1 is 30 reference pixels a second: sx 2 and a frame time of 0.04 move the line by 2.4
  // pixels.
  if (advance)
    FOffset = AdvanceScrollOffset(FOffset, static_cast<float>(sx * FSpeed * frameTime * 30.0), FTotalWidth);
}

CQVScrollLine* GetScrollLine(int id, float displayWidth, float displayHeight, float baseFontSize,
                             float margin) {
  // A line found by id keeps the sizes it was made with; the other arguments are ignored.
  for (CQVScrollLine* line : g_lines)
    if (line && line->GetId() == id) {
      ++line->FUseCount;
      return line;
    }
  for (CQVScrollLine*& slot : g_lines)
    if (!slot) {
      DebugLog("!= = = = = = = = = = = = = CQVScrollLine Constructor id=%d, displayWidth=%.2f, "
               "displayHeight=%.2f",
               id, displayWidth, displayHeight);
      slot = new CQVScrollLine(id, displayWidth, displayHeight, baseFontSize, margin);
      return slot;
    }
  return nullptr;
}

void ReleaseScrollLine(int id) {
  for (CQVScrollLine*& slot : g_lines)
    if (slot && slot->GetId() == id) {
      if (--slot->FUseCount > 0) return;
      DebugLog("!= = = = = = = = = = = = = CQVScrollLine Destructor id=%d", id);
      delete slot;
      slot = nullptr;
      return;
    }
}
