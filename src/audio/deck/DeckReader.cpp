/*
 * Adapts the codec chain to the deck's reader interface by forwarding each call to a chain held by
 * value, which therefore lives exactly as long as the reader.
 */
#include "audio/deck/DeckReader.h"

#include "audio/codecs/CodecChain.h"

namespace {

class CCodecChainDeckReader : public CDeckReader {
 public:
  explicit CCodecChainDeckReader(int ownerId) : FChain(ownerId) {}
  int Open(const wxString& path, TQVAudioFormat* format, int maxFrames) override {
    // The interface has no counterpart for the third argument, so it is fixed at 0.
    return FChain.Open(path, format, 0, maxFrames);
  }
  int ReadBlock(int16_t* out, int frames, int position) override {
    return FChain.ReadBlock(out, frames, position);
  }
  void SyncPosition(int frames, int flag) override { FChain.SyncPosition(frames, flag); }
  void Close() override { FChain.Close(); }

 private:
  CQVCodecChain FChain;
};

}  // namespace

std::unique_ptr<CDeckReader> MakeCodecChainDeckReader(int ownerId) {
  return std::make_unique<CCodecChainDeckReader>(ownerId);
}
