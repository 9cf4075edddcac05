/*
 * Estimates the musical key of audio by cutting it into fixed-length segments, turning each into
 * twelve pitch-class strengths and letting a scorer rank the keys. A streaming caller goes through
 * Start, then Feed or FeedInt16, then Finish, with samples waiting in a ring until a segment is
 * complete. detectKey reads a WAV file and drives the same Track directly, without the ring. Track
 * holds the scorer and the running result for both paths.
 */
#include "analysis/KeyDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "analysis/ChromaFilterbank.h"
#include "analysis/MusicalKey.h"
#include "common/DebugLog.h"

namespace {

// 2 s of mono float samples at 44,100 Hz.
constexpr int kRingBytes = 88200 * static_cast<int>(sizeof(float));
constexpr int kSegmentBytes = kKeySegmentLength * static_cast<int>(sizeof(float));

// WAV input of detectKey: a canonical 44-byte header, 16-bit stereo.
constexpr int kWavHeaderBytes = 44;
constexpr int kWavRate = 44100;
constexpr int kWavFrameBytes = 4;

bool IsFinite(const double chroma[12]) {
  for (int n = 0; n < 12; ++n)
    if (!std::isfinite(chroma[n])) return false;
  return true;
}

uint16_t ReadLE16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Each byte is widened before its shift, since a top byte of 128 or more shifted by 24 would
// overflow a signed int.
uint32_t ReadLE32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The data chunk must directly follow a 16-byte fmt chunk, which is what puts the first sample at
// byte 44. A file with another chunk in between is refused.
bool IsCanonicalStereo16Wav(const unsigned char* h) {
  return std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0 &&
         std::memcmp(h + 12, "fmt ", 4) == 0 && ReadLE32(h + 16) == 16 &&
         ReadLE16(h + 20) == 1 && ReadLE16(h + 22) == 2 && ReadLE32(h + 24) == kWavRate &&
         ReadLE16(h + 34) == 16 && std::memcmp(h + 36, "data", 4) == 0;
}

}  // namespace

// One track's analysis: the current scorer, the running result and how much
// of the key window has gone by.
struct KeyDetector::Track {
  Track(double keyWindowSeconds, int sampleRate)
      : FSampleRate(sampleRate),
        FKeyWindow(keyWindowSeconds),
        FSegmentDuration(kKeySegmentLength * 1000.0 / sampleRate),
        FScorer(std::make_unique<KeyScorer>(FSegmentDuration)) {}

  // block holds kKeySegmentLength frames of interleaved channels. Time advances even when the
  // segment was dropped as unusable, so the halfway switch follows the audio's length. In a 120 s
  // window the switch comes with the first segment that ends past 60 s.
  void AnalyseSegment(const float* block, int channels) {
    analyzeSegment(block, channels, FSampleRate, FChroma, *FScorer, FWork);
    FElapsed += FSegmentDuration / 1000.0;
    if (const std::optional<KeyResult> ranked = debugKeyScores(*FScorer)) {
      FRunning.FKey = ranked->FKey;
      FRunning.FAccuracy = ranked->FAccuracy;
    }
    // From half the window on, a fresh scorer: the second half decides.
    if (!FSecondHalf && FElapsed * 2.0 > FKeyWindow) {
      FSecondHalf = true;
      FScorer = std::make_unique<KeyScorer>(FSegmentDuration);
    }
  }

  // The final decision; leaves it in FRunning.
  void Conclude() {
    // Pending material has to reach the scorer before it is asked whether it is empty. An empty
    // scorer overrides any earlier running key.
    FScorer->FlushIfPending();
    if (FScorer->IsEmpty()) {
      FRunning.FKey = NoKey();
      FRunning.FAccuracy = 0.01;
      return;
    }
    const std::optional<KeyResult> ranked = debugKeyScores(*FScorer);
    // Without a final ranking the running result stands.
    if (!ranked) return;
    FRunning.FKey = ranked->FKey;
    // The more cautious figure wins: 0.8 while running and 0.6 at the end give 0.6. A running
    // accuracy of 0 counts as none, as the minimum would otherwise stay 0.
    FRunning.FAccuracy = FRunning.FAccuracy == 0.0
                             ? ranked->FAccuracy
                             : std::min(FRunning.FAccuracy, ranked->FAccuracy);
    FRunning.FSecondKey = NoKey();
  }

  int FSampleRate;
  double FKeyWindow;        // seconds
  // Must stay declared before FScorer, because members are initialised in declaration order and
  // the scorer is built from this value.
  double FSegmentDuration;  // ms
  double FElapsed = 0.0;    // seconds
  bool FSecondHalf = false;
  double FChroma[12] = {};
  double FWork[12] = {};
  std::unique_ptr<KeyScorer> FScorer;
  KeyResult FRunning;
};

KeyDetector::KeyDetector()
    : FRing(kRingBytes),
      FSegment(kKeySegmentLength),
      FGather(kKeySegmentLength),
      FConversion(kKeySegmentLength) {}

KeyDetector::~KeyDetector() = default;

// keySamples sets the key window: 5,292,000 at 44,100 Hz is 120 s. A track still in progress is
// discarded, and after a bad rate Feed takes nothing until a good Start.
int KeyDetector::Start(int keySamples, int sampleRate) {
  if (sampleRate <= 0) {
    DebugLog("KeyDetector::Start(): bad sample rate %d", sampleRate);
    FTrack.reset();
    FFed = false;
    return 0;
  }
  FTrack = std::make_unique<Track>(static_cast<double>(keySamples) / sampleRate, sampleRate);
  // Samples left over from the previous track would otherwise lead the first segment of this one.
  FRing.Reset();
  FFed = false;
  return 1;
}

// Takes the first value of every stride values. Less than a segment stays in the ring after each
// chunk, so together with the next chunk it holds under two segments. That remainder waits for the
// next Feed; Finish does not analyse it.
int KeyDetector::Feed(const float* samples, int frames, int stride) {
  if (!FTrack || !samples || frames <= 0 || stride < 1) return 0;
  FFed = true;
  // A segment at a time, so that a run of any length fits in the ring.
  for (int done = 0; done < frames;) {
    const int chunk = std::min(frames - done, kKeySegmentLength);
    const float* run = samples + static_cast<std::size_t>(done) * stride;
    if (stride != 1) {
      for (int i = 0; i < chunk; ++i) FGather[i] = run[static_cast<std::size_t>(i) * stride];
      run = FGather.data();
    }
    FRing.Write(run, chunk * static_cast<int>(sizeof(float)));
    AnalyseBufferedSegments();
    done += chunk;
  }
  return frames;
}

// Values keep their 16-bit scale, -32768 to 32767, as they do in detectKey.
int KeyDetector::FeedInt16(const short* samples, int frames, int stride) {
  if (!FTrack || !samples || frames <= 0 || stride < 1) return 0;
  // Only the first value of each frame is analysed, so only it is converted.
  for (int done = 0; done < frames;) {
    const int chunk = std::min(frames - done, kKeySegmentLength);
    const short* run = samples + static_cast<std::size_t>(done) * stride;
    for (int i = 0; i < chunk; ++i) FConversion[i] = run[static_cast<std::size_t>(i) * stride];
    Feed(FConversion.data(), chunk, 1);
    done += chunk;
  }
  return frames;
}

int KeyDetector::Finish(char* out, bool verbose) {
  if (out) out[0] = '\0';
  // Returning here leaves a started but unfed track in place, so it can still be fed.
  if (!FFed || !FTrack) return 0;
  FTrack->Conclude();
  // The result lives inside the track, so the text must be written before the reset.
  FTrack->FRunning.ToText(out, verbose);
  FTrack.reset();
  FFed = false;
  return 1;
}

void KeyDetector::AnalyseBufferedSegments() {
  while (FRing.Used() >= kSegmentBytes) {
    FRing.Read(FSegment.data(), kSegmentBytes);
    FTrack->AnalyseSegment(FSegment.data(), 1);
  }
}

// Returns 1 even when the segment was dropped, and channels itself when that is below 1; only the
// scorer shows whether anything was added. The bank is built for half the sample rate, so its
// kernels match tones an octave higher: the lowest, 13.75 Hz by the bank's own rate, answers to
// 27.5 Hz. Only the first channel is read, as channels serves as the stride.
int analyzeSegment(const float* samples, int channels, int sampleRate, double chroma[12],
                   KeyScorer& scorer, double work[12]) {
  if (channels < 1) return channels;
  // Apply adds to chroma, so the previous segment's values must go first.
  for (int n = 0; n < 12; ++n) chroma[n] = 0.0;
  try {
    // Building a bank allocates several megabytes; running out of memory
    // costs this segment only.
    const ChromaFilterbank* bank = FilterbankCache::GetOrCreate(sampleRate / 2);
    if (samples && bank) {
      bank->Apply(samples, channels, kKeySegmentLength, chroma, work);
      // Non-finite input would poison every later score.
      if (IsFinite(chroma)) {
        // The duration is in seconds here, while the scorer's constructor is given milliseconds.
        scorer.AddChroma(chroma, static_cast<double>(kKeySegmentLength) / sampleRate, 12);
        return 1;
      }
    }
  } catch (...) {
  }
  DebugLog("analyzeSegment(): error");
  return 1;
}

// Unlike analyzeSegment, this uses rate unhalved, adds to whatever chroma already holds and
// returns 0 when nothing was scored. A count below a segment is treated as followed by silence.
int analyzeSamples(const float* samples, int offset, int count, double seconds, int rate,
                   KeyScorer& scorer, double chroma[12], double work[12]) {
  if (!samples || offset < 0 || count <= 0) return 0;
  const ChromaFilterbank* bank = FilterbankCache::GetOrCreate(rate);
  if (!bank) return 0;
  bank->Apply(samples + offset, 1, std::min(count, kKeySegmentLength), chroma, work);
  if (!IsFinite(chroma)) return 0;
  scorer.AddChroma(chroma, seconds, 12);
  return 1;
}

// Returns nullopt only when the file cannot be opened, read or accepted. A file with a header and
// no samples still gives a result, with no key and accuracy 0.01.
std::optional<KeyResult> detectKey(const char* path) {
  std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) {
    DebugLog("detectKey(): error opening file '%s'", path ? path : "");
    return std::nullopt;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);

  unsigned char header[kWavHeaderBytes];
  if (std::fread(header, 1, kWavHeaderBytes, file) != kWavHeaderBytes) {
    DebugLog("detectKey(): '%s' is shorter than a WAV header", path);
    return std::nullopt;
  }
  if (!IsCanonicalStereo16Wav(header)) {
    DebugLog("detectKey(): '%s' is not a 16-bit stereo 44,100 Hz WAV file", path);
    return std::nullopt;
  }
  if (std::fseek(file, 0, SEEK_END) != 0) return std::nullopt;
  const long size = std::ftell(file);
  // A failed ftell returns -1, which the size test catches too.
  if (size < kWavHeaderBytes || std::fseek(file, kWavHeaderBytes, SEEK_SET) != 0) {
    DebugLog("detectKey(): error reading file '%s'", path);
    return std::nullopt;
  }

  // The key window is the whole file: 10,584,044 bytes less the header, at 176,400 bytes per
  // second, is 60 s.
  KeyDetector::Track track(static_cast<double>(size - kWavHeaderBytes) / (kWavRate * kWavFrameBytes),
                           kWavRate);
  std::vector<unsigned char> raw(static_cast<std::size_t>(kKeySegmentLength) * kWavFrameBytes);
  std::vector<float> block(static_cast<std::size_t>(kKeySegmentLength) * 2);
  for (;;) {
    // Counts whole frames, so stray bytes after the last full frame are ignored.
    const std::size_t frames = std::fread(raw.data(), kWavFrameBytes, kKeySegmentLength, file);
    if (std::ferror(file)) {
      DebugLog("detectKey(): error reading file '%s'", path);
      return std::nullopt;
    }
    // The fill below needs at least one frame to repeat; frames a, b, c become a, b, c, a, b, c
    // and so on.
    if (frames == 0) break;
    // A short last block is filled up by repeating it from its start.
    for (std::size_t i = frames; i < static_cast<std::size_t>(kKeySegmentLength); ++i)
      std::memcpy(&raw[i * kWavFrameBytes], &raw[(i - frames) * kWavFrameBytes], kWavFrameBytes);
    for (std::size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<int16_t>(ReadLE16(&raw[i * 2]));
    track.AnalyseSegment(block.data(), 2);
    if (frames < static_cast<std::size_t>(kKeySegmentLength)) break;
  }
  track.Conclude();
  return track.FRunning;
}
