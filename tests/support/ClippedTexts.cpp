/*
 * Walks the children of a window depth first and reports each text that needs more room than its
 * control has. Check picks a measure by control type: labels are measured line by line, lists
 * entry by entry, and buttons and the like by their natural size. All checks append to one list,
 * so reports come in tree order, a parent before its children.
 */
#include "support/ClippedTexts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/window.h>

namespace hmtest {

namespace {

std::string Describe(const char* kind, wxWindow* control, const wxString& text, int needed, int has,
                     const char* what = "wide") {
  return std::string(kind) + " " + std::to_string(control->GetId()) + " \"" + text.utf8_string() + "\" needs " +
         std::to_string(needed) + " px " + what + ", has " + std::to_string(has);
}

// Every line of a label within its width, all lines within its height.
void CheckLabel(wxStaticText* label, std::vector<std::string>& out) {
  const wxSize size = label->GetSize();
  const wxString text = label->GetLabelText();  // as shown: "&&" is one "&"
  // Empty lines are kept as tokens, so a blank line between two others is measured too, with width
  // 0.
  for (const wxString& line : wxStringTokenize(text, "\n", wxTOKEN_RET_EMPTY_ALL)) {
    const int needed = label->GetTextExtent(line).x;
    if (needed > size.x) out.push_back(Describe("label", label, line, needed, size.x));
  }
  int width = 0, height = 0;
  label->GetTextExtent(text, &width, &height);
  // Line breaks plus one: "a\n\nb" has two breaks and so three lines, which at a character height
  // of 17 need 51 px.
  const int lines = static_cast<int>(text.Freq('\n')) + 1;
  const int needed = lines * label->GetCharHeight();
  if (needed > size.y) out.push_back(Describe("label", label, text, needed, size.y, "high"));
}

// A control the toolkit sizes from its label: its natural size must fit.
void CheckNatural(const char* kind, wxWindow* control, const wxString& text, std::vector<std::string>& out) {
  // The best size is cached; dropping it makes the next call measure the label as it is now.
  control->InvalidateBestSize();
  const wxSize best = control->GetBestSize();
  const wxSize size = control->GetSize();
  if (best.x > size.x) out.push_back(Describe(kind, control, text, best.x, size.x));
  if (best.y > size.y) out.push_back(Describe(kind, control, text, best.y, size.y, "high"));
}

template <class T>
void CheckEntries(const char* kind, T* list, std::vector<std::string>& out) {
  // The outer width, to match GetSizeFromText, which gives the size of the whole control for a
  // text. An entry needing 140 px in a list 120 px wide is reported; one needing exactly 120 fits.
  const int has = list->GetSize().x;
  for (unsigned i = 0; i < list->GetCount(); ++i) {
    const wxString entry = list->GetString(i);
    const int needed = list->GetSizeFromText(entry).x;
    if (needed > has) out.push_back(Describe(kind, list, entry, needed, has));
  }
}

void Check(wxWindow* window, std::vector<std::string>& out) {
  // Returns before the children are visited, so everything inside a hidden panel is left out, even
  // controls whose own flag says shown.
  if (!window->IsShown()) return;
  if (auto* label = wxDynamicCast(window, wxStaticText)) {
    CheckLabel(label, out);
  } else if (auto* box = wxDynamicCast(window, wxStaticBox)) {
    const int needed = box->GetTextExtent(box->GetLabel()).x;
    if (needed > box->GetSize().x) out.push_back(Describe("group box", box, box->GetLabel(), needed, box->GetSize().x));
  } else if (auto* combo = wxDynamicCast(window, wxComboBox)) {
    // Tested before wxChoice because wxComboBox derives from it in some ports and would be
    // reported as a choice there.
    CheckEntries("drop-down", combo, out);
  } else if (auto* choice = wxDynamicCast(window, wxChoice)) {
    CheckEntries("choice", choice, out);
  } else if (auto* field = wxDynamicCast(window, wxTextCtrl)) {
    // A multi-line field scrolls and wraps; a single-line one must show its text.
    if (!field->IsMultiLine()) {
      const int needed = field->GetSizeFromText(field->GetValue()).x;
      if (needed > field->GetSize().x) out.push_back(Describe("field", field, field->GetValue(), needed, field->GetSize().x));
    }
  } else if (auto* button = wxDynamicCast(window, wxButton)) {
    CheckNatural("button", button, button->GetLabelText(), out);
  } else if (auto* check = wxDynamicCast(window, wxCheckBox)) {
    CheckNatural("check box", check, check->GetLabelText(), out);
  } else if (auto* radio = wxDynamicCast(window, wxRadioButton)) {
    CheckNatural("radio button", radio, radio->GetLabelText(), out);
  } else if (auto* radios = wxDynamicCast(window, wxRadioBox)) {
    CheckNatural("radio box", radios, radios->GetLabel(), out);
  }
  // Runs for measured controls as well, since a group box can be the parent of the controls within
  // it.
  for (wxWindow* child : window->GetChildren()) Check(child, out);
}

}  // namespace

std::vector<std::string> FindClippedTexts(wxWindow* top) {
  std::vector<std::string> out;
  if (!top) return out;
  // The window itself may not be on screen yet (a dialog about to run).
  for (wxWindow* child : top->GetChildren()) Check(child, out);
  return out;
}

}  // namespace hmtest
