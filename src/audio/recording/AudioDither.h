#pragma once
// Dither for one interleaved stream about to be reduced to `bits` bits. The
// random values come from one process-wide generator shared by all streams;
// its seed is read and written without a lock, so two streams dithered at
// once only mix their random sequences.
#include <cstdint>

constexpr int kDitherRectangular = 1;
constexpr int kDitherTriangular = 2;     // high-pass triangular
constexpr int kDitherErrorFeedback = 3;
constexpr int kDitherShaped = 4;         // noise-shaped
constexpr int kDitherMaxChannels = 64;

class AudioDither {
 public:
  AudioDither(int mode, int channels, int bits);
  void Reset();
  // count samples of one channel (values[channel + k * channels]) or, with
  // channel -1, of every channel; the values stay unquantised floats.
  void Process(float* values, int count, int channel);
  float RectangularSample(float x, int channel);
  float TriangularSample(float x, int channel);
  float ErrorFeedbackSample(float x, int channel);
  float ShapedSample(float x, int channel);

 private:
  void PushError(int channel, float error);
  float RecentError(int channel, int age) const;  // age 1 = newest

  int FMode;
  int FChannels;
  int FBits;
  float FLsb;    // 1 / FScale
  float FScale;  // 2^(bits - 1) - 1
  int FErrorPos[kDitherMaxChannels];
  float FPrevRandom[kDitherMaxChannels];
  float FErrors[kDitherMaxChannels][8];
};

// Steps the shared generator (seed x 96,314,165 + 907,633,515) and returns the
// new seed; the sequence starts from 22,222.
uint32_t NextDitherRandom();
// Puts the shared generator back to its first seed, so a sequence repeats.
void ResetDitherRandom();
