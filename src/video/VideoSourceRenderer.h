#pragma once
// The per-deck picture source of the video output, so far only the part that
// the deck's video decoder talks to: the position callback it installs in the
// decoder, and its reaction to the decoder's open and close reports. Drawing,
// textures and the picture ring itself come with the rest of the video output.
#include <atomic>

class CDecoderVideo;

class CVideoSourceRenderer {
 public:
  // Installs itself, with OnDecoderEvent, in the video decoder of the deck
  // (its codec chain's owner id) when that deck has one.
  explicit CVideoSourceRenderer(int deck);
  // Removes itself from the decoder again. The decks report no positions
  // any more by then (they stop before the video output is torn down).
  ~CVideoSourceRenderer();
  CVideoSourceRenderer(const CVideoSourceRenderer&) = delete;
  CVideoSourceRenderer& operator=(const CVideoSourceRenderer&) = delete;

  // The decoder's position callback, on the deck's threads: while the decoder
  // shows CD+G graphics, the picture ring is to be refilled (the graphics only
  // decode forwards, so a jump cannot reuse what the ring holds). Seconds and
  // flag are not needed for that.
  static void OnDecoderEvent(void* owner, float seconds, int flag);

  // On the video decoder thread: takes the decoder's open and close reports
  // (clearing them) and re-initialises or frees the picture slots. Returns the
  // report bits taken, 0 when there were none.
  int PollDecoderState();
  // 1 once after a refill was asked for (by a new file or a CD+G position).
  int TakeRefillRequest() { return FRefill.exchange(0); }
  // 1 while the picture slots are set up for an open file.
  int HasPictureSlots() const { return FSlotsReady; }
  CDecoderVideo* GetDecoder() const { return FDecoder; }

 private:
  CDecoderVideo* FDecoder;
  std::atomic<int> FRefill{0};
  int FSlotsReady = 0;  // the video decoder thread's own
};
