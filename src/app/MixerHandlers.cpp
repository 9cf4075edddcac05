/*
 * Defines the recording-failure flag, initially clear; wires no mixer control.
 */
#include "app/MixerHandlers.h"

#include "app/ControlWiringRows.h"

std::atomic<int> g_recordingFailed{0};

void WireMixerRows(int) {}
