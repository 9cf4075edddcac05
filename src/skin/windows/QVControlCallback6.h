#pragma once
// The six-word control callback of the waveform display and the jog wheel:
// four event values (which ones, each control says), user data, deck.
using QVControlCallback6 = void (*)(int, int, int, int, int, int);
