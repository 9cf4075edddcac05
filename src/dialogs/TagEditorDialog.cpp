/*
 * Shows a modal editor for the tags of one song row and carries the accepted edits to the song
 * database, the MP3 file and the row's owner. The row comes in and goes out through callbacks in
 * g_tagEditorServices, so SetTagEditorServices has to run first; without a row reader the editor
 * doesn't open. RunTagEditorDialog builds the layout, fills the fields by control id, reads them
 * back after the modal run and lets ApplyTagEdits merge them into the row. The resulting bit mask
 * decides whether anything is stored and tells the MP3 writer which tags to replace.
 */
#include "dialogs/TagEditorDialog.h"

#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "analysis/KeyIndex.h"
#include "common/SongDatabase.h"
#include "common/WxText.h"
#include "dialogs/CCatchEventsDialog.h"
#include "dialogs/DialogModal.h"
#include "dialogs/LayoutSizers.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/windows/MainWindowLookup.h"
#include "skin/windows/StandardDialogs.h"

// The position in this table is also the position in the key list, so FindTagKeyEntry, the combo
// box and ApplyTagEdits rely on the same order. For example "08m/Am" is entry 13 in all three. The
// number of entries must match kTagKeyEntryCount.
const char* const TagKeyEntries[kTagKeyEntryCount] = {
    "-",      "11/A",    "06/Bb",   "01/B",    "08/C",    "03/Db",   "10/D",    "05/Eb",   "12/E",
    "07/F",   "02/Gb",   "09/G",    "04/Ab",   "08m/Am",  "03m/Bbm", "10m/Bm",  "05m/Cm",  "12m/Dbm",
    "07m/Dm", "02m/Ebm", "09m/Em",  "04m/Fm",  "11m/Gbm", "06m/Gm",  "01m/Abm"};

namespace {

TTagEditorServices g_tagEditorServices;
// Both are set by each BuildSongInfoLayout call and refer to the latest layout. The sizers are
// owned by that layout's top sizer, so these pointers must not be used to delete them.
wxSizer* g_fileNameBox = nullptr;
wxSizer* g_tagInfoBox = nullptr;

// One label and its field in a row; the label right-aligned when asked.
void AddLabelled(wxWindow* parent, wxSizer* row, int labelId, const char* label, int labelWidth, bool right,
                 wxWindow* field) {
  // Without wxST_NO_AUTORESIZE a label would shrink or grow to its text on SetLabel, losing the
  // common column width and the room that right alignment needs.
  long style = wxST_NO_AUTORESIZE | (right ? wxALIGN_RIGHT : 0);
  row->Add(new wxStaticText(parent, labelId, wxGetTranslation(label), wxDefaultPosition, wxSize(labelWidth, -1),
                            style),
           0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  row->Add(field, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
}

wxTextCtrl* Field(wxWindow* parent, int id, int width, int height = -1, long style = 0) {
  return new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(width, height), style);
}

// A missing control, or one that isn't a text field, reads as empty text.
wxString FieldText(wxWindow* dialog, int id) {
  auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
  return field ? field->GetValue() : wxString();
}

void SetFieldText(wxWindow* dialog, int id, const wxString& text) {
  // ChangeValue, unlike SetValue, sends no text event, so filling the fields doesn't look like
  // typing.
  if (auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id))) field->ChangeValue(text);
}

void SetTagLabel(wxWindow* dialog, int id, const char* text) {
  if (wxWindow* control = dialog->FindWindow(id)) control->SetLabel(GetLanguageTextByName(text));
}

void RelabelBox(wxSizer* sizer, const char* text) {
  // The cast also covers a null sizer: it yields null and nothing is relabelled.
  if (auto* box = dynamic_cast<wxStaticBoxSizer*>(sizer)) box->GetStaticBox()->SetLabel(GetLanguageTextByName(text));
}

void ShowSavingError(const wxString& path) {
  ShowMessageBox(GetLanguageTextByName("txt_tag_saving_error") + "\n" + path, wxString());
}

// Files the key as a number under the name GetFullFileName derives from the row's path. It reads
// row.key, so the edits must already be merged into the row.
void StoreKeyInSongDatabase(const TTagEditorRow& row) {
  wxString name;
  GetFullFileName(row.path, name);
  const int key = KeyIndexFromName(row.key.mb_str(wxConvLibc).data());
  UpdateSongRecord(name, [key](TQVSongRecord& record) { record.FPitchKey = key; });
}

}  // namespace

// Keeps its own copy of the struct, so the caller's need not outlive the call. Null resets the
// callbacks, after which the editor no longer opens.
void SetTagEditorServices(const TTagEditorServices* services) {
  g_tagEditorServices = services ? *services : TTagEditorServices{};
}

wxSizer* TagFileNameBoxSizer() { return g_fileNameBox; }
wxSizer* TagInfoBoxSizer() { return g_tagInfoBox; }

wxSizer* BuildSongInfoLayout(wxWindow* parent, bool fit, bool setSizer) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* fileBox = new wxStaticBoxSizer(wxHORIZONTAL, parent, wxGetTranslation("Filename"));
  fileBox->Add(Field(fileBox->GetStaticBox(), kTagPathId, 410, -1, wxTE_READONLY), 0, wxALL, 3);
  top->Add(fileBox, 0, wxEXPAND | wxALL, 5);

  auto* infoBox = new wxStaticBoxSizer(wxVERTICAL, parent, wxGetTranslation("Tag info"));
  // The fields are children of the static box rather than of the dialog. FindWindow searches
  // descendants, so they are still found by id from the dialog.
  wxWindow* box = infoBox->GetStaticBox();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  AddLabelled(box, row, kTagTitleLabelId, "Title", 60, false, Field(box, kTagTitleId, 340));
  infoBox->Add(row);
  row = new wxBoxSizer(wxHORIZONTAL);
  AddLabelled(box, row, kTagArtistLabelId, "Artist", 60, false, Field(box, kTagArtistId, 340));
  infoBox->Add(row);
  row = new wxBoxSizer(wxHORIZONTAL);
  AddLabelled(box, row, kTagAlbumLabelId, "Album", 60, false, Field(box, kTagAlbumId, 230));
  wxArrayString keys;
  // The list is created without wxCB_SORT, which would break the match between list position and
  // table index.
  for (const char* entry : TagKeyEntries) keys.Add(entry);
  AddLabelled(box, row, kTagKeyLabelId, "Key", 40, true,
              new wxComboBox(box, kTagKeyId, wxEmptyString, wxDefaultPosition, wxSize(50, -1), keys,
                             wxCB_DROPDOWN | wxCB_READONLY));
  infoBox->Add(row);
  row = new wxBoxSizer(wxHORIZONTAL);
  AddLabelled(box, row, kTagTrackLabelId, "Track", 60, false, Field(box, kTagTrackId, 50));
  AddLabelled(box, row, kTagYearLabelId, "Year", 40, true, Field(box, kTagYearId, 50));
  AddLabelled(box, row, kTagGenreLabelId, "Genre", 40, true, Field(box, kTagGenreId, 120));
  infoBox->Add(row);
  row = new wxBoxSizer(wxHORIZONTAL);
  AddLabelled(box, row, kTagCommentLabelId, "Comment", 60, false,
              Field(box, kTagCommentId, 340, 60, wxTE_MULTILINE));
  infoBox->Add(row);
  top->Add(infoBox, 0, wxEXPAND | wxALL, 5);

  top->Add(MakeOkCancelRow(parent, wxGetTranslation("Update")), 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);

  g_fileNameBox = fileBox;
  g_tagInfoBox = infoBox;
  return FinishLayout(parent, top, fit, setSizer);
}

// Ignores case, so "08M/AM" gives 13. A key outside the table gives -1, which is also what a combo
// box without a selection reports.
int FindTagKeyEntry(const wxString& key) {
  for (int i = 0; i < kTagKeyEntryCount; ++i)
    if (key.IsSameAs(TagKeyEntries[i], false)) return i;
  return -1;
}

// Accepts an optional leading sign followed by digits. Empty text passes too, so a number can be
// cleared: "" and "+12" are accepted, "-" and "3/12" are not.
bool IsTagNumberText(const wxString& text) {
  size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  if (i == 1 && text.length() == 1) return false;  // a sign alone is no number
  for (; i < text.length(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Merges the edits into row and returns one bit for each column that changed, 0 when none did. A
// bad number is dropped silently: with track "3" edited to "3/12", row keeps "3" and kTagEditTrack
// stays clear.
unsigned ApplyTagEdits(const TTagEditorRow& edited, int keyChoice, int keyAtOpening, TTagEditorRow& row) {
  unsigned changed = 0;
  auto take = [&changed](const wxString& text, wxString& column, bool numeric, unsigned bit) {
    if (text == column) return;
    if (numeric && !IsTagNumberText(text)) return;
    column = text;
    changed |= bit;
  };
  take(edited.title, row.title, false, kTagEditTitle);
  take(edited.artist, row.artist, false, kTagEditArtist);
  take(edited.album, row.album, false, kTagEditAlbum);
  take(edited.track, row.track, true, kTagEditTrack);
  take(edited.year, row.year, true, kTagEditYear);
  take(edited.genre, row.genre, false, kTagEditGenre);
  take(edited.comment, row.comment, false, kTagEditComment);
  // Compares list positions, not texts. A key unknown to the table opens as -1 and, left alone, is
  // still -1, so its original text survives.
  if (keyChoice != keyAtOpening && keyChoice >= 0 && keyChoice < kTagKeyEntryCount) {
    row.key = TagKeyEntries[keyChoice];
    changed |= kTagEditKey;
  }
  return changed;
}

void RunTagEditorDialog(int, int, int) {
  wxWindow* mainWindow = GetMainWindow();
  TTagEditorRow row;
  int index = -1;
  // The order of the tests matters: the reader is checked before it is called, and it fills index
  // and row only for use further down.
  if (!mainWindow || !g_tagEditorServices.readCursorRow || !g_tagEditorServices.readCursorRow(&index, &row)) return;

  CCatchEventsDialog dialog(mainWindow, wxID_ANY, GetLanguageTextByName("txt_taginfo"), wxDefaultPosition,
                            wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
  // Must come before the RelabelBox calls, which work on the two box sizers this call stores.
  BuildSongInfoLayout(&dialog, true, true);
  RelabelBox(g_fileNameBox, "txt_tag_filename");
  RelabelBox(g_tagInfoBox, "txt_taginfo");
  static const struct {
    int id;
    const char* text;
  } kLabels[] = {{kTagTitleLabelId, "txt_tag_title"},   {kTagArtistLabelId, "txt_tag_artist"},
                 {kTagAlbumLabelId, "txt_tag_album"},   {kTagKeyLabelId, "txt_tag_key"},
                 {kTagTrackLabelId, "txt_tag_track"},   {kTagYearLabelId, "txt_tag_year"},
                 {kTagGenreLabelId, "txt_tag_genre"},   {kTagCommentLabelId, "txt_tag_comment"},
                 {wxID_OK, "txt_update"},               {wxID_CANCEL, "txt_cancel"}};
  for (const auto& label : kLabels) SetTagLabel(&dialog, label.id, label.text);
  // Runs after the translated labels are set, since their lengths determine the fit, and before
  // centring, which needs the final size.
  FitControlsToTexts(&dialog);
  dialog.CentreOnParent(wxBOTH);

  SetFieldText(&dialog, kTagPathId, row.path);
  SetFieldText(&dialog, kTagTitleId, row.title);
  SetFieldText(&dialog, kTagArtistId, row.artist);
  SetFieldText(&dialog, kTagAlbumId, row.album);
  SetFieldText(&dialog, kTagTrackId, row.track);
  SetFieldText(&dialog, kTagYearId, row.year);
  SetFieldText(&dialog, kTagGenreId, row.genre);
  SetFieldText(&dialog, kTagCommentId, row.comment);
  auto* keyList = dynamic_cast<wxComboBox*>(dialog.FindWindow(kTagKeyId));
  const int keyAtOpening = FindTagKeyEntry(row.key);
  if (keyList && keyAtOpening >= 0) keyList->SetSelection(keyAtOpening);

  const int answer = RunDialogModal(dialog);
  if (answer == wxID_CANCEL || answer == wxID_NO) return;

  TTagEditorRow edited;
  edited.title = FieldText(&dialog, kTagTitleId);
  edited.artist = FieldText(&dialog, kTagArtistId);
  edited.album = FieldText(&dialog, kTagAlbumId);
  edited.track = FieldText(&dialog, kTagTrackId);
  edited.year = FieldText(&dialog, kTagYearId);
  edited.genre = FieldText(&dialog, kTagGenreId);
  edited.comment = FieldText(&dialog, kTagCommentId);
  const int keyChoice = keyList ? keyList->GetSelection() : keyAtOpening;
  const unsigned changed = ApplyTagEdits(edited, keyChoice, keyAtOpening, row);
  // Leaves before the file, the database or the row's owner is touched.
  if (!changed) return;

  // Checked before the first store, so a file that has vanished leaves the database record and the
  // owner's row as they were.
  if (!wxFileName::FileExists(row.path)) {
    ShowSavingError(row.path);
    return;
  }
  StoreKeyInSongDatabase(row);
  // ".MP3" is as much an MP3 as ".mp3".
  if (wxFileName(row.path).GetExt().IsSameAs("mp3", false)) {
    // Only what the user changed: a text the row never read (a row built
    // from the file name) must not replace the file's own.
    if (!g_tagEditorServices.saveMp3Tags || !g_tagEditorServices.saveMp3Tags(row, changed)) {
      ShowSavingError(row.path);
      return;
    }
  } else {
    ShowSavingError(row.path);
  }
  // Hands the merged row back under the index readCursorRow gave. A failed MP3 save has returned
  // above, so its edits don't reach the owner.
  if (g_tagEditorServices.writeRow) g_tagEditorServices.writeRow(index, row);
}
