/*
 * Builds two tables of callbacks, one for actions on the GUI and one for the scheduler's lists,
 * and InstallChannelEditionServices hands both over. The callbacks look up decks, sliders and zone
 * lists at the moment of the call, so they keep no control pointers across a change of skin. A
 * request from another thread reaches them in two steps: WakeGuiThread posts a command event to
 * the main window, and ProcessGuiSyncQueue then works on the GUI thread. g_wakeWindow is the state
 * shared between the threads.
 */
#include "app/main/ChannelEditionServices.h"

#include <wx/event.h>
#include <wx/window.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/AutoMix.h"
#include "app/handlers/LibraryHandlers.h"
#include "app/handlers/MixerHandlers.h"
#include "app/main/VenueEdition.h"
#include "audio/deck/SoundSource.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "channel/ChannelCommandServer.h"
#include "channel/ChannelZones.h"
#include "channel/ChannelCoresValues.h"
#include "channel/GuiSyncQueue.h"
#include "channel/SchedulerRequests.h"
#include "common/DebugLog.h"
#include "library/CQVAbstractList.h"
#include "library/SongTagInfo.h"
#include "library/TQVListElement.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CSpecialLHFlow.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/loading/QVSkinCatalogue.h"
#include "skin/loading/SkinLoader.h"
#include "video/OverlayPagesOutput.h"

namespace {

// Written on the GUI thread, read by the server's worker when it wakes us.
std::atomic<wxEvtHandler*> g_wakeWindow{nullptr};

// wxQueueEvent may be called from any thread and takes ownership of the event, so nothing is
// deleted here. Before a window is set, and after it is cleared, the wake is simply dropped.
void WakeGuiThread() {
  wxEvtHandler* window = g_wakeWindow.load();
  if (window) wxQueueEvent(window, new wxCommandEvent(wxEVT_MENU, kMainWindowGuiSyncCommand));
}

// Decks other than 0 and 1 give null, and so may an empty slot in g_decks; callers test the result
// before use.
CSoundSource* Deck(int deck) { return deck == 0 || deck == 1 ? g_decks[deck] : nullptr; }

// Network values never leave a slider's own range.
void SetSlider(const char* name, int deck, int value) {
  // On a slider that runs from 0 to 100, for example, a value of 150 is set as 100 and -5 as 0.
  if (!g_mainWindow) return;
  if (auto* slider = FindSkinControlAs<CQVSlider>(name, deck))
    slider->SetValue(std::clamp(value, slider->GetMin(), slider->GetMax()), 1);
}

// Also 0 when there is no window or no crossfader, which a caller cannot tell from a slider
// standing at 0.
int GetCrossfader() {
  if (!g_mainWindow) return 0;
  auto* slider = FindSkinControlAs<CQVSlider>("crossfader", -1);
  return slider ? slider->GetValue() : 0;
}

void ChangeSkin(const char* name) {
  // Only a skin the catalogue lists, by its key or its name.
  const QVSkinCatalogue* catalogue = GetSkinCatalogue();
  if (!catalogue || !g_mainWindow) return;
  std::string path;
  // The key is tried first and names are compared only when no key fits. The loop does not stop at
  // a match, so of several entries with the same name the last one wins.
  if (!catalogue->FindByKey(name, &path, nullptr, nullptr, nullptr)) {
    for (const auto& entry : catalogue->Entries())
      if (entry.second.FSkinName == name) path = entry.second.FPath;
  }
  // An empty path means that neither key nor name matched; the current skin then stays.
  if (path.empty()) {
    DebugLog("ChangeSkin: no skin named '%s'", name);
    return;
  }
  LoadSkin(path.c_str(), g_mainWindow);
}

TGuiSyncActions Actions() {
  TGuiSyncActions a;
  a.showMainWindow = [](int show) {
    if (g_mainWindow) g_mainWindow->Show(show != 0);
  };
  a.closeMainWindow = [] {
    // Close(false) lets the window's close handler refuse, as it can when the user closes the
    // window.
    if (g_mainWindow) g_mainWindow->Close(false);
  };
  a.raiseMainWindow = [] {
    if (!g_mainWindow) return;
    // Shown first, because raising a hidden window would not bring it into view.
    g_mainWindow->Show(true);
    g_mainWindow->Raise();
  };
  a.changeSkin = &ChangeSkin;
  a.getCrossfader = &GetCrossfader;
  a.setCrossfader = [](int value) { SetSlider("crossfader", -1, value); };
  a.restartDeck = [](int deck) {
    if (CSoundSource* source = Deck(deck)) source->CuePlay();
  };
  a.setDeckPlay = [](int deck, int state) {
    if (CSoundSource* source = Deck(deck)) source->PlayPause(state);
  };
  a.setDeckSlider = [](const char* name, int deck, int value) {
    // The caller names the slider, and the deck is held to 0 or 1 as in Deck(), so -1 cannot reach
    // a control that belongs to no deck.
    if (deck == 0 || deck == 1) SetSlider(name, deck, value);
  };
  a.autoMixSkip = [](int deck) { AutoMixSkip(0, 0, deck); };
  a.setAutoMix = [](int on) {
    // Setting the button's state is separate from the action: OnAutoDjPress is called directly and
    // so runs even when the skin has no such button.
    if (auto* button = FindSkinControlAs<CQVButton>("autodj", -1)) button->SetState(on, 0);
    OnAutoDjPress(on, 0, -1);
  };
  a.setMicOnAir = [](int value) { OnMicOnAirPress(value, -1, -1); };
  a.setMicTalkOver = [](int value) { OnTalkOverPress(value, -1, -1); };
  a.setMicGain = [](int value) { OnMicGainChange(value, -1, -1); };
  a.setMicEffect = [](int slot, int on) {
    if (g_micChannel) g_micChannel->SetEffectOn(slot, on, 1);
  };
  a.readTrackList = &readOutTrackList;
  a.readMediaClipLibrary = &readOutMediaClipLibrary;
  a.readProfiles = &readOutProfiles;
  a.playNowClip = [](const char* uid, int now, int zone, const char* source, int fade) {
    playNowLHClip(uid, now, zone, source, fade);
  };
  a.insertClip = [](const char* uid, int index, int zone, const char* source, int fade) {
    insertLHClipInPlaylist(uid, index, zone, source, fade);
  };
  a.editZonePlaylist = &EditZonePlaylist;
  a.rereadOverlay = [](int clear, int playSoon) {
    // The line is logged only when the request reports success.
    if (RequestOverlayPagesRead(0, clear, playSoon)) DebugLog("overlay pages: schedule read again");
  };
  a.playFileNow = [](const char* path) { PlayFileNowInDeck(wxString::FromUTF8(path)); };
  a.applyRouting = [](const TLHAudioRouting& routing) { ApplyLHAudioRouting(routing, 0); };
  a.wakeGuiThread = &WakeGuiThread;
  return a;
}

// The scheduler's documents fill the zone's own lists.
void InsertZoneClip(int zone, int slot, int index, const TLHMediaClip& clip, int newFlag) {
  CQVAbstractList* list = GetZoneList(slot, zone);
  // Without a list for this zone and slot the clip is dropped silently; hasZoneLists lets the
  // caller find out beforehand.
  if (!list) return;
  wxString columns[kListColumnCount];
  columns[kColumnTitle] = wxString::FromUTF8(clip.title);
  columns[kColumnArtist] = wxString::FromUTF8(clip.artist);
  columns[kColumnBPM] = wxString::FromUTF8(clip.bpmText);
  columns[kColumnYear] = wxString::FromUTF8(clip.year);
  // A negative first genre leaves the genre column empty, while all three genre numbers still go
  // to the list below.
  if (clip.genre[0] >= 0) columns[kColumnGenre] = GetGenreName(clip.genre[0]);
  columns[kColumnFileName] = wxString::FromUTF8(clip.fileName);
  TQVClipDisplay display;
  display.FValues.FValues[0] = -1;
  display.FValues.FValues[1] = 5;
  display.FValues.FValues[2] = 5;
  display.FValues.FGain = clip.gainDb;
  display.FValues.FBPM = clip.bpm;
  display.FValues.FStart = clip.startMs;
  display.FValues.FFinish = clip.finishMs;
  display.FColour = wxColour(clip.red, clip.green, clip.blue);
  list->InsertElementFromFields(columns, clip.genre[0], clip.genre[1], clip.genre[2], index,
                                clip.explicitFlag, newFlag, wxString::FromUTF8(clip.sourceText),
                                clip.fade, &display, wxString());
}

// The window is tested before the control is looked up. Null also stands for a skin without a
// "flow" control, and each caller handles it.
CSpecialLHFlow* ProfileFlow() {
  return g_mainWindow ? FindSkinControlAs<CSpecialLHFlow>("flow", -1) : nullptr;
}

TSchedulerListSink ListSink() {
  TSchedulerListSink k;
  // All three lists must exist: a zone with a library and a temporary list but no auto mix list
  // still answers 0.
  k.hasZoneLists = [](int zone) {
    return GetZoneList(kLHLibrarySlot, zone) && GetZoneList(kLHTempSlot, zone) &&
                   GetZoneList(kLHAutoMixSlot, zone)
               ? 1
               : 0;
  };
  k.clearList = [](int zone, int slot) {
    if (CQVAbstractList* list = GetZoneList(slot, zone)) list->Clear();
  };
  k.insertClip = &InsertZoneClip;
  k.listHasPath = [](int zone, int slot, const char* path) {
    CQVAbstractList* list = GetZoneList(slot, zone);
    // Index 0 is a hit on the first row, so the test is for 0 or more rather than for nonzero. A
    // zone without the list answers 0, as if the path were absent.
    return list && list->FindElementByPath(wxString::FromUTF8(path)) >= 0 ? 1 : 0;
  };
  k.isPlayableFile = [](const char* path) { return IsPlayableMediaFile(wxString::FromUTF8(path), 1); };
  k.refreshZonePlaylists = &RefreshZonePlaylists;
  k.beginProfiles = [](int) {
    // Answers 0 when there is no flow to fill. The flow is looked up again for each item, so a
    // pointer does not have to outlive this call.
    CSpecialLHFlow* flow = ProfileFlow();
    if (!flow) return 0;
    flow->Refresh();
    return 1;
  };
  k.addProfileItem = [](int, const TLHProfile& p) {
    if (CSpecialLHFlow* flow = ProfileFlow())
      flow->AddItem(-1, p.isProfile ? "Profile" : "Playlist", wxString::FromUTF8(p.name),
                    wxString::FromUTF8(p.uid), wxString(), p.startSeconds, p.finishSeconds, p.dayOfWeek,
                    p.maximumOverrideSeconds);
  };
  k.removeClip = [](int zone, int slot, int index) {
    CQVAbstractList* list = GetZoneList(slot, zone);
    if (!list) return;
    // A selection would make the list drop every selected row instead.
    list->SelectAll(1);
    list->RemoveElement(index, 0);
  };
  k.showFirstProfileItem = [](int) {
    // Does nothing when the flow has gone since the items were added.
    if (CSpecialLHFlow* flow = ProfileFlow()) flow->SetCurrentSlide(0);
  };
  k.playLoadedDeckNow = [] { PlayLoadedDeckNow(); };
  k.autoMixSkip = [](int deck) { AutoMixSkip(0, 0, deck); };
  return k;
}

}  // namespace

void InstallChannelEditionServices() {
  const TGuiSyncActions actions = Actions();
  SetGuiSyncActions(&actions);
  const TSchedulerListSink sink = ListSink();
  SetSchedulerListSink(&sink);
}

// Null tears down in a fixed order: the server, then the venue edition, and the wake pointer last,
// so that wakes sent during the stop still have a target. It has to come before the window is
// destroyed, because WakeGuiThread posts to a raw pointer.
void SetChannelEditionWindow(wxWindow* mainWindow) {
  if (!mainWindow) {
    StopChannelCommandServer();
    StopVenueEdition();
    g_wakeWindow.store(nullptr);
    return;
  }
  // The server starts with the venue edition, once its cores file is read.
  g_wakeWindow.store(mainWindow);
}

void ProcessGuiSyncQueue() { GuiSyncActionProcessRequestCallback(nullptr, 0); }
