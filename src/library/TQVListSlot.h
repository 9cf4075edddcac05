#pragma once
// One of the browser's list slots. The list pointer is its first field: a
// search across lists walks a table of slots and reads only that.
class CQVAbstractList;

struct TQVListSlot {
  CQVAbstractList* FList = nullptr;  // null: the slot is free
};
