#pragma once
// The host of the dialogs laid out in code: one event table that routes the
// events of every control inside to fixed handlers. It carries the tempo
// dialog (tap tempo, typed value check, mode switch, OK and Cancel applied
// to a deck) and the tag editor, whose OK and Cancel end its modal loop
// through the toolkit's default handling. GUI thread only; every member is
// written by the GUI thread.
#include <wx/dialog.h>
#include <wx/string.h>

#include "common/QVStopwatch.h"

class wxSizer;
class wxWindow;

// Control ids of the tempo dialog's layout.
constexpr int kBpmLabelId = 10083;
constexpr int kBpmFieldId = 10084;
constexpr int kBpmTapId = 10085;
constexpr int kBpmModeId = 10086;
// The audio page's button that opens the ASIO driver's control panel.
constexpr int kAsioPanelButtonId = 10006;

class CCatchEventsDialog : public wxDialog {
 public:
  CCatchEventsDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                     const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = wxDialogNameStr);
  ~CCatchEventsDialog() override;

  // Replaces the last text of the tempo field that passed the typed check.
  void SetAcceptedText(const wxString& text) { FAcceptedText = text; }
  const wxString& GetAcceptedText() const { return FAcceptedText; }

  int FDeck = 0;             // the deck whose tempo the dialog edits
  float FBpmAtOpening = 0;   // the deck's tempo shown when it opened

 private:
  void OnScroll(wxScrollEvent& event);
  void OnButton(wxCommandEvent& event);
  void OnText(wxCommandEvent& event);
  void OnRadioBox(wxCommandEvent& event);
  void OnCheckBox(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  // The tempo field (10084), looked up on first need and kept.
  wxWindow* BpmField();
  void ApplyTempoMode();
  void Tap();

  wxWindow* FBpmField = nullptr;
  int FTapCount = 0;
  QVStopwatch FTapStopwatch;
  wxString FAcceptedText;

  wxDECLARE_EVENT_TABLE();
};

// The open tempo dialog (at most one), or null. Set by its opener, cleared
// when it closes.
extern CCatchEventsDialog* g_bpmDialog;

// The tempo dialog's controls, top to bottom: label and field in one row, the
// tap button, the mode radio box, OK and Cancel in one row. Returns the top
// (vertical) sizer; with setSizer the parent owns it, with fit as well the
// parent's minimum size follows its contents.
wxSizer* BuildBpmDialogLayout(wxWindow* parent, bool fit, bool setSizer);

// One step of tap tempo. tapCount counts the taps of the series (updated);
// msSincePrevious and msSinceFirst are the times from the previous and the
// first tap of the series to this one (ignored on a first tap). A gap of more
// than 1,500 ms starts a new series. Returns the tempo, 0 for a first tap.
double TapTempoStep(int* tapCount, double msSincePrevious, double msSinceFirst);
// The forced tempo the mode radio box asks for: the typed value in manual
// mode (selection 0) when it differs from the tempo at opening and lies
// strictly between 45 and 180, else nothing; 0, -1 or -2 for the three
// automatic modes. False when the deck is to be left as it is.
bool ForcedTempoForMode(int selection, double typed, float bpmAtOpening, float* forced);
// A tempo as the dialog writes it: two decimals, '.' whatever the locale.
wxString FormatTempoText(double bpm);
