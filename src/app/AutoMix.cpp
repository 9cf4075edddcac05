/*
 * Does no mixing: loading returns 0 and a tick zeroes the phase difference.
 */
#include "app/AutoMix.h"

#include "app/ControlWiringRows.h"

void WireAutoMixRows(int) {}
void AutoMixSkip(int, int, int) {}
int LoadNextTrackIntoDeck(int, int, int) { return 0; }
void AutoMixTick(int* phaseDifference) {
  if (phaseDifference) *phaseDifference = 0;
}
