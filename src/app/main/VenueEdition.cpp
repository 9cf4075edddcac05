#include "app/main/VenueEdition.h"

#include <atomic>

#include "app/core/AppGlobals.h"
#include "audio/deck/SoundSource.h"
#include "channel/ChannelCommandServer.h"
#include "channel/ChannelCoresValues.h"
#include "channel/ChannelZones.h"
#include "channel/SchedulerRequests.h"
#include "common/DebugLog.h"
#include "skin/loading/SkinLoader.h"

namespace {

// Decks A and B play the zone.
constexpr int kZoneDecks = 2;

int g_requested = 0;
int g_systemNumber = -1;
int g_coreId = -1;
int g_running = 0;

// Play events of the zone's decks in the order they happened. Producers
// (any thread) claim a slot by moving the head, then fill it; the GUI tick
// takes filled slots from the tail. A full ring drops the event.
class DeckEventRing {
 public:
  void Push(int deck, int status) {
    unsigned head = FHead.load(std::memory_order_relaxed);
    do {
      if (head - FTail.load(std::memory_order_acquire) >= kSize) return;
    } while (!FHead.compare_exchange_weak(head, head + 1, std::memory_order_acq_rel));
    FSlots[head % kSize].store(deck * 4 + status + 1, std::memory_order_release);
  }
  // Takes the next event in order: 1, or 0 when there is none (yet).
  int Take(int* deck, int* status) {
    const unsigned tail = FTail.load(std::memory_order_relaxed);
    if (tail == FHead.load(std::memory_order_acquire)) return 0;
    const int value = FSlots[tail % kSize].load(std::memory_order_acquire);
    if (value == 0) return 0;  // claimed, not written yet
    FSlots[tail % kSize].store(0, std::memory_order_relaxed);
    FTail.store(tail + 1, std::memory_order_release);
    *deck = (value - 1) / 4;
    *status = (value - 1) % 4;
    return 1;
  }

 private:
  static constexpr unsigned kSize = 64;
  std::atomic<unsigned> FHead{0};
  std::atomic<unsigned> FTail{0};
  std::atomic<int> FSlots[kSize] = {};
};

DeckEventRing g_deckEvents;

void OnZoneDeckEvent(int event, CSoundSource* deck) { g_deckEvents.Push(deck->GetSelfIndex(), event); }

void WatchZoneDecks(int watch) {
  for (int d = 0; d < kZoneDecks; ++d)
    if (g_decks[d]) g_decks[d]->FEventCallback.store(watch ? &OnZoneDeckEvent : nullptr, std::memory_order_release);
}

}  // namespace

void SetVenueStart(int systemNumber, int coreId) {
  g_requested = 1;
  g_systemNumber = systemNumber;
  g_coreId = coreId;
}

void ClearVenueStart() {
  g_requested = 0;
  g_systemNumber = g_coreId = -1;
}

int IsVenueEditionRunning() { return g_running; }

void StartVenueEdition() {
  if (!g_requested || g_running) return;
  DebugLog("venue edition: system %d, core %d", g_systemNumber, g_coreId);
  g_running = 1;
  LHInitChannels();
  LHLoadAllCustomLists(0);
  LHStartup(g_systemNumber, g_coreId);
  StartChannelCommandServer(GetChannelCoresValues().commandServerPort);
  ShowZoneList(kZoneLibrarySlot, 0, 1);
  ShowZoneList(kZoneAutomixSlot, 0, 0);
  SetSkinZoneViewShown(1);
  WatchZoneDecks(1);
  LHReadAllDocuments();
}

void TickVenueEdition() {
  int deck = 0, status = 0;
  while (g_deckEvents.Take(&deck, &status))
    if (g_running) OnDeckPlayStatusChanged(status, deck);
}

void StopVenueEdition() {
  if (!g_running) return;
  WatchZoneDecks(0);
  TickVenueEdition();
  g_running = 0;
  SetSkinZoneViewShown(0);
  LHSaveAllCustomLists(0);
  LHDeInitChannels();
}
