/*
 * Keeps the skin objects reachable through global pointer arrays that start out null; a null entry
 * means a free slot to the search and a missing control to the lookup.
 */
#include "skin/windows/SkinControlTable.h"

#include "skin/vocabulary/SkinActions.h"

QVCustomControl* g_controls[kControlTableSize] = {};
QVCustomControl* g_namedControls[kControlTableSize] = {};
QVCustomGroup* g_skinGroups[kMaxSkinGroups] = {};
QVCustomGroup* g_mainGroup = nullptr;

// The slot is not reserved, so store the control before asking again.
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

QVCustomControl* FindActionControl(const char* actionName, int deck) {
  const int id = GetActionIdByName(actionName);
  if (id <= 0 || deck < -1 || deck > 3) return nullptr;
  // Id 5 on deck 1 gives (1 + 1) * 423 + 5 = 851.
  const int slot = ControlSlot(id, deck);
  if (slot < 0 || slot >= kControlTableSize) return nullptr;
  return g_controls[slot];
}
