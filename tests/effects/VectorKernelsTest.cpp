/*
 * Runs the sample kernels with g_cpuHasSSE forced to 0 and then to 1, over short lengths and
 * shifted pointers, and compares the results with plain scalar arithmetic. The element kernels
 * share one table that pairs a call with its per-value formula, and sentinel or original values
 * around the working area expose stray writes. The flag is global state, so it is changed only
 * through a scope object that puts it back. PowInt is checked once, without switching the flag.
 */
#include "effects/VectorKernels.h"

#include "effects/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// 3, 4 and 5 lie around one group of four floats, and 17 leaves a tail of one after four groups. A
// longer entry must still fit: guard 8 + offset 3 + 17 = 28, and the stereo test reads up to 3 +
// 35 = 38 of kStorage's 48 floats.
constexpr int kLengths[] = {0, 1, 3, 4, 5, 17};
constexpr int kGuard = 8;  // untouched values before each working area
constexpr int kStorage = 48;

// Selects a path for the length of a scope.
class UseSsePath {
 public:
  // Saves the flag before overwriting it, so the destructor restores the earlier value and later
  // tests do not inherit a forced path.
  explicit UseSsePath(int on) : FSaved(g_cpuHasSSE.load()) { g_cpuHasSSE = on; }
  ~UseSsePath() { g_cpuHasSSE = FSaved; }

 private:
  int FSaved;
};

// With v[0] on a 16-byte boundary and a guard of 32 bytes, an index offset of 0 to 3 gives exactly
// the misalignments 0, 4, 8 and 12 bytes.
struct alignas(16) FloatBlock {
  float v[kStorage];
};

float Input(int i, int salt) { return std::sin(1.7f * i + salt) * 3.0f + 0.125f * salt; }

// One call shape for all kernels: run ignores the pointers its kernel does not take, and expected
// computes a single value from the untouched inputs.
struct ElementKernel {
  const char* name;
  void (*run)(float* a, const float* b, float* out, int n);
  float (*expected)(float a, float b);
  bool writesOut;  // result in out (else in a)
};

// A constant stands in both run and expected of its row; change them together.
const ElementKernel kElementKernels[] = {
    {"ScaleSamples", [](float* a, const float*, float*, int n) { ScaleSamples(a, 1.5f, n); },
     [](float a, float) { return a * 1.5f; }, false},
    {"AddConstant", [](float* a, const float*, float*, int n) { AddConstant(a, 0.3f, n); },
     [](float a, float) { return a + 0.3f; }, false},
    {"SubtractConstant", [](float* a, const float*, float*, int n) { SubtractConstant(a, 0.3f, n); },
     [](float a, float) { return a - 0.3f; }, false},
    {"AddConstantAligned", [](float* a, const float*, float*, int n) { AddConstantAligned(a, -0.7f, n); },
     [](float a, float) { return a + -0.7f; }, false},
    {"SquareSamples", [](float* a, const float*, float*, int n) { SquareSamples(a, n); },
     [](float a, float) { return a * a; }, false},
    {"MultiplySamples", [](float* a, const float* b, float*, int n) { MultiplySamples(a, b, n); },
     [](float a, float b) { return a * b; }, false},
    {"AddSamples", [](float* a, const float* b, float*, int n) { AddSamples(a, b, n); },
     [](float a, float b) { return a + b; }, false},
    {"SubtractSamples", [](float* a, const float* b, float*, int n) { SubtractSamples(a, b, n); },
     [](float a, float b) { return a - b; }, false},
    {"SumSamples", [](float* a, const float* b, float* out, int n) { SumSamples(a, b, out, n); },
     [](float a, float b) { return a + b; }, true},
};

}  // namespace

// Every length, every misalignment of a (0, 4, 8, 12 bytes), b and out at a's
// offset or one float further, both paths: the exact reference values inside
// the working area and nothing written outside it.
TEST(VectorKernels, ElementKernelsMatchTheReferenceOnBothPaths) {
  for (const auto& k : kElementKernels)
    for (int n : kLengths)
      for (int offA = 0; offA < 4; ++offA)
        for (int shiftB : {0, 1})
          for (int sse : {0, 1}) {
            UseSsePath path(sse);
            const int offB = (offA + shiftB) % 4;
            FloatBlock a, b, out, a0;
            for (int i = 0; i < kStorage; ++i) {
              a.v[i] = Input(i, 1);
              b.v[i] = Input(i, 2);
              out.v[i] = -777.0f;
            }
            // In-place kernels overwrite a, so the reference values must come from this copy.
            a0 = a;
            k.run(a.v + kGuard + offA, b.v + kGuard + offB, out.v + kGuard + offB, n);

            const FloatBlock& result = k.writesOut ? out : a;
            // The result starts at the offset of the buffer written: with offA 3 and shiftB 1,
            // offB wraps to 0, so out starts at 8 but a at 11.
            const int resultStart = kGuard + (k.writesOut ? offB : offA);
            int wrong = 0;
            for (int i = 0; i < kStorage; ++i) {
              const int j = i - resultStart;
              const float unchanged = k.writesOut ? -777.0f : a0.v[i];
              const float want = j >= 0 && j < n ? k.expected(a0.v[kGuard + offA + j], b.v[kGuard + offB + j]) : unchanged;
              // Exact comparison works because each reference value is a single float operation,
              // rounded alike on both paths.
              if (result.v[i] != want) ++wrong;
              if (k.writesOut && a.v[i] != a0.v[i]) ++wrong;
            }
            EXPECT_EQ(wrong, 0) << k.name << " n=" << n << " offsets " << offA << "," << offB << " sse=" << sse;
          }
}

// Small whole numbers make every sum exact, so each path must count every
// product exactly once whatever its lead-in, grouping and tail.
TEST(VectorKernels, DotProductsCountEveryValueOnce) {
  // Products stay within -6 to 6, so even 17 of them sum far below the limit of exact whole
  // numbers in a float.
  FloatBlock a, b;
  for (int i = 0; i < kStorage; ++i) {
    a.v[i] = static_cast<float>(i % 7 - 3);
    b.v[i] = static_cast<float>(i % 5 - 2);
  }
  for (int n : kLengths)
    for (int offA = 0; offA < 4; ++offA)
      for (int shiftB : {0, 1})
        for (int sse : {0, 1}) {
          UseSsePath path(sse);
          const float* pa = a.v + offA;
          const float* pb = b.v + (offA + shiftB) % 4;
          float want = 0;
          for (int i = 0; i < n; ++i) want += pa[i] * pb[i];
          // Starts at a wrong value, so a kernel that adds to it or leaves it alone fails, also
          // for n = 0, where 0 must be stored.
          float sum = -1;
          DotProduct(pa, pb, n, &sum);
          EXPECT_EQ(sum, want) << "n=" << n << " off=" << offA << " shift=" << shiftB << " sse=" << sse;

          // Stereo: n frames, and n frames plus a stray half frame.
          for (int floats : {2 * n, 2 * n + 1}) {
            // The halving drops the stray float: 35 floats are 17 frames, and the last value must
            // not reach either sum.
            float wantEven = 0, wantOdd = 0;
            for (int f = 0; f < floats / 2; ++f) {
              wantEven += pa[2 * f] * pb[2 * f];
              wantOdd += pa[2 * f + 1] * pb[2 * f + 1];
            }
            float even = -1, odd = -1;
            DotProductStereo(pa, pb, floats, &even, &odd);
            EXPECT_EQ(even, wantEven) << "floats=" << floats << " off=" << offA << " sse=" << sse;
            EXPECT_EQ(odd, wantOdd) << "floats=" << floats << " off=" << offA << " sse=" << sse;
          }
        }
}

TEST(VectorKernels, Int16ConversionsAtTheEdgesOnBothPaths) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The finite values fit a scale of 32767 with rounding to nearest: 0.25 gives 8191.75, so 8192,
  // and -1 gives -32767. Only input beyond -1 reaches -32768, and NaN ends there too.
  const struct {
    float in;
    short out;
  } toInt16[] = {
      {1.0f, 32767},   {-1.0f, -32767}, {2.0f, 32767},       {-2.0f, -32768},   {0.0f, 0},
      {1e10f, 32767},  {-1e10f, -32768}, {0.5f, 16384},      {-0.5f, -16384},   {1.0f / 32767, 1},
      {-1.0001f, -32768}, {0.25f, 8192}, {-0.25f, -8192},    {3e-5f, 1},        {-3e-5f, -1},
      {nan, -32768},   {0.99999f, 32767},
  };
  const short fromValues[] = {-32768, 32767, 0, 1, -1, 16384, -16384, 12345, -12345, 2, 3, 4, 5, 6, 7, 8, 9};
  constexpr int kCount = 17;
  static_assert(std::size(toInt16) == kCount && std::size(fromValues) == kCount);

  for (int n : kLengths)
    for (int off = 0; off < 8; ++off)
      for (int sse : {0, 1}) {
        UseSsePath path(sse);
        // Eight spare places hold the largest offset, 7 + 17 = 24 of 25. Eight offsets take a
        // short pointer through every even position within 16 bytes.
        float in[kCount + 8];
        short out[kCount + 8];
        for (int i = 0; i < kCount; ++i) in[off + i] = toInt16[i].in;
        std::fill(std::begin(out), std::end(out), short{-99});
        FloatToInt16Samples(in + off, out + off, n);
        for (int i = 0; i < kCount + 8; ++i) {
          const int j = i - off;
          const short want = j >= 0 && j < n ? toInt16[j].out : short{-99};
          EXPECT_EQ(out[i], want) << "in=" << (j >= 0 && j < kCount ? toInt16[j].in : 0) << " sse=" << sse;
        }

        short shorts[kCount + 8];
        float floats[kCount + 8];
        for (int i = 0; i < kCount; ++i) shorts[off + i] = fromValues[i];
        std::fill(std::begin(floats), std::end(floats), -99.0f);
        Int16ToFloatSamples(shorts + off, floats + off, n);
        for (int i = 0; i < kCount + 8; ++i) {
          const int j = i - off;
          // The way back divides by 32768, not 32767: -32768 becomes exactly -1, while 32767 stays
          // just below 1.
          const float want = j >= 0 && j < n ? fromValues[j] / 32768.0f : -99.0f;
          EXPECT_EQ(floats[i], want) << "value " << (j >= 0 && j < kCount ? fromValues[j] : 0) << " sse=" << sse;
        }
      }
}

TEST(VectorKernels, PowIntByRepeatedSquaring) {
  // Covers negative exponents, exponent 0 (1 even for base 0) and the smallest int, whose negation
  // does not fit an int.
  const struct {
    float x;
    int n;
    float want;
  } cases[] = {
      {2.0f, -2, 0.25f}, {7.5f, 0, 1.0f}, {0.0f, 0, 1.0f}, {3.0f, 5, 243.0f}, {0.5f, 3, 0.125f},
      {-2.0f, 3, -8.0f}, {-2.0f, 4, 16.0f}, {2.0f, 30, 1073741824.0f}, {2.0f, -1, 0.5f}, {1.0f, -2147483647 - 1, 1.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(PowInt(c.x, c.n), c.want) << c.x << "^" << c.n;
  EXPECT_NEAR(PowInt(1.106f, 98), 19409.0f, 1.0f);
}
