#pragma once
// One opened looping-buffer output device: eight segments of 16-bit PCM,
// refilled by a pump thread that fills each segment as soon as it has
// finished playing. The pump waits for the device to move its play cursor out
// of the playing segment; a device that cannot tell is polled every
// millisecond. A device that
// records (the virtual device's line input) hands a segment of its input to
// the input callback just before each segment is rendered.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/devices/AudioDeviceCallbacks.h"
#include "audio/devices/DirectSoundDevices.h"

namespace platform {
class NativeThread;
}

// Opens a platform sound device by its id; the platform layer's own by default.
using TSoundDeviceOpener = int32_t (*)(const std::string& id, std::unique_ptr<platform::QVSoundDevice>* out);

class TDSoutput {
 public:
  static constexpr int kSegments = 8;
  static constexpr int kScratchFloats = 44100;
  static constexpr int kStopWaitMs = 1000;
  static constexpr float kSampleScale = 32000.0f;

  // Opens table entry deviceIndex and starts the pump; on failure no thread
  // runs and the object produces no callbacks. The window is not needed here.
  TDSoutput(void* window, int deviceIndex, int requestedFrames, int primary, QVAudioInputCallback input,
            QVAudioOutputCallback output, void* user);
  // The same for a given record, opened through opener.
  TDSoutput(const TDSDeviceRecord& record, int deviceIndex, int requestedFrames, int primary,
            QVAudioInputCallback input, QVAudioOutputCallback output, void* user,
            TSoundDeviceOpener opener);
  ~TDSoutput();
  TDSoutput(const TDSoutput&) = delete;
  TDSoutput& operator=(const TDSoutput&) = delete;

  // Stops playback, then the pump thread, then releases the device. Harmless twice.
  void Stop();
  bool IsOpen() const;
  // The whole loop: 8 x segment frames.
  int GetOutputLatency() const { return kSegments * FSegmentFrames; }
  int GetOutputChannels() const { return FOutputChannels; }
  int GetSegmentFrames() const { return FSegmentFrames; }
  int GetSegmentBytes() const { return FSegmentBytes; }
  int IsMultichannel() const { return FMultichannel; }
  // The device buffer's drop counter (owner's thread, while open); 0 when
  // nothing is open.
  uint64_t GetDropCount() const;

  // Speaker positions of the multichannel format by channel count.
  static uint32_t ChannelMask(int channels);
  // rint(x x 32,000) limited to the 16-bit range; NaN gives 0.
  static int16_t ConvertSample(float x);

  struct TPump;

 private:
  void Open(const TDSDeviceRecord& record, int deviceIndex, int requestedFrames, int primary,
            TSoundDeviceOpener opener);

  QVAudioInputCallback FInputCallback = nullptr;
  int FOutputChannels = 2;
  int FMultichannel = 0;
  int FSegmentFrames = 0;
  int FSegmentBytes = 0;
  // Everything the pump thread touches; left alive (leaked) when the thread
  // does not end in time.
  std::unique_ptr<TPump> FPump;
};
