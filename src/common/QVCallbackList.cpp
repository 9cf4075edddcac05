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
  for (std::size_t i = 0; i < FPairs.size(); ++i) {
    if (FPairs[i].FCallback == callback) {
      FPairs.erase(FPairs.begin() + static_cast<std::ptrdiff_t>(i));
      // The round in progress moves back with the pairs that follow.
      if (FCalling >= 0 && static_cast<std::ptrdiff_t>(i) <= FCalling) --FCalling;
      return;
    }
  }
}

void QVCallbackList::Clear() {
  FPairs.clear();
  if (FCalling >= 0) FCalling = -1;
}

void QVCallbackList::CallAll() {
  // By index and by copy: a callback that adds or removes pairs must not
  // leave this loop on a stale element. The index is a member so that a
  // removal before it (the running pair included) moves it back.
  const std::ptrdiff_t outer = FCalling;
  for (FCalling = 0; FCalling < static_cast<std::ptrdiff_t>(FPairs.size()); ++FCalling) {
    const Pair pair = FPairs[static_cast<std::size_t>(FCalling)];
    if (pair.FCallback) pair.FCallback(pair.FUser);
  }
  FCalling = outer;
}
