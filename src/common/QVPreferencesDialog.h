#pragma once
// The options dialog's base: controls are bound by window id to setting
// names of a QVPreferences store. Stored values are pushed into the bound
// controls (UpdateControl, which raises no control event, so nothing echoes
// back), and every user change is written into the store with notifyArg 1
// (from the dialog). Buttons and list-box selections go to one callback.
//
// GUI thread only: every member is written by the thread that owns the
// dialog (SetPreferences, SetCallback, BindControl and the event handlers).
#include <map>
#include <string>

#include <wx/dialog.h>

class QVPreferences;
class QVPreferencesDialog;

// Binding kinds.
enum : int {
  kBindCheckBox = 0,       // check box: integer, ticked when non-zero
  kBindSlider = 1,         // slider: integer value
  kBindComboIndex = 2,     // read-only combo box: integer selection index
  kBindComboText = 3,      // read-only combo box: text of the selected item
};

using QVPreferencesDialogCallback = int (*)(QVPreferencesDialog* dialog, int controlId);

class QVPreferencesDialog : public wxDialog {
 public:
  QVPreferencesDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = wxDialogNameStr);
  ~QVPreferencesDialog() override;

  void SetPreferences(QVPreferences* store) { FStore = store; }
  QVPreferences* GetPreferences() const { return FStore; }
  void SetCallback(QVPreferencesDialogCallback callback) { FCallback = callback; }
  // Adds the binding, or replaces kind and id of the name's binding.
  void BindControl(const char* name, int controlId, int kind);
  int GetBindingCount() const { return static_cast<int>(FBindings.size()); }
  // Pushes the stored value of name into its control. Nothing without a
  // store, a binding, an entry of the kind's type or the control; an index
  // the combo box does not hold and a text no item carries leave the
  // selection as it is.
  void UpdateControl(const char* name);
  void UpdateAllControls();

 private:
  struct TBinding {
    int kind = 0;
    int controlId = 0;
  };

  // The first binding (name order) of the control id; null when none.
  const std::pair<const std::string, TBinding>* FindBinding(int controlId) const;
  // The window of the event's id and the store, both present.
  wxWindow* EventControl(const wxCommandEvent& event) const;

  void OnCheckBoxClicked(wxCommandEvent& event);
  void OnSliderUpdated(wxCommandEvent& event);
  void OnComboBoxSelected(wxCommandEvent& event);
  void OnButtonClicked(wxCommandEvent& event);
  void OnListBoxSelected(wxCommandEvent& event);
  void OnConsumed(wxCommandEvent& event);
  void OnCloseWindow(wxCloseEvent& event);

  std::map<std::string, TBinding> FBindings;
  QVPreferences* FStore = nullptr;
  QVPreferencesDialogCallback FCallback = nullptr;

  wxDECLARE_EVENT_TABLE();
};
