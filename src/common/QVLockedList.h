#pragma once
// Doubly linked list of (item, a, b) entries with an optional lock and two
// walking cursors. The list owns its nodes, never the items. Indexes count
// entries from the head, from 0.
//
// Cursor 0 walks hold the lock from BeginIteration to EndIteration, so the
// walk sees no change by other threads; inside it the walking thread changes
// the list only through InsertAfter and RemoveAt with lockHeld = 1 (the lock
// is not recursive). Cursor 1 walks never lock: they serve a reader that other
// means protect from concurrent changes. Removing the entry a walk would
// return next moves that walk on to the entry after it.
#include <atomic>
#include <memory>
#include <thread>

class QVSRWLock;

struct TQVLockedListNode {
  void* FItem;
  int FA;
  int FB;
  TQVLockedListNode* FPrevious;
  TQVLockedListNode* FNext;
};

class QVLockedList {
 public:
  explicit QVLockedList(int locked);
  // Ends both walks, removes all entries and frees the lock.
  ~QVLockedList();
  QVLockedList(const QVLockedList&) = delete;
  QVLockedList& operator=(const QVLockedList&) = delete;

  // Inserts after the entry at index; -1 or an index at or past the end
  // appends; into an empty list the entry becomes the only one. 0 for an
  // index below -1. lockHeld non-zero: the caller holds the lock already.
  int InsertAfter(void* item, int a, int b, int index, int lockHeld = 0);
  // 1 when removed, 0 for an index out of range.
  int RemoveAt(int index, int lockHeld = 0);
  // 1 and the entry's values (each out may be null), else 0.
  int GetAt(int index, void** item, int* a, int* b);
  // Index of the first entry holding item; -1 when none or for null. Takes
  // the lock, so it must not be called inside this thread's cursor-0 walk.
  int IndexOf(void* item);
  // Moves the entry at from so that it follows the entry that was at index to
  // before the move (so never to the front). Both valid and different, else 0.
  int Move(int from, int to);
  // Exchanges the values of two entries; both valid and different, else 0.
  int Swap(int i, int j);
  // The node at index or null; no lock (for use under the lock).
  TQVLockedListNode* GetNode(int index) const;

  // Walks with cursor 0 (locking) or 1. A walk already active for the caller
  // is left as it is: walks do not nest. On a locked list a cursor-0 walk of
  // another thread makes BeginIteration(0) wait for its end.
  void BeginIteration(int cursor);
  // 1 with the values of the next entry (each out may be null); 0 when the
  // caller has no active walk on that cursor or the walk reached the end.
  int GetNext(void** item, int* a, int* b, int cursor);
  void EndIteration(int cursor);

  void Clear();
  int GetCount() const { return FCount.load(); }
  int IsLocked() const { return FLocked; }

 private:
  void TakeLock(int lockHeld);
  void ReleaseLock(int lockHeld);
  bool OwnsWalk0() const;
  // Two different indexes of entries.
  bool IsValidPair(int i, int j) const;
  TQVLockedListNode* NodeAt(int index) const;
  void InsertNodeAfter(TQVLockedListNode* node, TQVLockedListNode* after);
  void Unlink(TQVLockedListNode* node);

  std::unique_ptr<QVSRWLock> FLock;
  std::atomic<int> FCount{0};
  int FLocked = 0;
  int FCursor0Active = 0;
  int FCursor1Active = 0;
  // The thread whose cursor-0 walk holds the lock (locked lists only).
  std::atomic<std::thread::id> FWalk0Owner{};
  TQVLockedListNode* FHead = nullptr;
  TQVLockedListNode* FTail = nullptr;
  TQVLockedListNode* FCursor0 = nullptr;
  TQVLockedListNode* FCursor1 = nullptr;
};
