#pragma once
// Pieces every layout built in code shares. GUI thread only.
class wxSizer;
class wxString;
class wxWindow;

// Ends a layout: with setSizer the parent owns top, with fit as well the
// parent's minimum size follows its contents. Returns top.
wxSizer* FinishLayout(wxWindow* parent, wxSizer* top, bool fit, bool setSizer);
// One row holding OK (5100, the default button, labelled okLabel) and Cancel
// (5101).
wxSizer* MakeOkCancelRow(wxWindow* parent, const wxString& okLabel);
