#pragma once
// A deck reader that generates its song: any length, no file. Left is a
// ramp of the frame index, right its negation, so a frame read back shows
// where it came from.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "audio/deck/DeckReader.h"

namespace decktest {

inline int16_t FakeLeft(int frame) { return static_cast<int16_t>(frame % 30011 - 15000); }

// Left and right of one frame.
using FrameGenerator = std::function<void(int frame, int16_t& left, int16_t& right)>;

class FakeDeckReader : public CDeckReader {
 public:
  FakeDeckReader(int length, std::atomic<int>* reads = nullptr, FrameGenerator generator = nullptr)
      : FLength(length), FReads(reads), FGenerator(std::move(generator)) {}

  int Open(const wxString&, TQVAudioFormat* format, int) override {
    if (FLength < 0) return 0;  // a negative length stands for a file that does not open
    format->FLengthFrames = FLength;
    return 1;
  }
  int ReadBlock(int16_t* out, int frames, int position) override {
    if (FReads) FReads->fetch_add(1, std::memory_order_relaxed);
    if (OnRead) OnRead();
    const int n = std::max(0, std::min(frames, FLength - position));
    for (int k = 0; k < n; ++k) {
      if (FGenerator) {
        FGenerator(position + k, out[2 * k], out[2 * k + 1]);
      } else {
        out[2 * k] = FakeLeft(position + k);
        out[2 * k + 1] = static_cast<int16_t>(-FakeLeft(position + k));
      }
    }
    return n;
  }
  void SyncPosition(int, int) override {}
  void Close() override {}

  // Runs inside every read, on the loader thread.
  std::function<void()> OnRead;

 private:
  int FLength;
  std::atomic<int>* FReads;
  FrameGenerator FGenerator;
};

}  // namespace decktest
