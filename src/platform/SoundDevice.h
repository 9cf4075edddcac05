#pragma once
// Output sound devices shaped the way the engine's looping-buffer back end
// expects them: a device list with names and channel counts, and per device
// one looping buffer (format, play, stop, status, lock and unlock of a byte
// range, play-cursor query). Two kinds sit behind it: ALSA PCM devices
// ("default" and one entry per card-level device) and one virtual device,
// always present, that plays against the monotonic clock and can capture
// what it plays (machines without sound, tests).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Result codes. The values are those the back end's error table knows.
enum : int32_t {
  kSoundOk = 0,
  kSoundErrFail = static_cast<int32_t>(0x80004005),
  kSoundErrOutOfMemory = static_cast<int32_t>(0x8007000E),
  kSoundErrInvalidArg = static_cast<int32_t>(0x80070057),
  kSoundErrAllocated = static_cast<int32_t>(0x8878000A),
  kSoundErrInvalidCall = static_cast<int32_t>(0x88780032),
  kSoundErrBadFormat = static_cast<int32_t>(0x88780064),
  kSoundErrNoDriver = static_cast<int32_t>(0x88780078),
  kSoundErrBufferLost = static_cast<int32_t>(0x88780096),
};

// 16-bit signed little-endian PCM, interleaved.
struct TSoundFormat {
  int FChannels = 2;
  int FSampleRate = 44100;
  int FBitsPerSample = 16;
  // Speaker positions of a multichannel format; 0 for plain stereo.
  uint32_t FChannelMask = 0;
  int BlockAlign() const { return FChannels * FBitsPerSample / 8; }
};

struct TSoundDeviceInfo {
  std::string FId;           // what OpenSoundDevice takes: an ALSA PCM name, or kVirtualSoundDeviceId
  std::string FDescription;  // the name shown to the user
  std::string FModule;       // the driver behind it
  int FOutputChannels = 2;
  int FInputChannels = 0;  // the virtual device's line input; 0 for the ALSA devices
};

inline constexpr const char* kVirtualSoundDeviceId = "virtual:null";

// Status bits of a looping buffer.
enum : uint32_t { kSoundStatusPlaying = 1, kSoundStatusBufferLost = 2, kSoundStatusLooping = 4 };

// A looping buffer of 16-bit PCM. Lock and Unlock bracket a write into a byte
// range (it may wrap: two parts); between them the buffer's data is held
// against the thread that hands it to the device. Threads: Lock, Unlock and
// GetPlayCursor on the writer's thread; the others on the owner's.
class QVSoundBuffer {
 public:
  virtual ~QVSoundBuffer() = default;
  // Starts looping playback from the play cursor.
  virtual int32_t Play() = 0;
  // Asks playback to stop; the status stops reporting "playing" once the
  // device has let go of the buffer.
  virtual int32_t Stop() = 0;
  virtual int32_t GetStatus(uint32_t* status) = 0;
  // Byte offset of the next byte the device takes.
  virtual int32_t GetPlayCursor(uint32_t* position) = 0;
  virtual int32_t SetPlayCursor(uint32_t position) = 0;
  virtual int32_t Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                       uint32_t* bytes2) = 0;
  virtual int32_t Unlock() = 0;
  // After kSoundErrBufferLost: tries to get the device back.
  virtual int32_t Restore() = 0;
  // Writer's thread: returns once the play cursor is outside the byte range
  // [from, to), playback stops, or timeoutMs have passed, whichever comes
  // first (it may return earlier). A device that moves its own cursor wakes
  // the writer as the cursor leaves the range; this default sleeps a
  // millisecond, for a writer that polls.
  virtual void WaitForCursorToLeave(uint32_t /*from*/, uint32_t /*to*/, int /*timeoutMs*/) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The device's line input in step with playback: the next frames x
  // channels samples (interleaved) of what it records. False, out left as it
  // is, for a device that records nothing. Called on the writer's thread.
  virtual bool ReadInput(int16_t* /*out*/, uint32_t /*frames*/, int /*channels*/) { return false; }
  // Times the device lost time since the buffer was made: a stall of the
  // virtual device longer than its loop, an ALSA under-run or suspend it
  // recovered from, or the device reaching bytes the writer has not written
  // since their last play (the writer fell behind: old sound plays again;
  // one count until the writer writes again). Any thread; each change is
  // logged once.
  virtual uint64_t GetDropCount() const { return 0; }
};

// One opened device. At most one looping buffer exists per device at a time.
class QVSoundDevice {
 public:
  virtual ~QVSoundDevice() = default;
  // The device's own output format (the desktop's primary buffer): checks
  // that the device takes it. kSoundErrBadFormat when it cannot.
  virtual int32_t SetPrimaryFormat(const TSoundFormat& format) = 0;
  // bytes: the whole loop, a multiple of the block align.
  virtual int32_t CreateBuffer(const TSoundFormat& format, uint32_t bytes,
                               std::unique_ptr<QVSoundBuffer>* out) = 0;
};

// ALSA devices ("default" first when a card plays, then every card-level
// playback device), then the virtual device. Never empty.
std::vector<TSoundDeviceInfo> ListSoundDevices();
int32_t OpenSoundDevice(const std::string& id, std::unique_ptr<QVSoundDevice>* out);

// The virtual device. Its channel count (2 unless set) is what the list
// reports and what a buffer of it may have.
void SetVirtualSoundDeviceChannels(int channels);
int GetVirtualSoundDeviceChannels();
// Capture of what the virtual device plays: up to maxBytes of the bytes its
// playing buffer hands to the "device", from now on (earlier capture is
// dropped). The store is allocated here, never on the playing thread.
void StartVirtualSoundCapture(std::size_t maxBytes);
// Stops capturing and answers what was captured.
std::vector<uint8_t> TakeVirtualSoundCapture();
// Bytes captured so far.
std::size_t GetVirtualSoundCaptureSize();
// The virtual device's line input (2 channels): loop, interleaved 16-bit
// frames of loopChannels channels, is recorded over and over from its start
// (a new loop starts from its start; an empty one records silence). The
// writer of a playing buffer reads it with ReadInput. Any thread.
void SetVirtualSoundInput(std::vector<int16_t> loop, int loopChannels);
inline constexpr int kVirtualSoundInputChannels = 2;

// ALSA implementation pieces (SoundDeviceAlsa.cpp).
std::vector<TSoundDeviceInfo> ListAlsaSoundDevices();
int32_t OpenAlsaSoundDevice(const std::string& pcmName, std::unique_ptr<QVSoundDevice>* out);
// The virtual device (SoundDeviceVirtual.cpp).
int32_t OpenVirtualSoundDevice(std::unique_ptr<QVSoundDevice>* out);

}  // namespace platform
