#pragma once
// The engine's Fourier transform: iterative radix-2 decimation in time on
// separate real and imaginary float arrays. The bit-reversal and twiddle
// tables are built once, for every allowed size, the first time they are
// needed (or by InitFFTTables), so transforms of any mix of sizes on any
// number of threads compute no sines or cosines and share read-only tables.

constexpr int kFFTMaxSize = 512;

// Builds the tables now, so that the first transform on the audio thread
// does not allocate. Safe to call from several threads; later calls return.
void InitFFTTables();

// N complex values, N a power of two from 2 to 512. inverse = 0:
// X[k] = sum x[n] e^(-2 pi i k n / N) unscaled; otherwise
// x[n] = (1 / N) sum X[k] e^(+2 pi i k n / N). The outputs must not be the
// inputs; imagIn must be given (zeros for real input). Returns 0 and writes
// nothing for any other size or a null array.
int ComplexFFT(int N, int inverse, const float* realIn, const float* imagIn, float* realOut, float* imagOut);

// Spectrum of n real samples (n a power of two from 4 to 1,024) in n / 2
// bins: realOut[0] holds the DC value and imagOut[0] the value at half the
// sample rate. Returns 0 and writes nothing for any other size.
int RealFFT(int n, const float* samples, float* realOut, float* imagOut);
// The n / 2 powers of the same spectrum; power[0] is the DC power plus the
// half-rate power. Returns 0 and writes nothing for any other size.
int RealPowerSpectrum(int n, const float* samples, float* power);

// index with its low count bits in reverse order (count 0..30); the tables
// answer counts up to 16.
int ReverseBits(int index, int count);
