/*
 * Wires no transport control; updater, pitch reset and unload return at once.
 */
#include "app/DeckTransportHandlers.h"

#include "app/ControlWiringRows.h"

void WireDeckTransportRows(int) {}
void DeckUpdaterTick() {}
void StartPitchReset(int) {}
void OnDeckUnloadClick(int, int, int) {}
