/*
 * Keeps a chain of entries whose positions are found by counting from the head. Operations that
 * change or search the list take the optional lock, use the private link helpers and release it,
 * while GetNode and cursor 1 leave locking to the caller. A cursor-0 walk on a locked list keeps
 * the lock across calls and records its thread, so the same thread must end it. Unlink moves both
 * cursors off a node before freeing it.
 */
#include "common/QVLockedList.h"

#include <utility>

#include "common/QVSRWLock.h"

QVLockedList::QVLockedList(int locked) : FLocked(locked ? 1 : 0) {
  if (FLocked) FLock = std::make_unique<QVSRWLock>();
}

QVLockedList::~QVLockedList() {
  // A cursor-0 walk left open by this thread still holds the lock, and Clear takes it again, so
  // the walk has to end first.
  EndIteration(0);
  EndIteration(1);
  Clear();
}

void QVLockedList::TakeLock(int lockHeld) {
  if (FLock && !lockHeld) FLock->Lock();
}

void QVLockedList::ReleaseLock(int lockHeld) {
  if (FLock && !lockHeld) FLock->Unlock();
}

bool QVLockedList::OwnsWalk0() const {
  // The owner is atomic because threads ask this before they hold the lock. Only a thread itself
  // stores or clears its own id, so a match cannot be stale.
  return !FLock || FWalk0Owner.load() == std::this_thread::get_id();
}

TQVLockedListNode* QVLockedList::NodeAt(int index) const {
  if (index < 0) return nullptr;
  TQVLockedListNode* node = FHead;
  for (int i = 0; node && i < index; ++i) node = node->FNext;
  return node;
}

TQVLockedListNode* QVLockedList::GetNode(int index) const { return NodeAt(index); }

// Links node after `after`; a null `after` appends.
void QVLockedList::InsertNodeAfter(TQVLockedListNode* node, TQVLockedListNode* after) {
  if (!after) after = FTail;
  node->FPrevious = after;
  node->FNext = after ? after->FNext : nullptr;
  if (node->FNext)
    node->FNext->FPrevious = node;
  else
    FTail = node;
  if (after)
    after->FNext = node;
  else
    FHead = node;
  FCount.fetch_add(1);
}

void QVLockedList::Unlink(TQVLockedListNode* node) {
  // A walk must never be left on a freed node.
  if (FCursor0 == node) FCursor0 = node->FNext;
  if (FCursor1 == node) FCursor1 = node->FNext;
  if (node->FPrevious)
    node->FPrevious->FNext = node->FNext;
  else
    FHead = node->FNext;
  if (node->FNext)
    node->FNext->FPrevious = node->FPrevious;
  else
    FTail = node->FPrevious;
  FCount.fetch_sub(1);
  delete node;
}

int QVLockedList::InsertAfter(void* item, int a, int b, int index, int lockHeld) {
  if (index < -1) return 0;
  auto* node = new TQVLockedListNode{item, a, b, nullptr, nullptr};
  TakeLock(lockHeld);
  InsertNodeAfter(node, index == -1 ? nullptr : NodeAt(index));
  ReleaseLock(lockHeld);
  return 1;
}

int QVLockedList::RemoveAt(int index, int lockHeld) {
  TakeLock(lockHeld);
  TQVLockedListNode* node = NodeAt(index);
  if (node) Unlink(node);
  ReleaseLock(lockHeld);
  return node ? 1 : 0;
}

int QVLockedList::GetAt(int index, void** item, int* a, int* b) {
  TakeLock(0);
  const TQVLockedListNode* node = NodeAt(index);
  if (node) {
    if (item) *item = node->FItem;
    if (a) *a = node->FA;
    if (b) *b = node->FB;
  }
  ReleaseLock(0);
  return node ? 1 : 0;
}

int QVLockedList::IndexOf(void* item) {
  if (!item) return -1;
  // Its own walk under the lock: borrowing cursor 0 would disturb a walk of
  // another thread.
  TakeLock(0);
  int index = 0;
  const TQVLockedListNode* node = FHead;
  for (; node && node->FItem != item; node = node->FNext) ++index;
  ReleaseLock(0);
  return node ? index : -1;
}

bool QVLockedList::IsValidPair(int i, int j) const {
  const int count = FCount.load();
  return i >= 0 && j >= 0 && i < count && j < count && i != j;
}

int QVLockedList::Move(int from, int to) {
  TakeLock(0);
  int result = 0;
  if (IsValidPair(from, to)) {
    TQVLockedListNode* source = NodeAt(from);
    auto* copy = new TQVLockedListNode{source->FItem, source->FA, source->FB, nullptr, nullptr};
    // The copy goes in before the source comes out, so both indexes refer to the old order: with A
    // B C D, Move(0, 2) gives A B C A D and then B C A D.
    InsertNodeAfter(copy, NodeAt(to));
    Unlink(source);
    result = 1;
  }
  ReleaseLock(0);
  return result;
}

int QVLockedList::Swap(int i, int j) {
  TakeLock(0);
  int result = 0;
  if (IsValidPair(i, j)) {
    TQVLockedListNode* x = NodeAt(i);
    TQVLockedListNode* y = NodeAt(j);
    // Only the values change places. Nodes and cursors stay, so a walk about to return entry i now
    // returns what was at j.
    std::swap(x->FItem, y->FItem);
    std::swap(x->FA, y->FA);
    std::swap(x->FB, y->FB);
    result = 1;
  }
  ReleaseLock(0);
  return result;
}

void QVLockedList::BeginIteration(int cursor) {
  if (cursor == 1) {
    if (FCursor1Active) return;
    FCursor1Active = 1;
    FCursor1 = FHead;
    return;
  }
  if (cursor != 0) return;
  if (FLock) {
    // Locking again on the same thread would block forever, so ownership is checked first.
    if (OwnsWalk0()) return;
    FLock->Lock();
    FWalk0Owner.store(std::this_thread::get_id());
  } else if (FCursor0Active) {
    return;
  }
  FCursor0Active = 1;
  FCursor0 = FHead;
}

int QVLockedList::GetNext(void** item, int* a, int* b, int cursor) {
  TQVLockedListNode** position;
  if (cursor == 1) {
    if (!FCursor1Active) return 0;
    position = &FCursor1;
  } else if (cursor == 0) {
    // Ownership is tested first so that, on a locked list, the plain active flag is read only by
    // the thread that holds the lock.
    if (!OwnsWalk0() || !FCursor0Active) return 0;
    position = &FCursor0;
  } else {
    return 0;
  }
  const TQVLockedListNode* node = *position;
  if (!node) return 0;
  if (item) *item = node->FItem;
  if (a) *a = node->FA;
  if (b) *b = node->FB;
  *position = node->FNext;
  return 1;
}

void QVLockedList::EndIteration(int cursor) {
  if (cursor == 1) {
    FCursor1Active = 0;
    FCursor1 = nullptr;
    return;
  }
  if (cursor != 0 || !OwnsWalk0()) return;
  const bool release = FLock && FCursor0Active;
  FCursor0Active = 0;
  FCursor0 = nullptr;
  if (release) {
    // Cleared while the lock is still held; after Unlock this could wipe out the id of a thread
    // that has just begun its own walk.
    FWalk0Owner.store(std::thread::id());
    FLock->Unlock();
  }
}

void QVLockedList::Clear() {
  // An open walk stays active, but Unlink runs its cursor down to null, so its next GetNext
  // returns 0.
  TakeLock(0);
  while (FHead) Unlink(FHead);
  ReleaseLock(0);
}
