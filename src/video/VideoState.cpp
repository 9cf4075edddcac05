#include "video/VideoState.h"

std::atomic<int> g_videoEnabled{0};
std::atomic<int> g_videoPreviewEnabled{1};
std::atomic<double> g_videoCrossfader{0.5};

namespace {
std::atomic<std::atomic<int>*> g_placementCounter{nullptr};
}  // namespace

void SetVideoPlacementCounter(std::atomic<int>* counter) { g_placementCounter.store(counter); }

void CountVideoPlacementPass() {
  std::atomic<int>* counter = g_placementCounter.load();
  if (!counter) return;
  // Only a counter the GUI tick armed (0 or more) counts; its reset to -1
  // must not be undone by a pass running at the same moment.
  int value = counter->load();
  while (value >= 0 && !counter->compare_exchange_weak(value, value + 1)) {
  }
}
