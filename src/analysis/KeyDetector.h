#pragma once
// Finds the musical key of a track from its mono samples. Per track: Start
// with the number of samples of the key window, Feed the samples as they are
// decoded, Finish for the key's sharp name ("A#m") or an empty text. Samples
// are cut into segments of 8,192; each becomes a chroma vector for the key
// scorer, and at half the key window the scorer starts afresh, so the second
// half decides. One thread drives a detector at a time.
#include <memory>
#include <optional>
#include <vector>

#include "analysis/KeyScorer.h"
#include "analysis/KeySampleRing.h"

constexpr int kKeySegmentLength = 8192;

class KeyDetector {
 public:
  KeyDetector();
  ~KeyDetector();
  KeyDetector(const KeyDetector&) = delete;
  KeyDetector& operator=(const KeyDetector&) = delete;

  // 1 when ready for a track; 0 for a sample rate that is not positive.
  int Start(int keySamples, int sampleRate);
  // Uses the first of every `stride` values; returns frames (0 before Start
  // or for bad arguments).
  int Feed(const float* samples, int frames, int stride);
  // 16-bit input, taken unscaled (the chroma is normalised anyway).
  int FeedInt16(const short* samples, int frames, int stride);
  // Writes the key text (kKeyResultTextSize bytes) and ends the track;
  // 0 with an empty text when nothing was fed since Start.
  int Finish(char* out, bool verbose);

  // Analysis of one segment, shared with detectKey: chroma, scorer, the
  // running result and the scorer swap at half the key window.
  struct Track;

 private:
  void AnalyseBufferedSegments();

  KeySampleRing FRing;
  std::vector<float> FSegment;     // the segment being analysed
  std::vector<float> FGather;      // first values of strided input
  std::vector<float> FConversion;  // 16-bit input as floats
  bool FFed = false;
  std::unique_ptr<Track> FTrack;
};

// Analyses one segment of 8,192 frames of `channels` interleaved values
// (channel 0 only) with the bank of sampleRate / 2. Returns 1, or the
// channel count when it is below 1 (nothing analysed). A failure inside is
// logged and the segment skipped.
int analyzeSegment(const float* samples, int channels, int sampleRate, double chroma[12],
                   KeyScorer& scorer, double work[12]);
// The same for `count` (at most 8,192) mono samples from samples[offset],
// with the bank of `rate` unchanged, crediting `seconds`; adds to `chroma`
// without clearing it. Returns 1, or 0 when nothing could be analysed.
int analyzeSamples(const float* samples, int offset, int count, double seconds, int rate,
                   KeyScorer& scorer, double chroma[12], double work[12]);
// The key of a 16-bit stereo 44,100 Hz WAV file; none when the file cannot be
// opened or is not such a file.
std::optional<KeyResult> detectKey(const char* path);
