#include "common/QVCallbackList.h"

#include <cstring>

#include "common/Utf.h"

QVCallbackList::QVCallbackList(const char* name, int id) : FId(id) {
  const std::size_t length = name ? Utf8PrefixLength(name, sizeof FName - 1) : 0;
  if (length) std::memcpy(FName, name, length);
  FName[length] = '\0';
}

QVCallbackList::~QVCallbackList() { Clear(); }

void QVCallbackList::Add(QVListCallback callback, void* user) { FPairs.push_back({callback, user}); }

void QVCallbackList::Remove(QVListCallback callback) {
  for (auto it = FPairs.begin(); it != FPairs.end(); ++it) {
    if (it->FCallback == callback) {
      FPairs.erase(it);
      return;
    }
  }
}

void QVCallbackList::Clear() { FPairs.clear(); }

void QVCallbackList::CallAll() {
  // By index and by copy: a callback that adds or removes pairs must not
  // leave this loop on a stale element.
  for (std::size_t i = 0; i < FPairs.size(); ++i) {
    const Pair pair = FPairs[i];
    if (pair.FCallback) pair.FCallback(pair.FUser);
  }
}
