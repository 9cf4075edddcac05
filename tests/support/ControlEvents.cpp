/*
 * The event is processed before these functions return, so its handlers have already run. The two
 * helpers return true once the control is found, whether or not a handler took the event.
 */
#include "support/ControlEvents.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>

namespace hmtest {

bool SendControlEvent(wxWindow* control, wxEventType type, int selection) {
  wxCommandEvent event(type, control->GetId());
  event.SetEventObject(control);
  event.SetInt(selection);
  return control->GetEventHandler()->ProcessEvent(event);
}

bool PickComboEntry(wxWindow* parent, int id, int entry) {
  auto* list = wxDynamicCast(parent->FindWindow(id), wxComboBox);
  if (!list) return false;
  // SetSelection raises no event itself, hence the explicit one.
  list->SetSelection(entry);
  SendControlEvent(list, wxEVT_COMBOBOX, entry);
  return true;
}

bool ClickCheckBox(wxWindow* parent, int id, bool on) {
  auto* box = wxDynamicCast(parent->FindWindow(id), wxCheckBox);
  if (!box) return false;
  box->SetValue(on);
  SendControlEvent(box, wxEVT_CHECKBOX, on ? 1 : 0);
  return true;
}

}  // namespace hmtest
