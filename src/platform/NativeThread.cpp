#include "platform/NativeThread.h"

#include <chrono>

namespace platform {

namespace {
// The NativeThread whose entry function runs on this thread, if any.
thread_local const NativeThread* t_current = nullptr;
}  // namespace

NativeThread::~NativeThread() {
  if (!FStarted) return;
  if (IsCallerThread()) {
    pthread_detach(FThread);
    FStarted = false;
    return;
  }
  Join();
}

bool NativeThread::Start(Entry entry, void* arg) {
  if (FStarted || !entry) return false;
  FEntry = entry;
  FArg = arg;
  {
    std::lock_guard<std::mutex> guard(FMutex);
    FEnded = false;
  }
  // Marked before the thread exists, so that the thread itself sees it.
  FStarted = true;
  if (pthread_create(&FThread, nullptr, &NativeThread::Run, this) != 0) {
    FStarted = false;
    return false;
  }
  return true;
}

void* NativeThread::Run(void* self) {
  auto* thread = static_cast<NativeThread*>(self);
  t_current = thread;
  thread->FEntry(thread->FArg);
  // The owner may free this object once it has joined, never before: the
  // signal is the last thing this thread touches.
  std::lock_guard<std::mutex> guard(thread->FMutex);
  thread->FEnded = true;
  thread->FEndedSignal.notify_all();
  return nullptr;
}

bool NativeThread::WaitForEnd(int timeoutMs) {
  if (!FStarted) return true;
  std::unique_lock<std::mutex> lock(FMutex);
  return FEndedSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                               [this] { return FEnded; });
}

void NativeThread::Join() {
  if (!FStarted) return;
  pthread_join(FThread, nullptr);
  FStarted = false;
}

bool NativeThread::IsCallerThread() const { return t_current == this; }

}  // namespace platform
