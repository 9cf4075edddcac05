/*
 * Hands requests to the GUI thread through a ring buffer of fixed-size records.
 * GuiSyncActionPostRequest copies its arguments into a record and wakes the GUI thread unless a
 * wake is already pending; GuiSyncActionProcessRequestCallback then drains the queue, and Execute
 * passes each record to a handler for its group. The handlers act only through the function table
 * g_actions, where an unset entry means the command does nothing. A payload belongs to the queue
 * from the moment it is posted and is freed after execution.
 */
#include "channel/GuiSyncQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "common/DebugLog.h"
#include "common/QVRingBuffer.h"

namespace {

// Records enter and leave the ring as raw bytes, so the request type must stay free of members
// with constructors or owners; that is why the payload is a plain pointer.
constexpr int kRecordSize = static_cast<int>(sizeof(TQVGuiSyncRequest));

TGuiSyncActions g_actions;

QVRingBuffer& Queue() {
  static QVRingBuffer* ring = [] {
    auto* r = new QVRingBuffer();  // lives for the whole process
    r->Create(kGuiSyncQueueRecords * kRecordSize, 1);
    return r;
  }();
  return *ring;
}

std::mutex g_pendingLock;
int g_guiSyncPending = 0;  // guarded by g_pendingLock

void Wake() {
  if (g_actions.wakeGuiThread) g_actions.wakeGuiThread();
}

// Clearing the field and copying at most size - 1 bytes guarantees a terminator: longer texts are
// cut, and null gives an empty text.
void CopyText(char* field, std::size_t size, const char* text) {
  std::memset(field, 0, size);
  if (text) std::strncpy(field, text, size - 1);
}

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

void ExecuteApplication(const TQVGuiSyncRequest& r) {
  const std::string command = r.command;
  if (command == "Show" || command == "Hide") {
    if (g_actions.showMainWindow) g_actions.showMainWindow(command == "Show");
  } else if (command == "Terminate") {
    if (g_actions.closeMainWindow) g_actions.closeMainWindow();
  } else if (command == "BringToFront") {
    if (g_actions.raiseMainWindow) g_actions.raiseMainWindow();
  } else if (command == "ChangeSkin") {
    // A catalogue name only: nothing that could lead to another folder.
    const std::string name = r.zone;
    if (name.empty() || name[0] == '.' || name.find_first_of("/\\") != std::string::npos) {
      DebugLog("ChangeSkin refused: '%s' is not a skin name", r.zone);
    } else if (g_actions.changeSkin) {
      g_actions.changeSkin(r.zone);
    }
  }
}

void ExecutePlayerControl(const TQVGuiSyncRequest& r, int sideDeck) {
  const std::string command = r.command;
  if (command == "Restart") {
    if (g_actions.restartDeck) g_actions.restartDeck(sideDeck);
  } else if (command == "Start" || command == "Stop" || command == "PlayPause") {
    const int state = command == "Start" ? 1 : command == "Stop" ? 0 : -1;
    if (g_actions.setDeckPlay) g_actions.setDeckPlay(sideDeck, state);
  } else if (command == "SetTempo") {
    // The slider runs opposite to the tempo value: 5 becomes -5. The pitch key below keeps its
    // sign.
    if (g_actions.setDeckSlider) g_actions.setDeckSlider("deck_pitch", sideDeck, -r.value);
  } else if (command == "SetPitchKey") {
    if (g_actions.setDeckSlider) g_actions.setDeckSlider("deck_pitch_key", sideDeck, r.value);
  } else if (command == "SetVolume") {
    // Percent is clamped before scaling, so 150 counts as 100 and gives 127. Both decks are set,
    // whichever side is audible.
    const int volume = static_cast<int>(std::lround(Clamp(r.value, 0, 100) * 1.27));
    if (g_actions.setDeckSlider) {
      g_actions.setDeckSlider("deck_volume", 0, volume);
      g_actions.setDeckSlider("deck_volume", 1, volume);
    }
  } else if (command == "Skip") {
    if (g_actions.autoMixSkip) g_actions.autoMixSkip(sideDeck);
  }
}

void ExecuteSemiAutomatic(const TQVGuiSyncRequest& r, int zone) {
  const std::string command = r.command;
  if (command == "PlayNow") {
    // PlayNow passes the record's index, Insert its value; a poster must fill the right field.
    if (g_actions.playNowClip) g_actions.playNowClip(r.text1, r.index, zone, r.text2, r.count);
  } else if (command == "Insert") {
    if (g_actions.insertClip) g_actions.insertClip(r.text1, r.value, zone, r.text2, r.count);
  } else if (command == "Delete" || command == "MoveUp" || command == "MoveDown" ||
             command == "MoveTop" || command == "MoveBottom" || command == "Shuffle") {
    if (g_actions.editZonePlaylist) g_actions.editZonePlaylist(r.command, r.value, r.count);
  }
}

void ExecuteMixerControl(const TQVGuiSyncRequest& r, int crossfader) {
  const std::string command = r.command;
  if (command == "AutoMix") {
    if (g_actions.setAutoMix) g_actions.setAutoMix(r.value != 0);
    if (r.value == 0) {
      // Switching automix off settles on the deck that is louder by the fader position read before
      // the switch. At 100, deck 0 stops and the fader goes to 127; at 20, deck 1 stops and it
      // goes to 0.
      const int farDeck = crossfader < 64 ? 1 : 0;
      if (g_actions.setDeckPlay) g_actions.setDeckPlay(farDeck, 0);
      if (g_actions.setCrossfader) g_actions.setCrossfader(crossfader > 63 ? 127 : 0);
    }
  } else if (command == "Crossfader") {
    if (g_actions.setCrossfader) g_actions.setCrossfader(Clamp(r.value, 0, 127));
  } else if (command == "MicOnAir") {
    if (g_actions.setMicOnAir) g_actions.setMicOnAir(r.value);
  } else if (command == "MicTalkOver") {
    if (g_actions.setMicTalkOver) g_actions.setMicTalkOver(r.value);
  } else if (command == "MicLevel") {
    // Level 50 is the neutral point: 0 gives -250, 100 gives 250. The halving is done in integers,
    // so the result moves in steps of 10: 75 gives 25 / 2 = 12, hence 120.
    if (g_actions.setMicGain) g_actions.setMicGain((Clamp(r.value, 0, 100) - 50) / 2 * 10);
  } else {
    static const struct {
      const char* command;
      int slot;
    } kMicEffects[] = {{"MicEchoLevel", 9}, {"MicReverbLevel", 8}, {"MicChorusLevel", 2},
                       {"MicFlangerLevel", 3}};
    // Effects are only switched on or off: values from 1 up mean on. A command that matches no
    // entry has no effect.
    for (const auto& effect : kMicEffects)
      if (command == effect.command && g_actions.setMicEffect)
        g_actions.setMicEffect(effect.slot, r.value >= 1 ? 1 : 0);
  }
}

void Execute(const TQVGuiSyncRequest& r) {
  if (r.kind != 1) return;
  const int zone = ParseChannelName(r.zone);
  // Read when the request runs, not when it was posted, so the side deck is the one audible now.
  // At 90 zone 0 gives deck 1; without a getCrossfader action the fader counts as 0, which gives
  // deck 0.
  const int crossfader = g_actions.getCrossfader ? g_actions.getCrossfader() : 0;
  const int sideDeck = zone * 2 + (crossfader > 63 ? 1 : 0);
  // Only zone 0 exists: its decks are A and B.
  const int zoneGroup = r.group >= kGuiSyncPlayerControl && r.group <= kGuiSyncMixerControl;
  if (zoneGroup && zone != 0) {
    DebugLog("gui sync request refused: zone %d does not exist", zone);
    return;
  }
  switch (r.group) {
    case kGuiSyncApplication: ExecuteApplication(r); break;
    case kGuiSyncPlayerControl: ExecutePlayerControl(r, sideDeck); break;
    case kGuiSyncSemiAutomatic: ExecuteSemiAutomatic(r, zone); break;
    case kGuiSyncTrackList:
      if (g_actions.readTrackList) g_actions.readTrackList(r.count != 0, r.value, zone);
      break;
    case kGuiSyncMediaClipList:
      if (g_actions.readMediaClipLibrary) g_actions.readMediaClipLibrary(1, zone);
      break;
    case kGuiSyncMusicProfiles:
      if (g_actions.readProfiles) g_actions.readProfiles(zone);
      break;
    case kGuiSyncMixerControl: ExecuteMixerControl(r, crossfader); break;
    case kGuiSyncAudioControl:
      if (std::strcmp(r.command, "Routing") == 0 && r.payload && g_actions.applyRouting)
        g_actions.applyRouting(r.payload->routing);
      break;
    case kGuiSyncMarketing:
      if (std::strcmp(r.command, "PlayNow") == 0) {
        DebugLog("'PlayNow' - not implemented");
      } else if (std::strcmp(r.command, "Schedule") == 0 && g_actions.rereadOverlay) {
        // Only the bit of value 8 in count matters: 12 gives 1, 4 gives 0.
        const int clear = (r.count & 8) ? 1 : 0;
        g_actions.rereadOverlay(clear, clear);
      }
      break;
    case kGuiSyncPlayFile:
      if (r.payload && g_actions.playFileNow) g_actions.playFileNow(r.payload->path.c_str());
      break;
    default: break;
  }
}

}  // namespace

// The table is copied, so the caller's need not live on; null unsets every action.
void SetGuiSyncActions(const TGuiSyncActions* actions) {
  g_actions = actions ? *actions : TGuiSyncActions();
}

// Takes over the payload whatever the result: it is deleted here when the request is refused or
// not written, otherwise after execution. A caller must not touch it afterwards, even on 0.
int GuiSyncActionPostRequest(int kind, int group, int value, int count, int index,
                             const char* command, const char* zone, const char* text1,
                             const char* text2, TGuiSyncPayload* payload) {
  QVRingBuffer& queue = Queue();
  if (queue.GetUsed() / kRecordSize > kMaxGuiSyncActionMessages) {
    DebugLog("error - overload - maxGuiSyncActionMessages = %d", kMaxGuiSyncActionMessages);
    delete payload;
    // Wakes without looking at the pending flag, so a full queue gets another chance to be
    // drained.
    Wake();
    return 0;
  }
  TQVGuiSyncRequest r;
  std::memset(&r, 0, sizeof r);
  r.kind = kind;
  r.group = group;
  r.value = value;
  r.count = count;
  r.index = index;
  CopyText(r.command, sizeof r.command, command);
  CopyText(r.zone, sizeof r.zone, zone);
  CopyText(r.text1, sizeof r.text1, text1);
  CopyText(r.text2, sizeof r.text2, text2);
  r.payload = payload;
  const int written = queue.Write(&r, kRecordSize);
  if (!written) delete payload;  // cannot happen below the overload limit
  int wake = 0;
  {
    // The record is already in the queue when the flag is tested, so a set flag means the drain
    // loop will still find it. Waking happens after the lock is released, because a wake that ran
    // the callback at once would need the same lock.
    std::lock_guard<std::mutex> hold(g_pendingLock);
    if (!g_guiSyncPending) {
      g_guiSyncPending = 1;
      wake = 1;
    }
  }
  if (wake) Wake();
  return written ? 1 : 0;
}

int GuiSyncActionGetRequest(TQVGuiSyncRequest* out) {
  TQVGuiSyncRequest r;
  if (Queue().Read(&r, kRecordSize)) {
    *out = r;
    return 1;
  }
  // An empty queue gives a record with empty texts and -1 in the number fields, which Execute
  // would ignore because its kind is not 1.
  std::memset(out, 0, sizeof *out);
  out->kind = out->group = out->value = out->count = out->index = -1;
  out->payload = nullptr;
  return 0;
}

void GuiSyncActionProcessRequestCallback(void* /*context*/, int aux) {
  if (aux == 2) {
    DebugLog("IMPLEMENT ME: CALLING getAndParseMarketingEvents with fixed params --- "
             "(GuiSyncActionProcessRequestCallback aux=2)");
    return;
  }
  for (;;) {
    TQVGuiSyncRequest r;
    while (GuiSyncActionGetRequest(&r)) {
      Execute(r);
      // Actions get references and pointers into the payload, so they must copy what they want to
      // keep. It is freed even when Execute refused the request.
      delete r.payload;
    }
    std::lock_guard<std::mutex> hold(g_pendingLock);
    // Emptiness is tested and the flag cleared under one lock. A record that arrived after the
    // inner loop is either seen here and starts another round, or its poster finds the flag at 0
    // and wakes again; clearing without the test could strand it.
    if (Queue().GetUsed() == 0) {
      g_guiSyncPending = 0;
      return;
    }
  }
}

int GuiSyncQueueSize() { return Queue().GetUsed() / kRecordSize; }

// Frees the payloads of waiting requests without running them, then clears the flag so that the
// next post wakes the GUI thread again.
void ResetGuiSyncQueue() {
  TQVGuiSyncRequest r;
  while (GuiSyncActionGetRequest(&r)) delete r.payload;
  std::lock_guard<std::mutex> hold(g_pendingLock);
  g_guiSyncPending = 0;
}
