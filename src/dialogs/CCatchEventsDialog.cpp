/*
 * Handles the events of the tempo dialog and of other dialogs hosted in the same class, and holds
 * the arithmetic behind tapping and forced tempos. Handlers compare this with g_bpmDialog to
 * decide whether OK and Cancel are dealt with here or passed on to the toolkit. Typed and tapped
 * tempos both end up as text in the field, and only OK reads it back, checks it and hands the
 * result to the deck. The tap count and stopwatch carry a tap series from one press to the next.
 */
#include "dialogs/CCatchEventsDialog.h"

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <charconv>
#include <cmath>

#include "audio/deck/SoundSource.h"
#include "audio/devices/AsioBackend.h"
#include "common/CNumbers.h"
#include "dialogs/LayoutSizers.h"

CCatchEventsDialog* g_bpmDialog = nullptr;

namespace {

constexpr double kTapSeriesGapMs = 1500.0;
// Both limits are exclusive: 45 and 180 themselves are refused.
constexpr float kLowestForcedBpm = 45.0f;
constexpr float kHighestForcedBpm = 180.0f;

// Sets the field's text without raising a text event, so the typed check
// does not run on what the dialog itself writes.
void SetFieldQuietly(wxWindow* field, const wxString& text) {
  if (auto* entry = wxDynamicCast(field, wxTextCtrl)) entry->ChangeValue(text);
}

}  // namespace

wxBEGIN_EVENT_TABLE(CCatchEventsDialog, wxDialog)
  EVT_SCROLL(CCatchEventsDialog::OnScroll)
  EVT_BUTTON(wxID_ANY, CCatchEventsDialog::OnButton)
  EVT_TEXT(wxID_ANY, CCatchEventsDialog::OnText)
  EVT_RADIOBOX(wxID_ANY, CCatchEventsDialog::OnRadioBox)
  EVT_CHECKBOX(wxID_ANY, CCatchEventsDialog::OnCheckBox)
  EVT_CLOSE(CCatchEventsDialog::OnClose)
wxEND_EVENT_TABLE()

CCatchEventsDialog::CCatchEventsDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                       const wxPoint& position, const wxSize& size, long style,
                                       const wxString& name)
    : wxDialog(parent, id, title, position, size, style, name) {
  FTapCount = 0;
  FTapStopwatch.Reset();
  FAcceptedText.clear();
  BpmField();  // normally not there yet: the layout is built afterwards
}

CCatchEventsDialog::~CCatchEventsDialog() {
  // By now the pointer may already name a newer dialog, which must not be cleared.
  if (g_bpmDialog == this) g_bpmDialog = nullptr;
}

// Looked up on first need and then kept; a failed lookup is tried again on the next call.
wxWindow* CCatchEventsDialog::BpmField() {
  if (!FBpmField) FBpmField = FindWindow(kBpmFieldId);
  return FBpmField;
}

void CCatchEventsDialog::OnScroll(wxScrollEvent& event) { event.Skip(); }

void CCatchEventsDialog::OnCheckBox(wxCommandEvent&) {}

void CCatchEventsDialog::OnButton(wxCommandEvent& event) {
  const int id = event.GetId();
  if (this == g_bpmDialog) {
    if (id == wxID_OK || id == wxID_YES) {
      // The tempo is applied while the dialog and its controls are still in use, before closing
      // starts its destruction.
      ApplyTempoMode();
      Close(false);
      return;
    }
    if (id == wxID_CANCEL || id == wxID_NO) {
      Close(false);
      return;
    }
  }
  if (id == kAsioPanelButtonId) {
    OpenAsioControlPanel();
  } else if (id == kBpmTapId) {
    Tap();
  }
  // OK and Cancel of other hosted dialogs end their modal loop here.
  event.Skip();
}

void CCatchEventsDialog::ApplyTempoMode() {
  auto* mode = wxDynamicCast(FindWindow(kBpmModeId), wxRadioBox);
  auto* field = wxDynamicCast(BpmField(), wxTextCtrl);
  const int selection = mode ? mode->GetSelection() : -1;
  const double typed = field ? ParseCDouble(field->GetValue().utf8_string().c_str()) : 0.0;
  float forced = 0.0f;
  // False means there is nothing to apply, and the deck keeps the setting it has.
  if (!ForcedTempoForMode(selection, typed, FBpmAtOpening, &forced)) return;
  if (FDeck < 0 || FDeck >= kDeckCount || !g_decks[FDeck]) return;
  g_decks[FDeck]->SetForceLockBPM(forced);
}

// The first tap only starts the stopwatch and shows 0.00; later ones show the average tempo of the
// series so far.
void CCatchEventsDialog::Tap() {
  double bpm = 0.0;
  if (FTapCount == 0) {
    FTapStopwatch.Reset();
    FTapStopwatch.Tick();
    FTapCount = 1;
  } else {
    FTapStopwatch.Tick();
    bpm = TapTempoStep(&FTapCount, FTapStopwatch.GetLastIntervalMs(), FTapStopwatch.GetElapsedMs());
    // TapTempoStep has found the pause too long. The stopwatch restarts here so that the pause
    // doesn't count in the new series' elapsed time.
    if (FTapCount == 1) {  // a new series starts at this tap
      FTapStopwatch.Reset();
      FTapStopwatch.Tick();
    }
  }
  if (wxWindow* field = BpmField()) SetFieldQuietly(field, FormatTempoText(bpm));
}

void CCatchEventsDialog::OnText(wxCommandEvent& event) {
  if (event.GetId() != kBpmFieldId) return;
  auto* field = wxDynamicCast(BpmField(), wxTextCtrl);
  if (!field) return;
  const wxString text = field->GetValue();
  // Text that parses as zero is replaced by the last accepted text, so a lone 0 can't be typed as
  // the first digit. An empty field is let through so that the user can clear it and start again.
  if (!text.empty() && ParseCDouble(text.utf8_string().c_str()) == 0.0) SetFieldQuietly(field, FAcceptedText);
  // Read again from the field, since the line above may have put the old text back.
  FAcceptedText = field->GetValue();
}

void CCatchEventsDialog::OnRadioBox(wxCommandEvent& event) {
  if (event.GetId() != kBpmModeId) return;
  auto* mode = wxDynamicCast(FindWindow(kBpmModeId), wxRadioBox);
  wxWindow* label = FindWindow(kBpmLabelId);
  wxWindow* field = FindWindow(kBpmFieldId);
  wxWindow* tap = FindWindow(kBpmTapId);
  if (!mode || !label || !field || !tap) return;
  // Value, label and tap button matter only for the first mode, manual input, and are disabled for
  // the others.
  const bool manual = mode->GetSelection() == 0;
  label->Enable(manual);
  field->Enable(manual);
  tap->Enable(manual);
}

void CCatchEventsDialog::OnClose(wxCloseEvent& event) {
  // Cleared here and not left to the destructor, because Destroy deletes a top-level window later;
  // until then the dialog would still count as open.
  if (this == g_bpmDialog) g_bpmDialog = nullptr;
  if (IsModal()) {
    event.Skip();  // the toolkit ends the modal loop with Cancel
    return;
  }
  Destroy();
}

wxSizer* BuildBpmDialogLayout(wxWindow* parent, bool fit, bool setSizer) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* valueRow = new wxBoxSizer(wxHORIZONTAL);
  valueRow->Add(new wxStaticText(parent, kBpmLabelId, wxGetTranslation("BPM value"), wxDefaultPosition,
                                 wxSize(60, -1), wxALIGN_RIGHT | wxST_NO_AUTORESIZE),
                0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  valueRow->Add(new wxTextCtrl(parent, kBpmFieldId, wxGetTranslation("000.0"), wxDefaultPosition,
                               wxSize(50, -1), wxTE_RIGHT),
                0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  top->Add(valueRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

  top->Add(new wxButton(parent, kBpmTapId, wxGetTranslation("Tap Beat"), wxDefaultPosition, wxSize(120, -1)), 0,
           wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

  // The order is fixed: the index of a mode is the selection that ForcedTempoForMode switches on,
  // and the opener relabels the entries by the same index.
  const wxString modes[] = {wxGetTranslation("Manual input"), wxGetTranslation("Automatic 75-150 BPM"),
                            wxGetTranslation("Automatic <100 BPM"), wxGetTranslation("Automatic >100 BPM")};
  top->Add(new wxRadioBox(parent, kBpmModeId, wxGetTranslation("Mode"), wxDefaultPosition, wxDefaultSize, 4, modes,
                          1, wxRA_SPECIFY_COLS),
           0, wxEXPAND | wxALL, 5);

  top->Add(MakeOkCancelRow(parent, wxGetTranslation("OK")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

  return FinishLayout(parent, top, fit, setSizer);
}

// Averages over the whole series: n taps span n - 1 beats. Taps at 0, 500 and 1000 ms give 2 *
// 60000 / 1000 = 120 BPM. A gap of exactly 1500 ms still continues the series; a longer one makes
// this tap the first of a new one.
double TapTempoStep(int* tapCount, double msSincePrevious, double msSinceFirst) {
  ++*tapCount;
  if (*tapCount == 1) return 0.0;
  if (msSincePrevious > kTapSeriesGapMs) {
    *tapCount = 1;
    return 0.0;
  }
  // Guards the division when no time has been measured between the taps.
  if (msSinceFirst <= 0.0) return 0.0;
  return (*tapCount - 1) * 60000.0 / msSinceFirst;
}

bool ForcedTempoForMode(int selection, double typed, float bpmAtOpening, float* forced) {
  switch (selection) {
    case 0:
      // A typed tempo equal to the one at opening counts as unchanged and forces nothing. With 128
      // at opening, 128.00 is refused and 128.50 accepted. The negated range test also turns away
      // a NaN, for which both comparisons are false.
      if (static_cast<float>(typed) == bpmAtOpening || !(typed > kLowestForcedBpm && typed < kHighestForcedBpm))
        return false;
      *forced = static_cast<float>(typed);
      return true;
    // The automatic modes ignore the typed text. Their values of 0, -1 and -2 can't be confused
    // with a manual tempo, which is above 45.
    case 1: *forced = 0.0f; return true;
    case 2: *forced = -1.0f; return true;
    case 3: *forced = -2.0f; return true;
    default: return false;
  }
}

wxString FormatTempoText(double bpm) {
  char text[32];
  // Writes a decimal point whatever the locale, and leaves one byte of the buffer for the
  // terminator. A number too long for the buffer gives 0.00.
  const auto result = std::to_chars(text, text + sizeof text - 1, bpm, std::chars_format::fixed, 2);
  if (result.ec != std::errc()) return "0.00";
  *result.ptr = '\0';
  return wxString::FromUTF8(text);
}
