#include "app/core/SkinControlAccess.h"

#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/SkinControlTable.h"

QVCustomControl* FindSkinControl(const char* actionName, int deck) {
  const int id = GetActionIdByName(actionName);
  if (id <= 0 || deck < -1 || deck > 3) return nullptr;
  const int slot = ControlSlot(id, deck);
  if (slot < 0 || slot >= kControlTableSize) return nullptr;
  return g_controls[slot];
}

void SetSliderQuietly(const char* actionName, int deck, int value) {
  if (auto* slider = FindSkinControlAs<CQVSlider>(actionName, deck)) slider->SetValue(value, 0);
}

void SetButtonStateQuietly(const char* actionName, int deck, int state) {
  if (auto* button = FindSkinControlAs<CQVButton>(actionName, deck)) button->SetState(state, 0);
}
