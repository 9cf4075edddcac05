#pragma once
// The karaoke singers list: a small floating window holding the singers
// queue. Tracks dropped from the system's own lists are given a singer's
// name; "Load next singer" loads the first singer's song into a free deck.
// Every change of the queue puts the next singers on the video output.
// GUI thread only.
#include <wx/frame.h>

#include "dialogs/KaraokeSingersQueue.h"

class wxListCtrl;

// What the list needs of the decks and the track lists, lent by the
// program's entry (an entry left null: the deck is never busy, nothing
// loads, no track drops arrive).
struct TKaraokeSingersServices {
  // 1 while the deck plays a song longer than kKaraokeBusySongFrames.
  int (*isDeckBusy)(int deck) = nullptr;
  // 1 when the deck accepted the load.
  int (*loadIntoDeck)(const TKaraokeSinger& singer, int deck) = nullptr;
  // Makes window a drop target for tracks of the system's lists; each
  // dropped track comes to onTrack with the frame.
  void (*attachTrackDrop)(wxWindow* window, wxWindow* frame,
                          void (*onTrack)(wxWindow* frame, const TKaraokeSinger& track)) = nullptr;
};
void SetKaraokeSingersServices(const TKaraokeSingersServices* services);

class QVKaraokeSingersListFrame : public wxFrame {
 public:
  enum { kIdTitle = 10115, kIdList, kIdLoadNext, kIdMoveUp, kIdMoveDown, kIdRemove, kIdClear };

  QVKaraokeSingersListFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                            const wxSize& size, long style);
  // Clears the one-frame slot too: the main window destroys its children
  // without closing them.
  ~QVKaraokeSingersListFrame() override;

  QVKaraokeSingersQueue& GetQueue() { return FQueue; }
  wxListCtrl* GetListView() const { return FListView; }
  int GetSelectedRow() const;
  // Refills the list view (the selection moved by selectionShift) and hands
  // the video text items over.
  void RefreshList(int selectionShift);
  // The button's action by its id.
  void RunButton(int id);
  // A dropped track: asks for the singer's name; an empty name adds nothing.
  void AddSinger(const TKaraokeSinger& track);

 private:
  void OnButton(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void LoadNextSinger();

  QVKaraokeSingersQueue FQueue;
  wxListCtrl* FListView = nullptr;
};

// The `karaoke_singers` control callback: creates the frame on first use,
// then shows and raises it.
void OnKaraokeSingersClick(int value, int userData, int deck);
// The one frame, null until first opened.
QVKaraokeSingersListFrame* GetKaraokeSingersListFrame();
// Shutdown: destroys the frame and clears the slot.
void DestroyKaraokeSingersListFrame();
