#pragma once
// One opened sound device of any back end, driven through the same pair of
// callbacks. Owned by the audio router; GUI thread only.
#include <cstdint>
#include <memory>

#include "audio/devices/AudioDeviceCallbacks.h"

class TDSoutput;
class CQVPortAudioStream;

class CQVAudioDevice {
 public:
  enum { kKindNone = -1, kKindDirectSound = 0, kKindAsio = 1, kKindPortAudio = 2 };

  CQVAudioDevice();
  ~CQVAudioDevice();  // Close
  CQVAudioDevice(const CQVAudioDevice&) = delete;
  CQVAudioDevice& operator=(const CQVAudioDevice&) = delete;

  // Opens global index `index` (clamped to the devices there are). The object
  // can be closed whether or not the open succeeded; a failed open produces
  // no callbacks. frames is used by the looping-buffer devices only.
  void Open(int index, QVAudioInputCallback input, QVAudioOutputCallback output, int frames, void* user,
            void* window, int secondary, int reserved = -1);
  // Stops the back end's thread before it returns.
  void Close();

  int GetKind() const { return FKind; }
  int GetIndex() const { return FIndex; }
  // 1 when the last Open reached its device (its callbacks run).
  int IsOpen() const;
  // In frames at 44,100 Hz; 0 when nothing is open.
  int GetOutputLatency() const;
  // The channel counts the index lists for the opened device (the looping
  // buffer devices' secondary role plays 2 of them).
  int GetOutputChannels() const;
  int GetInputChannels() const;
  // Times the open device lost time (its back end's drop counter); 0 when
  // nothing is open or the back end keeps no count (ASIO).
  uint64_t GetDropCount() const;

 private:
  int FKind = kKindNone;
  std::unique_ptr<TDSoutput> FDirectSound;
  std::unique_ptr<CQVPortAudioStream> FPortAudio;
  int FIndex = -1;
  int FReserved = -1;
  int FSecondary = 0;
  bool FAsioOpen = false;
};
