/*
 * Looks a control up by action name and deck (-1 to 3); an id, deck or slot out of range gives
 * null.
 */
#include "app/SkinControlAccess.h"

#include "skin/SkinActions.h"
#include "skin/SkinControlTable.h"

QVCustomControl* FindSkinControl(const char* actionName, int deck) {
  const int id = GetActionIdByName(actionName);
  if (id <= 0 || deck < -1 || deck > 3) return nullptr;
  const int slot = ControlSlot(id, deck);
  if (slot < 0 || slot >= kControlTableSize) return nullptr;
  return g_controls[slot];
}
