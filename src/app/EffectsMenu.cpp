/*
 * Building the menu, wiring it and handling its commands have no effect.
 */
#include "app/EffectsMenu.h"

#include "app/ControlWiringRows.h"

void WireEffectsMenuRows(int) {}
void BuildEffectsMenu() {}
void OnEffectsMenuCommand(int) {}
