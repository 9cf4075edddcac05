#pragma once
// A deck's cache of decoded one-second blocks of 16-bit stereo. Only the
// deck's loader thread allocates, publishes, unpublishes and frees blocks; the
// audio render, the key-lock thread and the GUI read them without a lock.
//
// A published pointer always leads to a complete block (release on publish,
// acquire on lookup). An unpublished block is not freed at once: it is
// retired and freed only when no reader can still hold it, that is when the
// audio render has finished two further calls (or is not inside one), and no
// other reader is inside its read scope. What outlives a block (its pins, its
// tempo, whether it was analysed) lives in arrays of the cache, never in the
// block, so that readers of those never touch freed memory.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

constexpr int kDeckBlockFrames = 44100;
// The table's size: 20,000 seconds (5 h 33 min) of audio.
constexpr int kDeckMaxBlocks = 20000;

struct TSoundBlock {
  int16_t FSamples[kDeckBlockFrames * 2];  // interleaved left, right
  int FFramesRead;                         // frames the reader delivered
};

class CDeckBlockCache {
 public:
  CDeckBlockCache();
  // Frees every block, retired ones included: no reader may remain.
  ~CDeckBlockCache();
  CDeckBlockCache(const CDeckBlockCache&) = delete;
  CDeckBlockCache& operator=(const CDeckBlockCache&) = delete;

  // Readers other than the audio render hold one of these while they use
  // blocks they looked up.
  class TReadScope {
   public:
    explicit TReadScope(const CDeckBlockCache& cache);
    ~TReadScope();
    TReadScope(const TReadScope&) = delete;
    TReadScope& operator=(const TReadScope&) = delete;

   private:
    const CDeckBlockCache& FCache;
  };
  // The audio render brackets each call with these; they never wait.
  void BeginRender();
  void EndRender();
  uint64_t RenderCount() const { return FRenderCount.load(std::memory_order_acquire); }

  // The published block i, null when absent or out of the table.
  const TSoundBlock* Block(int i) const;
  int IsLoaded(int i) const { return Block(i) ? 1 : 0; }

  // Loader thread only.
  TSoundBlock* NewBlock();  // null when out of memory
  void Publish(int i, TSoundBlock* block);
  // Unpublishes block i (when present) and retires it.
  void Retire(int i);
  // Frees the retired blocks no reader can still hold; the number left.
  int Reclaim();
  int Resident() const { return FResident.load(std::memory_order_relaxed); }
  int RetiredCount() const { return static_cast<int>(FRetired.size()); }

  // Per-block state that outlives the block.
  int Pins(int i) const { return InTable(i) ? FPins[i].load(std::memory_order_relaxed) : 0; }
  void SetPins(int i, int n) {
    if (InTable(i)) FPins[i].store(n, std::memory_order_relaxed);
  }
  void AddPins(int i, int delta) {
    if (InTable(i)) FPins[i].fetch_add(delta, std::memory_order_relaxed);
  }
  int Analysed(int i) const { return InTable(i) ? FAnalysed[i].load(std::memory_order_relaxed) : 0; }
  void SetAnalysed(int i, int on) {
    if (InTable(i)) FAnalysed[i].store(on, std::memory_order_relaxed);
  }
  // The tempo stored for block i; 0 when it has none.
  float Tempo(int i) const;
  void SetTempo(int i, int has, float bpm);
  // Clears pins, analysed flags and tempi of every block (a new song).
  void ClearBlockState();

  static bool InTable(int i) { return i >= 0 && i < kDeckMaxBlocks; }

 private:
  struct TRetired {
    TSoundBlock* FBlock;
    uint64_t FRenderStamp;
  };

  std::unique_ptr<std::atomic<TSoundBlock*>[]> FTable;
  std::unique_ptr<std::atomic<int>[]> FPins;
  std::unique_ptr<std::atomic<int>[]> FAnalysed;
  std::unique_ptr<std::atomic<int>[]> FHasTempo;
  std::unique_ptr<std::atomic<float>[]> FTempo;
  std::atomic<int> FResident{0};
  std::vector<TRetired> FRetired;  // loader thread only

  mutable std::atomic<int> FReaders{0};
  std::atomic<int> FRenderActive{0};
  std::atomic<uint64_t> FRenderCount{0};
};
