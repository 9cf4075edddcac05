/*
 * Arithmetic over float arrays, with the path chosen anew on each call from the CPU flag and,
 * where aligned loads are used, from the pointers' offsets. Element-wise kernels pass a scalar and
 * a four-wide version of one operation to InPlace or Pairwise, which run scalar steps up to a
 * 16-byte boundary, then aligned groups, then a scalar tail. The dot products keep their own loops
 * because they carry accumulators, and the sample conversions use unaligned access instead of a
 * lead-in.
 */
#include "effects/VectorKernels.h"

#include "effects/CpuFeatures.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

namespace {

bool UseSse() { return g_cpuHasSSE.load(std::memory_order_relaxed) != 0; }

uintptr_t Offset16(const void* p) { return reinterpret_cast<uintptr_t>(p) & 15; }

// Floats before p reaches a 16-byte boundary, at most n; p is 4-byte aligned.
int LeadIn(const float* p, int n) {
  // At offset 4 there are 12 bytes to go, so 3 floats; at offset 0 the outer mask turns 16 into 0.
  const int k = static_cast<int>(((16 - Offset16(p)) & 15) / 4);
  return k < n ? k : n;
}

// The scalar path: unrolled by four.
template <class F>
inline void Unrolled4(int begin, int end, F f) {
  int i = begin;
  for (; i + 4 <= end; i += 4) {
    f(i);
    f(i + 1);
    f(i + 2);
    f(i + 3);
  }
  for (; i < end; ++i) f(i);
}

// Runs scalar(i) up to the 16-byte boundary of first, vector(i) on aligned
// groups of four, scalar(i) on the rest.
template <class S, class V>
inline void SplitAtBoundary(const float* first, int n, S scalar, V vector) {
  // With n = 11 and first at offset 8, lead is 2: scalar on 0 and 1, vector at 2 and 6, scalar on
  // 10.
  const int lead = LeadIn(first, n);
  for (int i = 0; i < lead; ++i) scalar(i);
  int i = lead;
  for (; i + 4 <= n; i += 4) vector(i);
  for (; i < n; ++i) scalar(i);
}

template <class S, class V>
inline void InPlace(float* v, int n, S scalarOp, V vectorOp) {
  if (n <= 0) return;
  auto scalar = [&](int i) { v[i] = scalarOp(v[i]); };
  // Stepping by whole floats reaches a 16-byte boundary only from a multiple of 4; from another
  // offset the aligned load and store would fault.
  if (UseSse() && Offset16(v) % 4 == 0) {
    SplitAtBoundary(v, n, scalar, [&](int i) { _mm_store_ps(v + i, vectorOp(_mm_load_ps(v + i))); });
  } else {
    Unrolled4(0, n, scalar);
  }
}

// out[i] = op(a[i], b[i]); out may be a itself.
template <class S, class V>
inline void Pairwise(const float* a, const float* b, float* out, int n, S scalarOp, V vectorOp) {
  if (n <= 0) return;
  auto scalar = [&](int i) { out[i] = scalarOp(a[i], b[i]); };
  // One lead-in, measured on a, has to align all the pointers. With a at offset 4 and b at 8,
  // three scalar steps would align a but leave b at offset 4, so unequal offsets take the scalar
  // path.
  if (UseSse() && Offset16(a) % 4 == 0 && Offset16(a) == Offset16(b) && Offset16(a) == Offset16(out)) {
    SplitAtBoundary(a, n, scalar, [&](int i) {
      _mm_store_ps(out + i, vectorOp(_mm_load_ps(a + i), _mm_load_ps(b + i)));
    });
  } else {
    Unrolled4(0, n, scalar);
  }
}

float HorizontalSum(__m128 v) {
  // For (1, 2, 3, 4) the low lanes of pairs are 4 and 6; the shuffle brings the 6 to lane 0 and
  // the result is 10.
  const __m128 pairs = _mm_add_ps(v, _mm_movehl_ps(v, v));  // (0+2, 1+3, ..)
  return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
}

}  // namespace

void ScaleSamples(float* v, float factor, int n) {
  const __m128 f = _mm_set1_ps(factor);
  InPlace(v, n, [=](float x) { return x * factor; }, [=](__m128 x) { return _mm_mul_ps(x, f); });
}

void AddConstant(float* v, float x, int n) {
  const __m128 c = _mm_set1_ps(x);
  InPlace(v, n, [=](float y) { return y + x; }, [=](__m128 y) { return _mm_add_ps(y, c); });
}

void SubtractConstant(float* v, float x, int n) {
  const __m128 c = _mm_set1_ps(x);
  InPlace(v, n, [=](float y) { return y - x; }, [=](__m128 y) { return _mm_sub_ps(y, c); });
}

void AddConstantAligned(float* v, float x, int n) {
  if (n <= 0) return;
  if (!UseSse()) {
    Unrolled4(0, n, [&](int i) { v[i] += x; });
    return;
  }
  // No alignment test; unaligned loads cost nothing on aligned data and keep
  // a caller that breaks the promise from faulting. A tail short of four
  // values is still added.
  const __m128 c = _mm_set1_ps(x);
  int i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(v + i, _mm_add_ps(_mm_loadu_ps(v + i), c));
  for (; i < n; ++i) v[i] += x;
}

void SquareSamples(float* v, int n) {
  InPlace(v, n, [](float x) { return x * x; }, [](__m128 x) { return _mm_mul_ps(x, x); });
}

void MultiplySamples(float* a, const float* b, int n) {
  Pairwise(a, b, a, n, [](float x, float y) { return x * y; }, [](__m128 x, __m128 y) { return _mm_mul_ps(x, y); });
}

void AddSamples(float* a, const float* b, int n) {
  Pairwise(a, b, a, n, [](float x, float y) { return x + y; }, [](__m128 x, __m128 y) { return _mm_add_ps(x, y); });
}

void SubtractSamples(float* a, const float* b, int n) {
  Pairwise(a, b, a, n, [](float x, float y) { return x - y; }, [](__m128 x, __m128 y) { return _mm_sub_ps(x, y); });
}

void SumSamples(const float* a, const float* b, float* out, int n) {
  Pairwise(a, b, out, n, [](float x, float y) { return x + y; }, [](__m128 x, __m128 y) { return _mm_add_ps(x, y); });
}

void DotProduct(const float* a, const float* b, int n, float* sum) {
  float s = 0;
  if (n > 0) {
    // Lead-in and tail products go straight into s; the vector accumulators are added to it once,
    // at the end.
    auto scalar = [&](int i) { s += a[i] * b[i]; };
    if (UseSse() && Offset16(a) % 4 == 0 && Offset16(a) == Offset16(b)) {
      const int lead = LeadIn(a, n);
      for (int i = 0; i < lead; ++i) scalar(i);
      // Two accumulators hide the latency of the additions.
      __m128 acc0 = _mm_setzero_ps(), acc1 = _mm_setzero_ps();
      int i = lead;
      for (; i + 8 <= n; i += 8) {
        acc0 = _mm_add_ps(acc0, _mm_mul_ps(_mm_load_ps(a + i), _mm_load_ps(b + i)));
        acc1 = _mm_add_ps(acc1, _mm_mul_ps(_mm_load_ps(a + i + 4), _mm_load_ps(b + i + 4)));
      }
      // The loop above leaves at most 7 values, so a single group of four is enough and at most 3
      // go to the scalar tail.
      if (i + 4 <= n) {
        acc0 = _mm_add_ps(acc0, _mm_mul_ps(_mm_load_ps(a + i), _mm_load_ps(b + i)));
        i += 4;
      }
      for (; i < n; ++i) scalar(i);
      s += HorizontalSum(_mm_add_ps(acc0, acc1));
    } else {
      Unrolled4(0, n, scalar);
    }
  }
  *sum = s;
}

void DotProductStereo(const float* a, const float* b, int n, float* sumEven, float* sumOdd) {
  // An odd last float has no partner and is left out: n = 7 gives 3 frames.
  const int frames = n > 0 ? n / 2 : 0;
  float even = 0, odd = 0;
  auto frame = [&](int k) {
    even += a[2 * k] * b[2 * k];
    odd += a[2 * k + 1] * b[2 * k + 1];
  };
  // A frame is 8 bytes, so whole frames reach a 16-byte boundary only from offset 0 or 8. Starting
  // in the middle of a frame would also swap the even and odd lanes.
  if (frames > 0 && UseSse() && Offset16(a) % 8 == 0 && Offset16(a) == Offset16(b)) {
    int k = 0;
    // From offset 8 one scalar frame is enough to align both arrays.
    if (Offset16(a) == 8) frame(k++);
    __m128 acc0 = _mm_setzero_ps(), acc1 = _mm_setzero_ps();  // (even, odd, even, odd)
    for (; k + 4 <= frames; k += 4) {
      acc0 = _mm_add_ps(acc0, _mm_mul_ps(_mm_load_ps(a + 2 * k), _mm_load_ps(b + 2 * k)));
      acc1 = _mm_add_ps(acc1, _mm_mul_ps(_mm_load_ps(a + 2 * k + 4), _mm_load_ps(b + 2 * k + 4)));
    }
    if (k + 2 <= frames) {
      acc0 = _mm_add_ps(acc0, _mm_mul_ps(_mm_load_ps(a + 2 * k), _mm_load_ps(b + 2 * k)));
      k += 2;
    }
    const __m128 acc = _mm_add_ps(acc0, acc1);
    // Adds the upper (even, odd) pair to the lower one, leaving the even sum in lane 0 and the odd
    // sum in lane 1.
    const __m128 folded = _mm_add_ps(acc, _mm_movehl_ps(acc, acc));
    even += _mm_cvtss_f32(folded);
    odd += _mm_cvtss_f32(_mm_shuffle_ps(folded, folded, 1));
    if (k < frames) frame(k);
  } else {
    Unrolled4(0, frames, frame);
  }
  *sumEven = even;
  *sumOdd = odd;
}

// Neither array needs 16-byte alignment. The scale is a power of two, so -32768 becomes exactly -1
// and 16384 exactly 0.5. Values beyond the last full group of eight continue in the scalar loop
// from the same i.
void Int16ToFloatSamples(const short* in, float* out, int n) {
  constexpr float kScale = 1.0f / 32768.0f;
  int i = 0;
  if (n > 0 && UseSse()) {
    const __m128 scale = _mm_set1_ps(kScale);
    for (; i + 8 <= n; i += 8) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      // Sign-extend by placing each value in the top half and shifting back.
      const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(s, s), 16);
      const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(s, s), 16);
      _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(lo), scale));
      _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), scale));
    }
  }
  Unrolled4(i, n, [&](int k) { out[k] = static_cast<float>(in[k]) * kScale; });
}

void FloatToInt16Samples(const float* in, short* out, int n) {
  // The vector path limits in float before rounding too, so the two paths
  // agree for every input, NaN included.
  int i = 0;
  if (n > 0 && UseSse()) {
    const __m128 scale = _mm_set1_ps(32767.0f);
    const __m128 lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
    auto convert = [&](const float* p) {
      const __m128 v = _mm_mul_ps(_mm_loadu_ps(p), scale);
      // The operand order matters: SSE min and max return their second operand when one is NaN, so
      // NaN passes through both and converts to the lowest 32-bit integer, which the pack below
      // saturates to -32768. An input of 1.5 scales to 49150.5 and is limited to 32767.
      return _mm_cvtps_epi32(_mm_min_ps(hi, _mm_max_ps(lo, v)));
    };
    for (; i + 8 <= n; i += 8) {
      const __m128i packed = _mm_packs_epi32(convert(in + i), convert(in + i + 4));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
  }
  Unrolled4(i, n, [&](int k) { out[k] = FloatToInt16Sample(in[k]); });
}

// For x = 2 and n = 5 the bits of 5 are 101: result takes 2, the square goes to 4 and then 16, and
// result becomes 32.
float PowInt(float x, int n) {
  // Negating in unsigned arithmetic keeps the lowest int valid, whose negation does not fit an
  // int.
  unsigned m = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  float result = 1.0f, square = x;
  while (m) {
    if (m & 1) result *= square;
    m >>= 1;
    if (m) square *= square;
  }
  // The reciprocal is taken once, after the loop, so x = 0 with a negative n gives infinity.
  return n < 0 ? 1.0f / result : result;
}
