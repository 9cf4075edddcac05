/*
 * Unwraps the router's untyped context pointer, which must be a CQVAudioMixer, and forwards the
 * render call.
 */
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/devices/QVAudioRouter.h"

void RenderMixerBuses(void* mixer, float* deckBuses[4], float* samplerMicBus, float* cueBus, float* masterBus,
                      int frames) {
  static_cast<CQVAudioMixer*>(mixer)->Render(deckBuses, samplerMicBus, cueBus, masterBus, frames);
}
