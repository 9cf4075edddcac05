#pragma once
// Running median filters over the last 3 or 5 values (double or int32):
// each value shifts in as the newest, the output is the exact median of the
// window and, when asked, its spread (maximum - minimum). The window starts
// zeroed, so the first outputs count zeros in. Audio thread; no
// allocation; one owner thread at a time.
#include <algorithm>
#include <cstdint>

template <class T>
class TimecodeSmootherOf {
 public:
  virtual ~TimecodeSmootherOf() = default;
  // spread may be null.
  virtual void Process(const T* in, T* out, T* spread, int n) = 0;
  // The window, newest first (StateSize() values).
  virtual void SetState(const T* values) = 0;
  virtual void GetState(T* values) const = 0;
  virtual void Reset() = 0;
  virtual int StateSize() const { return 0; }
};

using TimecodeSmoother = TimecodeSmootherOf<double>;
using TimecodeIntSmoother = TimecodeSmootherOf<int32_t>;

template <class T, int N>
class TimecodeMedianOf final : public TimecodeSmootherOf<T> {
 public:
  void Process(const T* in, T* out, T* spread, int n) override {
    for (int i = 0; i < n; ++i) {
      std::copy_backward(FWindow, FWindow + N - 1, FWindow + N);
      FWindow[0] = in[i];
      if (FCount < N) ++FCount;
      T sorted[N];
      std::copy(FWindow, FWindow + N, sorted);
      std::sort(sorted, sorted + N);
      out[i] = sorted[N / 2];
      if (spread) spread[i] = sorted[N - 1] - sorted[0];
    }
  }
  void SetState(const T* values) override { std::copy(values, values + N, FWindow); }
  void GetState(T* values) const override { std::copy(FWindow, FWindow + N, values); }
  void Reset() override {
    std::fill(FWindow, FWindow + N, T{});
    FCount = 0;
  }
  int StateSize() const override { return N; }
  // The three-value filters also tell their largest value and how full
  // they are (0..3).
  T Maximum() const
    requires(N == 3)
  {
    return *std::max_element(FWindow, FWindow + N);
  }
  int Count() const
    requires(N == 3)
  {
    return FCount;
  }

 private:
  T FWindow[N] = {};  // newest first
  int FCount = 0;
};

using TimecodeMedian3 = TimecodeMedianOf<double, 3>;
using TimecodeMedian5 = TimecodeMedianOf<double, 5>;
using TimecodeIntMedian3 = TimecodeMedianOf<int32_t, 3>;
using TimecodeIntMedian5 = TimecodeMedianOf<int32_t, 5>;
