#pragma once
// A news-ticker line: text segments running from right to left along one
// line of the output, drawn with a font sized to the output (the glyph font
// on OpenGL, the device's "Arial" on Direct3D, which is released before a
// device reset and made again on demand), and the registry of lines by id.
//
// Threads: the render thread only (registry, segments and fonts alike).
#include <list>
#include <memory>
#include <string>

#include "video/QVD3D9Font.h"
#include "video/QVGlyphFont.h"

constexpr int kScrollLineSlots = 16;
constexpr int kScrollSegmentTextBytes = 512;

struct TQVScrollSegment {
  std::string text;    // UTF-8, at most 511 bytes
  std::string latin1;  // what the glyph font draws: one byte per character
  float width = 0.0f;  // 0 = to be measured
  int key = -1;
};

class CQVScrollLine {
 public:
  CQVScrollLine(int id, float displayWidth, float displayHeight, float baseFontSize, float margin);
  ~CQVScrollLine();
  CQVScrollLine(const CQVScrollLine&) = delete;
  CQVScrollLine& operator=(const CQVScrollLine&) = delete;

  // Replaces the text of the segment with key, else inserts a new segment
  // before the one at position (appends for a negative or too large one).
  void AddText(const char* text, int key, int position);
  // Removes the segment at position (unless -1), then those with key (unless -1).
  void Remove(int position, int key);
  void Clear();
  void SetColour(int red, int green, int blue);
  void SetSpeed(float factor);
  // Draws the line over the current target (viewWidth x viewHeight pixels);
  // advance moves it on by frameTime seconds. openGL 0 draws through the
  // Direct3D device (nothing without one).
  void Draw(int advance, int openGL, double frameTime, void* device, int viewWidth, int viewHeight);

  int GetId() const { return FId; }
  int FUseCount = 1;  // holders (the registry's)
  const std::list<TQVScrollSegment>& GetSegments() const { return FSegments; }
  float GetOffset() const { return FOffset; }
  float GetTotalWidth() const { return FTotalWidth; }
  int GetFontSize() const { return FLastFontSize; }
  // The Direct3D font of the current size (null on OpenGL or before a draw).
  const QVD3D9Font* GetDirect3DFont() const { return FD3DFont.get(); }

 private:
  int FId;
  std::list<TQVScrollSegment> FSegments;
  float FTotalWidth = 0.0f;
  float FOffset = 0.0f;
  float FSpeed = 1.0f;
  float FDisplayWidth, FDisplayHeight;
  int FLastFontSize = -1;
  float FBaseFontSize;
  int MakeFont(int size);
  void FreeFonts();

  TQVGlyphFont FFont;
  std::unique_ptr<QVD3D9Font> FD3DFont;
  void* FDevice = nullptr;  // the Direct3D device of the last draw
  int FDirect3D = 0;        // the fonts are the device's
  int FFontReady = 0;
  float FMargin;  // reference pixels from the bottom edge to the baseline
  int FRed = 255, FGreen = 255, FBlue = 255;
};

// Font pixel size of a line at this output size (nearest integer).
int ScrollLineFontSize(int viewWidth, int viewHeight, float displayWidth, float displayHeight,
                       float baseFontSize);
// The offset after a step, wrapped into [0, totalWidth).
float AdvanceScrollOffset(float offset, float step, float totalWidth);

// The line of id with its use count raised, or a new one in the first free
// slot; null when all slots are taken.
CQVScrollLine* GetScrollLine(int id, float displayWidth, float displayHeight, float baseFontSize,
                             float margin);
// Lowers the use count; at 0 the line is destroyed and its slot cleared.
void ReleaseScrollLine(int id);
