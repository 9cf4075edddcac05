/*
 * Shows a modal dialog whose buttons start the ways of filling the track list, each through a
 * function pointer in an installed service table. RunAddFilesDialog checks that the dialog may
 * open, builds the layout with built-in texts, then replaces these with language texts and fits
 * the window. A button handler runs its service while the dialog is still up and then closes it
 * through Finish. The services must be installed first, since without hasPlaylist the dialog does
 * not open.
 */
#include "dialogs/AddFilesDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dialogs/DialogModal.h"
#include "dialogs/LayoutSizers.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/windows/MainWindowLookup.h"

namespace {

constexpr int kGreetingWidth = 480;

TAddFilesServices g_services;

// Looks the control up by id, so the layout must already be built; an id that isn't found is
// passed over.
void SetLabel(wxWindow* dialog, int id, const char* text) {
  if (wxWindow* control = dialog->FindWindow(id)) control->SetLabel(GetLanguageTextByName(text));
}

}  // namespace

void SetAddFilesServices(const TAddFilesServices* services) {
  g_services = services ? *services : TAddFilesServices{};
}

wxBEGIN_EVENT_TABLE(CEventsAddDialog, wxDialog)
  EVT_BUTTON(kAddFilesButtonId, CEventsAddDialog::OnAddFiles)
  EVT_BUTTON(kAddFolderButtonId, CEventsAddDialog::OnAddFolder)
  EVT_BUTTON(kImportITunesButtonId, CEventsAddDialog::OnImportITunes)
  EVT_BUTTON(kLoadListButtonId, CEventsAddDialog::OnLoadList)
wxEND_EVENT_TABLE()

CEventsAddDialog::CEventsAddDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                   const wxPoint& position, const wxSize& size, long style,
                                   const wxString& name)
    : wxDialog(parent, id, title, position, size, style, name) {}

void CEventsAddDialog::Finish() {
  // EndModal is valid only during a modal run, so a modeless dialog is hidden instead.
  if (IsModal())
    EndModal(wxID_OK);
  else
    Hide();
}

void CEventsAddDialog::OnAddFiles(wxCommandEvent&) {
  if (g_services.addFiles) g_services.addFiles();
  Finish();
}

void CEventsAddDialog::OnAddFolder(wxCommandEvent&) {
  if (g_services.addFolder) g_services.addFolder(0, 0, -1);
  Finish();
}

void CEventsAddDialog::OnImportITunes(wxCommandEvent&) {
  // Returns before Finish, so without a playlist the dialog stays open and the user can choose
  // something else.
  if (!GetMainWindow() || !g_services.hasPlaylist || !g_services.hasPlaylist()) return;
  // Playlist redraw stays off through the import and the closing of the dialog, and is turned on
  // again last. An early return added between the two calls would leave it off.
  if (g_services.enablePlaylistRedraw) g_services.enablePlaylistRedraw(0);
  if (g_services.importITunes) g_services.importITunes();
  Finish();
  if (g_services.enablePlaylistRedraw) g_services.enablePlaylistRedraw(1);
}

void CEventsAddDialog::OnLoadList(wxCommandEvent&) {
  if (g_services.loadList) g_services.loadList(100, 0, -1);
  Finish();
}

wxSizer* BuildAddFilesLayout(wxWindow* parent, bool fit, bool setSizer) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(parent, kAddGreetingId, wxGetTranslation("Add files\nThis may take some time"),
                            wxDefaultPosition, wxSize(kGreetingWidth, -1),
                            wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE),
           0, wxALL, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxButton(parent, kAddFilesButtonId, wxGetTranslation("Add files")), 0, wxALL, 5);
  auto* folder = new wxButton(parent, kAddFolderButtonId, wxGetTranslation("Add folder"));
  // As the default button, it is the one Enter presses.
  folder->SetDefault();
  row->Add(folder, 0, wxALL, 5);
  row->Add(new wxButton(parent, kImportITunesButtonId, wxGetTranslation("Import iTunes Library")), 0, wxALL, 5);
  row->Add(new wxButton(parent, kLoadListButtonId, wxGetTranslation("Add Playlist")), 0, wxALL, 5);
  top->Add(row, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
  return FinishLayout(parent, top, fit, setSizer);
}

wxString AddFilesGreeting(int userData) {
  return GetLanguageTextByName(userData == kAddFilesStartupUserData ? "txt_add_dialog_msg1" : "txt_add_dialog_msg2") +
         GetLanguageTextByName("txt_add_dialog_msg3");
}

void RunAddFilesDialog(int, int userData, int deck) {
  wxWindow* mainWindow = GetMainWindow();
  if (!mainWindow || !g_services.hasPlaylist || !g_services.hasPlaylist()) return;
  // Only the start-up offer depends on the greeting setting; with other user data the dialog opens
  // regardless.
  if (userData == kAddFilesStartupUserData && !IsStartupGreetingEnabled()) return;
  // An active search is stopped before the dialog opens, and only when both the query and the stop
  // service are installed.
  if (g_services.isSearchActive && g_services.isSearchActive() && g_services.stopSearch)
    g_services.stopSearch(-1, -1, deck);
  CEventsAddDialog dialog(mainWindow, wxID_ANY, GetLanguageTextByName("txt_addsongs_title"), wxDefaultPosition,
                          wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
  BuildAddFilesLayout(&dialog, true, true);
  SetLabel(&dialog, kAddFilesButtonId, "txt_add_files");
  SetLabel(&dialog, kAddFolderButtonId, "txt_add_folder");
  SetLabel(&dialog, kImportITunesButtonId, "txt_import_itunes");
  SetLabel(&dialog, kLoadListButtonId, "txt_import_list");
  if (auto* greeting = wxDynamicCast(dialog.FindWindow(kAddGreetingId), wxStaticText)) {
    // A greeting longer than its line goes on over more lines.
    greeting->SetLabel(AddFilesGreeting(userData));
    // Wrap breaks the label's current text, so it has to follow SetLabel; a label set later would
    // lose the line breaks.
    greeting->Wrap(kGreetingWidth);
  }
  // Fitting waits until the final texts are in, because their lengths differ from the built-in
  // ones, and centring waits for the final size.
  FitControlsToTexts(&dialog);
  dialog.CentreOnParent(wxBOTH);
  RunDialogModal(dialog);
}
