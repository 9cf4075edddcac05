#pragma once
// A process-wide table of shared objects, built once per key. Look-up and
// insertion run under one lock and an object is inserted only when fully
// built, so every thread sees either nothing or the finished object. Objects
// stay at one address for the life of the table; ProcessWideTable's tables
// are never destroyed.
#include <functional>
#include <map>
#include <memory>
#include <mutex>

template <class Key, class T>
class InternTable {
 public:
  // The object under `key`; `make` builds it when the table has none (or an
  // empty entry). `make` may return null, which is passed on and not stored.
  template <class KeyArg, class Make>
  const T* GetOrCreate(const KeyArg& key, Make&& make) {
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FItems.find(key);
    if (it != FItems.end() && it->second) return it->second.get();
    std::unique_ptr<T> item = make();
    if (!item) return nullptr;
    const T* result = item.get();
    if (it != FItems.end())
      it->second = std::move(item);
    else
      FItems.emplace(Key(key), std::move(item));
    return result;
  }

  std::size_t Size() {
    std::lock_guard<std::mutex> guard(FLock);
    return FItems.size();
  }

 private:
  std::mutex FLock;
  std::map<Key, std::unique_ptr<T>, std::less<>> FItems;
};

// The process's one table of T by Key, made on first use and never destroyed:
// a thread still running while exit destroys the statics (a deck's loader
// detecting a key) finds it whole. Its objects are left to the system.
template <class Key, class T>
InternTable<Key, T>& ProcessWideTable() {
  static auto* table = new InternTable<Key, T>();
  return *table;
}
