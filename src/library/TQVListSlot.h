#pragma once
// One of the browser's list slots. The list pointer is its first field: a
// search across lists walks a table of slots and reads only that.
#include <cstdint>

class CQVAbstractList;

struct TQVListSlot {
  CQVAbstractList* FList = nullptr;  // null: the slot is free
  int32_t FPersistent = 0;           // written to lists.zrx at shutdown
  int32_t FNodeId = -1;              // tree node of the list, -1 for none
  int32_t FITunesIndex = -1;         // iTunes playlist the list mirrors
  int32_t FITunesLoaded = 0;         // its tracks went to the playlist view
};
