#pragma once
// The channel cut-off filter knob (-64 .. 63, 0 in the middle = off): its
// frequency, its filter kind and its label. Stateless; any thread.

// Frequency: 1.106^(knob + 99) low-pass below 0, 1.106^(knob + 34)
// high-pass above 0, -1 (off, flagged low-pass) at 0. Text: "OFF",
// "%d Hz" below 1,000 Hz, else "%d.%d KHz"; text holds 16 bytes.
void FilterKnobToText(int knob, int* isLowPass, float* frequency, char* text);
