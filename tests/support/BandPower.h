#pragma once
// Mean power of a signal in frequency bands, from one Hann-windowed Fourier
// transform of the whole signal: a level per band that does not depend on
// the signal's rate, so input and output of a filter or a rate converter can
// be compared band by band.
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace hmtest {

// In place; the size must be a power of two.
inline void Fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> t = 1;
      for (std::size_t k = 0; k < len / 2; ++k, t *= w) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * t;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// Power per band [edges[i], edges[i + 1]) Hz of the first 2^k values of
// `signal` (mono, `rate` Hz), normalised by the count of values.
inline std::vector<double> BandPowers(const std::vector<float>& signal, double rate, const std::vector<double>& edges) {
  std::size_t n = 1;
  while (n * 2 <= signal.size()) n *= 2;
  std::vector<std::complex<double>> a(n);
  for (std::size_t i = 0; i < n; ++i)
    a[i] = signal[i] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n)));
  Fft(a);
  std::vector<double> power(edges.size() > 1 ? edges.size() - 1 : 0, 0.0);
  for (std::size_t b = 0; b < power.size(); ++b) {
    const auto from = static_cast<std::size_t>(std::ceil(edges[b] * static_cast<double>(n) / rate));
    const auto to = static_cast<std::size_t>(std::ceil(edges[b + 1] * static_cast<double>(n) / rate));
    for (std::size_t k = from; k < to && k < n / 2; ++k) power[b] += std::norm(a[k]);
    power[b] /= static_cast<double>(n) * static_cast<double>(n);
  }
  return power;
}

// Edges of third-octave bands from `from` Hz; the last band ends at `to`.
inline std::vector<double> ThirdOctaveEdges(double from, double to) {
  std::vector<double> edges;
  for (double f = from; f < to; f *= std::pow(2.0, 1.0 / 3.0)) edges.push_back(f);
  edges.push_back(to);
  return edges;
}

}  // namespace hmtest
