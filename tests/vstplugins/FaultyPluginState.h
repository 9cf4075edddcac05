#pragma once
// What the faulty test plug-ins export as "FaultyPluginStateOf": counters a
// test reads while a host runs the plug-in on its own threads.
#include <atomic>

struct FaultyPluginState {
  std::atomic<int> instances;      // opened and not yet closed
  std::atomic<int> processCalls;   // every process call of every instance
  std::atomic<int> setCalls;       // setParameter calls
  std::atomic<int> overlaps;       // setParameter calls made while a process call ran
  std::atomic<int> announcedBlock; // the last block size announced
  std::atomic<int> largestCall;    // frames of the largest process call
  std::atomic<int> lastValue;      // parameter 0 x 1000, as last set
};

using FaultyPluginStateFn = FaultyPluginState* (*)();
