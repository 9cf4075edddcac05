/*
 * Turns host audio buffers into calls of the engine's input and output callbacks.
 * PortAudioStreamCallback hands each buffer to Process, which cuts it into slices and runs the
 * input step before the output step. At the engine rate a slice goes straight to the callbacks; at
 * another rate each direction passes through its own Speex resampler and a ring, which evens out
 * the difference between resampled lengths and engine blocks. Both steps use the same scratch
 * memory, which works because they run one after the other on one thread.
 */
#include "audio/devices/PortAudioProcessor.h"

#include <speex/speex_resampler.h>

#include <algorithm>

#include "common/DebugLog.h"
#include "effects/CpuFeatures.h"

namespace {

constexpr int kResamplerQuality = 3;
constexpr int kBytesPerFloat = static_cast<int>(sizeof(float));

// Whole frames only, rounded down. The channel count must not be 0; Process keeps that by calling
// a step only when its direction has channels.
int FramesIn(const QVRingBuffer& ring, int channels) { return ring.GetUsed() / (channels * kBytesPerFloat); }
int FreeFramesIn(const QVRingBuffer& ring, int channels) { return ring.GetFree() / (channels * kBytesPerFloat); }

}  // namespace

CQVPortAudioProcessor::CQVPortAudioProcessor(QVAudioInputCallback input, QVAudioOutputCallback output, void* user,
                                             int inputChannels, int outputChannels, int deviceRate)
    : FInput(input),
      FOutput(output),
      FUser(user),
      FInputChannels(std::max(inputChannels, 0)),
      FOutputChannels(std::max(outputChannels, 0)),
      FDeviceRate(deviceRate) {
  if (deviceRate == kEngineRate) return;
  FResampling = true;
  // Resampling is already marked as on, so with no resampler made the steps drop input and play
  // silence instead of calling the engine at a wrong rate.
  if (deviceRate <= 0) {
    FReady = false;
    return;
  }
  int err = 0;
  if (FOutputChannels > 0) {
    FOutputResampler = speex_resampler_init(static_cast<spx_uint32_t>(FOutputChannels), kEngineRate,
                                            static_cast<spx_uint32_t>(deviceRate), kResamplerQuality, &err);
    if (!FOutputResampler) {
      DebugLog("error: speex (out): %s", speex_resampler_strerror(err));
      FReady = false;
    }
  }
  if (FInputChannels > 0) {
    FInputResampler = speex_resampler_init(static_cast<spx_uint32_t>(FInputChannels),
                                           static_cast<spx_uint32_t>(deviceRate), kEngineRate, kResamplerQuality, &err);
    if (!FInputResampler) {
      DebugLog("error: speex (in): %s", speex_resampler_strerror(err));
      FReady = false;
    }
  }
  // A fifth of a second at the higher rate for the wider direction.
  const int channels = std::max({FInputChannels, FOutputChannels, 1});
  // Counted in floats: stereo at 48,000 Hz gives 2 * 48,000 / 5 = 19,200, or 9,600 frames. The
  // narrower direction fits as well, since its frames take fewer floats.
  FCapacity = channels * std::max(deviceRate, static_cast<int>(kEngineRate)) / 5;
  FResamplerOutputFrames = FCapacity / channels;
  if (!FOutputRing.Create(FCapacity * kBytesPerFloat, 0) || !FInputRing.Create(FCapacity * kBytesPerFloat, 0))
    FReady = false;
  FScratchA.assign(static_cast<size_t>(FCapacity), 0.0f);
  FScratchB.assign(static_cast<size_t>(FCapacity), 0.0f);
}

CQVPortAudioProcessor::~CQVPortAudioProcessor() {
  if (FOutputResampler) speex_resampler_destroy(FOutputResampler);
  if (FInputResampler) speex_resampler_destroy(FInputResampler);
}

void CQVPortAudioProcessor::Process(const float* input, float* output, int frames) {
  // 10,000 frames, for example, run as slices of 4,096, 4,096 and 1,808.
  for (int done = 0; done < frames;) {
    const int f = std::min(frames - done, static_cast<int>(kMaxSliceFrames));
    if (input && FInputChannels > 0) InputStep(input + static_cast<size_t>(done) * FInputChannels, f);
    if (output && FOutputChannels > 0) OutputStep(output + static_cast<size_t>(done) * FOutputChannels, f);
    done += f;
  }
}

void CQVPortAudioProcessor::InputStep(const float* input, int frames) {
  if (!FInput) return;
  if (!FResampling) {
    FInput(input, frames, FInputChannels, FUser);
    return;
  }
  if (!FInputResampler) return;
  const int c = FInputChannels;
  float* a = FScratchA.data();
  const int blockBytes = kEngineBlockFrames * c * kBytesPerFloat;
  // A low device rate gives more frames than one resampler call may
  // produce; go round until the whole slice is taken.
  while (frames > 0) {
    // Both counts go in as limits and come back as what was really used. Limiting the output to
    // the ring's free room as well as the scratch size makes the write below fit.
    spx_uint32_t taken = static_cast<spx_uint32_t>(frames);
    spx_uint32_t produced =
        static_cast<spx_uint32_t>(std::min(FResamplerOutputFrames, FreeFramesIn(FInputRing, c)));
    speex_resampler_process_interleaved_float(FInputResampler, input, &taken, a, &produced);
    // Without progress the loop would never end, so the rest of the slice is dropped.
    if (taken == 0 && produced == 0) {
      DebugLog("error: speex(in): in_len=%d != frames=%d", 0, frames);
      return;
    }
    if (produced > 0) FInputRing.Write(a, static_cast<int>(produced) * c * kBytesPerFloat);
    input += static_cast<size_t>(taken) * c;
    frames -= static_cast<int>(taken);
    // The samples are already in the ring, so the scratch buffer can be used again here. Fewer
    // than 128 frames stay behind and begin the next block.
    while (FInputRing.GetUsed() >= blockBytes) {
      FInputRing.Read(a, blockBytes);
      FInput(a, kEngineBlockFrames, c, FUser);
    }
  }
}

void CQVPortAudioProcessor::OutputStep(float* output, int frames) {
  const int c = FOutputChannels;
  const size_t floats = static_cast<size_t>(frames) * c;
  if (!FResampling) {
    // The engine gets a cleared buffer, so a missing callback or one that writes nothing gives
    // silence.
    std::fill(output, output + floats, 0.0f);
    if (FOutput) FOutput(output, frames, c, FUser);
    return;
  }
  if (!FOutputResampler) {
    std::fill(output, output + floats, 0.0f);
    return;
  }
  float* a = FScratchA.data();
  float* b = FScratchB.data();
  const size_t blockFloats = static_cast<size_t>(kEngineBlockFrames) * c;
  int idle = 0;
  // Engine blocks are pulled until the ring can serve the slice. At 48,000 Hz a block of 128
  // becomes about 139 frames, so an empty ring needs four blocks for a slice of 512, and about 45
  // frames wait for the next one.
  while (FramesIn(FOutputRing, c) < frames) {
    std::fill(a, a + blockFloats, 0.0f);
    if (FOutput) FOutput(a, kEngineBlockFrames, c, FUser);
    spx_uint32_t taken = kEngineBlockFrames;
    spx_uint32_t produced = static_cast<spx_uint32_t>(FResamplerOutputFrames);
    speex_resampler_process_interleaved_float(FOutputResampler, a, &taken, b, &produced);
    if (taken != static_cast<spx_uint32_t>(kEngineBlockFrames))
      DebugLog("error: speex(out): in_len=%d != framesToGet=%d", static_cast<int>(taken), kEngineBlockFrames);
    if (produced == 0) {
      if (++idle > 4) break;  // a stuck resampler must not hang the stream
      continue;
    }
    idle = 0;
    if (!FOutputRing.Write(b, static_cast<int>(produced) * c * kBytesPerFloat)) break;
  }
  // When the loop ended early the ring holds less than the slice; the missing tail is filled with
  // silence, so no stale host memory is played.
  const int available = std::min(FramesIn(FOutputRing, c), frames);
  FOutputRing.Read(output, available * c * kBytesPerFloat);
  std::fill(output + static_cast<size_t>(available) * c, output + floats, 0.0f);
}

int PortAudioStreamCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                            PaStreamCallbackFlags, void* userData) {
  // The flag is per thread, so a new stream thread makes the setting again, once, on its first
  // callback.
  static thread_local bool denormalsSet = false;
  if (!denormalsSet) {
    SetThreadDenormalMode();
    denormalsSet = true;
  }
  auto* processor = static_cast<CQVPortAudioProcessor*>(userData);
  if (processor && frames > 0)
    processor->Process(static_cast<const float*>(input), static_cast<float*>(output), static_cast<int>(frames));
  return paContinue;
}
