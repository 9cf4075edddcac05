#pragma once
// Back-and-forth scrolling of a label's text that is wider than the label:
// a pause of 30 steps, then one pixel left per step until the text's right
// end is one pixel inside the right edge, a pause, back right to the start,
// a pause, and the same once more; then it stands still. While a text
// scrolls it is drawn left-aligned whatever the label's alignment.
// Plain state: the label feeds it measured sizes and asks where to draw.

enum TQVLabelAlignment { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

class LabelScroller {
 public:
  static constexpr int kPauseLength = 30;

  // The label's configured alignment; also in force until a text scrolls.
  void SetConfiguredAlignment(int alignment);
  // Disabling a scroll clears every scroll field; enabling changes only the
  // flag (the next text or press starts it).
  void SetEnabled(int on);
  // A new text of textWidth x textHeight on a label controlWidth wide.
  void NewText(int textWidth, int textHeight, int controlWidth);
  // A press on an enabled label that stands still starts it again at once;
  // textWidth is the text's current width.
  void Restart(int textWidth, int controlWidth);
  // One step; 0 when nothing moves (not enabled or not active), else 1.
  int Step(int controlWidth);
  // Top-left corner of a text w x h on a width x height label; 0 when the
  // alignment in force draws no text.
  int TextPosition(int width, int height, int w, int h, int* x, int* y) const;

  int FEnabled = 0;
  int FActive = 0;
  int FOffset = 0;
  int FDirection = 0;
  int FStep = 1;
  int FSweeps = 0;
  int FPauseCounter = -1;
  int FAlignment = kAlignLeft;
  int FConfiguredAlignment = kAlignLeft;
  int FTextWidth = 0;
  int FTextHeight = 0;
};
