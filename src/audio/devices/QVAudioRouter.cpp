/*
 * Connects the engine's buses to the channels of a main and an optional headphone device. The main
 * device's callbacks do the work: input is stored and handed to the live sources, then output
 * renders the buses, queues the headphone bus in a ring, feeds the recorder and adds the buses to
 * their routed channels. The headphone device only drains that ring. Each route is one atomic
 * word, so a callback sees a left and right that belong together. Devices have to be opened before
 * routes are set, because a route number is decoded with the current channel count.
 */
#include "audio/devices/QVAudioRouter.h"

#include <algorithm>
#include <cstring>

#include "audio/devices/LiveInputHook.h"
#include "audio/devices/QVAudioDevice.h"
#include "audio/recording/QVRecorder.h"
#include "common/QVRingBuffer.h"

namespace {
constexpr int kStereoFrameBytes = 2 * static_cast<int>(sizeof(float));
}

CQVAudioRouter::CQVAudioRouter(CQVAudioMixer* mixer, CLiveInputSource* const* lineInputs,
                               CLiveInputSource* micInput, int /*reserved*/)
    : FMixer(mixer), FRecorder(std::make_unique<CQVRecorder>(1, 0)) {
  if (mixer) {
    FRender = &RenderMixerBuses;
    FRenderContext = mixer;
  }
  if (lineInputs)
    for (int d = 0; d < 4; ++d) FInputs[d] = lineInputs[d];
  FInputs[kInputMic] = micInput;
  // Live input works only with both the line inputs and the microphone; otherwise InputStep and
  // DeliverInput return at once.
  FHasInputs = lineInputs && micInput;
  const uint64_t none = Pack(TRoutePair{});
  for (auto& pair : FOutputPairs) pair = none;
  FHeadphonePair = none;
  for (auto& pair : FInputPairs) pair = none;
  for (auto& bus : FBuses) bus = std::make_unique<float[]>(2 * kBusFrames);  // zero-filled
  FHeadphoneRing = std::make_unique<QVRingBuffer>();
  FHeadphoneRing->Create(kHeadphoneRingBytes, 1);
  for (auto& store : FInputStore) store = std::make_unique<float[]>(2 * kInputStoreFrames);
}

CQVAudioRouter::~CQVAudioRouter() { Close(); }

void CQVAudioRouter::SetBusRenderer(TQVBusRenderFn fn, void* context) {
  FRender = fn;
  FRenderContext = context;
}

// Left goes in the upper half, right in the lower: {2, 3} becomes 0x0000000200000003. Casting to
// 32 bits unsigned first keeps a right value of -1 from spreading its sign bits over the left
// half.
uint64_t CQVAudioRouter::Pack(TRoutePair pair) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(pair.FLeft)) << 32) | static_cast<uint32_t>(pair.FRight);
}

CQVAudioRouter::TRoutePair CQVAudioRouter::Load(const std::atomic<uint64_t>& word) {
  // Relaxed order is enough: the word is complete in itself and announces no other data.
  const uint64_t v = word.load(std::memory_order_relaxed);
  return TRoutePair{static_cast<int>(static_cast<uint32_t>(v >> 32)), static_cast<int>(static_cast<uint32_t>(v))};
}

// Route numbers list the stereo pairs first, then the single channels. With 4 channels, 1 and 2
// give {0, 1} and {2, 3}, and 3 to 6 give mono channels 0 to 3. There is no upper check: 7 gives
// channel 4, which matches nothing in the output loop and stays silent.
CQVAudioRouter::TRoutePair CQVAudioRouter::DecodeRouteValue(int n, int channels) {
  const int h = channels / 2;
  if (n <= 0) return {};
  if (n <= h) return {2 * (n - 1), 2 * (n - 1) + 1};
  const int m = n - 1 - h;
  return {m, m};
}

int CQVAudioRouter::OpenDevices(int mainIndex, int headphoneIndex, int bufferFrames, void* window, int force) {
  // One device is not opened twice; the headphone bus can still reach the main device through its
  // own route.
  if (headphoneIndex == mainIndex) headphoneIndex = -1;
  // Only a device whose index or buffer size changed is reopened, unless forced, so changing the
  // headphones does not interrupt the main output.
  if (force || mainIndex != FMainIndex || bufferFrames != FBufferFrames) {
    if (FMainDevice) FMainDevice->Close();
    FMainDevice.reset();
    FMainIndex = mainIndex;
    if (mainIndex < 0) {
      FOutputChannels = 0;
      FInputChannels = 0;
    } else {
      FMainDevice = std::make_unique<CQVAudioDevice>();
      FMainDevice->Open(mainIndex, &MainInputCallback, &MainOutputCallback, bufferFrames, this, window, 0);
      // Routes set earlier keep the channels they were decoded to; a new count affects only later
      // setter calls.
      FOutputChannels = FMainDevice->GetOutputChannels();
      FInputChannels = FMainDevice->GetInputChannels();
    }
  }
  if (force || headphoneIndex != FHeadphoneIndex || bufferFrames != FBufferFrames) {
    // Cleared before the device goes, so that later main buffers stop queuing headphone audio
    // during the change.
    FHeadphoneActive = 0;
    if (FHeadphoneDevice) FHeadphoneDevice->Close();
    FHeadphoneDevice.reset();
    FHeadphoneIndex = headphoneIndex;
    if (headphoneIndex >= 0) {
      FHeadphoneDevice = std::make_unique<CQVAudioDevice>();
      FHeadphoneDevice->Open(headphoneIndex, &HeadphoneInputCallback, &HeadphoneOutputCallback, bufferFrames, this,
                             window, 1);
      FHeadphoneActive = 1;
    }
  }
  // Stored only after both tests above; setting it earlier would hide a new buffer size from the
  // headphone device.
  FBufferFrames = bufferFrames;
  FWindow = window;
  return 1;
}

int CQVAudioRouter::ReopenDevices() { return OpenDevices(FMainIndex, FHeadphoneIndex, FBufferFrames, FWindow, 1); }

void CQVAudioRouter::Close() {
  // Both device threads end here, before anything they use is freed.
  FHeadphoneActive = 0;
  if (FHeadphoneDevice) FHeadphoneDevice->Close();
  FHeadphoneDevice.reset();
  if (FMainDevice) FMainDevice->Close();
  FMainDevice.reset();
  // These buffers are made only in the constructor. Once they are gone, the null checks in the
  // steps turn processing into silence or nothing.
  for (auto& bus : FBuses) bus.reset();
  for (auto& store : FInputStore) store.reset();
  FHeadphoneRing.reset();
  if (FRecorder) {
    FRecorder->Destroy();
    FRecorder.reset();
  }
}

CQVAudioRouter::TRoutePair CQVAudioRouter::GetDeckOutput(int deck) const {
  if (deck < 0 || deck > 3) return {};
  return Load(FOutputPairs[deck]);
}

void CQVAudioRouter::SetDeckOutput(int deck, int n) {
  if (deck < 0 || deck > 3) return;
  // Stored before UpdateMasterMode, which reads the routes back to compare them.
  FOutputPairs[deck] = Pack(DecodeRouteValue(n, FOutputChannels.load()));
  UpdateMasterMode();
}

void CQVAudioRouter::SetSamplerMicOutput(int n) {
  FOutputPairs[kBusSamplerMic] = Pack(DecodeRouteValue(n, FOutputChannels.load()));
  UpdateMasterMode();
}

void CQVAudioRouter::SetHeadphoneOutput(int n) { FHeadphonePair = Pack(DecodeRouteValue(n, FOutputChannels.load())); }

void CQVAudioRouter::SetZoneOutput(int, int) {}

void CQVAudioRouter::SetDeckInput(int deck, int n) {
  if (deck < 0 || deck > 3) return;
  FInputPairs[deck] = Pack(DecodeRouteValue(n, FInputChannels.load()));
}

void CQVAudioRouter::SetMicrophoneInput(int n) {
  FInputPairs[kInputMic] = Pack(DecodeRouteValue(n, FInputChannels.load()));
}

// Master mode means all five buses share deck 0's stereo pair, for example {0, 1}. OutputStep then
// adds the ready master bus once instead of summing five buses. An unrouted or mono deck 0 rules
// it out.
void CQVAudioRouter::UpdateMasterMode() {
  const TRoutePair deck0 = Load(FOutputPairs[0]);
  int master = 0;
  if (deck0.FLeft != -1 && !deck0.IsMono()) {
    master = 1;
    for (int bus = 1; bus <= kBusSamplerMic; ++bus)
      if (!(Load(FOutputPairs[bus]) == deck0)) master = 0;
  }
  // Written once with the final value, so the audio thread does not see the steps of the
  // comparison.
  FMasterMode = master;
}

int CQVAudioRouter::GetOutputLatency() const { return FMainDevice ? FMainDevice->GetOutputLatency() : 0; }

int CQVAudioRouter::StartRecording(const char* utf8Path) {
  // A failure noted by OutputStep stays set until the next start clears it here.
  FRecordingFailed = 0;
  return FRecorder ? FRecorder->Start(utf8Path) : 0;
}

void CQVAudioRouter::StopRecording() {
  if (FRecorder) FRecorder->Stop();
}

int CQVAudioRouter::IsRecording() const { return FRecorder ? FRecorder->IsRecording() : 0; }

// Handles one output channel, with `out` at that channel's sample. It adds, so several buses may
// share a channel. A mono route takes the average: 0.8 and 0.4 give 0.6. A side of -1 matches no
// channel.
void CQVAudioRouter::AddThroughPair(float* out, int channel, TRoutePair pair, float left, float right) {
  if (pair.IsMono()) {
    if (pair.FLeft == channel) out[0] += (left + right) * 0.5f;
    return;
  }
  if (pair.FLeft == channel) out[0] += left;
  if (pair.FRight == channel) out[0] += right;
}

int CQVAudioRouter::OutputStep(float* output, int frames, int channels) {
  if (!output || frames <= 0 || channels <= 0) return 0;
  // Cleared first because the mixing below only adds, and because the early return must leave
  // silence.
  std::memset(output, 0, sizeof(float) * static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
  if (!FRender || !FBuses[0]) return 0;
  float* deckBuses[4] = {FBuses[0].get(), FBuses[1].get(), FBuses[2].get(), FBuses[3].get()};
  const bool headphones = FHeadphoneActive.load() != 0;
  const int master = FMasterMode.load();
  TRoutePair pairs[5];
  // Routes are read once per buffer, so a change made meanwhile takes effect with the next buffer
  // and not in the middle of this one.
  for (int bus = 0; bus < 5; ++bus) pairs[bus] = Load(FOutputPairs[bus]);
  const TRoutePair headphonePair = Load(FHeadphonePair);
  // Any device buffer is rendered in slices the buses and live inputs hold.
  for (int done = 0; done < frames;) {
    const int f = std::min(kSliceFrames, frames - done);
    // InputStep has already delivered the first slice; later slices fetch theirs from the store at
    // the same offset, just before the render that uses them.
    if (done > 0) DeliverInput(done, f);
    FRender(FRenderContext, deckBuses, FBuses[kBusSamplerMic].get(), FBuses[kBusHeadphone].get(),
            FBuses[kBusMaster].get(), f);
    // A full ring loses the whole slice; the main device does not wait for a slower headphone
    // device.
    if (headphones && FHeadphoneRing->GetFree() >= f * kStereoFrameBytes)
      FHeadphoneRing->Write(FBuses[kBusHeadphone].get(), f * kStereoFrameBytes);
    // The recorder takes the master bus itself, so output routes do not change what is recorded.
    if (FRecorder && FRecorder->IsRecording() && FRecorder->Feed(FBuses[kBusMaster].get(), f) == 0)
      FRecordingFailed = 1;
    for (int k = 0; k < f; ++k) {
      float* frame = output + static_cast<std::size_t>(done + k) * static_cast<std::size_t>(channels);
      for (int i = 0; i < channels; ++i) {
        if (master) {
          // In this mode all five pairs are equal, so deck 0's pair stands for them all.
          const float* m = FBuses[kBusMaster].get() + 2 * k;
          if (pairs[0].FLeft == i) frame[i] += m[0];
          if (pairs[0].FRight == i) frame[i] += m[1];
        } else {
          for (int bus = 0; bus < 5; ++bus) {
            const float* b = FBuses[bus].get() + 2 * k;
            AddThroughPair(frame + i, i, pairs[bus], b[0], b[1]);
          }
        }
        const float* h = FBuses[kBusHeadphone].get() + 2 * k;
        AddThroughPair(frame + i, i, headphonePair, h[0], h[1]);
      }
    }
    done += f;
  }
  return frames;
}

int CQVAudioRouter::InputStep(const float* input, int frames, int channels) {
  if (!FHasInputs || !FInputStore[0] || frames <= 0) return 0;
  // Frames beyond the store are not kept; DeliverInput later gives silence in their place.
  const int stored = std::min(frames, kInputStoreFrames);
  FInputStoreFrames = stored;
  bool fed[kInputCount] = {};
  if (channels >= 1 && input) {
    TRoutePair pairs[kInputCount];
    for (int d = 0; d < kInputCount; ++d) pairs[d] = Load(FInputPairs[d]);
    for (int d = 0; d < kInputCount; ++d) {
      const TRoutePair pair = pairs[d];
      float* store = FInputStore[d].get();
      for (int ch = 0; ch < channels; ++ch) {
        const bool left = ch == pair.FLeft;
        const bool right = ch == pair.FRight;
        if (!left && !right) continue;
        fed[d] = true;
        for (int k = 0; k < stored; ++k) {
          const float v = input[static_cast<std::size_t>(k) * static_cast<std::size_t>(channels) + ch];
          // Separate tests, not an else: a mono route matches both sides on one channel and so
          // fills both. The pair {2, 3} takes left from channel 2 and right from channel 3.
          if (left) store[2 * k] = v;
          if (right) store[2 * k + 1] = v;
        }
      }
    }
  }
  // An input that matched no channel is cleared; otherwise its previous buffer would be heard
  // again.
  for (int d = 0; d < kInputCount; ++d)
    if (!fed[d]) std::memset(FInputStore[d].get(), 0, sizeof(float) * 2 * static_cast<std::size_t>(stored));
  DeliverInput(0, std::min(frames, kSliceFrames));
  return frames;
}

void CQVAudioRouter::DeliverInput(int from, int frames) {
  if (!FHasInputs || !FInputStore[0]) return;
  for (int d = 0; d < kInputCount; ++d) {
    int capacity = 0;
    float* buffer = GetLiveInputBuffer(FInputs[d], &capacity);
    if (!buffer) continue;
    const int n = std::min(frames, capacity);
    // Frames past what the device delivered are silence.
    const int available = std::clamp(FInputStoreFrames - from, 0, n);
    if (available > 0)
      std::memcpy(buffer, FInputStore[d].get() + 2 * static_cast<std::size_t>(from),
                  sizeof(float) * 2 * static_cast<std::size_t>(available));
    if (n > available)
      std::memset(buffer + 2 * available, 0, sizeof(float) * 2 * static_cast<std::size_t>(n - available));
  }
}

int CQVAudioRouter::ReadHeadphoneRing(float* out, int frames) {
  if (!out || frames <= 0) return 0;
  const int bytes = frames * kStereoFrameBytes;
  // When the ring cannot supply the block, the device gets silence and still a full frame count.
  if (!FHeadphoneRing || FHeadphoneRing->Read(out, bytes) == 0) {
    std::memset(out, 0, static_cast<std::size_t>(bytes));
    return frames;
  }
  // More than one block still queued: the older is dropped to keep the two
  // devices close.
  if (FHeadphoneRing->GetUsed() > bytes) FHeadphoneRing->Read(out, bytes);
  return frames;
}

void CQVAudioRouter::MainInputCallback(const float* input, int frames, int channels, void* user) {
  // The user pointer is the router that OpenDevices passed as `this`; Close ends both devices
  // before the router goes away.
  static_cast<CQVAudioRouter*>(user)->InputStep(input, frames, channels);
}

int CQVAudioRouter::MainOutputCallback(float* output, int frames, int channels, void* user) {
  return static_cast<CQVAudioRouter*>(user)->OutputStep(output, frames, channels);
}

void CQVAudioRouter::HeadphoneInputCallback(const float*, int, int, void*) {}

int CQVAudioRouter::HeadphoneOutputCallback(float* output, int frames, int channels, void* user) {
  auto* router = static_cast<CQVAudioRouter*>(user);
  if (channels == 2) return router->ReadHeadphoneRing(output, frames);
  // A device with other than two channels plays the pair on its first two.
  if (!output || frames <= 0 || channels <= 0) return 0;
  const std::size_t total = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
  if (channels == 1) {
    std::memset(output, 0, sizeof(float) * total);
    return frames;
  }
  // A fixed stack buffer keeps the audio thread from allocating; longer requests go round in parts
  // of 512 frames.
  float stereo[2 * 512];
  std::memset(output, 0, sizeof(float) * total);
  for (int done = 0; done < frames;) {
    const int f = std::min(512, frames - done);
    router->ReadHeadphoneRing(stereo, f);
    for (int k = 0; k < f; ++k) {
      // Channels from the third on keep the zeros written above.
      output[static_cast<std::size_t>(done + k) * channels] = stereo[2 * k];
      output[static_cast<std::size_t>(done + k) * channels + 1] = stereo[2 * k + 1];
    }
    done += f;
  }
  return frames;
}
