/*
 * Maps thumb position to data offset and back linearly; new inputs reach the derived values only
 * at the next Update.
 */
#include "library/CQVScrollModel.h"

#include <algorithm>

void CQVScrollModel::SetTrack(double track, double minThumb) {
  FMinThumb = std::max(minThumb, 1.0);
  FTrack = std::max(track, 2.0);
  // std::clamp in Update needs ordered bounds, so the minimum thumb must stay below the track.
  if (FTrack <= FMinThumb) FTrack = FMinThumb + 1.0;
}

void CQVScrollModel::Update(double* thumbSize, double* sliderPos, double* dataOffset) {
  const double p = FPage, t = FTrack, n = FTotal;
  // Page 100 of total 400 on a track of 200 gives a thumb of 50.
  FThumbSize = n > 0.0 ? std::clamp(p * t / n, FMinThumb, t) : t;
  const double range = t - FThumbSize;
  // One past the exact end: the last row may sit a pixel above the bottom.
  const double span = n - p + 1.0;
  if (FMode == 1) {
    FSliderPos = std::clamp(FSliderPos, 0.0, range);
    FDataOffset = range > 0.0 && span > 0.0 ? FSliderPos * span / range : 0.0;
  } else {
    if (FOverscroll)
      FDataOffset = std::clamp(FDataOffset, 1.0 - p, std::max(1.0 - p, n - 1.0));
    else
      FDataOffset = std::clamp(FDataOffset, 0.0, std::max(0.0, span));
    // Overscroll permits negative offsets, for which the thumb rests at 0.
    FSliderPos = FDataOffset > 0.0 && span > 0.0 ? std::clamp(range * FDataOffset / span, 0.0, range) : 0.0;
  }
  if (thumbSize) *thumbSize = FThumbSize;
  if (sliderPos) *sliderPos = FSliderPos;
  if (dataOffset) *dataOffset = FDataOffset;
}
