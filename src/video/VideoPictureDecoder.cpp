/*
 * Passes each picture decoder call on to the deck's CDecoderVideo, adding no state of its own.
 */
#include "video/VideoPictureDecoder.h"

#include "audio/codecs/DecoderVideo.h"

// TakeRequests hands out the decoder's bits untranslated, so changing a constant on one side alone
// must stop the build.
static_assert(kVideoRequestStart == CDecoderVideo::kStateOpened && kVideoRequestStop == CDecoderVideo::kStateClosed,
              "the renderer's request bits are the decoder's state bits");

int QVDecoderVideoPictures::DecodePicture(void* pixels, size_t capacity, double* time, int target) {
  // The argument order differs: seekTo takes the capacity last, after time and target.
  return FDecoder->seekTo(pixels, time, target, capacity);
}

int QVDecoderVideoPictures::GetWidth() { return FDecoder->GetWidth(); }
int QVDecoderVideoPictures::GetHeight() { return FDecoder->GetHeight(); }
int QVDecoderVideoPictures::IsCdg() { return FDecoder->IsCdg(); }
int QVDecoderVideoPictures::GetAudioSampleRate() { return FDecoder->GetAudioSampleRate(); }
double QVDecoderVideoPictures::GetStartTime() { return FDecoder->GetStartTime(); }
int QVDecoderVideoPictures::PendingRequests() { return FDecoder->FStateBits.load(); }
int QVDecoderVideoPictures::TakeRequests() { return FDecoder->FStateBits.exchange(0); }
