#pragma once
// Raises a command event as a toolkit control raises it when the user acts
// on it (after setting the control's state as the user would have left it).
#include <wx/event.h>

class wxWindow;

namespace hmtest {

// True when a handler took the event and did not pass it on.
bool SendControlEvent(wxWindow* control, wxEventType type, int selection = -1);
// Selects entry of the read-only combo box with id inside parent, then
// raises its combo event. False when there is no such combo box.
bool PickComboEntry(wxWindow* parent, int id, int entry);
// Ticks or clears the check box with id inside parent, then raises its
// event. False when there is no such check box.
bool ClickCheckBox(wxWindow* parent, int id, bool on);

}  // namespace hmtest
