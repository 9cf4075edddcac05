/*
 * Wiring, loop-size lights and active-cue calls leave everything as it is.
 */
#include "app/LoopCueHandlers.h"

#include "app/ControlWiringRows.h"

void WireLoopCueRows(int) {}
void UpdateDeckLoopSizeLights(int) {}
void SetDeckActiveCue(int, int, int) {}
