/*
 * Runs a looping sound buffer between a writer, which fills ranges through Lock and Unlock, and a
 * device thread, which repeats Step while playback is wanted. Take moves the cursor through the
 * loop and counts the bytes taken; comparing that count with the end of the newest write tells
 * whether old sound is about to repeat. FDataLock guards the bytes and these counts, FStateLock
 * the start and quit signals, FWaitLock the writer's sleep. Lock leaves FDataLock held until
 * Unlock, so Take blocks in between.
 */
#include "platform/SoundLoopBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/DebugOutput.h"

namespace platform {

void SoundLoopBuffer::CountDrop(const char* what) {
  const uint64_t drops = FDrops.fetch_add(1) + 1;
  // Drops are rare: the line is written at once, on the device thread.
  char line[160];
  const int n = std::snprintf(line, sizeof line, "-- qdl: sound device: %s, %llu drops since it started\n", what,
                              static_cast<unsigned long long>(drops));
  // snprintf returns the length the full text would need, so a cut line is capped at the 159
  // characters that fit.
  if (n > 0) DebugOutput(line, static_cast<std::size_t>(std::min<int>(n, sizeof line - 1)));
}

void SoundLoopBuffer::ForgetWrites() {
  std::lock_guard<std::mutex> guard(FDataLock);
  FFreshTo = -1;
  FStale = false;
}

SoundLoopBuffer::SoundLoopBuffer(const TSoundFormat& format, uint32_t bytes)
    : FFormat(format), FData(bytes, 0) {}

bool SoundLoopBuffer::StartThread() { return FThread.Start(&SoundLoopBuffer::ThreadEntry, this); }

void SoundLoopBuffer::EndThread() {
  {
    std::lock_guard<std::mutex> guard(FStateLock);
    // Both flags are needed: FWantPlaying ends the Step loop, FQuit the loop around it. Join waits
    // until OnStop has run.
    FQuit = true;
    FWantPlaying = false;
  }
  FStateSignal.notify_all();
  FThread.Join();
}

void SoundLoopBuffer::ThreadEntry(void* self) { static_cast<SoundLoopBuffer*>(self)->Run(); }

void SoundLoopBuffer::Run() {
  std::unique_lock<std::mutex> lock(FStateLock);
  for (;;) {
    FStateSignal.wait(lock, [this] { return FQuit || FWantPlaying.load(); });
    if (FQuit) break;
    lock.unlock();
    {
      std::lock_guard<std::mutex> guard(FDataLock);
      // The counts restart with each round, so a fresh end from the last round would mean nothing
      // here. Until the next Unlock, Take reports no stale data.
      FTaken = 0;
      FFreshTo = -1;
      FStale = false;
    }
    OnStart();
    bool lost = false;
    while (FWantPlaying.load()) {
      if (!Step()) {
        FLost = true;
        lost = true;
        WakeWriter();
        break;
      }
    }
    OnStop();
    lock.lock();
    // Without this a lost device would pass the wait at once and start again.
    if (lost) FWantPlaying = false;
    // A Play that came in while stopping starts the next round.
    if (!FWantPlaying.load()) FPlaying = false;
  }
}

int32_t SoundLoopBuffer::Play() {
  if (FLost.load()) return kSoundErrBufferLost;
  {
    std::lock_guard<std::mutex> guard(FStateLock);
    if (FQuit) return kSoundErrInvalidCall;
    FWantPlaying = true;
    // Set here, not on the device thread, so GetStatus shows playing as soon as Play returns.
    FPlaying = true;
  }
  FStateSignal.notify_all();
  return kSoundOk;
}

int32_t SoundLoopBuffer::Stop() {
  // Returns without waiting: GetStatus goes on showing playing until the device thread has
  // finished OnStop.
  FWantPlaying = false;
  WakeWriter();
  return kSoundOk;
}

// Passing through FWaitLock first means the writer is either asleep or yet to test its condition,
// so the notification cannot fall between the two.
void SoundLoopBuffer::WakeWriter() {
  { std::lock_guard<std::mutex> guard(FWaitLock); }
  FWaitSignal.notify_all();
}

// Gives no result: the cursor left, playback stopped, the device was lost or the time ran out, and
// the caller must look for itself.
void SoundLoopBuffer::WaitForCursorToLeave(uint32_t from, uint32_t to, int timeoutMs) {
  auto inside = [&] {
    const uint32_t cursor = FCursor.load();
    return cursor >= from && cursor < to;
  };
  // Nothing will move the cursor: a poll's pause, so a writer that keeps
  // calling does not spin.
  if (!FWantPlaying.load() || FLost.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return;
  }
  std::unique_lock<std::mutex> lock(FWaitLock);
  FWaitFrom = from;
  FWaitTo = to;
  // Set before the cursor is read: a device thread that moves the cursor
  // after this read sees the writer waiting and wakes it under the lock.
  FWaiting = true;
  FWaitSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return !inside() || !FWantPlaying.load() || FLost.load(); });
  FWaiting = false;
}

int32_t SoundLoopBuffer::GetStatus(uint32_t* status) {
  if (!status) return kSoundErrInvalidArg;
  *status = 0;
  if (FPlaying.load()) *status |= kSoundStatusPlaying | kSoundStatusLooping;
  if (FLost.load()) *status |= kSoundStatusBufferLost;
  return kSoundOk;
}

int32_t SoundLoopBuffer::GetPlayCursor(uint32_t* position) {
  if (!position) return kSoundErrInvalidArg;
  *position = FCursor.load();
  return kSoundOk;
}

int32_t SoundLoopBuffer::SetPlayCursor(uint32_t position) {
  if (position >= LoopBytes()) return kSoundErrInvalidArg;
  const uint32_t align = static_cast<uint32_t>(FFormat.BlockAlign());
  std::lock_guard<std::mutex> guard(FDataLock);
  // Rounds down to a whole block: with 4-byte blocks, position 1026 becomes 1024.
  FCursor = position - position % align;
  FFreshTo = -1;  // earlier writes lay ahead of the old cursor
  return kSoundOk;
}

int32_t SoundLoopBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                              uint32_t* bytes2) {
  if (!part1 || !bytes1 || offset >= LoopBytes() || bytes == 0 || bytes > LoopBytes())
    return kSoundErrInvalidArg;
  if (FLost.load()) return kSoundErrBufferLost;
  // Tested before the mutex is taken, since locking it twice on one thread would hang.
  if (FLocked) return kSoundErrInvalidCall;
  FDataLock.lock();
  FLocked = true;
  // With a loop of 1000, cursor 900 and offset 100, the write lands 200 bytes ahead; with 5000
  // taken and 300 bytes to write, it ends at count 5500.
  const uint32_t ahead = (offset + LoopBytes() - FCursor.load()) % LoopBytes();
  FLockedEnd = static_cast<int64_t>(FTaken + ahead + bytes);
  // A range that passes the loop's end is split: 300 bytes at 900 of 1000 give 100 there and 200
  // from the start.
  const uint32_t first = std::min(bytes, LoopBytes() - offset);
  *part1 = FData.data() + offset;
  *bytes1 = first;
  if (part2) *part2 = first < bytes ? FData.data() : nullptr;
  if (bytes2) *bytes2 = bytes - first;
  return kSoundOk;
}

int32_t SoundLoopBuffer::Unlock() {
  if (!FLocked) return kSoundErrInvalidCall;
  FLocked = false;
  // A write that ends before an earlier one does not pull the mark back.
  FFreshTo = std::max(FFreshTo, FLockedEnd);
  FStale = false;
  FDataLock.unlock();
  return kSoundOk;
}

void SoundLoopBuffer::Take(uint8_t* dest, uint32_t bytes) {
  std::unique_lock<std::mutex> guard(FDataLock);
  // FStale limits this to one report until the next Unlock. With fresh data up to 5500 and 5400
  // taken, taking 200 more is stale.
  const bool stale = FFreshTo >= 0 && !FStale && static_cast<int64_t>(FTaken + bytes) > FFreshTo;
  if (stale) FStale = true;
  FTaken += bytes;
  uint32_t cursor = FCursor.load();
  uint32_t done = 0;
  while (done < bytes) {
    const uint32_t n = std::min(bytes - done, LoopBytes() - cursor);
    if (dest) std::memcpy(dest + done, FData.data() + cursor, n);
    done += n;
    cursor = (cursor + n) % LoopBytes();
  }
  FCursor = cursor;
  // Released before the wake and the log line, so neither holds up a writer in Lock.
  guard.unlock();
  if (FWaiting.load() && (cursor < FWaitFrom.load() || cursor >= FWaitTo.load())) WakeWriter();
  if (stale) CountDrop("the writer fell behind: old sound played again");
}

}  // namespace platform
