/*
 * Connects dialog controls with a settings store in both directions. UpdateControl goes from a
 * name through FBindings to a window and sets it; the event handlers go from the control id back
 * to a name through FindBinding and call the store's setters. SetPreferences and BindControl have
 * to come before either direction has an effect. The store is borrowed and must outlive its use
 * here, since closing the dialog saves it.
 */
#include "common/QVPreferencesDialog.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/slider.h>

#include "common/QVPreferences.h"
#include "common/WxText.h"

// clang-format off
wxBEGIN_EVENT_TABLE(QVPreferencesDialog, wxDialog)
  EVT_SLIDER(wxID_ANY, QVPreferencesDialog::OnSliderUpdated)
  EVT_BUTTON(wxID_ANY, QVPreferencesDialog::OnButtonClicked)
  EVT_TEXT(wxID_ANY, QVPreferencesDialog::OnConsumed)
  EVT_RADIOBOX(wxID_ANY, QVPreferencesDialog::OnConsumed)
  EVT_CHECKBOX(wxID_ANY, QVPreferencesDialog::OnCheckBoxClicked)
  EVT_COMBOBOX(wxID_ANY, QVPreferencesDialog::OnComboBoxSelected)
  EVT_LISTBOX(wxID_ANY, QVPreferencesDialog::OnListBoxSelected)
  EVT_CLOSE(QVPreferencesDialog::OnCloseWindow)
wxEND_EVENT_TABLE()
// clang-format on

QVPreferencesDialog::QVPreferencesDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                         const wxPoint& pos, const wxSize& size, long style,
                                         const wxString& name)
    : wxDialog(parent, id, title, pos, size, style, name) {}

QVPreferencesDialog::~QVPreferencesDialog() = default;

void QVPreferencesDialog::BindControl(const char* name, int controlId, int kind) {
  if (!name) return;
  FBindings[name] = TBinding{kind, controlId};
}

void QVPreferencesDialog::UpdateControl(const char* name) {
  if (!FStore || !name) return;
  const auto it = FBindings.find(name);
  if (it == FBindings.end() || FStore->GetType(name) == 0) return;
  wxWindow* control = FindWindow(it->second.controlId);
  if (!control) return;
  // The setters below raise no control event, so the store is not written
  // back from here.
  int value = 0;
  switch (it->second.kind) {
    case kBindCheckBox:
      if (auto* box = wxDynamicCast(control, wxCheckBox); box && FStore->GetInt(name, &value))
        box->SetValue(value != 0);
      break;
    case kBindSlider:
      if (auto* slider = wxDynamicCast(control, wxSlider); slider && FStore->GetInt(name, &value))
        slider->SetValue(value);
      break;
    case kBindComboIndex:
      // An index the list does not hold (a file from another machine) would
      // make the toolkit assert: the selection stays.
      if (auto* combo = wxDynamicCast(control, wxComboBox); combo && FStore->GetInt(name, &value) &&
                                                            value >= 0 &&
                                                            value < static_cast<int>(combo->GetCount()))
        combo->SetSelection(value);
      break;
    case kBindComboText: {
      char text[kPrefTextSize];
      auto* combo = wxDynamicCast(control, wxComboBox);
      if (!combo || !FStore->GetString(name, text)) break;
      wxString wanted;
      WxFromUTF8(wanted, text);
      for (unsigned i = 0; i < combo->GetCount(); ++i) {
        // Case is ignored and the first match wins: a stored "english" selects an item "English",
        // while the store keeps its own spelling until the user picks an item.
        if (combo->GetString(i).CmpNoCase(wanted) == 0) {
          combo->SetSelection(static_cast<int>(i));
          break;
        }
      }
      break;
    }
    default: break;
  }
}

void QVPreferencesDialog::UpdateAllControls() {
  for (const auto& binding : FBindings) UpdateControl(binding.first.c_str());
}

const std::pair<const std::string, QVPreferencesDialog::TBinding>* QVPreferencesDialog::FindBinding(
    int controlId) const {
  // When two names share a control, the first in name order receives the user's changes: with
  // "alpha" and "beta" both on id 10, a click is stored under "alpha".
  for (const auto& binding : FBindings)
    if (binding.second.controlId == controlId) return &binding;
  return nullptr;
}

wxWindow* QVPreferencesDialog::EventControl(const wxCommandEvent& event) const {
  // When this gives null, the handlers return before Skip, so the event ends with them.
  if (!FStore) return nullptr;
  return FindWindow(event.GetId());
}

void QVPreferencesDialog::OnCheckBoxClicked(wxCommandEvent& event) {
  wxWindow* control = EventControl(event);
  if (!control) return;
  auto* box = wxDynamicCast(control, wxCheckBox);
  if (const auto* binding = FindBinding(event.GetId()); binding && box)
    FStore->SetInt(binding->first.c_str(), box->GetValue() ? 1 : 0, 0, 1);
  event.Skip();
}

void QVPreferencesDialog::OnSliderUpdated(wxCommandEvent& event) {
  wxWindow* control = EventControl(event);
  if (!control) return;
  auto* slider = wxDynamicCast(control, wxSlider);
  // Slider events also arrive while the thumb is dragged, so the store's callback can run many
  // times in one drag.
  if (const auto* binding = FindBinding(event.GetId()); binding && slider)
    FStore->SetInt(binding->first.c_str(), slider->GetValue(), 0, 1);
  event.Skip();
}

void QVPreferencesDialog::OnComboBoxSelected(wxCommandEvent& event) {
  wxWindow* control = EventControl(event);
  if (!control) return;
  auto* combo = wxDynamicCast(control, wxComboBox);
  const auto* binding = FindBinding(event.GetId());
  if (binding && combo) {
    const char* name = binding->first.c_str();
    if (binding->second.kind == kBindComboIndex) {
      FStore->SetInt(name, combo->GetSelection(), 0, 1);
    } else if (binding->second.kind == kBindComboText) {
      const int selection = combo->GetSelection();
      char text[kPrefTextSize];
      // Without a selection an empty text is stored. The test also keeps a negative index from the
      // cast, which would turn it into a huge one.
      WxToUTF8(selection >= 0 ? combo->GetString(static_cast<unsigned>(selection)) : wxString(), text,
               sizeof text);
      FStore->SetString(name, text, 0, 1);
    }
  }
  event.Skip();
}

void QVPreferencesDialog::OnButtonClicked(wxCommandEvent& event) {
  if (FCallback) FCallback(this, event.GetId());
  // Passes the event on to wxDialog, whose own handler closes the dialog for the standard OK and
  // Cancel buttons.
  event.Skip();
}

void QVPreferencesDialog::OnListBoxSelected(wxCommandEvent& event) {
  // No Skip follows, unlike for buttons: the selection event ends with the callback.
  if (FCallback) FCallback(this, event.GetId());
}

// Being handled without Skip is the whole effect: text and radio-box events stop here and store
// nothing.
void QVPreferencesDialog::OnConsumed(wxCommandEvent&) {}

void QVPreferencesDialog::OnCloseWindow(wxCloseEvent& event) {
  // A failed save does not stop the close; the store stays dirty, and Skip still lets the default
  // close handling run.
  if (FStore) FStore->Save(nullptr);
  event.Skip();
}
