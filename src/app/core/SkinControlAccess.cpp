/*
 * Both setters look their control up by type on each call and pass 0 as the second argument of
 * SetValue or SetState; a null or differently typed control is skipped.
 */
#include "app/core/SkinControlAccess.h"

#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/windows/SkinControlTable.h"

QVCustomControl* FindSkinControl(const char* actionName, int deck) { return FindActionControl(actionName, deck); }

void SetSliderQuietly(const char* actionName, int deck, int value) {
  if (auto* slider = FindSkinControlAs<CQVSlider>(actionName, deck)) slider->SetValue(value, 0);
}

void SetButtonStateQuietly(const char* actionName, int deck, int state) {
  if (auto* button = FindSkinControlAs<CQVButton>(actionName, deck)) button->SetState(state, 0);
}
