#pragma once
// The venue edition's channel zones: per zone a table of 1,000 track-list
// slots (0 library, 1 history, 2 temporary, 3 automix, 4-999 custom lists),
// the edit-flow state of its playlist view, an optional zone player and two
// texts; and the edition-wide zone automix flag, which chooses one of two
// audio routing blocks. The build has one zone: every operation replaces
// zone -1 by the current zone (0) and refuses any other (getters give 0,
// null, -1 or an empty text, setters do nothing).
//
// Threads: GUI thread only; the zone table has no other writer.
#include <wx/string.h>

class CQVAbstractList;
class CQVZonePlayer;
struct TQVListElement;

constexpr int kZoneCount = 1;
constexpr int kZoneListSlots = 1000;
constexpr int kZoneLibrarySlot = 0;
constexpr int kZoneHistorySlot = 1;
constexpr int kZoneTemporarySlot = 2;
constexpr int kZoneAutomixSlot = 3;
constexpr int kZoneFirstCustomSlot = 4;
// ZoneFlowTick calls after which a started flow ends.
constexpr int kZoneFlowTicks = 7;

// A routing block: sixteen route values of the audio router, in the order
// of kRoutingKeys; the last one is a flag.
constexpr int kRoutingValueCount = 16;
struct TLHAudioRouting {
  int FValues[kRoutingValueCount];
};
extern const char* const kRoutingKeys[kRoutingValueCount];
TLHAudioRouting DefaultAudioRouting();
// Block A (read from the manual element, applied while zone automix is on)
// and block B (the automatic element, applied while it is off).
TLHAudioRouting& GetZoneRoutingBlock(int manual);
void ResetZoneRoutingBlocks();

// "Channel1".."Channel5" (exact) give 0..4, anything else 0.
int ParseChannelName(const char* text);
int IsZoneAutoMixOn();
// Stores the flag, stores "AutoMixOn" as its opposite and applies the
// matching routing block.
void SetZoneAutoMix(int on);
void ApplyZoneRouting();
// Stores the block's values as settings (unless onlyLog, and when the store
// exists; the settings' change callback applies them) and logs them.
void ApplyLHAudioRouting(const TLHAudioRouting& block, int onlyLog);

int GetZoneCount();
int GetCurrentZone();
int GetZoneFlowMode(int zone);
void SetZoneFlowMode(int mode, int zone);
CQVZonePlayer* GetZonePlayer(int zone);
void SetZonePlayer(CQVZonePlayer* player, int zone);
wxString GetZoneText(int zone, int index);
void SetZoneText(const wxString& text, int zone, int index);
int IsZonePlaylistLocked(int zone);
// Counts flows without a caller of its own: each call is one step.
void ZoneFlowTick();
void SetZoneFlowPaused(int paused);

CQVAbstractList* GetZoneList(int slot, int zone);
int GetZoneShownList(int zone);
int GetZoneListCount(int zone);
int SetZoneListOverrides(int durationOverrideSeconds, int shuffleOnLoad, int slot, int zone);
// slot -1 or a used slot: the first free one. The slot, or -1 when full.
int AddZoneList(const wxString& name, int zone, int tag, int slot);
int DeleteZoneList(int slot, int zone);
int SetZoneListName(const wxString& name, int slot, int zone);
int SetZoneListImage(const wxString& name, int slot, int zone);
int FindZoneListByName(const wxString& name, int excludedSlot, int zone);
void ShowZoneList(int slot, int zone, int inMainView);
void RefreshZonePlaylists(int alsoMainView);
// Copies one list onto another; limited: in the source's shuffle order,
// only until the target holds the source's override duration.
int LHCopyListToList(int fromSlot, int toSlot, int zone, int limited);
// The zone folder: the Playlists folder's "channelZone<zone + 1>".
wxString GetZoneFolder(int zone);
void LHSaveAllCustomLists(int zone);
void LHLoadAllCustomLists(int zone);
// Creates the zone's reserved lists (library "database", history, temporary,
// automix) where their slots are free.
void LHInitChannels();
void LHDeInitChannels();
// Empties the zone's automix list while the main window exists.
void ClearZoneList();
void ClearZonePlaylist(int x, int y);
void RemoveZonePlaylistItem();
void MoveZonePlaylistItemUp();
void MoveZonePlaylistItemDown();
void MoveZonePlaylistItemToTop();
void MoveZonePlaylistItemToBottom();
// The scheduling service's edits of the zone view (`lh_playlist`): "Delete"
// removes row; "MoveUp", "MoveDown" move row count steps; "MoveTop",
// "MoveBottom" move row to an end; "Shuffle" shuffles the list. A row the
// list does not have, or a locked view, changes nothing.
void EditZonePlaylist(const char* command, int row, int count);
// Opens the application's preferences dialog.
void ShowZonePreferences();
// Zone 0: the deck on the audible side of the crossfader (the second when it
// stands above 63) goes to percent of its song; other zones: their player.
void SeekCurrentZone(double percent);
void Flow_Change(int mode);
void ZoneTick(int zone, float elapsedSeconds);
void AddToZoneHistory(const TQVListElement& element, int zone);
// The zone players' status callback: status 2 = a new file started, 1
// playing again, 0 stopped. A new file goes to the zone's history and is
// flagged loaded in its library; every change is reported to the scheduling
// service (SendClipPlayedFeedback).
void OnPlayStatusChanged2(int status, CQVZonePlayer* player);
// The same for a deck of the application (decks 0 and 1 are zone 0's).
void OnDeckPlayStatusChanged(int status, int deck);
// The zone players' next-file callback: the first element of the zone's
// automix list, taken off the list. 1 with a file, 0 with none.
int NextZoneClip(char* path, int pathSize, float* gainDb, double* startSeconds, double* endSeconds,
                 CQVZonePlayer* player);
