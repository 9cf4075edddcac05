#pragma once
// The rows of the control connection table, one function per family of
// handlers (each lives beside its handlers). WireControlCallbacks calls every
// family with kWiringFirstPass during start-up, before any engine object
// exists, and WireControlCallbacksAfterLists calls them again with
// kWiringAfterLists once the lists are loaded. Each family loops over the
// four decks itself for its per-deck controls. GUI thread only.
constexpr int kWiringFirstPass = 0;
constexpr int kWiringAfterLists = 1;

void WireDeckTransportRows(int pass);    // DeckTransportHandlers.cpp
void WireLoopCueRows(int pass);          // LoopCueHandlers.cpp
void WireMixerRows(int pass);            // MixerHandlers.cpp
void WireEffectsMenuRows(int pass);      // EffectsMenu.cpp
void WireLibraryRows(int pass);          // LibraryHandlers.cpp
void WireSamplerTransferRows(int pass);  // SamplerTransfer.cpp
void WireAutoMixRows(int pass);          // AutoMix.cpp
