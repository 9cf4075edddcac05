#pragma once
// Pieces every layout built in code shares. GUI thread only.
#include <vector>

class wxSizer;
class wxString;
class wxWindow;

// Ends a layout: with setSizer the parent owns top, with fit as well the
// parent's minimum size follows its contents. Returns top.
wxSizer* FinishLayout(wxWindow* parent, wxSizer* top, bool fit, bool setSizer);
// One row holding OK (5100, the default button, labelled okLabel) and Cancel
// (5101).
wxSizer* MakeOkCancelRow(wxWindow* parent, const wxString& okLabel);
// The given widths suit a narrower font than this toolkit's, and labels are
// set from the language file after the layout: once they are, every label
// of a fixed width, every button and every drop-down list of parent grows to
// its whole text (a list to its widest entry), and parent (laid out by its
// sizer) takes its new size. Labels that wrap keep their width. Each field
// of fields grows to show its longest text whole (the text it will hold).
struct TFieldText {
  wxWindow* field;
  const char* longest;
};
void FitControlsToTexts(wxWindow* parent, std::vector<TFieldText> fields = {});
