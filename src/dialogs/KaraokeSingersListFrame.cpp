/*
 * Keeps a queue of singers in a floating window and carries every change of it to the list view
 * and the video output. Drops arrive through OnTrackDropped and AddSinger, button presses through
 * OnButton and RunButton; both paths change FQueue first and then call RefreshList, which rebuilds
 * the rows and the video text from it. The queue is the master copy, so code that changes it
 * through GetQueue has to call RefreshList as well. One frame sits in g_singersListFrame; a user's
 * close hides it, and a forced close or its destructor empties the slot.
 */
#include "dialogs/KaraokeSingersListFrame.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/DebugLog.h"
#include "dialogs/LayoutSizers.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/windows/MainWindowLookup.h"
#include "skin/windows/StandardDialogs.h"

namespace {

// Starts with every entry null, so each use below tests its entry first.
TKaraokeSingersServices g_singersServices;
QVKaraokeSingersListFrame* g_singersListFrame = nullptr;

wxSizer* BuildKaraokeSingersListLayout(wxWindow* parent, bool fit, bool setSizer) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(parent, QVKaraokeSingersListFrame::kIdTitle, "Karaoke Singers List"), 0,
           wxALL, 5);
  // Proportion 1 gives the list all spare height when the window grows. The constructor finds this
  // control again by its id, so the two must stay in step.
  top->Add(new wxListCtrl(parent, QVKaraokeSingersListFrame::kIdList, wxDefaultPosition, wxSize(-1, 180),
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxSUNKEN_BORDER),
           1, wxEXPAND | wxLEFT | wxRIGHT, 5);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  static const struct {
    int id;
    const char* label;
  } kButtons[] = {{QVKaraokeSingersListFrame::kIdLoadNext, "Load next singer"},
                  {QVKaraokeSingersListFrame::kIdMoveUp, "Move Up"},
                  {QVKaraokeSingersListFrame::kIdMoveDown, "Move Down"},
                  {QVKaraokeSingersListFrame::kIdRemove, "Remove"},
                  {QVKaraokeSingersListFrame::kIdClear, "Clear"}};
  for (const auto& b : kButtons) row->Add(new wxButton(parent, b.id, b.label), 0, wxALL, 5);
  top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL);
  return FinishLayout(parent, top, fit, setSizer);
}

// A plain function, since the drop service takes a function pointer; the frame comes back as a
// wxWindow, and the cast ignores null or another kind of window.
void OnTrackDropped(wxWindow* frame, const TKaraokeSinger& track) {
  if (auto* singers = dynamic_cast<QVKaraokeSingersListFrame*>(frame)) singers->AddSinger(track);
}

}  // namespace

void SetKaraokeSingersServices(const TKaraokeSingersServices* services) {
  // The table is copied, so the caller's may go away. Install it before the frame is first opened:
  // the constructor reads attachTrackDrop once, while the deck entries are read at each load.
  g_singersServices = services ? *services : TKaraokeSingersServices();
}

QVKaraokeSingersListFrame::QVKaraokeSingersListFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                                                     const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
  BuildKaraokeSingersListLayout(this, true, true);
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  Refresh();
  FListView = dynamic_cast<wxListCtrl*>(FindWindow(kIdList));
  if (!FListView) {
    DebugLog("error: listCtrl not found");
    return;
  }
  FListView->AppendColumn("#", wxLIST_FORMAT_RIGHT, 40);
  FListView->AppendColumn("Singer", wxLIST_FORMAT_LEFT, 115);
  FListView->AppendColumn("Song", wxLIST_FORMAT_LEFT, 260);
  if (g_singersServices.attachTrackDrop) {
    // The list view covers much of the frame, so both are made drop targets; a drop on either
    // reaches the same handler.
    g_singersServices.attachTrackDrop(this, this, &OnTrackDropped);
    g_singersServices.attachTrackDrop(FListView, this, &OnTrackDropped);
  }
  // Button events are command events and travel up from the buttons, so one binding on the frame
  // serves all five.
  Bind(wxEVT_BUTTON, &QVKaraokeSingersListFrame::OnButton, this);
  Bind(wxEVT_CLOSE_WINDOW, &QVKaraokeSingersListFrame::OnClose, this);
  RefreshList(0);
}

QVKaraokeSingersListFrame::~QVKaraokeSingersListFrame() {
  // The comparison keeps the end of some other instance from clearing the slot of the current one.
  if (g_singersListFrame == this) g_singersListFrame = nullptr;
}

int QVKaraokeSingersListFrame::GetSelectedRow() const {
  return FListView ? static_cast<int>(FListView->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) : -1;
}

void QVKaraokeSingersListFrame::RefreshList(int selectionShift) {
  if (!FListView) return;
  // Read before DeleteAllItems, which takes the selection away with the rows.
  const int selected = GetSelectedRow();
  FListView->Freeze();
  FListView->DeleteAllItems();
  for (int k = 0; k < FQueue.GetCount(); ++k) {
    const TKaraokeSinger& s = FQueue.At(k);
    FListView->InsertItem(k, wxString::Format("%d", k + 1));
    FListView->SetItem(k, 1, s.singer);
    FListView->SetItem(k, 2, s.artist + " - " + s.title);
  }
  FListView->Thaw();
  // The shift lets the selection follow a moved singer: with row 2 selected, Move Up swaps entries
  // 2 and 1 and passes -1, so row 1 is selected. After Remove the shift is 0, so the following
  // singer is selected; when the last of three rows goes, row 2 is out of range and nothing is.
  const int row = selected + selectionShift;
  if (selected >= 0 && row >= 0 && row < FQueue.GetCount())
    FListView->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  // A new array every time: the one the render thread draws is never touched.
  SetVideoTextItems(BuildKaraokeTextItems(FQueue), 1);
}

void QVKaraokeSingersListFrame::AddSinger(const TKaraokeSinger& track) {
  const wxString name = ShowTextEntryDialog("Singer's name", "Please enter the singer's name", "", this, -1, -1, 1);
  if (name.empty()) return;
  TKaraokeSinger singer = track;
  singer.singer = name;
  FQueue.Append(singer);
  RefreshList(0);
}

void QVKaraokeSingersListFrame::LoadNextSinger() {
  if (FQueue.GetCount() < 1) return;
  // Without the service both decks count as free, and ChooseKaraokeDeck then gives deck 0.
  const int busyA = g_singersServices.isDeckBusy ? g_singersServices.isDeckBusy(0) : 0;
  const int busyB = g_singersServices.isDeckBusy ? g_singersServices.isDeckBusy(1) : 0;
  const int deck = ChooseKaraokeDeck(busyA, busyB);
  // The singer stays queued unless the deck took the song (a refused or
  // cancelled load must not lose the singer).
  if (!g_singersServices.loadIntoDeck || !g_singersServices.loadIntoDeck(FQueue.At(0), deck)) return;
  // Removal waits for the load to return because loadIntoDeck was given a reference to this very
  // entry.
  FQueue.RemoveFirst();
  RefreshList(0);
}

void QVKaraokeSingersListFrame::RunButton(int id) {
  // This is -1 when no row is selected; the queue's methods refuse that index and return 0, so the
  // buttons then do nothing.
  const int selected = GetSelectedRow();
  switch (id) {
    case kIdLoadNext:
      LoadNextSinger();
      break;
    case kIdMoveUp:
      if (FQueue.MoveUp(selected)) RefreshList(-1);
      break;
    case kIdMoveDown:
      if (FQueue.MoveDown(selected)) RefreshList(+1);
      break;
    case kIdRemove:
      if (FQueue.Remove(selected)) RefreshList(0);
      break;
    case kIdClear:
      if (!ShowConfirmDialog(GetLanguageTextByName("txt_confirm_clear_list"),
                             GetLanguageTextByName("txt_confirm_clear")))
        break;
      FQueue.Clear();
      // With an empty queue this hands over an empty item array, which takes the heading and names
      // off the video.
      RefreshList(0);
      break;
    default:
      break;
  }
}

void QVKaraokeSingersListFrame::OnButton(wxCommandEvent& event) {
  RunButton(event.GetId());
  event.Skip();
}

void QVKaraokeSingersListFrame::OnClose(wxCloseEvent& event) {
  if (!event.CanVeto()) {
    // Cleared at once, since Destroy may delete the frame later and nobody should pick it up in
    // between.
    if (g_singersListFrame == this) g_singersListFrame = nullptr;
    Destroy();
    return;
  }
  // Hidden, not destroyed: the queue lasts until the program ends.
  event.Veto();
  Hide();
}

void OnKaraokeSingersClick(int, int, int) {
  wxWindow* mainWindow = GetMainWindow();
  if (!mainWindow) return;
  if (!g_singersListFrame) {
    g_singersListFrame = new QVKaraokeSingersListFrame(
        mainWindow, wxID_ANY, "Singers list", wxDefaultPosition, wxDefaultSize,
        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN);
    // Done at creation only, so a hidden window comes back where the user left it.
    g_singersListFrame->CentreOnParent(wxBOTH);
  }
  g_singersListFrame->Show();
  g_singersListFrame->Raise();
}

QVKaraokeSingersListFrame* GetKaraokeSingersListFrame() { return g_singersListFrame; }

void DestroyKaraokeSingersListFrame() {
  if (!g_singersListFrame) return;
  // Forcing the close makes the event non-vetoable, so OnClose destroys the frame instead of
  // hiding it.
  g_singersListFrame->Close(true);
  g_singersListFrame = nullptr;
}
