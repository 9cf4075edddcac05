#include "timecode/TimecodeSeekRule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kUnit = 4480;

// Blocks in turn through one rule: a far boundary waits for the next one,
// a step on in the same direction after half to one and a half units of
// the medium; a near one is only followed.
TEST(TimecodeSeekRule, TrustsAFarValueOnlyWhenTheNextBoundaryConfirmsIt) {
  const auto fwd = [](int value, int frame) { return TTimecodeBoundary{value, 1, frame}; };
  const auto bwd = [](int value, int frame) { return TTimecodeBoundary{value, -1, frame}; };
  const struct {
    const char* name;
    std::vector<TTimecodeBoundary> boundaries;
    double speed;
    double seek;  // -1: none
  } blocks[] = {
      {"nothing read", {}, 1.0, -1},
      {"121 after 0: far, waits", {fwd(121, 0)}, 1.0, -1},
      {"122 a unit later: to where the medium was at the block's start", {fwd(122, 70)}, 1.0,
       122 * kUnit + 448 + 7 - 70},
      {"123: followed", {fwd(123, 0)}, 1.0, -1},
      {"600, then nothing for two units...", {fwd(600, 0)}, 1.0, -1},
      {"...", {}, 1.0, -1},
      {"...601 is too late: it waits in turn", {fwd(601, 140)}, 1.0, -1},
      {"700 late in the block waits", {fwd(700, 4000)}, 1.0, -1},
      {"701 too soon: waits in turn", {fwd(701, 1000)}, 1.0, -1},
      {"702 a unit after 701", {fwd(702, 1070)}, 1.0, 702 * kUnit + 448 + 7 - 1070},
      {"300 backwards waits", {bwd(300, 0)}, -0.5, -1},
      {"299 backwards: a frame and a half-wave below its top", {bwd(299, 2205)}, -0.5,
       300 * kUnit - 448 - 14 + 7 + 0.5 * 2205},
      {"400 forwards waits", {fwd(400, 0)}, 1.0, -1},
      {"399 backwards does not confirm it", {bwd(399, 4000)}, -1.0, -1},
      {"two in one block: the second confirms", {fwd(800, 100), fwd(801, 4400)}, 1.0, 801 * kUnit + 455 - 4400},
      {"unit 0 and 1 are never trusted", {fwd(1, 0)}, 1.0, -1},
  };
  TimecodeSeekRule rule;
  for (const auto& b : blocks)
    EXPECT_DOUBLE_EQ(rule.Next(b.boundaries.data(), static_cast<int>(b.boundaries.size()), b.speed, 4410),
                     b.seek < 0 ? -1.0 : std::round(b.seek))
        << b.name;
  EXPECT_EQ(rule.LastValue(), 801);

  // A lost carrier drops the boundary waiting.
  const TTimecodeBoundary far = fwd(900, 0), next = fwd(901, 70);
  rule.Next(&far, 1, 1.0, 4410);
  rule.Forget();
  EXPECT_EQ(rule.Next(&next, 1, 1.0, 4410), -1.0);
}

}  // namespace
