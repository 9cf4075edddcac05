/*
 * Finishes dialog layouts and widens controls until their texts fit. FitControlsToTexts measures
 * at once and again at each showing; Refit raises the least widths of the whole control tree first
 * and then lets the sizer recompute the window, because the sizer works from those widths.
 */
#include "dialogs/LayoutSizers.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include <algorithm>

namespace {

// Grows control's least width to width (its height stays as it was).
void GrowTo(wxWindow* control, int width) {
  const wxSize least = control->GetMinSize();
  // Widths only grow, so repeated passes cannot shrink a control or undo a larger minimum set
  // elsewhere.
  if (width > least.x) control->SetMinSize(wxSize(width, least.y));
}

void FitChildren(wxWindow* parent) {
  for (wxWindow* child : parent->GetChildren()) {
    if (auto* label = wxDynamicCast(child, wxStaticText)) {
      // Other labels size themselves to their text. Here the widest line of a multi-line label
      // counts, not the whole string.
      if (label->HasFlag(wxST_NO_AUTORESIZE)) {
        int widest = 0;
        for (const wxString& line : wxStringTokenize(label->GetLabelText(), "\n", wxTOKEN_RET_EMPTY_ALL))
          widest = std::max(widest, label->GetTextExtent(line).x);
        GrowTo(label, widest);
      }
    } else if (auto* list = wxDynamicCast(child, wxComboBox)) {
      int widest = 0;
      for (unsigned i = 0; i < list->GetCount(); ++i)
        widest = std::max(widest, list->GetSizeFromText(list->GetString(i)).x);
      GrowTo(list, widest);
    } else if (auto* button = wxDynamicCast(child, wxButton)) {
      // Drops the cached best size, which could still belong to an earlier label or font.
      button->InvalidateBestSize();
      GrowTo(button, button->GetBestSize().x);
    }
    // Goes down into panels and other containers, whose controls are not direct children of the
    // window.
    FitChildren(child);
  }
}

void Refit(wxWindow* parent, const std::vector<TFieldText>& fields) {
  FitChildren(parent);
  // A text field's present content says nothing about what it may hold later, so the caller names
  // the longest text.
  for (const TFieldText& f : fields)
    if (auto* field = wxDynamicCast(f.field, wxTextCtrl)) GrowTo(field, field->GetSizeFromText(f.longest).x);
  if (wxSizer* sizer = parent->GetSizer()) {
    sizer->SetSizeHints(parent);
    parent->Layout();
  }
}

}  // namespace

wxSizer* FinishLayout(wxWindow* parent, wxSizer* top, bool fit, bool setSizer) {
  // Without setSizer, fit has no effect and the caller has to place the returned sizer.
  if (setSizer) {
    parent->SetSizer(top);
    if (fit) top->SetSizeHints(parent);
  }
  return top;
}

wxSizer* MakeOkCancelRow(wxWindow* parent, const wxString& okLabel) {
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(parent, wxID_OK, okLabel);
  ok->SetDefault();
  buttons->Add(ok, 0, wxALL, 5);
  buttons->Add(new wxButton(parent, wxID_CANCEL, wxGetTranslation("Cancel")), 0, wxALL, 5);
  return buttons;
}

void FitControlsToTexts(wxWindow* parent, std::vector<TFieldText> fields) {
  if (!parent) return;
  Refit(parent, fields);
  // A field's or list's frame is only known once the window is on screen
  // (a few pixels more): the sizes are taken again when it is shown.
  parent->Bind(wxEVT_SHOW, [parent, fields](wxShowEvent& event) {
    // Skipped first so that other handlers see the event. It also comes on hiding, hence the test.
    // The handler holds its own copy of fields, as it outlives this call; the controls listed
    // there must live as long as parent.
    event.Skip();
    if (event.IsShown()) Refit(parent, fields);
  });
}
