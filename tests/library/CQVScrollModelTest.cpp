// The scroll model as a table: (page, track, min thumb, total, mode, input)
// -> (thumb, slider, offset).
#include <gtest/gtest.h>

#include "library/CQVScrollModel.h"

namespace {

// One row of the table. In a typical row a page of 100 out of 400 on a track of 80 gives a thumb
// of 80 * 100 / 400 = 20, so the slider travels 60. The offset ends at 400 - 100 + 1 = 301, and
// slider 30 stands for offset 30 * 301 / 60 = 150.5.
struct ScrollCase {
  const char* what;
  double page, track, minThumb, total;
  int offsetMode;  // 1: SetDataOffset(input), 0: SetSliderPos(input)
  double input;
  int overscroll;
  double thumb, slider, offset;
};

}  // namespace

TEST(CQVScrollModelTest, UpdateTable) {
  const ScrollCase rows[] = {
      {"empty list: thumb as long as the track", 100, 80, 10, 0, 1, 0, 0, 80, 0, 0},
      {"everything fits: thumb clamped to the track", 100, 80, 10, 50, 1, 30, 0, 80, 0, 0},
      {"thumb proportional", 100, 80, 10, 400, 1, 0, 0, 20, 0, 0},
      {"tiny page: minimum thumb", 100, 80, 10, 100000, 1, 0, 0, 10, 0, 0},
      {"offset to slider", 100, 80, 10, 400, 1, 150.5, 0, 20, 60 * 150.5 / 301, 150.5},
      {"offset clamped one pixel past the end", 100, 80, 10, 400, 1, 1000, 0, 20, 60, 301},
      {"negative offset clamped to 0", 100, 80, 10, 400, 1, -50, 0, 20, 0, 0},
      {"slider to offset", 100, 80, 10, 400, 0, 30, 0, 20, 30, 30 * 301.0 / 60},
      {"slider clamped to the range", 100, 80, 10, 400, 0, 500, 0, 20, 60, 301},
      {"slider below 0", 100, 80, 10, 400, 0, -5, 0, 20, 0, 0},
      {"overscroll lets the offset go below 0", 100, 80, 10, 400, 1, -50, 1, 20, 0, -50},
      {"overscroll end is total - 1", 100, 80, 10, 400, 1, 1000, 1, 20, 60, 399},
  };
  for (const ScrollCase& r : rows) {
    CQVScrollModel model(r.overscroll);
    model.SetPage(r.page);
    model.SetTrack(r.track, r.minThumb);
    model.SetTotal(r.total);
    if (r.offsetMode)
      model.SetDataOffset(r.input);
    else
      model.SetSliderPos(r.input);
    // No row expects -1, so an output that Update leaves unwritten fails its comparison.
    double thumb = -1, slider = -1, offset = -1;
    model.Update(&thumb, &slider, &offset);
    EXPECT_DOUBLE_EQ(thumb, r.thumb) << r.what;
    EXPECT_NEAR(slider, r.slider, 1e-9) << r.what;
    EXPECT_NEAR(offset, r.offset, 1e-9) << r.what;
    EXPECT_DOUBLE_EQ(model.GetThumbSize(), thumb) << r.what;
  }
}

TEST(CQVScrollModelTest, SettersHoldTheirBounds) {
  CQVScrollModel model;
  EXPECT_EQ(model.GetMode(), 1);
  model.SetPage(0);
  EXPECT_DOUBLE_EQ(model.GetPage(), 1);
  model.SetTotal(-5);
  EXPECT_DOUBLE_EQ(model.GetTotal(), 0);
  model.SetTrack(0, 0);  // min thumb 1, track 2
  EXPECT_DOUBLE_EQ(model.GetTrack(), 2);
  // The track stays at least one longer than the minimum thumb: 10 with a minimum of 10 becomes
  // 11, just as 0 and 0 became 1 and 2 above.
  model.SetTrack(10, 10);  // a track not longer than the minimum thumb
  EXPECT_DOUBLE_EQ(model.GetTrack(), 11);
  model.SetDataOffset(3);
  // The mode names the input set last: 0 for the offset, 1 for the slider, which is also the start
  // value. The table's offsetMode counts the other way round.
  EXPECT_EQ(model.GetMode(), 0);
  model.SetSliderPos(3);
  EXPECT_EQ(model.GetMode(), 1);
}
