#include "platform/NativeThread.h"

#include <chrono>

namespace platform {

namespace {
// The shared part of the NativeThread whose entry function runs on this
// thread, if any.
thread_local const void* t_current = nullptr;
thread_local const bool* t_released = nullptr;
}  // namespace

NativeThread::~NativeThread() {
  if (!FStarted) return;
  if (IsCallerThread()) {
    FShared->FReleased = true;
    pthread_detach(FThread);
    FStarted = false;
    return;
  }
  Join();
}

bool NativeThread::Start(Entry entry, void* arg) {
  if (FStarted || !entry) return false;
  auto shared = std::make_shared<TShared>();
  shared->FEntry = entry;
  shared->FArg = arg;
  FShared = shared;
  // Marked before the thread exists, so that the thread itself sees it.
  FStarted = true;
  // The thread owns one reference of its own, released when it ends.
  auto* reference = new std::shared_ptr<TShared>(std::move(shared));
  if (pthread_create(&FThread, nullptr, &NativeThread::Run, reference) != 0) {
    delete reference;
    FStarted = false;
    return false;
  }
  return true;
}

void* NativeThread::Run(void* reference) {
  // Only the shared part is touched from here on: the object may be deleted
  // by the entry function itself.
  const std::shared_ptr<TShared> shared = std::move(*static_cast<std::shared_ptr<TShared>*>(reference));
  delete static_cast<std::shared_ptr<TShared>*>(reference);
  t_current = shared.get();
  t_released = &shared->FReleased;
  shared->FEntry(shared->FArg);
  t_current = nullptr;
  t_released = nullptr;
  std::lock_guard<std::mutex> guard(shared->FMutex);
  shared->FEnded = true;
  shared->FEndedSignal.notify_all();
  return nullptr;
}

bool NativeThread::WaitForEnd(int timeoutMs) {
  if (!FStarted) return true;
  std::unique_lock<std::mutex> lock(FShared->FMutex);
  return FShared->FEndedSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                        [this] { return FShared->FEnded; });
}

void NativeThread::Join() {
  if (!FStarted) return;
  pthread_join(FThread, nullptr);
  FStarted = false;
}

bool NativeThread::IsCallerThread() const { return FShared && t_current == FShared.get(); }

bool NativeThread::CallerWasReleased() { return t_released && *t_released; }

}  // namespace platform
