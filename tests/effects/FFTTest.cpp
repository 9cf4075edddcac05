/*
 * Holds the FFT routines to the transform's definition: NaiveDft computes the sums directly in
 * double, and MaxError or bin-by-bin checks compare ComplexFFT, RealFFT and RealPowerSpectrum with
 * it on noise. Forward uses sign -1 and no scaling, inverse uses +1 and divides by N, so forward
 * then inverse returns the input. Further tests cover refused arguments, which must leave the
 * outputs untouched, bit reversal, and two sizes running on two threads.
 */
#include "effects/FFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <thread>
#include <vector>

#include "support/FullScaleNoise.h"

namespace {

// The transform by its definition, in double.
std::vector<std::complex<double>> NaiveDft(const std::vector<float>& re, const std::vector<float>& im, int sign) {
  const size_t n = re.size();
  std::vector<std::complex<double>> out(n);
  for (size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0;
    for (size_t j = 0; j < n; ++j) {
      // The exponential repeats every n steps, so reducing k * j first keeps the angle under one
      // turn and its rounding small: for n = 8, k = 3, j = 5, 15 becomes 7.
      const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>((k * j) % n) / static_cast<double>(n);
      sum += std::complex<double>(re[j], im[j]) * std::polar(1.0, angle);
    }
    out[k] = sign > 0 ? sum / static_cast<double>(n) : sum;
  }
  return out;
}

double MaxError(const std::vector<float>& re, const std::vector<float>& im, const std::vector<std::complex<double>>& want) {
  double worst = 0;
  for (size_t k = 0; k < want.size(); ++k) worst = std::max(worst, std::abs(std::complex<double>(re[k], im[k]) - want[k]));
  return worst;
}

}  // namespace

// Float rounding over log2(n) stages of values at the level sqrt(n); a
// wrong transform is off by the level itself.
static double Tolerance(int n) { return 1e-6 * n; }

TEST(FFT, EverySizeMatchesTheDefinitionAndRoundTrips) {
  for (int n = 2; n <= kFFTMaxSize; n *= 2) {
    const std::vector<float> re = FullScaleNoiseSamples(n, 1u + n), im = FullScaleNoiseSamples(n, 7u + n);
    std::vector<float> fr(n), fi(n), br(n), bi(n);
    ASSERT_EQ(ComplexFFT(n, 0, re.data(), im.data(), fr.data(), fi.data()), 1) << n;
    EXPECT_LT(MaxError(fr, fi, NaiveDft(re, im, -1)), Tolerance(n)) << "forward, size " << n;
    ASSERT_EQ(ComplexFFT(n, 1, re.data(), im.data(), br.data(), bi.data()), 1) << n;
    // The inverse is n times smaller than the unscaled sum, so its bound shrinks by n as well, to
    // 1e-6 at each size.
    EXPECT_LT(MaxError(br, bi, NaiveDft(re, im, +1)), Tolerance(n) / n) << "inverse, size " << n;

    ComplexFFT(n, 1, fr.data(), fi.data(), br.data(), bi.data());
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(br[i], re[i], 2e-6) << "round trip, size " << n << " at " << i;
      EXPECT_NEAR(bi[i], im[i], 2e-6) << "round trip, size " << n << " at " << i;
    }
  }
}

TEST(FFT, SmallCasesAreExact) {
  float re[2], im[2];
  const float x[2] = {3, 5}, zero[2] = {0, 0};
  ComplexFFT(2, 0, x, zero, re, im);
  EXPECT_FLOAT_EQ(re[0], 8);
  EXPECT_FLOAT_EQ(re[1], -2);

  // An impulse is flat; a constant c is N c in bin 0 only.
  constexpr int n = 64;
  std::vector<float> impulse(n, 0.0f), constant(n, 0.25f), zeros(n, 0.0f), r(n), i(n);
  impulse[0] = 1;
  ComplexFFT(n, 0, impulse.data(), zeros.data(), r.data(), i.data());
  for (int k = 0; k < n; ++k) EXPECT_NEAR(std::abs(std::complex<float>(r[k], i[k]) - 1.0f), 0, 1e-6) << k;
  ComplexFFT(n, 0, constant.data(), zeros.data(), r.data(), i.data());
  EXPECT_NEAR(r[0], n * 0.25f, 1e-5);
  for (int k = 1; k < n; ++k) EXPECT_NEAR(std::abs(std::complex<float>(r[k], i[k])), 0, 1e-5) << k;
}

TEST(FFT, RefusesSizesAndArraysItCannotTake) {
  // The -7 filling is a marker: a refused call that wrote a different value to either output is
  // caught by the loops at the end.
  std::vector<float> in(2048, 1.0f), out(2048, -7.0f), out2(2048, -7.0f);
  for (int n : {-2, 0, 1, 3, 6, 513, 1024}) {
    EXPECT_EQ(ComplexFFT(n, 0, in.data(), in.data(), out.data(), out2.data()), 0) << n;
  }
  for (int n : {-4, 0, 2, 6, 12, 2048}) {
    EXPECT_EQ(RealFFT(n, in.data(), out.data(), out2.data()), 0) << n;
    EXPECT_EQ(RealPowerSpectrum(n, in.data(), out.data()), 0) << n;
  }
  // In place, or both outputs one array, would read what it already wrote.
  EXPECT_EQ(ComplexFFT(8, 0, in.data(), out2.data(), in.data(), out.data()), 0);
  EXPECT_EQ(ComplexFFT(8, 0, in.data(), in.data(), out.data(), out.data()), 0);
  EXPECT_EQ(ComplexFFT(8, 0, nullptr, in.data(), out.data(), out2.data()), 0);
  for (float v : out) ASSERT_EQ(v, -7.0f);
  for (float v : out2) ASSERT_EQ(v, -7.0f);
}

TEST(FFT, RealSpectrumMatchesTheDefinition) {
  for (int n = 4; n <= 2 * kFFTMaxSize; n *= 2) {
    const std::vector<float> x = FullScaleNoiseSamples(n, 3u + n), zeros(n, 0.0f);
    const auto want = NaiveDft(x, zeros, -1);
    const int m = n / 2;
    std::vector<float> re(m), im(m), power(m);
    ASSERT_EQ(RealFFT(n, x.data(), re.data(), im.data()), 1) << n;
    ASSERT_EQ(RealPowerSpectrum(n, x.data(), power.data()), 1) << n;
    const double tol = Tolerance(n);
    EXPECT_NEAR(re[0], want[0].real(), tol) << "DC, size " << n;
    // For real input the DC and half-rate bins have no imaginary part, so the half-rate value is
    // stored in im[0] and m slots hold m + 1 bins.
    EXPECT_NEAR(im[0], want[m].real(), tol) << "half rate, size " << n;
    // Bin 0 of the power holds both end bins added together. Squaring a value near sqrt(n)
    // multiplies its error by about that size, hence the wider bound.
    EXPECT_NEAR(power[0], std::norm(want[0]) + std::norm(want[m]), tol * std::sqrt(n)) << n;
    for (int k = 1; k < m; ++k) {
      EXPECT_NEAR(re[k], want[k].real(), tol) << "size " << n << " bin " << k;
      EXPECT_NEAR(im[k], want[k].imag(), tol) << "size " << n << " bin " << k;
      EXPECT_NEAR(power[k], std::norm(want[k]), tol * std::sqrt(n)) << "size " << n << " bin " << k;
    }
  }
  std::vector<float> constant(16, 0.5f), re(8), im(8);
  RealFFT(16, constant.data(), re.data(), im.data());
  EXPECT_FLOAT_EQ(re[0], 8.0f);
  EXPECT_NEAR(im[0], 0.0f, 1e-6);
}

// The index is mirrored within count bits: 6 in 3 bits is 110 and becomes 011, which is 3. With 0
// bits nothing is left and the result is 0.
TEST(FFT, ReverseBits) {
  const struct {
    int index, count, want;
  } cases[] = {{1, 3, 4}, {6, 3, 3}, {0, 1, 0}, {1, 1, 1}, {1, 16, 32768}, {0x1234, 16, 0x2C48}, {1, 20, 1 << 19}, {3, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(ReverseBits(c.index, c.count), c.want) << c.index << " in " << c.count << " bits";
}

// Two sizes used at once from two threads give what each gives alone.
TEST(FFT, TwoSizesOnTwoThreadsAtOnce) {
  const std::vector<float> x = FullScaleNoiseSamples(512, 11), zeros(512, 0.0f);
  // The inputs are only read and each call has its own outputs, so the transforms share no written
  // data here except what ComplexFFT itself may keep.
  auto transform = [&](int n) {
    std::vector<float> re(n), im(n);
    ComplexFFT(n, 0, x.data(), zeros.data(), re.data(), im.data());
    return re;
  };
  const std::vector<float> want256 = transform(256), want512 = transform(512);
  bool same256 = true, same512 = true;
  // Each thread writes its own flag, and the flags are read only after both joins. The vectors
  // must match exactly, with no tolerance, because the same steps on the same input round alike.
  std::thread a([&] {
    for (int i = 0; i < 300; ++i) same256 = same256 && transform(256) == want256;
  });
  std::thread b([&] {
    for (int i = 0; i < 300; ++i) same512 = same512 && transform(512) == want512;
  });
  a.join();
  b.join();
  EXPECT_TRUE(same256);
  EXPECT_TRUE(same512);
}
