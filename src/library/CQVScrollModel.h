#pragma once
// Scroll range of one direction of a list view: the visible extent (page),
// the whole extent (total) and the bar's track, from which it derives the
// thumb size, the thumb position and the data offset. A thumb drag sets the
// thumb position (slider mode); every other scroll sets the data offset
// (offset mode); Update derives the other one. Pure arithmetic, no toolkit.
class CQVScrollModel {
 public:
  // overscroll lets the offset run from 1 - page to total - 1.
  explicit CQVScrollModel(int overscroll = 0) : FOverscroll(overscroll) {}

  void SetPage(double page) { FPage = page < 1.0 ? 1.0 : page; }
  // The minimum thumb is at least 1, the track at least 2 and longer than
  // the minimum thumb.
  void SetTrack(double track, double minThumb);
  void SetTotal(double total) { FTotal = total < 0.0 ? 0.0 : total; }
  void SetDataOffset(double offset) {
    FDataOffset = offset;
    FMode = 0;
  }
  void SetSliderPos(double position) {
    FSliderPos = position;
    FMode = 1;
  }
  double GetPage() const { return FPage; }
  double GetTotal() const { return FTotal; }
  double GetTrack() const { return FTrack; }
  double GetThumbSize() const { return FThumbSize; }
  double GetSliderPos() const { return FSliderPos; }
  double GetDataOffset() const { return FDataOffset; }
  int GetMode() const { return FMode; }

  // Recomputes thumb size, slider position and data offset; any out
  // pointer may be null.
  void Update(double* thumbSize = nullptr, double* sliderPos = nullptr, double* dataOffset = nullptr);

 private:
  int FOverscroll;
  int FMode = 1;  // 1 slider mode, 0 offset mode
  double FPage = 100.0;
  double FMinThumb = 10.0;
  double FTrack = 100.0;
  double FThumbSize = 10.0;
  double FSliderPos = 0.0;
  double FTotal = 100.0;
  double FDataOffset = 0.0;
};
