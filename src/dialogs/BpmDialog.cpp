/*
 * Opens the tempo dialog for a deck and lets other code press its buttons, query it or close it.
 * The open dialog is held in g_bpmDialog, which is set here and cleared by the dialog itself when
 * it closes. Opening fills in the texts and the deck's tempo, and also stores that tempo in the
 * dialog so that OK can tell whether the user changed it.
 */
#include "dialogs/BpmDialog.h"

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "audio/deck/SoundSource.h"
#include "common/CNumbers.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "dialogs/CCatchEventsDialog.h"
#include "dialogs/LayoutSizers.h"
#include "skin/windows/MainWindowLookup.h"
#include "skin/windows/StandardDialogs.h"

namespace {

constexpr int kBpmFieldMaxLength = 6;

// The event is handled before this returns, so after a press of OK g_bpmDialog is already null.
void PressButton(int id) {
  if (!g_bpmDialog) return;
  wxWindow* button = g_bpmDialog->FindWindow(id);
  if (!button) return;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

wxString Text(const char* name) { return GetLanguageTextByName(name); }

}  // namespace

void OnDeckEditBpmClick(int, int, int deck) {
  if (deck < 0 || deck >= kDeckCount) return;
  if (g_bpmDialog) {
    if (g_bpmDialog->IsModal()) return;
    // Closing clears g_bpmDialog at once, which frees it for the new dialog.
    CloseBpmDialog();
  }
  auto* dialog = new CCatchEventsDialog(GetMainWindow(), wxID_ANY, "BPM", wxDefaultPosition, wxDefaultSize,
                                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
  BuildBpmDialogLayout(dialog, true, true);
  if (auto* tap = wxDynamicCast(dialog->FindWindow(kBpmTapId), wxButton)) tap->SetLabel(Text("txt_bpm_tap_beat"));
  if (auto* label = wxDynamicCast(dialog->FindWindow(kBpmLabelId), wxStaticText))
    label->SetLabel(Text("txt_bpm_value"));
  if (auto* mode = wxDynamicCast(dialog->FindWindow(kBpmModeId), wxRadioBox)) {
    const wxString automatic = Text("txt_bpm_automatic");
    mode->SetString(0, Text("txt_bpm_manual_input"));
    mode->SetString(1, automatic + " 75-150 BPM");
    mode->SetString(2, automatic + " <100 BPM");
    mode->SetString(3, automatic + " >100 BPM");
    mode->SetSelection(0);
  }
  dialog->FDeck = deck;
  const float tempo = g_decks[deck] ? g_decks[deck]->GetBPM() : 0.0f;
  wxString shown = "000.0";
  dialog->FBpmAtOpening = tempo;
  if (tempo > 45.0f && tempo < 180.0f) {
    shown = FormatTempoText(tempo);
    // The tempo is read back from its two-decimal text, so an untouched field compares equal on
    // OK. A tempo of 127.996 shows as 128.00 and is stored as 128.0; stored unrounded, it would
    // look like an edit and be forced on the deck.
    dialog->FBpmAtOpening = static_cast<float>(ParseCDouble(shown.utf8_string().c_str()));
  }
  if (auto* field = wxDynamicCast(dialog->FindWindow(kBpmFieldId), wxTextCtrl)) {
    field->SetMaxLength(kBpmFieldMaxLength);
    field->ChangeValue(shown);
  }
  LocalizeDialogButtons(dialog);
  // The field shows the longest tempo it takes (six characters) whole.
  FitControlsToTexts(dialog, {{dialog->FindWindow(kBpmFieldId), "000.00"}});
  // Set before Show, because the dialog's handlers compare themselves with this pointer to know
  // that they serve the tempo dialog.
  g_bpmDialog = dialog;
  dialog->Show();
}

void PressBpmDialogOk() { PressButton(wxID_OK); }

void PressBpmDialogTap() { PressButton(kBpmTapId); }

int IsBpmDialogOpen() { return g_bpmDialog ? 1 : 0; }

void CloseBpmDialog() {
  if (g_bpmDialog) g_bpmDialog->Close(false);
}
