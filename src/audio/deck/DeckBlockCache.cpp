#include "audio/deck/DeckBlockCache.h"

#include <new>

// Why the fences: a reader announces itself, then looks a pointer up; the
// loader unpublishes, then looks at the announcements. With a full fence on
// both sides, either the reader sees the cleared entry or the loader sees the
// reader, so a block is never freed under a reader that found it.

CDeckBlockCache::CDeckBlockCache()
    : FTable(new std::atomic<TSoundBlock*>[kDeckMaxBlocks]),
      FPins(new std::atomic<int>[kDeckMaxBlocks]),
      FAnalysed(new std::atomic<int>[kDeckMaxBlocks]),
      FHasTempo(new std::atomic<int>[kDeckMaxBlocks]),
      FTempo(new std::atomic<float>[kDeckMaxBlocks]) {
  for (int i = 0; i < kDeckMaxBlocks; ++i) FTable[i].store(nullptr, std::memory_order_relaxed);
  ClearBlockState();
  FRetired.reserve(64);
}

CDeckBlockCache::~CDeckBlockCache() {
  for (int i = 0; i < kDeckMaxBlocks; ++i) delete FTable[i].load(std::memory_order_relaxed);
  for (const TRetired& r : FRetired) delete r.FBlock;
}

CDeckBlockCache::TReadScope::TReadScope(const CDeckBlockCache& cache) : FCache(cache) {
  FCache.FReaders.fetch_add(1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

CDeckBlockCache::TReadScope::~TReadScope() { FCache.FReaders.fetch_sub(1, std::memory_order_release); }

void CDeckBlockCache::BeginRender() {
  FRenderActive.store(1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

void CDeckBlockCache::EndRender() {
  FRenderActive.store(0, std::memory_order_release);
  FRenderCount.fetch_add(1, std::memory_order_release);
}

const TSoundBlock* CDeckBlockCache::Block(int i) const {
  return InTable(i) ? FTable[i].load(std::memory_order_acquire) : nullptr;
}

TSoundBlock* CDeckBlockCache::NewBlock() { return new (std::nothrow) TSoundBlock; }

void CDeckBlockCache::Publish(int i, TSoundBlock* block) {
  if (!InTable(i) || !block) return;
  FTable[i].store(block, std::memory_order_release);
  FResident.fetch_add(1, std::memory_order_relaxed);
}

void CDeckBlockCache::Retire(int i) {
  if (!InTable(i)) return;
  TSoundBlock* block = FTable[i].exchange(nullptr, std::memory_order_acq_rel);
  if (!block) return;
  FResident.fetch_sub(1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  // A render already running when the block left the table ends by raising
  // the count past this stamp.
  FRetired.push_back({block, FRenderCount.load(std::memory_order_acquire)});
}

int CDeckBlockCache::Reclaim() {
  if (FRetired.empty()) return 0;
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (FReaders.load(std::memory_order_acquire) != 0) return static_cast<int>(FRetired.size());
  const uint64_t count = FRenderCount.load(std::memory_order_acquire);
  const bool renderIdle = FRenderActive.load(std::memory_order_acquire) == 0;
  std::size_t kept = 0;
  for (const TRetired& r : FRetired) {
    if (renderIdle || count >= r.FRenderStamp + 2)
      delete r.FBlock;
    else
      FRetired[kept++] = r;
  }
  FRetired.resize(kept);
  return static_cast<int>(kept);
}

float CDeckBlockCache::Tempo(int i) const {
  if (!InTable(i) || !FHasTempo[i].load(std::memory_order_acquire)) return 0.0f;
  return FTempo[i].load(std::memory_order_relaxed);
}

void CDeckBlockCache::SetTempo(int i, int has, float bpm) {
  if (!InTable(i)) return;
  FTempo[i].store(bpm, std::memory_order_relaxed);
  FHasTempo[i].store(has, std::memory_order_release);
}

void CDeckBlockCache::ClearBlockState() {
  for (int i = 0; i < kDeckMaxBlocks; ++i) {
    FPins[i].store(0, std::memory_order_relaxed);
    FAnalysed[i].store(0, std::memory_order_relaxed);
    FHasTempo[i].store(0, std::memory_order_relaxed);
    FTempo[i].store(0.0f, std::memory_order_relaxed);
  }
}
