#pragma once
// High-quality sample-rate conversion of a stream of interleaved float
// frames through libswresample (a windowed-sinc filter of 64 taps per phase:
// flat to 20 kHz, more than 100 dB from an ideal conversion below 18 kHz).
// The filter's history carries from one call to the next, so a stream fed in
// pieces converts exactly as in one piece. Output frame k of a stream lies at
// source position k x fromRate / toRate. Owned and used by one thread (a
// codec chain's reader); it allocates only in Open and while buffering input.
#include <cstdint>

struct SwrContext;

class StreamResampler {
 public:
  StreamResampler() = default;
  ~StreamResampler();
  StreamResampler(const StreamResampler&) = delete;
  StreamResampler& operator=(const StreamResampler&) = delete;

  // 1 when the converter is ready; any earlier set-up is dropped.
  int Open(int fromRate, int toRate, int channels);
  void Close();
  int IsOpen() const { return FContext != nullptr; }
  // Forgets the history: the next frames fed begin a new stream.
  void Restart();
  // Feeds `frames` source frames (none: in may be null) and writes at most
  // `room` converted frames to out; input that does not fit yet stays in the
  // converter. Returns the frames written, or -1 on an error.
  int Convert(const float* in, int frames, float* out, int room);
  // Source frames held in the converter that have produced no output yet.
  int64_t HeldFrames() const;

 private:
  SwrContext* FContext = nullptr;
  int FFromRate = 0;
};
