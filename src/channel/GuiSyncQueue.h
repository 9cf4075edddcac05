#pragma once
// The queue that carries the command server's requests to the GUI thread, and
// the executor that carries them out there. The server thread posts; the GUI
// thread (command event 128 of the main window) takes and executes. The ring
// has its own lock; the pending flag is tested and set, and cleared with a
// final re-check, under one more lock so that no request waits unwoken.
#include <string>

#include "channel/ChannelZones.h"

constexpr int kMaxGuiSyncActionMessages = 24;
constexpr int kGuiSyncQueueRecords = 26;

enum GuiSyncGroup {
  kGuiSyncApplication = 1,
  kGuiSyncPlayerControl = 2,
  kGuiSyncSemiAutomatic = 3,
  kGuiSyncTrackList = 4,
  kGuiSyncMediaClipList = 5,
  kGuiSyncMusicProfiles = 6,
  kGuiSyncMixerControl = 7,
  kGuiSyncAudioControl = 8,
  kGuiSyncMarketing = 9,
  // "/playnow": the file to load and start, in the payload's path.
  kGuiSyncPlayFile = 10,
};

// "AudioControl" sends a new routing block, each value clamped to
// 0..kGuiSyncRoutingMax by the server.
constexpr int kGuiSyncRoutingMax = 32;

// What a request carries beyond its fixed fields; owned by the request.
struct TGuiSyncPayload {
  TLHAudioRouting routing = DefaultAudioRouting();
  std::string path;
};

struct TQVGuiSyncRequest {
  int kind;
  int group;
  int value;
  int count;
  int index;
  char command[256];
  char zone[256];
  char text1[128];
  char text2[128];
  TGuiSyncPayload* payload;
};

// What the executor does to the program, installed by the program's entry
// (GUI thread). An entry left null is skipped; getCrossfader null reads 0.
struct TGuiSyncActions {
  void (*showMainWindow)(int show) = nullptr;
  void (*closeMainWindow)() = nullptr;
  void (*raiseMainWindow)() = nullptr;
  // A skin of the catalogue by name (never a path).
  void (*changeSkin)(const char* name) = nullptr;
  int (*getCrossfader)() = nullptr;
  void (*setCrossfader)(int value) = nullptr;
  void (*restartDeck)(int deck) = nullptr;
  // state 1 play, 0 stop, -1 toggle.
  void (*setDeckPlay)(int deck, int state) = nullptr;
  // A deck slider ("deck_pitch", "deck_pitch_key", "deck_volume"); the
  // installer clamps to the slider's own range.
  void (*setDeckSlider)(const char* name, int deck, int value) = nullptr;
  void (*autoMixSkip)(int deck) = nullptr;
  void (*playNowClip)(const char* uid, int playRightNow, int zone, const char* source,
                      int fade) = nullptr;
  void (*insertClip)(const char* uid, int index, int zone, const char* source,
                     int fade) = nullptr;
  // The zone playlist view: "Delete", "MoveUp", "MoveDown", "MoveTop",
  // "MoveBottom", "Shuffle" with the row and the count of steps.
  void (*editZonePlaylist)(const char* command, int row, int count) = nullptr;
  void (*readTrackList)(int addToTempList, int clearCurrentContent, int zone) = nullptr;
  void (*readMediaClipLibrary)(int clearCurrentContent, int zone) = nullptr;
  void (*readProfiles)(int zone) = nullptr;
  void (*setAutoMix)(int on) = nullptr;
  void (*setMicOnAir)(int value) = nullptr;
  void (*setMicTalkOver)(int value) = nullptr;
  void (*setMicGain)(int value) = nullptr;
  void (*setMicEffect)(int slot, int on) = nullptr;
  void (*applyRouting)(const TLHAudioRouting& routing) = nullptr;
  // "Schedule" of the overlay graphics: (clear, playAsSoonAsPossible).
  void (*rereadOverlay)(int clear, int playSoon) = nullptr;
  void (*playFileNow)(const char* path) = nullptr;
  // Wakes the GUI thread with command event 128 (any thread).
  void (*wakeGuiThread)() = nullptr;
};

// Installs actions (copied); null installs an empty table. Call before the
// server starts.
void SetGuiSyncActions(const TGuiSyncActions* actions);

// Any thread. Queues one request (texts cut to their fields); 0 when the
// queue holds more than kMaxGuiSyncActionMessages records (the request and
// its payload are dropped).
int GuiSyncActionPostRequest(int kind, int group, int value, int count, int index,
                             const char* command, const char* zone, const char* text1,
                             const char* text2, TGuiSyncPayload* payload);
// GUI thread. Takes the oldest request: 1, or 0 with an empty queue (numbers
// -1, texts empty, payload null). The caller owns the payload.
int GuiSyncActionGetRequest(TQVGuiSyncRequest* out);
// GUI thread: the executor of command event 128. aux 2 only logs.
void GuiSyncActionProcessRequestCallback(void* context, int aux);
// Requests waiting (any thread).
int GuiSyncQueueSize();
// Drops every waiting request and clears the pending flag (tests, exit).
void ResetGuiSyncQueue();
