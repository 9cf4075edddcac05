#include "video/VideoSourceRenderer.h"

#include "audio/codecs/DecoderVideo.h"

CVideoSourceRenderer::CVideoSourceRenderer(int deck) : FDecoder(GetVideoDecoder(deck)) {
  if (!FDecoder) return;
  FDecoder->FOwner = this;
  FDecoder->FPositionCallback = &CVideoSourceRenderer::OnDecoderEvent;
}

CVideoSourceRenderer::~CVideoSourceRenderer() {
  if (!FDecoder || FDecoder->FOwner.load() != this) return;
  FDecoder->FPositionCallback = nullptr;
  FDecoder->FOwner = nullptr;
}

void CVideoSourceRenderer::OnDecoderEvent(void* owner, float seconds, int flag) {
  (void)seconds;
  (void)flag;
  auto* renderer = static_cast<CVideoSourceRenderer*>(owner);
  if (renderer && renderer->FDecoder && renderer->FDecoder->IsCdg()) renderer->FRefill = 1;
}

int CVideoSourceRenderer::PollDecoderState() {
  if (!FDecoder) return 0;
  // Taken and cleared in one step, so a report arriving meanwhile is not lost.
  const int bits = FDecoder->FStateBits.exchange(0);
  if (bits & CDecoderVideo::kStateClosed) FSlotsReady = 0;
  if ((bits & CDecoderVideo::kStateOpened) && FDecoder->GetWidth() > 0) {
    FSlotsReady = 1;
    FRefill = 1;
  }
  return bits;
}
