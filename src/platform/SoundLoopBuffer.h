#pragma once
// What the ALSA and the virtual looping buffers share: the loop of bytes with
// its cursor and data lock, and the device thread that takes bytes from the
// cursor while the buffer plays. Internal to the platform sound layer.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/NativeThread.h"
#include "platform/SoundDevice.h"

namespace platform {

class SoundLoopBuffer : public QVSoundBuffer {
 public:
  int32_t Play() override;
  int32_t Stop() override;
  int32_t GetStatus(uint32_t* status) override;
  int32_t GetPlayCursor(uint32_t* position) override;
  int32_t SetPlayCursor(uint32_t position) override;
  int32_t Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
               uint32_t* bytes2) override;
  int32_t Unlock() override;
  uint64_t GetDropCount() const override { return FDrops.load(); }
  void WaitForCursorToLeave(uint32_t from, uint32_t to, int timeoutMs) override;

 protected:
  SoundLoopBuffer(const TSoundFormat& format, uint32_t bytes);
  // Starts the device thread; false when the system refuses a thread.
  bool StartThread();
  // Ends the device thread; every subclass calls it in its destructor, before
  // its own members go.
  void EndThread();

  // Device thread hooks. Step does one unit of work while playing and answers
  // false when the device is lost (playback then ends).
  virtual void OnStart() {}
  virtual bool Step() = 0;
  virtual void OnStop() {}

  // Copies bytes from the cursor on (wrapping) into dest (null: drops them),
  // under the data lock, and moves the cursor past them.
  void Take(uint8_t* dest, uint32_t bytes);
  bool StopRequested() const { return !FWantPlaying.load(); }
  // Device thread: the device lost time (what says how); logged.
  void CountDrop(const char* what);
  // Device thread, after skipping missed time: the loop's old writes no longer
  // say what lies ahead, so the writer's next write places them anew.
  void ForgetWrites();
  uint32_t LoopBytes() const { return static_cast<uint32_t>(FData.size()); }

  TSoundFormat FFormat;
  std::atomic<bool> FLost{false};
  std::atomic<uint64_t> FDrops{0};  // written by the device thread only

 private:
  static void ThreadEntry(void* self);
  void Run();
  // Ends a writer's WaitForCursorToLeave (it checks why itself).
  void WakeWriter();

  std::vector<uint8_t> FData;
  std::mutex FDataLock;
  bool FLocked = false;  // on the writer's thread only
  // Under FDataLock. Bytes taken since playback started, and the count of
  // taken bytes up to which the writer has written fresh data (-1 before its
  // first write): where a write lands is its distance ahead of the cursor.
  uint64_t FTaken = 0;
  int64_t FFreshTo = -1;
  int64_t FLockedEnd = -1;  // the range under the writer's lock
  bool FStale = false;      // the device is playing bytes not written anew
  std::atomic<uint32_t> FCursor{0};
  // The writer waiting for the cursor to leave [FWaitFrom, FWaitTo): the
  // writer sets the range and FWaiting under FWaitLock; the device thread
  // wakes it once the cursor it moved is outside.
  std::mutex FWaitLock;
  std::condition_variable FWaitSignal;
  std::atomic<bool> FWaiting{false};
  std::atomic<uint32_t> FWaitFrom{0};
  std::atomic<uint32_t> FWaitTo{0};
  std::mutex FStateLock;
  std::condition_variable FStateSignal;
  std::atomic<bool> FWantPlaying{false};
  std::atomic<bool> FPlaying{false};
  bool FQuit = false;
  NativeThread FThread;
};

}  // namespace platform
