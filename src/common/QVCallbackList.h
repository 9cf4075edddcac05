#pragma once
// A named list of (callback, user value) pairs called all at once, in the
// order they were added. No lock: one thread uses it.
#include <cstddef>
#include <vector>

typedef void (*QVListCallback)(void* user);

class QVCallbackList {
 public:
  // Copies at most 127 bytes of the name (never cutting a character); null
  // gives the empty name.
  QVCallbackList(const char* name, int id);
  ~QVCallbackList();

  void Add(QVListCallback callback, void* user);
  // Removes the first pair with that callback.
  void Remove(QVListCallback callback);
  void Clear();
  // A callback may add or remove pairs while it runs; the round then goes on
  // over the changed list and never touches freed memory.
  void CallAll();

  int GetId() const { return FId; }
  void SetId(int id) { FId = id; }
  int GetCount() const { return static_cast<int>(FPairs.size()); }
  const char* GetName() const { return FName; }

 private:
  struct Pair {
    QVListCallback FCallback;
    void* FUser;
  };

  char FName[128];
  int FId;
  std::vector<Pair> FPairs;
  std::ptrdiff_t FCalling = -1;  // index of the pair CallAll is calling, -1 outside a round
};
