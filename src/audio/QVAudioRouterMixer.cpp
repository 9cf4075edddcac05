#include "audio/QVAudioRouter.h"

#include <cstring>

// Placeholder until the mixer renders buses: every bus is silent.
void RenderMixerBuses(void*, float* deckBuses[4], float* samplerMicBus, float* cueBus, float* masterBus, int frames) {
  const std::size_t bytes = sizeof(float) * 2 * static_cast<std::size_t>(frames);
  for (int d = 0; d < 4; ++d) std::memset(deckBuses[d], 0, bytes);
  std::memset(samplerMicBus, 0, bytes);
  std::memset(cueBus, 0, bytes);
  std::memset(masterBus, 0, bytes);
}
