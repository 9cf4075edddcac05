/*
 * Keeps a table of zones, each with its list slots, flow state, texts and a borrowed player, and
 * offers functions that work on them by zone and slot number. Zone resolves -1 to the current zone
 * and refuses numbers out of range, so the functions built on it answer with a default instead.
 * Playback takes clips from a zone's automix list through NextZoneClip, and the status reports
 * write the history and send feedback. The reserved lists have to be created by LHInitChannels
 * before clips or history can flow through them.
 */
#include "channel/ChannelZones.h"

#include <wx/filefn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "audio/deck/SoundSource.h"
#include "channel/CQVZonePlayer.h"
#include "channel/ChannelServices.h"
#include "channel/SchedulerRequests.h"
#include "common/DebugLog.h"
#include "common/QVPreferences.h"
#include "library/CQVAbstractList.h"
#include "library/CQVPlaylist.h"
#include "library/TQVListElement.h"

// The order is the contract with TLHAudioRouting: FValues[i] is stored under key i, so a key moved
// here must move in the default block too.
const char* const kRoutingKeys[kRoutingValueCount] = {
    "RoutingInDeckA",     "RoutingInDeckB",       "RoutingInDeckC",      "RoutingInDeckD",
    "RoutingInMicrophone", "RoutingOutDeckA",     "RoutingOutDeckB",     "RoutingOutDeckC",
    "RoutingOutDeckD",    "RoutingOutHeadphones", "RoutingOutSamplerMic", "RoutingOutZone2",
    "RoutingOutZone3",    "RoutingOutZone4",      "RoutingOutZone5",     "DisableCrossfaderAndVolumes"};

namespace {

constexpr const char* kZoneView = "lh_playlist";
constexpr const char* kMainView = "playlist";

// One zone's record. listCount follows the number of filled slots, so code that fills or empties a
// slot must adjust it. A flowCounter of -1 means no countdown is running, and zonePlayer is not
// owned.
struct TZone {
  int listCount = 0;
  std::unique_ptr<CQVAbstractList> lists[kZoneListSlots];
  int shownList = kZoneAutomixSlot;
  int flowCounter = -1;
  int playlistLocked = 0;
  int flowMode = 0;
  CQVZonePlayer* zonePlayer = nullptr;
  wxString texts[2];
};

// The list library's own tables may go before a static of this file at
// exit, so the zone table and the copy's temporary list live on the heap
// for the whole process and no exit handler deletes their lists.
TZone* const g_zones = new TZone[kZoneCount];
int g_zoneAutoMix = 0;
int g_flowPaused = 0;
CQVAbstractList* g_copyList = nullptr;
TLHAudioRouting g_routing[2] = {DefaultAudioRouting(), DefaultAudioRouting()};

// The zone's record after -1 became the current zone; null when refused.
TZone* Zone(int zone) {
  if (zone == -1) zone = GetCurrentZone();
  return zone >= 0 && zone < kZoneCount ? &g_zones[zone] : nullptr;
}

// Resolves -1 only; unlike Zone it does not check the range.
int ZoneNumber(int zone) { return zone == -1 ? GetCurrentZone() : zone; }

// Accepts a null record, so the result of Zone can be passed straight in; a slot out of range and
// an empty slot both give null.
CQVAbstractList* List(TZone* z, int slot) {
  return z && slot >= 0 && slot < kZoneListSlots ? z->lists[slot].get() : nullptr;
}

// The view stands for the current zone, so another zone's lock is kept in its record and does not
// touch the view.
void LockZoneView(int zone, int locked) {
  if (ZoneNumber(zone) != GetCurrentZone()) return;
  if (CQVPlaylist* view = FindChannelView(kZoneView)) view->SetLocked(locked);
}

// The zone view at its main cursor, when it exists and is not locked.
CQVPlaylist* EditableZoneView() {
  CQVPlaylist* view = FindChannelView(kZoneView);
  return view && !view->IsLocked() ? view : nullptr;
}

wxString ListFile(const wxString& folder, int slot) { return folder + wxString::Format("/list_%d.lhl", slot); }

}  // namespace

TLHAudioRouting DefaultAudioRouting() {
  // Read against kRoutingKeys: the four deck inputs, the headphones output and the last switch are
  // 0, the others 1.
  return TLHAudioRouting{{0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0}};
}

// Nonzero picks block 0 and zero picks block 1. The block is handed out by reference, so an edit
// changes the stored values but reaches the settings only at the next apply.
TLHAudioRouting& GetZoneRoutingBlock(int manual) { return g_routing[manual ? 0 : 1]; }

void ResetZoneRoutingBlocks() { g_routing[0] = g_routing[1] = DefaultAudioRouting(); }

// Gives a zero-based number, so "Channel3" is 2. Null and unknown names give 0, which a caller
// cannot tell from "Channel1".
int ParseChannelName(const char* text) {
  static const char* const kNames[] = {"Channel1", "Channel2", "Channel3", "Channel4", "Channel5"};
  for (int i = 0; text && i < 5; ++i)
    if (std::strcmp(text, kNames[i]) == 0) return i;
  return 0;
}

int IsZoneAutoMixOn() { return g_zoneAutoMix; }

void SetZoneAutoMix(int on) {
  g_zoneAutoMix = on;
  if (QVPreferences* store = ChannelPreferences()) store->SetInt("AutoMixOn", on ? 0 : 1, 0, 0);
  // Comes after the flag is set, since the flag chooses the block that is applied.
  ApplyZoneRouting();
}

void ApplyZoneRouting() { ApplyLHAudioRouting(GetZoneRoutingBlock(g_zoneAutoMix), 0); }

// Writes each value to the settings store and gathers the same values into one log line. With
// onlyLog set, or with no store installed, only the log line is made.
void ApplyLHAudioRouting(const TLHAudioRouting& block, int onlyLog) {
  QVPreferences* store = ChannelPreferences();
  std::string line = "apply routing:";
  for (int i = 0; i < kRoutingValueCount; ++i) {
    if (!onlyLog && store) store->SetInt(kRoutingKeys[i], block.FValues[i], 0, 0);
    line += " " + std::string(kRoutingKeys[i]) + "=" + std::to_string(block.FValues[i]);
  }
  DebugLog("%s", line.c_str());
}

int GetZoneCount() { return kZoneCount; }

int GetCurrentZone() { return 0; }

int GetZoneFlowMode(int zone) {
  TZone* z = Zone(zone);
  return z ? z->flowMode : 0;
}

// Mode 0 unlocks and stops the countdown, mode 1 unlocks and starts it from 0, and mode 2 locks
// and leaves the counter as it is. Other values are stored but change neither counter nor lock.
void SetZoneFlowMode(int mode, int zone) {
  TZone* z = Zone(zone);
  if (!z) return;
  z->flowMode = mode;
  switch (mode) {
    case 0:
      z->flowCounter = -1;
      z->playlistLocked = 0;
      break;
    case 1:
      z->flowCounter = 0;
      z->playlistLocked = 0;
      break;
    case 2:
      z->playlistLocked = 1;
      break;
    default:
      return;
  }
  LockZoneView(zone, z->playlistLocked);
}

int IsZonePlaylistLocked(int zone) {
  TZone* z = Zone(zone);
  return z ? z->playlistLocked : 0;
}

// Moves every running countdown on by one. While paused the counters hold their values, so they
// carry on from there afterwards.
void ZoneFlowTick() {
  if (g_flowPaused) return;
  for (int zone = 0; zone < kZoneCount; ++zone) {
    TZone& z = g_zones[zone];
    if (z.flowCounter < 0) continue;
    // The reset comes on the tick after the limit: if kZoneFlowTicks were 3, ticks one to three
    // would only count and the fourth would fall through.
    if (++z.flowCounter <= kZoneFlowTicks) continue;
    CQVPlaylist* view = FindChannelView(kZoneView);
    if (view && z.lists[kZoneAutomixSlot]) {
      // Flow ends by putting the automix list back in the zone view, whatever list was shown
      // before.
      view->SetList(z.lists[kZoneAutomixSlot].get(), 1);
      z.shownList = kZoneAutomixSlot;
    }
    z.flowMode = 0;
    z.flowCounter = -1;
    z.playlistLocked = 0;
    LockZoneView(zone, 0);
  }
}

void SetZoneFlowPaused(int paused) { g_flowPaused = paused; }

CQVZonePlayer* GetZonePlayer(int zone) {
  TZone* z = Zone(zone);
  return z ? z->zonePlayer : nullptr;
}

// The pointer is borrowed: whoever deletes the player has to set null here first, or ZoneTick and
// SeekCurrentZone would still call it.
void SetZonePlayer(CQVZonePlayer* player, int zone) {
  if (TZone* z = Zone(zone)) z->zonePlayer = player;
}

// Index 0 is the first text; any other index means the second, so no index runs past the array.
wxString GetZoneText(int zone, int index) {
  TZone* z = Zone(zone);
  return z ? z->texts[index == 0 ? 0 : 1] : wxString();
}

void SetZoneText(const wxString& text, int zone, int index) {
  if (TZone* z = Zone(zone)) z->texts[index == 0 ? 0 : 1] = text;
}

CQVAbstractList* GetZoneList(int slot, int zone) { return List(Zone(zone), slot); }

int GetZoneShownList(int zone) {
  TZone* z = Zone(zone);
  return z ? z->shownList : kZoneAutomixSlot;
}

int GetZoneListCount(int zone) {
  TZone* z = Zone(zone);
  return z ? z->listCount : 0;
}

int SetZoneListOverrides(int durationOverrideSeconds, int shuffleOnLoad, int slot, int zone) {
  CQVAbstractList* list = GetZoneList(slot, zone);
  if (!list) return 0;
  list->FOverrideDuration = durationOverrideSeconds;
  list->FShuffleOnLoad = shuffleOnLoad;
  return 1;
}

// Returns the slot really used, which callers must take over from the one they asked for. A slot
// that is taken or out of range is replaced by the lowest free one, and -1 means that the zone is
// refused or full.
int AddZoneList(const wxString& name, int zone, int tag, int slot) {
  TZone* z = Zone(zone);
  if (!z) return -1;
  if (slot < 0 || slot >= kZoneListSlots || z->lists[slot]) {
    slot = -1;
    for (int i = 0; i < kZoneListSlots && slot < 0; ++i)
      if (!z->lists[i]) slot = i;
    if (slot < 0) return -1;
  }
  z->lists[slot] = std::make_unique<CQVAbstractList>();
  z->lists[slot]->SetName(name);
  z->lists[slot]->SetUserTags(0, tag);
  ++z->listCount;
  return slot;
}

// Views hold a plain pointer to the list they show, so both are checked before the list is freed.
// Returns 0 for a refused zone or an empty slot.
int DeleteZoneList(int slot, int zone) {
  TZone* z = Zone(zone);
  if (!List(z, slot)) return 0;
  // A view showing the list lets go of it first.
  for (const char* name : {kZoneView, kMainView})
    if (CQVPlaylist* view = FindChannelView(name))
      if (view->GetList() == z->lists[slot].get()) view->SetList(nullptr, 1);
  z->lists[slot].reset();
  --z->listCount;
  // The saved file goes as well, or the next LHLoadAllCustomLists would bring the list back.
  const wxString file = ListFile(GetZoneFolder(zone), slot);
  if (wxFileExists(file)) wxRemoveFile(file);
  return 1;
}

int SetZoneListName(const wxString& name, int slot, int zone) {
  CQVAbstractList* list = GetZoneList(slot, zone);
  if (!list) return 0;
  list->SetName(name);
  return 1;
}

int SetZoneListImage(const wxString& name, int slot, int zone) {
  CQVAbstractList* list = GetZoneList(slot, zone);
  if (!list) return 0;
  list->SetImageFile(name);
  return 1;
}

// Looks only from the first custom slot on, so the names of lists in slots below it do not count.
// excludedSlot lets a caller leave out one list, such as the one being named; -1 leaves out none.
int FindZoneListByName(const wxString& name, int excludedSlot, int zone) {
  TZone* z = Zone(zone);
  for (int slot = kZoneFirstCustomSlot; z && slot < kZoneListSlots; ++slot)
    if (slot != excludedSlot && z->lists[slot] && z->lists[slot]->GetName() == name) return slot;
  return -1;
}

void ShowZoneList(int slot, int zone, int inMainView) {
  TZone* z = Zone(zone);
  CQVAbstractList* list = List(z, slot);
  CQVPlaylist* view = FindChannelView(inMainView ? kMainView : kZoneView);
  if (!list || !view) return;
  view->SetList(list, 1);
  // Only the zone view's choice is remembered; showing a list in the main view leaves shownList
  // alone.
  if (!inMainView) z->shownList = slot;
}

void RefreshZonePlaylists(int alsoMainView) {
  RedrawChannelView(kZoneView);
  if (alsoMainView) RedrawChannelView(kMainView);
}

// Replaces the target's rows with the source's. The limited form fills the target only up to the
// source's override duration, from a shuffled order when the source asks for it. Returns 0 when
// either list is missing.
int LHCopyListToList(int fromSlot, int toSlot, int zone, int limited) {
  CQVAbstractList* source = GetZoneList(fromSlot, zone);
  CQVAbstractList* target = GetZoneList(toSlot, zone);
  if (!source || !target) return 0;
  if (!limited) {
    target->CopyFrom(source, 1);
  } else {
    DebugLog("LHCopyListToList -- limited/shuffled copy started");
    const int limit = source->FOverrideDuration;
    const int shuffle = source->FShuffleOnLoad;
    DebugLog("LHCopyListToList -- durationOverrideSeconds=%d, shuffleOnLoad=%d", limit, shuffle);
    // The rows go through a list of their own so that shuffling does not reorder the source. It is
    // made once and reused, hence the Clear before each copy.
    if (!g_copyList) g_copyList = new CQVAbstractList();
    target->Clear();
    g_copyList->Clear();
    g_copyList->CopyFrom(source, 1);
    if (shuffle) g_copyList->Shuffle();
    // The target keeps its total as rows arrive, so each step reads it
    // instead of summing the target again.
    for (int i = 0; i < g_copyList->GetCount(); ++i) {
      // The total is in milliseconds and is checked before a row is added, so the last row may run
      // over. With a limit of 600 and rows of 250 seconds, the totals 0, 250 and 500 let a row in
      // and 750 stops: three rows are copied. A limit of 0 copies none.
      if (std::lround(target->GetTotal() / 1000.0) >= limit) break;
      TQVListElement copy;
      g_copyList->GetElementCopy(i, copy);
      target->InsertElement(copy, -1, wxString());
    }
    DebugLog("LHCopyListToList -- copied only %d seconds (~%d minutes), shuffle=%d", limit, limit / 60, shuffle);
  }
  RedrawChannelView(kZoneView);
  return 1;
}

// Folder numbers start at 1, so zone 0 uses channelZone1.
wxString GetZoneFolder(int zone) {
  const TChannelServices& services = GetChannelServices();
  const wxString playlists = services.playlistsFolder ? services.playlistsFolder() : wxString();
  return playlists + wxString::Format("/channelZone%d", ZoneNumber(zone) + 1);
}

// Each custom list is written to a file named after its slot, which is how loading puts it back in
// place. The history has a file name of its own.
void LHSaveAllCustomLists(int zone) {
  DebugLog("LHSaveAllCustomLists (channel %d)", zone);
  TZone* z = Zone(zone);
  if (!z) return;
  const wxString folder = GetZoneFolder(zone);
  if (!wxDirExists(folder)) wxMkdir(folder, 0777);
  for (int slot = kZoneFirstCustomSlot; slot < kZoneListSlots; ++slot)
    if (z->lists[slot]) z->lists[slot]->SaveListContents(ListFile(folder, slot), 0);
  if (z->lists[kZoneHistorySlot]) z->lists[kZoneHistorySlot]->SaveListContents(folder + "/history.lhl", 1);
}

void LHLoadAllCustomLists(int zone) {
  DebugLog("LHLoadAllCustomLists (channel %d)", zone);
  TZone* z = Zone(zone);
  if (!z) return;
  const wxString folder = GetZoneFolder(zone);
  if (!wxDirExists(folder)) wxMkdir(folder, 0777);
  for (int slot = kZoneFirstCustomSlot; slot < kZoneListSlots; ++slot) {
    const wxString file = ListFile(folder, slot);
    if (!wxFileExists(file)) continue;
    // Used through the returned slot, because a slot already filled sends the new list to another
    // one.
    const int added = AddZoneList("name", zone, 4, slot);
    if (CQVAbstractList* list = List(z, added)) list->LoadListContents(file, 1);
  }
  // The history is loaded into an existing list and not created here, so LHInitChannels has to run
  // before this.
  if (z->lists[kZoneHistorySlot] && wxFileExists(folder + "/history.lhl"))
    z->lists[kZoneHistorySlot]->LoadListContents(folder + "/history.lhl", 1);
}

void LHInitChannels() {
  DebugLog("LHInitChannels");
  static const struct {
    int slot;
    const char* name;
  } kReserved[] = {{kZoneLibrarySlot, "database"},
                   {kZoneHistorySlot, "history"},
                   {kZoneTemporarySlot, "temporary"},
                   {kZoneAutomixSlot, "automix"}};
  for (int zone = 0; zone < kZoneCount; ++zone)
    for (const auto& reserved : kReserved)
      if (!g_zones[zone].lists[reserved.slot]) AddZoneList(reserved.name, zone, 0, reserved.slot);
}

// Frees every zone's lists, after any view showing one has been given null. The records themselves
// stay, so LHInitChannels can fill them again.
void LHDeInitChannels() {
  DebugLog("LHDeInitChannels");
  for (int zone = 0; zone < kZoneCount; ++zone) {
    TZone& z = g_zones[zone];
    for (const char* name : {kZoneView, kMainView})
      if (CQVPlaylist* view = FindChannelView(name))
        for (auto& list : z.lists)
          if (list && view->GetList() == list.get()) view->SetList(nullptr, 1);
    for (auto& list : z.lists) list.reset();
    z.listCount = 0;
  }
  DebugLog("LHDeInitChannels ok");
}

// Empties the current zone's automix list itself, whichever list the view shows and whether or not
// it is locked. ClearZonePlaylist instead clears what the view shows and does nothing when it is
// locked.
void ClearZoneList() {
  if (!ChannelHasMainWindow()) return;
  if (CQVAbstractList* list = GetZoneList(kZoneAutomixSlot, -1)) list->Clear();
  RedrawChannelView(kZoneView);
}

void ClearZonePlaylist(int, int) {
  if (CQVPlaylist* view = EditableZoneView()) view->ClearList();
}

// Acts on the row at the view's main cursor, and does nothing when the view is absent or locked.
void RemoveZonePlaylistItem() {
  if (CQVPlaylist* view = EditableZoneView()) view->RemoveElement(view->GetMainCursor());
}

void MoveZonePlaylistItemUp() {
  if (CQVPlaylist* view = EditableZoneView()) view->MoveElementUp();
}

void MoveZonePlaylistItemDown() {
  if (CQVPlaylist* view = EditableZoneView()) view->MoveElementDown();
}

void MoveZonePlaylistItemToTop() {
  if (CQVPlaylist* view = EditableZoneView()) view->MoveElementToTop();
}

void MoveZonePlaylistItemToBottom() {
  if (CQVPlaylist* view = EditableZoneView()) view->MoveElementToBottom();
}

// Runs a named edit on the list that the zone view shows. "Shuffle" needs no row; the other
// commands are dropped when the row is outside the list, and unknown names change no rows.
void EditZonePlaylist(const char* command, int row, int count) {
  CQVPlaylist* view = FindChannelView(kZoneView);
  CQVAbstractList* list = view ? view->GetList() : nullptr;
  if (!list || !command) return;
  const std::string c = command;
  if (c == "Shuffle") {
    view->Shuffle();
    return;
  }
  if (row < 0 || row >= list->GetCount()) return;
  if (c == "Delete") {
    // With rows selected the list would remove those instead.
    if (list->GetSelectedCount() > 0) list->SelectAll(1);
    view->RemoveElement(row);
    return;
  }
  // The move calls take no row of their own, so the cursor is put on the wanted row first.
  view->SetMainCursor(row);
  // More steps than rows would move nothing further.
  const int steps = std::clamp(count, 0, list->GetCount());
  if (c == "MoveUp") {
    for (int i = 0; i < steps; ++i) view->MoveElementUp();
  } else if (c == "MoveDown") {
    for (int i = 0; i < steps; ++i) view->MoveElementDown();
  } else if (c == "MoveTop") {
    view->MoveElementToTop();
  } else if (c == "MoveBottom") {
    view->MoveElementToBottom();
  }
}

void ShowZonePreferences() {
  if (GetChannelServices().showPreferences) GetChannelServices().showPreferences();
}

// Takes 0 to 100 and clamps what lies outside, so 150 seeks to the end. Zone 0 is played by the
// application's decks, the other zones by their own players.
void SeekCurrentZone(double percent) {
  const double fraction = std::clamp(percent, 0.0, 100.0) / 100.0;
  if (GetCurrentZone() != 0) {
    if (CQVZonePlayer* player = GetZonePlayer(-1)) player->SeekFraction(fraction);
    return;
  }
  const TChannelServices& services = GetChannelServices();
  const int crossfader = services.crossfader ? services.crossfader() : 0;
  // The deck on the louder side of the crossfader is taken as the one playing: 0 to 63 picks deck
  // 0, 64 to 127 deck 1. With no crossfader installed it is deck 0.
  CSoundSource* deck = services.deck ? services.deck(crossfader > 63 ? 1 : 0) : nullptr;
  if (deck) deck->SeekTo(std::round(deck->GetLength() * fraction));
}

void Flow_Change(int mode) { DebugLog("Flow_Change to %d", mode); }

void ZoneTick(int zone, float elapsedSeconds) {
  // Resolved before the test, so that -1 is also recognised as zone 0, which has no player to
  // advance here.
  zone = ZoneNumber(zone);
  if (zone == 0 || !Zone(zone)) return;
  if (CQVZonePlayer* player = GetZonePlayer(zone)) player->Tick(elapsedSeconds);
}

// The time goes into a copy, so the caller's element keeps its own auxiliary text.
void AddToZoneHistory(const TQVListElement& element, int zone) {
  CQVAbstractList* history = GetZoneList(kZoneHistorySlot, zone);
  TQVListElement copy(element);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 print as 2000-01.
  copy.SetAuxText(wxString::Format("%d-%02d-%02d  %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                                   local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec));
  if (history) history->InsertElement(copy, -1, copy.GetSinger());
  RedrawChannelView(kZoneView);
}

namespace {

// What a zone does when its player or deck reports: a new file goes to the
// history and is flagged loaded in the library, and the service hears of it.
void ReportZonePlayStatus(int status, int zone, const wxString& file, const TQVListElement& element) {
  if (status == 2) {
    AddToZoneHistory(element, zone);
    if (CQVAbstractList* library = GetZoneList(kZoneLibrarySlot, zone)) {
      // Rows hold full paths: they match by file name, as the song records do.
      const wxString name = file.AfterLast('/');
      for (int i = 0; i < library->GetCount(); ++i) {
        TQVListElement* e = library->GetElement(i);
        if (e && e->GetPath().AfterLast('/') == name) e->FLoaded = 1;
      }
    }
    RedrawChannelView(kMainView);
  }
  SendClipPlayedFeedback(file.utf8_string(), status, zone, IsZoneAutoMixOn());
}

}  // namespace

// Has the form of a zone player's status callback. Clips shorter than a second are not reported,
// which also covers a player with nothing current, whose length is 0.
void OnPlayStatusChanged2(int status, CQVZonePlayer* player) {
  if (!player || player->GetLengthSeconds() < 1.0) return;
  const wxString file = player->GetCurrentFileName();
  if (file.empty()) return;
  DebugLog("--- OnPlayStatusChanged2 - zone selfId=%d, playing=%d", player->GetZoneId(), status);
  ReportZonePlayStatus(status, player->GetZoneId(), file, player->CurrentClip());
}

void OnDeckPlayStatusChanged(int status, int deck) {
  const TChannelServices& services = GetChannelServices();
  CSoundSource* source = services.deck ? services.deck(deck) : nullptr;
  if (!source || source->GetLength() < 1) return;
  const wxString file = source->GetFilePath();
  if (file.empty()) return;
  DebugLog("--- OnDeckPlayStatusChanged - deck=%d, playing=%d", deck, status);
  TQVListElement element;
  // The row comes as an untyped pointer and has to be a TQVListElement. A deck without one is
  // reported by an element that holds only the file path.
  if (const void* row = source->GetListElement())
    element = *static_cast<const TQVListElement*>(row);
  else
    element.SetText(kColumnFileName, file);
  // Decks pair up into zones: 0 and 1 report for zone 0, 2 and 3 for zone 1.
  ReportZonePlayStatus(status, deck / 2, file, element);
}

// Serves as a zone player's next-file callback. Each successful call uses up the first row of the
// automix list; with no row it leaves the path empty, which OnAutomix takes as a reason to ask
// again.
int NextZoneClip(char* path, int pathSize, float* gainDb, double* startSeconds, double* endSeconds,
                 CQVZonePlayer* player) {
  if (!path || pathSize <= 0 || !player) return 0;
  path[0] = '\0';
  CQVAbstractList* automix = GetZoneList(kZoneAutomixSlot, player->GetZoneId());
  if (!automix || automix->GetCount() == 0) return 0;
  TQVListElement element;
  // Copied before the removal, since the row's values are still needed after it has left the list.
  automix->GetElementCopy(0, element);
  // With rows selected the list would remove those instead of the first.
  if (automix->GetSelectedCount() > 0) automix->SelectAll(1);
  automix->RemoveElement(0, 0);
  // Kept with the player so that OnPlayStatusChanged2 can enter this same element in the history
  // once the file is open.
  player->CurrentClip() = element;
  RefreshZonePlaylists(1);
  const std::string utf8 = element.GetPath().utf8_string();
  // A path longer than the buffer is cut but still terminated. The clip's times are in
  // milliseconds: a start of 2500 becomes 2.5 seconds, and a finish below 1 becomes -1, meaning up
  // to the file's end.
  std::snprintf(path, static_cast<size_t>(pathSize), "%s", utf8.c_str());
  *gainDb = element.FClipValues.FGain;
  *startSeconds = element.FClipValues.FStart / 1000.0;
  *endSeconds = element.FClipValues.FFinish < 1 ? -1.0 : element.FClipValues.FFinish / 1000.0;
  return 1;
}
