/*
 * Keeps the offset of a label's text as a small state machine. NewText decides from the measured
 * widths whether the text scrolls, Step moves the offset through pauses and sweeps, and
 * TextPosition turns it into a drawing corner. The turning point depends on the width given to
 * Step, so that must be the label's current one.
 */
#include "skin/controls/LabelScroller.h"

void LabelScroller::SetConfiguredAlignment(int alignment) {
  FConfiguredAlignment = alignment;
  FAlignment = alignment;
}

void LabelScroller::SetEnabled(int on) {
  if (FEnabled && !on) {
    FActive = 0;
    FOffset = 0;
    FDirection = 0;
    FSweeps = 0;
    FPauseCounter = 0;
  }
  FEnabled = on;
}

void LabelScroller::NewText(int textWidth, int textHeight, int controlWidth) {
  if (FEnabled) {
    FTextWidth = textWidth;
    FTextHeight = textHeight;
    FActive = textWidth > controlWidth ? 1 : 0;
    FAlignment = FActive ? kAlignLeft : FConfiguredAlignment;
    FDirection = -1;
  } else {
    FAlignment = FConfiguredAlignment;
    FActive = 0;
    FDirection = 0;
  }
  FPauseCounter = 0;
  FSweeps = 0;
  FOffset = 0;
}

void LabelScroller::Restart(int textWidth, int controlWidth) {
  if (!FEnabled || FActive) return;
  FTextWidth = textWidth;
  FOffset = 0;
  FDirection = -1;
  FSweeps = 0;
  // -1 means that no pause is running, so the next Step moves at once; NewText sets 0, which holds
  // the text first.
  FPauseCounter = -1;
  FActive = FTextWidth > controlWidth ? 1 : 0;
}

int LabelScroller::Step(int controlWidth) {
  if (!FEnabled || !FActive) return 0;
  if (FPauseCounter != -1) {
    if (++FPauseCounter >= kPauseLength) FPauseCounter = -1;
    return 1;
  }
  FOffset += FStep * FDirection;
  if (FOffset + FTextWidth < controlWidth) {
    // A text 120 wide on a label of 100 runs down to offset -21, where its right end is at 99;
    // there the pause starts and the direction turns.
    if (FOffset + FTextWidth == controlWidth - 1) FPauseCounter = 0;
    FDirection = 1;
  }
  if (FOffset >= 0) {
    if (FOffset == 0) {
      ++FSweeps;
      FPauseCounter = 0;
      if (FSweeps >= 2) {
        FActive = 0;
        FPauseCounter = -1;
      }
    }
    FDirection = -1;
  }
  return 1;
}

int LabelScroller::TextPosition(int width, int height, int w, int h, int* x, int* y) const {
  switch (FAlignment) {
    case kAlignLeft:
      *x = FOffset;
      *y = FEnabled ? (height - FTextHeight) / 2 : 0;
      return 1;
    case kAlignCentre:
      *x = (width - w) / 2 + FOffset;
      *y = (height - h) / 2;
      return 1;
    case kAlignRight:
      *x = FOffset + width - w;
      *y = 0;
      return 1;
    default:
      return 0;
  }
}
