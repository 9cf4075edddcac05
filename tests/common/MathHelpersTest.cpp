/*
 * Checks small integer, bit and angle helpers against values worked out by hand; the tests share
 * no state.
 */
#include "common/MathHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

TEST(MathHelpers, DivisorsAndGcd) {
  EXPECT_EQ(NearestDivisor(12, 5), 4);  // 4 and 6 equally near: the smaller wins
  EXPECT_EQ(NearestDivisor(7, 2), 1);
  // The divisors around 20 are 9, 21 and 49, and 21 is only one away.
  EXPECT_EQ(NearestDivisor(441, 20), 21);
  EXPECT_EQ(NearestDivisor(12, 0), 1);

  struct Case {
    int a, b, gcd;
  } cases[] = {{12, 18, 6}, {0, 5, 5}, {5, 0, 5}, {7, 7, 7}, {44100, 48000, 300}, {17, 5, 1}, {-4, 6, 6}};
  for (const auto& c : cases) EXPECT_EQ(GreatestCommonDivisor(c.a, c.b), c.gcd) << c.a << "," << c.b;
}

TEST(MathHelpers, RotationsAndAngles) {
  EXPECT_EQ(RotateLeft32(0x80000001u, 1), 0x00000003u);
  EXPECT_EQ(RotateRight32(0x00000003u, 1), 0x80000001u);
  // The count works modulo 32: 32 leaves the value as it is and 36 acts as 4.
  EXPECT_EQ(RotateLeft32(0x12345678u, 32), 0x12345678u);
  EXPECT_EQ(RotateLeft32(0x12345678u, 36), RotateLeft32(0x12345678u, 4));

  constexpr double pi = std::numbers::pi;
  // Angles grow counterclockwise as seen on a screen, where y points down. Pointing right gives a
  // full turn, not 0; a last argument of 1 selects degrees.
  EXPECT_DOUBLE_EQ(GetAngle(0, 0, 1, 0, 0), 2 * pi);    // right
  EXPECT_DOUBLE_EQ(GetAngle(0, 0, 0, -1, 0), pi / 2);   // up on a screen
  EXPECT_DOUBLE_EQ(GetAngle(0, 0, -1, 0, 0), pi);       // left
  EXPECT_DOUBLE_EQ(GetAngle(0, 0, 0, 1, 0), 3 * pi / 2);  // down
  EXPECT_DOUBLE_EQ(GetAngle(0, 0, 0, -1, 1), 90.0);

  // Three equal steps from 1 to 8 double each time; the reverse factor is the reciprocal.
  EXPECT_NEAR(GetStepFactor(1, 8, 3), 2.0, 1e-12);
  EXPECT_NEAR(GetStepFactorReverse(1, 8, 3), 0.5, 1e-12);
  const int64_t x = 5'000'000'000LL, y = 2;
  EXPECT_EQ(Difference64(&x, &y), 4'999'999'998LL);
  EXPECT_EQ(Is32BitWindows(), 1);
  void* holder = &holder;
  InitNullHandle(&holder);
  EXPECT_EQ(holder, nullptr);
}
