// What a line input hears under timecode control: byte 0 picks the timecode
// type (0 the native decoder, 1 to 7 the library modes), byte 1 the block
// size; the rest is 16-bit stereo audio, decoded block by block as the live
// input does, with its seek rules applied to what comes out.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "timecode/CLiveInputSource.h"
#include "timecode/TimecodeDecoder.h"
#include "timecode/TimecodeHandle.h"
#include "timecode/TimecodeSeekRule.h"

namespace {

// Upper limit for one block, and so the length of the per-channel buffers in Library; an input is
// cut to eight times this many frames.
constexpr int kMaxFrames = CLiveInputSource::kMaxDecodeFrames;

// One decoder and one seek rule serve all blocks of an input, so what they keep from one block
// acts on the next. The last block may be shorter than the others.
void Native(const float* audio, int frames, int block) {
  TimecodeDecoder decoder;
  std::vector<float> work(2 * static_cast<std::size_t>(block));
  TimecodeSeekRule rule;
  for (int at = 0; at < frames; at += block) {
    const int n = std::min(block, frames - at);
    // Analyse is handed a scratch copy, so the const input is never written; n frames are 2 * n
    // interleaved floats.
    std::memcpy(work.data(), audio + 2 * static_cast<std::size_t>(at), sizeof(float) * 2 * n);
    const double speed = decoder.Analyse(work.data(), n);
    if (!std::isfinite(speed)) std::abort();
    const int a = decoder.GetCurrentValue(), b = decoder.GetPreviousValue();
    if (a < -1 || a > 8191 || b < -1 || b > 8191) std::abort();
    if (decoder.GetSymbolCount() < 0 || decoder.GetSymbolCount() > TimecodeDecoder::kMaxSymbols) std::abort();
    const int count = decoder.GetBoundaryCount();
    if (count < 0 || count > TimecodeDecoder::kMaxBoundaries) std::abort();
    const double target = rule.Next(decoder.GetBoundaries(), count, speed, n);
    // A jump lands within the record.
    if (target != -1.0 && (!std::isfinite(target) || target < -TimecodeDecoder::kFrameUnitSamples ||
                           target > 8192.0 * TimecodeDecoder::kFrameUnitSamples))
      std::abort();
  }
}

// Splits the interleaved audio into left and right for the library and keeps one handle across the
// blocks, released at the end.
void Library(const float* audio, int frames, int block, int type) {
  TimecodeHandle* handle = timecodeCreate(8 * kMaxFrames, 44100.0);
  timecodeSetMode(handle, CLiveInputSource::LibraryModeForType(type));
  timecodeSetCarrierOption(handle, 1.0);
  std::vector<float> left(kMaxFrames), right(kMaxFrames);
  double speed[CLiveInputSource::kMaxResults], level[CLiveInputSource::kMaxResults];
  double position[CLiveInputSource::kMaxResults];
  for (int at = 0; at < frames; at += block) {
    const int n = std::min(block, frames - at);
    for (int k = 0; k < n; ++k) {
      left[k] = audio[2 * (at + k)];
      right[k] = audio[2 * (at + k) + 1];
    }
    // Goes in as the number of results n frames can give and must not come back larger. A block
    // shorter than kSamplesPerResult gives 0, and the averaged speed must be finite even then.
    int count = n / CLiveInputSource::kSamplesPerResult;
    timecodeProcess(handle, left.data(), right.data(), n, speed, level, position, &count);
    if (count < 0 || count > n / CLiveInputSource::kSamplesPerResult) std::abort();
    const TLiveInputSteering steer = CLiveInputSource::AverageLibraryResults(speed, level, position, count, type);
    if (!std::isfinite(steer.speed)) std::abort();
    // Written as a negated comparison so that NaN fails as well as negative seconds.
    if (steer.hasPosition && (!(steer.seconds >= 0.0) || !std::isfinite(steer.seconds))) std::abort();
  }
  timecodeDestroy(handle);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int type = data[0] % 8;
  // Byte 0 gives 32 frames, byte 9 gives 320; larger products stop at kMaxFrames.
  const int block = std::clamp((data[1] + 1) * 32, 32, kMaxFrames);
  // A frame is two 16-bit samples, 4 bytes; leftover bytes are ignored. With fewer than 4 audio
  // bytes frames is 0 and no block is decoded.
  const int frames = static_cast<int>(std::min<std::size_t>((size - 2) / 4, 8 * kMaxFrames));
  std::vector<float> audio(2 * static_cast<std::size_t>(frames));
  for (int i = 0; i < 2 * frames; ++i) {
    int16_t v;
    // Copied bytewise because the sample's address need not be aligned for int16_t.
    std::memcpy(&v, data + 2 + 2 * i, sizeof v);
    // Full scale goes slightly past 1: 32767 becomes about 1.024.
    audio[i] = v / 32000.0f;
  }
  if (type == 0) {
    Native(audio.data(), frames, block);
  } else {
    Library(audio.data(), frames, block, type);
  }
  return 0;
}
