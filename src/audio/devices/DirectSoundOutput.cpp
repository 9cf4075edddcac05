/*
 * Plays rendered audio through a looping device buffer cut into eight equal segments. Opening
 * sizes the segments, creates the device and its buffer, starts playback and then starts a pump
 * thread. The pump follows the play cursor, has the output callback render floats, and writes them
 * as 16-bit samples into the segments already played. Owner and pump share one state block, whose
 * setup is finished before the thread starts; after that, two atomic flags tell the thread to
 * pause or to end. Stopping halts the buffer, ends the thread, and only then releases what the
 * thread used.
 */
#include "audio/devices/DirectSoundOutput.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "common/DebugLog.h"
#include "effects/CpuFeatures.h"
#include "platform/DebugOutput.h"
#include "platform/NativeThread.h"
#include "platform/ThreadPriority.h"

namespace {

constexpr int kTimeCriticalPriority = 15;
// A device that stops moving its cursor (a stall) still lets the pump look
// at its flags this often.
constexpr int kCursorWaitLimitMs = 100;

// Open failures go to the debugger output as they stand, without the log prefix.
void DebuggerOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebuggerOutput(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line - 1, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the length the full text would have had, so a long message is limited to the
  // 510 characters actually written. The newline then replaces the terminator, which is why the
  // length is passed on explicitly.
  if (n > static_cast<int>(sizeof line) - 2) n = static_cast<int>(sizeof line) - 2;
  line[n] = '\n';
  platform::DebugOutput(line, static_cast<std::size_t>(n + 1));
}

}  // namespace

// Lives on the heap apart from its owner, so it can outlive the TDSoutput when the thread does not
// end in time.
struct TDSoutput::TPump {
  std::atomic<int> FStop{0};
  // Set by Stop before the buffer is halted: the thread keeps looping but starts no new pass.
  std::atomic<int> FPause{0};
  // One rendered segment, interleaved; always kScratchFloats long, which is why Open limits the
  // segment size.
  std::unique_ptr<float[]> FScratch;
  // The device's line input of one segment, raw and as floats.
  std::unique_ptr<int16_t[]> FInput16;
  std::unique_ptr<float[]> FInputScratch;
  QVAudioInputCallback FInput = nullptr;
  int FInputChannels = 0;
  std::unique_ptr<platform::QVSoundDevice> FDevice;
  std::unique_ptr<platform::QVSoundBuffer> FBuffer;
  platform::NativeThread FThread;
  QVAudioOutputCallback FOutput = nullptr;
  void* FUser = nullptr;
  int FChannels = 2;
  int FSegmentFrames = 0;
  uint32_t FSegmentBytes = 0;
  // Last segment written, -1 before the first fill, so that filling begins at segment 0.
  int FLastFilled = -1;
  // Segment the cursor was in at the last successful poll; -1 also keeps Run in its 1 ms polling.
  int FLastPlay = -1;

  static void Entry(void* self) { static_cast<TPump*>(self)->Run(); }

  void Run() {
    // Both settings are made here because they are meant for the pump thread, not for the thread
    // that opened the device.
    platform::SetCallerThreadPriority(kTimeCriticalPriority);
    SetThreadDenormalMode();
    for (;;) {
      // Between fills the pump sleeps until the cursor leaves the segment it
      // plays: the device wakes it as the cursor moves on, so the refill is
      // as prompt as a 1 ms poll without a thousand wake-ups a second.
      // Before the first fill and while stopping it polls every millisecond.
      if (FLastPlay < 0 || FPause.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else {
        const uint32_t from = static_cast<uint32_t>(FLastPlay) * FSegmentBytes;
        FBuffer->WaitForCursorToLeave(from, from + FSegmentBytes, kCursorWaitLimitMs);
      }
      // The flags are read after the wait and before the pass, so a stop requested during the wait
      // is seen before anything more is rendered.
      if (FStop.load()) break;
      if (FPause.load()) continue;
      Pass();
    }
  }

  // One poll: fills every segment that finished playing since the last one.
  void Pass() {
    uint32_t cursor = 0;
    // FLastPlay stays as it was, so the next poll tries again and no segment is skipped.
    if (FBuffer->GetPlayCursor(&cursor) != platform::kSoundOk) return;
    const int p = static_cast<int>(cursor / FSegmentBytes) % kSegments;
    if (p == FLastPlay) return;
    // With the cursor in segment p, the newest finished one is p - 1, wrapped round. If the first
    // poll finds p = 0, then d = 7 and segments 0 to 7 are all filled. Moving on to p = 1 refills
    // 0 alone; a late poll that next sees p = 4 catches up with 1, 2 and 3, in that order.
    FLastPlay = p;
    const int d = (p + kSegments - 1) % kSegments;
    if (d == FLastFilled) return;
    int s = FLastFilled;
    do {
      s = (s + 1) % kSegments;
      Fill(s);
    } while (s != d);
    FLastFilled = d;
  }

  // What the device recorded over the segment goes to the input callback
  // first, so the output rendered next already hears it.
  void Record() {
    if (!FInput || FInputChannels <= 0 || !FInput16) return;
    if (!FBuffer->ReadInput(FInput16.get(), static_cast<uint32_t>(FSegmentFrames), FInputChannels)) return;
    const int samples = FSegmentFrames * FInputChannels;
    // The inverse of the output scale: a recorded 16000 becomes 0.5, and a full-scale 32767
    // becomes about 1.024.
    for (int i = 0; i < samples; ++i) FInputScratch[i] = FInput16[i] / kSampleScale;
    FInput(FInputScratch.get(), FSegmentFrames, FInputChannels, FUser);
  }

  // Renders one segment and copies it into the device buffer. The callbacks run on the pump
  // thread, once per segment, so a pass that catches up on three segments calls the output three
  // times.
  void Fill(int segment) {
    Record();
    float* scratch = FScratch.get();
    const int samples = FSegmentFrames * FChannels;
    // A missing callback or a return of 0 means silence; without the memset the scratch would
    // repeat older audio.
    if (!FOutput || FOutput(scratch, FSegmentFrames, FChannels, FUser) == 0)
      std::memset(scratch, 0, sizeof(float) * static_cast<std::size_t>(samples));
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t bytes1 = 0;
    uint32_t bytes2 = 0;
    const uint32_t offset = static_cast<uint32_t>(segment) * FSegmentBytes;
    // The locked range may come back in two parts, as in a ring buffer that wraps. The copy loop
    // treats them as one run: with count1 = 600, sample 600 goes to out2[0].
    int32_t result = FBuffer->Lock(offset, FSegmentBytes, &part1, &bytes1, &part2, &bytes2);
    // A lost buffer is restored and locked once more; a second failure gives up on this segment
    // only.
    if (result == platform::kSoundErrBufferLost) {
      FBuffer->Restore();
      result = FBuffer->Lock(offset, FSegmentBytes, &part1, &bytes1, &part2, &bytes2);
    }
    if (result != platform::kSoundOk) return;  // the segment keeps what it held
    int16_t* out1 = static_cast<int16_t*>(part1);
    int16_t* out2 = static_cast<int16_t*>(part2);
    const int count1 = static_cast<int>(bytes1 / 2);
    const int count2 = out2 ? static_cast<int>(bytes2 / 2) : 0;
    for (int i = 0; i < samples && i < count1 + count2; ++i) {
      const int16_t v = ConvertSample(scratch[i]);
      if (i < count1)
        out1[i] = v;
      else
        out2[i - count1] = v;
    }
    FBuffer->Unlock();
  }
};

// One bit per speaker. Counts from 7 to 16 share the same eight-bit mask, and counts outside 1 to
// 16 give 0.
uint32_t TDSoutput::ChannelMask(int channels) {
  switch (channels) {
    case 1: return 0x4;
    case 2: return 0x3;
    case 3: return 0x7;
    case 4: return 0x33;
    case 5: return 0x37;
    case 6: return 0x3F;
    default: return channels >= 7 && channels <= 16 ? 0xFF : 0;
  }
}

int16_t TDSoutput::ConvertSample(float x) {
  const float v = x * kSampleScale;
  // Only NaN differs from itself. It must be caught here, since it would pass both limit tests and
  // reach lrint, whose result for it is unspecified.
  if (!(v == v)) return 0;
  // A scale of 32000 leaves a little headroom: 1.0 gives 32000, and clipping starts only at about
  // 1.024.
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<int16_t>(std::lrint(v));
}

TDSoutput::TDSoutput(void* /*window*/, int deviceIndex, int requestedFrames, int primary,
                     QVAudioInputCallback input, QVAudioOutputCallback output, void* user)
    : FInputCallback(input), FPump(std::make_unique<TPump>()) {
  FPump->FOutput = output;
  FPump->FUser = user;
  const TDSDeviceRecord* record = GetDirectSoundDevice(deviceIndex);
  if (!record) {
    DebuggerOutput("can't open audio device %d, FramesPerBuffer=%d, Buffers=%d", deviceIndex, requestedFrames / kSegments,
                   kSegments);
    return;
  }
  Open(*record, deviceIndex, requestedFrames, primary, &platform::OpenSoundDevice);
}

TDSoutput::TDSoutput(const TDSDeviceRecord& record, int deviceIndex, int requestedFrames, int primary,
                     QVAudioInputCallback input, QVAudioOutputCallback output, void* user,
                     TSoundDeviceOpener opener)
    : FInputCallback(input), FPump(std::make_unique<TPump>()) {
  FPump->FOutput = output;
  FPump->FUser = user;
  Open(record, deviceIndex, requestedFrames, primary, opener ? opener : &platform::OpenSoundDevice);
}

TDSoutput::~TDSoutput() { Stop(); }

void TDSoutput::Open(const TDSDeviceRecord& record, int deviceIndex, int requestedFrames, int primary,
                     TSoundDeviceOpener opener) {
  TPump& pump = *FPump;
  // Without primary the device is opened in stereo, whatever its record says. A recorded channel
  // count below 1 also falls back to 2.
  FOutputChannels = primary ? record.FOutputChannels : 2;
  if (FOutputChannels < 1) FOutputChannels = 2;
  FMultichannel = primary && FOutputChannels != 2 ? 1 : 0;
  // A segment never holds more than the scratch.
  FSegmentFrames = requestedFrames / kSegments;
  // Stereo allows 44100 / 2 = 22050 frames a segment, six channels 7350. A request of 4096 stereo
  // frames gives 512 frames and 2048 bytes a segment, 16384 bytes for the whole loop.
  if (FSegmentFrames > kScratchFloats / FOutputChannels) FSegmentFrames = kScratchFloats / FOutputChannels;
  if (FSegmentFrames < 0) FSegmentFrames = 0;
  FSegmentBytes = FOutputChannels * FSegmentFrames * 2;
  pump.FChannels = FOutputChannels;
  pump.FSegmentFrames = FSegmentFrames;
  pump.FSegmentBytes = static_cast<uint32_t>(FSegmentBytes);
  pump.FScratch = std::make_unique<float[]>(kScratchFloats);
  pump.FInput = FInputCallback;
  // Input is recorded only when there is a callback, a usable segment and a device with input
  // channels; otherwise the buffers stay null and Record returns at once.
  pump.FInputChannels = FInputCallback && FSegmentFrames > 0 ? std::max(record.FInputChannels, 0) : 0;
  if (pump.FInputChannels > 0) {
    const std::size_t samples = static_cast<std::size_t>(FSegmentFrames) * pump.FInputChannels;
    pump.FInput16 = std::make_unique<int16_t[]>(samples);
    pump.FInputScratch = std::make_unique<float[]>(samples);
  }

  platform::TSoundFormat format;
  format.FChannels = FOutputChannels;
  format.FChannelMask = FMultichannel ? ChannelMask(FOutputChannels) : 0;
  bool ok = false;
  // Runs once; the loop exists so that each failure can break out to the shared cleanup below.
  do {
    // Fewer than 8 requested frames divide down to zero, and a zero segment size would later be a
    // divisor in the pump.
    if (FSegmentFrames <= 0) {
      DirectSoundErrorText(platform::kSoundErrInvalidArg);
      break;
    }
    int32_t result = opener(record.FId, &pump.FDevice);
    if (result != platform::kSoundOk || !pump.FDevice) {
      DebuggerOutput("DirectSoundCreate8 ERROR");
      DirectSoundErrorText(result);
      break;
    }
    if (FMultichannel) {
      DebugLog("directsound - opening in wdm multichannel - %d channels", FOutputChannels);
      result = pump.FDevice->SetPrimaryFormat(format);
      if (result != platform::kSoundOk) {
        DebugLog("error setting the format for the primary buffer");
        DirectSoundErrorText(result);
        break;
      }
    } else {
      DebugLog("directsound - opening in normal stereo mode");
      // In stereo a refused primary format is only logged and opening goes on, whereas in
      // multichannel mode it ends the attempt.
      DirectSoundErrorText(pump.FDevice->SetPrimaryFormat(format));
    }
    result = pump.FDevice->CreateBuffer(format, static_cast<uint32_t>(kSegments * FSegmentBytes), &pump.FBuffer);
    if (result != platform::kSoundOk || !pump.FBuffer) {
      DebuggerOutput("CreateSoundBuffer Error -- exiting");
      DirectSoundErrorText(result);
      break;
    }
    ok = true;
  } while (false);
  if (!ok) {
    DebuggerOutput("can't open audio device %d, FramesPerBuffer=%d, Buffers=%d", deviceIndex, FSegmentFrames,
                   kSegments);
    pump.FBuffer.reset();
    pump.FDevice.reset();
    return;
  }
  DirectSoundErrorText(pump.FBuffer->SetPlayCursor(0));
  DirectSoundErrorText(pump.FBuffer->Play());
  // Started last, because the thread uses the buffer, the scratch and the sizes without any lock.
  if (!pump.FThread.Start(&TPump::Entry, &pump)) {
    DebugLog("error: TDSoutput -- the pump thread could not be started");
    pump.FBuffer->Stop();
    pump.FBuffer.reset();
    pump.FDevice.reset();
  }
}

bool TDSoutput::IsOpen() const { return FPump && FPump->FThread.IsStarted(); }

uint64_t TDSoutput::GetDropCount() const { return FPump && FPump->FBuffer ? FPump->FBuffer->GetDropCount() : 0; }

// The order matters: pause the pump, halt the buffer, end the thread, then free. Each of the two
// waits is limited to kStopWaitMs, so a stuck device can hold the caller for about two seconds.
// FPump is null afterwards on every path, which makes a second call return at once.
void TDSoutput::Stop() {
  if (!FPump) return;
  TPump& pump = *FPump;
  pump.FPause = 1;
  if (pump.FBuffer) {
    pump.FBuffer->Stop();
    // The device lets go of the buffer within a few milliseconds; a device
    // that never does is not waited for past the limit.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
    for (;;) {
      uint32_t status = 0;
      if (pump.FBuffer->GetStatus(&status) != platform::kSoundOk || !(status & platform::kSoundStatusPlaying)) break;
      if (std::chrono::steady_clock::now() >= limit) {
        DebugLog("error: TDSoutput -- the device still plays after %d ms", kStopWaitMs);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  pump.FStop = 1;
  if (pump.FThread.IsStarted()) {
    if (!pump.FThread.WaitForEnd(kStopWaitMs)) {
      DebugLog("ERROR on TDSoutput.deINIT");
      // The pump still runs: what it uses stays alive for good.
      (void)FPump.release();
      return;
    }
    pump.FThread.Join();
  }
  // The buffer goes before the device that created it.
  pump.FBuffer.reset();
  pump.FDevice.reset();
  pump.FScratch.reset();
  FPump.reset();
}
