#pragma once
// The one source of chance for the track lists: the shuffle and automix's
// random pick of the next track. A Mersenne Twister seeded once from the
// system's entropy; tests install an engine of their own with a fixed seed,
// so a shuffled order or a random pick can be predicted. GUI thread only.
#include <random>

using ListRandomEngine = std::mt19937;

// The installed engine, or the built-in one.
ListRandomEngine& GetListRandomEngine();
// Installs engine (not owned) in place of the built-in one; null goes back
// to the built-in engine.
void SetListRandomEngine(ListRandomEngine* engine);
// A uniform pick of 0 .. count - 1; 0 when count is 1 or less.
int PickListIndex(int count);
