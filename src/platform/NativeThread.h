#pragma once
// A joinable system thread that tells when its entry function has returned, so
// that an owner can wait for it with a time limit and still join it after.
#include <pthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

class NativeThread {
 public:
  using Entry = void (*)(void* arg);

  NativeThread() = default;
  // Joins a thread still held (detaches it when called on that thread itself:
  // the thread then touches nothing of this object after its entry function).
  ~NativeThread();
  NativeThread(const NativeThread&) = delete;
  NativeThread& operator=(const NativeThread&) = delete;

  // Runs entry(arg) on a new thread with the system's default stack. False
  // when a thread is already held or the system refuses to create one.
  bool Start(Entry entry, void* arg);
  // Waits up to timeoutMs for the entry function to return; true when it has,
  // or when no thread is held.
  bool WaitForEnd(int timeoutMs);
  // Waits without limit for the thread to end and releases it.
  void Join();
  bool IsStarted() const { return FStarted; }
  // True when the caller is the held thread.
  bool IsCallerThread() const;
  // True when the caller's own NativeThread object was destroyed from inside
  // its entry function: code that runs after a callback of its owner returns
  // must then leave at once, touching nothing of the owner.
  static bool CallerWasReleased();

 private:
  // What the running thread shares with its object; it outlives the object
  // when the thread deletes that from inside its entry function.
  struct TShared {
    Entry FEntry = nullptr;
    void* FArg = nullptr;
    std::mutex FMutex;
    std::condition_variable FEndedSignal;
    bool FEnded = false;
    bool FReleased = false;  // written and read on the thread itself only
  };

  static void* Run(void* shared);

  pthread_t FThread{};
  bool FStarted = false;
  std::shared_ptr<TShared> FShared;
};

}  // namespace platform
