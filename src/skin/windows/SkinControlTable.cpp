#include "skin/windows/SkinControlTable.h"

QVCustomControl* g_controls[kControlTableSize] = {};
QVCustomControl* g_namedControls[kControlTableSize] = {};
QVCustomGroup* g_skinGroups[kMaxSkinGroups] = {};
QVCustomGroup* g_mainGroup = nullptr;

int FindFreeControlSlot() {
  for (int slot = kFirstCodeControlSlot; slot < kControlTableSize; ++slot)
    if (!g_controls[slot]) return slot;
  return -1;
}

void ClearSkinControlTables() {
  for (QVCustomControl*& control : g_controls) control = nullptr;
  for (QVCustomControl*& control : g_namedControls) control = nullptr;
  for (QVCustomGroup*& group : g_skinGroups) group = nullptr;
  g_mainGroup = nullptr;
}
