/*
 * Passes MIDI messages from several pushing threads to one popping thread through a ring of cells,
 * without a lock. A cell's sequence number says whose turn it is: equal to the position, it is
 * free to write; one more, it is ready to read; Pop then adds the ring size for the next lap. Pop
 * claims its position without an exchange, so only one thread at a time may call it.
 */
#include "controllers/QVLockFreeMIDIQueue.h"

QVLockFreeMIDIQueue::QVLockFreeMIDIQueue(size_t capacity) {
  // A power of two lets FMask stand in for a division: capacity 100 gives 128 cells and mask 127.
  size_t size = 2;
  while (size < capacity) size <<= 1;
  FCells.reset(new Cell[size]);
  for (size_t i = 0; i < size; ++i) FCells[i].FSequence.store(i, std::memory_order_relaxed);
  FMask = size - 1;
}

bool QVLockFreeMIDIQueue::Push(const TMIDIQueueMessage& message) {
  size_t pos = FTail.load(std::memory_order_relaxed);
  for (;;) {
    Cell& cell = FCells[pos & FMask];
    const size_t seq = cell.FSequence.load(std::memory_order_acquire);
    const intptr_t diff = intptr_t(seq) - intptr_t(pos);
    if (diff == 0) {
      // A failed exchange loads the current tail into pos, and the loop tries again from there.
      if (FTail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
        cell.FMessage = message;
        cell.FSequence.store(pos + 1, std::memory_order_release);
        return true;
      }
    } else if (diff < 0) {
      // The consumer has not freed this cell yet: the ring is full.
      FDropped.fetch_add(1, std::memory_order_relaxed);
      return false;
    } else {
      pos = FTail.load(std::memory_order_relaxed);
    }
  }
}

bool QVLockFreeMIDIQueue::Pop(TMIDIQueueMessage& message) {
  Cell& cell = FCells[FHead & FMask];
  const size_t seq = cell.FSequence.load(std::memory_order_acquire);
  if (seq != FHead + 1) return false;  // empty, or a producer is still writing it
  message = cell.FMessage;
  cell.FSequence.store(FHead + FMask + 1, std::memory_order_release);
  ++FHead;
  return true;
}
