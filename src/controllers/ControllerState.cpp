/*
 * Keeps the named states that scripts are told about in one flat table and answers direct
 * questions about current values. Handlers write rows through SetControllerState;
 * SendControllerStateChanges then refreshes the transport, loop, cue, sampler and browser rows
 * from the engine and the skin, compares each row with its last sent copy and broadcasts the
 * differences. GetControllerValue takes another path: it reads live decks, controls and settings,
 * and goes to the table just for the song texts. The scrolling positions are shared by everyone
 * who asks for the same deck and text, so each such call moves the window for the others too.
 */
#include "controllers/ControllerState.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "audio/deck/SoundSource.h"
#include "audio/players/CSamplerPlayer.h"
#include "controllers/CQVControllerScript.h"
#include "controllers/CQVHardwareController.h"
#include "controllers/ControllerScripts.h"
#include "controllers/DeckEffects.h"
#include "controllers/EngineFunctions.h"
#include "controllers/HardwareControllers.h"
#include "controllers/Shortcuts.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVVUMeter.h"
#include "skin/controls/CSpecialWheel.h"
#include "skin/vocabulary/SkinActions.h"

namespace {

// The order fixes the row numbers SetControllerStateByIndex takes: name k on deck d is row 4 * k +
// d. "play" on deck 2 is row 6, and "fxPan", name 27, has rows 108 to 111. Inserting a name shifts
// the rows after it.
constexpr const char* kDeckNames[] = {
    "beatPos",   "play",      "cue",       "keyLock",    "pitchIs0",  "loopSize",  "loopIn",
    "looping",   "monitor",   "onbeat",    "cuepos1",    "cuepos2",   "cuepos3",   "cuepos4",
    "cuepos5",   "cuepos6",   "cuepos7",   "cuepos8",    "cuepos9",   "cuepos10",  "artist",
    "title",     "analogIn",  "timecodeIn", "brake",     "justLoaded", "reverse",  "fxPan",
    "fxFlanger", "fxPhaser",  "fxReverb",  "fxEcho",     "fxDelay",   "fxBeatwaw", "killLow",
    "killMid",   "killHigh",  "micKillLow", "micKillMid", "micKillHigh"};
// These rows follow the per-deck ones, so "sampler1" is row 160 and "pitchRange" row 173.
constexpr const char* kGlobalNames[] = {"sampler1", "sampler2", "sampler3", "sampler4", "sampler5",
                                        "sampler6", "sampler7", "sampler8", "onAir",    "talkOver",
                                        "autoDj",   "random",   "lbMode",   "pitchRange"};
constexpr int kDeckNameCount = sizeof(kDeckNames) / sizeof(kDeckNames[0]);
// 40 deck names on 4 decks plus 14 global names give 174. A name added without changing the count
// in the header stops the build, where BuildTable would otherwise write past the table.
static_assert(kDeckNameCount * 4 + sizeof(kGlobalNames) / sizeof(kGlobalNames[0]) == kControllerStateCount);

TControllerStateEntry g_controllerStateTable[kControllerStateCount];

// Assigns whole entries, so it clears current and sent values together and a rebuilt table has
// nothing to send. Just "justLoaded" gets the pulse flag.
void BuildTable() {
  int row = 0;
  for (const char* name : kDeckNames)
    for (int deck = 0; deck < 4; ++deck)
      g_controllerStateTable[row++] = {name, deck, 0, 0, 0.0, 0.0, "", "",
                                       std::strcmp(name, "justLoaded") == 0 ? 1 : 0};
  for (const char* name : kGlobalNames) g_controllerStateTable[row++] = {name, -1, 0, 0, 0.0, 0.0, "", "", 0};
}

// Fills the table during static initialization. FindRow compares row.name without a null test, so
// the names have to be in place before the first lookup.
const int g_tableBuilt = (BuildTable(), 1);

// Each pointer may be null and is tested before its call.
TControllerStateServices g_stateServices;

struct TScrollState {
  int length = 0;  // characters
  int offset = 0;
  int direction = 1;
  char text[kControllerStateTextSize] = "";
};
// Indexed by deck, then by text slot: 0 artist and title, 1 artist, 2 title.
TScrollState g_scroll[4][3];

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Changes the current fields and leaves the sent ones alone; that difference is what the next
// change send looks for. A null text keeps the old text, while an empty string clears it.
void SetRow(TControllerStateEntry& row, int intValue, double value, const char* text) {
  row.intValue = intValue;
  row.value = value;
  if (text) CopyUtf8Bounded(row.text, kControllerStateTextSize, text);
}

// The deck has to match exactly: a per-deck name asked for with -1 finds nothing, and so does a
// global name asked for with deck 0.
TControllerStateEntry* FindRow(const char* name, int deck) {
  if (!name) return nullptr;
  for (TControllerStateEntry& row : g_controllerStateTable)
    if (row.deck == deck && Is(row.name, name)) return &row;
  return nullptr;
}

int ReadSetting(const char* name) { return g_stateServices.readSettingInt ? g_stateServices.readSettingInt(name) : 0; }

QVCustomControl* Control(const char* action, int deck) {
  return FindShortcutControl(GetActionIdByName(action), deck);
}

// A button's switch state as 0 or 1; -1 when there is no such button.
int ButtonState(const char* action, int deck) {
  // A cast from a null control gives null as well, so a missing control and one of another class
  // both end as -1. Callers compare with 1 to read -1 as off.
  auto* button = dynamic_cast<CQVButton*>(Control(action, deck));
  return button ? (button->GetState() != 0 ? 1 : 0) : -1;
}

// Returns 0 and leaves *value alone when there is no slider, so callers set their fallback value
// first.
int SliderValue(const char* action, int deck, int* value) {
  auto* slider = dynamic_cast<CQVSlider*>(Control(action, deck));
  if (slider) *value = slider->GetValue();
  return slider ? 1 : 0;
}

// Null both for a deck out of range and for a deck slot without a source.
CSoundSource* StateDeck(int deck) { return deck >= 0 && deck < kDeckCount ? g_decks[deck] : nullptr; }

// The per-deck rows the refresh reads, in this order.
constexpr const char* kDeckStateNames[] = {"play",    "cue",     "keyLock", "pitchIs0", "loopSize", "looping",
                                           "loopIn",  "monitor", "cuepos1", "cuepos2",  "cuepos3",  "cuepos4",
                                           "cuepos5", "cuepos6", "cuepos7", "cuepos8",  "cuepos9",  "cuepos10"};
constexpr int kDeckStateCount = sizeof(kDeckStateNames) / sizeof(kDeckStateNames[0]);

// Reads the rows above for one deck; false without a deck.
bool ReadDeckState(int deck, int (&values)[kDeckStateCount]) {
  CSoundSource* source = StateDeck(deck);
  if (!source) return false;
  values[0] = source->IsPlaying() ? 1 : 0;
  // Slot -1 is the deck's cue point, apart from the ten numbered slots read below.
  values[1] = IsAtCuePoint(source->GetPlayPosition(), source->GetCuePoint(-1));
  values[2] = ButtonState("deck_key_lock", deck) == 1 ? 1 : 0;
  int pitch = 1;
  // A missing pitch slider gives 0 here, not a false "pitch is 0".
  values[3] = SliderValue("deck_pitch", deck, &pitch) && pitch == 0 ? 1 : 0;
  values[4] = source->GetLoopBeats64();
  values[5] = source->IsLoopActive() ? 1 : 0;
  values[6] = source->IsLoopInSet() ? 1 : 0;
  values[7] = ButtonState("deck_monitor", deck) == 1 ? 1 : 0;
  // A position up to 44 frames, about 1 ms at 44100, counts as not set. Clearing a cue point
  // stores 0, so it falls under this limit. Slot 0 lands in values[8], "cuepos1", and slot 9 in
  // values[17].
  for (int slot = 0; slot < 10; ++slot) values[8 + slot] = source->GetCuePoint(slot) > 44 ? 1 : 0;
  return true;
}

// With a controller just that one is told; null means a broadcast.
void Notify(const TControllerStateEntry& row, int intValue, double value, const char* text,
            CQVHardwareController* controller) {
  if (controller)
    controller->NotificationReceived(row.name, row.deck, intValue, value, text);
  else
    BroadcastNotification(row.name, row.deck, intValue, value, text);
}

// Characters of a UTF-8 text and the byte offset of character n.
int CharCount(const char* s) {
  // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter such as C3 A9
  // counts once.
  int n = 0;
  for (; *s; ++s)
    if ((static_cast<unsigned char>(*s) & 0xC0) != 0x80) ++n;
  return n;
}

// n goes down at the first byte of a character only, so the result never points into the middle of
// one. For n = 1 in the bytes C3 A9 61 it returns the address of 61. Past the end it returns the
// terminator, which lets callers subtract pointers without a length test.
const char* CharAt(const char* s, int n) {
  for (; *s; ++s)
    if ((static_cast<unsigned char>(*s) & 0xC0) != 0x80 && n-- == 0) return s;
  return s;
}

// ---- the getter's vocabulary ----

struct TOut {
  int* i;
  double* d;
  char* text;
  int* type;
  void Int(int v) { *i = v, *type = 1; }
  void Number(double v) { *d = v, *type = 2; }
  void Text(const char* v) {
    CopyUtf8Bounded(text, kControllerStateTextSize, v);
    *type = 3;
  }
};

// Buttons and sliders named directly: {value name, control, scope}.
// scope 0: per deck, 1: global control (read with the given deck), 2: global.
struct TControlName {
  const char* name;
  const char* action;
  int scope;
  int slider;  // 0 button, 1 slider, 2 meter in dB
};
constexpr TControlName kControlNames[] = {
    {"vumeterDeck", "vm_deck", 0, 2},        {"vumeterDeckL", "vm_deckl", 0, 2},
    {"vumeterDeckR", "vm_deckr", 0, 2},      {"vumeterMic", "vm_microphone", 2, 2},
    {"vumeterMasterL", "vm_masterl", 2, 2},  {"vumeterMasterR", "vm_masterr", 2, 2},
    {"analogIn", "deck_analogin", 0, 0},     {"timecodeIn", "deck_timecodein", 0, 0},
    {"brake", "deck_brake", 0, 0},           {"reverse", "deck_reverse", 0, 0},
    {"micKillLow", "mic_kill_low", 1, 0},    {"micKillMid", "mic_kill_mid", 1, 0},
    {"micKillHigh", "mic_kill_high", 1, 0},  {"killLow", "deck_kill_low", 0, 0},
    {"killMid", "deck_kill_mid", 0, 0},      {"killHigh", "deck_kill_high", 0, 0},
    {"onAir", "onair", 1, 0},                {"talkOver", "talkover", 1, 0},
    {"autoDj", "autodj", 2, 0},              {"crossfader", "crossfader", 2, 1},
    {"cfAudio", "cf_audio", 1, 1},           {"cfVideo", "cf_video", 1, 1},
    {"monitorGain", "monitor_gain", 2, 1},
};

// The slider a name's rest picks: -1 none (""), 0 "DryWet", 1 "Param1",
// 2 "Param2"; -2 for any other rest.
int SliderNumber(const char* rest) {
  // The rest must match in full; a longer or differently written ending gives -2 and the caller
  // treats the name as not its own.
  return *rest == '\0' ? -1 : Is(rest, "DryWet") ? 0 : Is(rest, "Param1") ? 1 : Is(rest, "Param2") ? 2 : -2;
}

// A control read as the value type of its kind; 0 of that type when the
// control is missing.
void ReadControl(const char* action, int deck, int kind, TOut& out) {
  // The kind has the codes of TControlName::slider. The value type depends on the kind alone, so a
  // script gets the same type whether or not the skin has the control.
  QVCustomControl* control = Control(action, deck);
  if (kind == 2) {
    auto* meter = dynamic_cast<CQVVUMeter*>(control);
    out.Number(meter ? meter->GetLevelDb() : 0.0);
  } else if (kind == 1) {
    int value = 0;
    SliderValue(action, deck, &value);
    out.Int(value);
  } else {
    out.Int(ButtonState(action, deck) == 1 ? 1 : 0);
  }
}

// True means the name was recognized, even if no value was written. That stops GetControllerValue
// from trying the other lookups.
bool ControlValue(const char* name, int deck, bool deckValid, TOut& out) {
  for (const TControlName& c : kControlNames) {
    if (!Is(c.name, name)) continue;
    if (c.scope == 0 && !deckValid) return true;
    // Unlike the per-deck names, which read 0 when their control is missing, these leave the type
    // at 0.
    if (c.scope == 1 && !Control(c.action, deck)) return true;
    ReadControl(c.action, c.scope == 2 ? -1 : deck, c.slider, out);
    return true;
  }
  // The effect buttons and their sliders: "fxPan", "fxPanDryWet",
  // "fxPanParam1", "fxPanParam2" ...
  for (const TDeckEffect& effect : g_deckEffects) {
    const size_t n = std::strlen(effect.stateName);
    // A prefix match, with the ending sorted out below: "fxPanDryWet" matches "fxPan", the rest
    // "DryWet" gives 0 and picks effect.dryWet. An empty rest gives -1 and picks the button.
    if (std::strncmp(name, effect.stateName, n) != 0) continue;
    const int slider = SliderNumber(name + n);
    if (slider == -2) continue;
    if (!deckValid) return true;
    // The order has to match the numbers SliderNumber returns.
    const char* sliders[] = {effect.dryWet, effect.param1, effect.param2};
    ReadControl(slider < 0 ? effect.button : sliders[slider], deck, slider < 0 ? 0 : 1, out);
    return true;
  }
  return false;
}

// "fx1", "fx2", "fx1DryWet" ... "fx2Param2": the selected effect of a deck's
// effect unit and its sliders on 0..127.
bool EffectUnitValue(const char* name, int deck, bool deckValid, TOut& out) {
  // The tests run left to right, so name[2] is read only after "fx" matched and may then be the
  // terminator. A digit there makes name + 3 a valid string.
  if (std::strncmp(name, "fx", 2) != 0 || (name[2] != '1' && name[2] != '2')) return false;
  const int unit = name[2] - '0';
  const int slider = SliderNumber(name + 3);
  if (slider == -2) return false;
  if (deckValid) out.Int(slider < 0 ? GetDeckFxSelection(unit, deck) : GetDeckFxSliderValue127(unit, slider, deck));
  return true;
}

// "sampler1loaded" ... "sampler8playing".
bool SamplerValue(const char* name, TOut& out) {
  // A digit in name[7] proves that name + 8 is still inside the string or at its end.
  // "sampler3playing" reads g_samplers[2]; plain "sampler3" is refused here, though it is a row of
  // the table.
  if (std::strncmp(name, "sampler", 7) != 0 || name[7] < '1' || name[7] > '8') return false;
  const bool loaded = Is(name + 8, "loaded");
  if (!loaded && !Is(name + 8, "playing")) return false;
  const CSamplerPlayer* player = g_samplers[name[7] - '1'];
  out.Int(player ? (loaded ? player->IsLoaded() : (player->IsPlaying() ? 1 : 0)) : 0);
  return true;
}

// The deck's song texts: the rows the song-loaded processing set, while a
// song is loaded.
bool SongText(const char* name, int deck, bool deckValid, int width, TOut& out) {
  const int slot = Is(name, "artist-title") ? 0 : Is(name, "artist") ? 1 : Is(name, "title") ? 2 : -1;
  if (slot < 0) return false;
  if (!deckValid) return true;
  const CSoundSource* source = StateDeck(deck);
  // The rows hold their text until someone sets them again, so the loaded test keeps the last
  // song's names from being returned for an empty deck.
  const bool loaded = source && source->IsLoaded();
  // FindRow can't return null here: deckValid limits the deck to 0..3, and both names have a row
  // for each of these decks.
  const char* artist = loaded ? FindRow("artist", deck)->text : "";
  const char* title = loaded ? FindRow("title", deck)->text : "";
  std::string text = slot == 1 ? artist : slot == 2 ? title : "";
  // The separator appears only when both parts exist; with one part empty the other stands alone.
  if (slot == 0) text = *artist && *title ? std::string(artist) + " - " + title : *artist ? artist : title;
  if (width > 0) {
    char window[kControllerStateTextSize];
    // Each read with a width also moves the window one step, so the speed of the scrolling follows
    // how often the value is asked for.
    GetScrollingText(deck, slot, width, text.c_str(), window);
    out.Text(window);
  } else {
    out.Text(text.c_str());
  }
  return true;
}

bool DeckNumber(const char* name, int deck, bool deckValid, TOut& out) {
  // The positions in this list are the case numbers of the switch below.
  static constexpr const char* kNames[] = {"bpm", "currentBpm", "pitch", "timeElapsed", "timeRemain", "jogWheelAngle"};
  int which = -1;
  for (int i = 0; i < 6; ++i)
    if (Is(kNames[i], name)) which = i;
  if (which < 0) return false;
  if (!deckValid) return true;
  CSoundSource* source = StateDeck(deck);
  const double bpm = source ? source->GetBPM() : 0.0;
  const int length = source ? source->GetLength() : 0;
  const int position = source ? source->GetPosition() : 0;
  switch (which) {
    case 0: out.Number(bpm); break;
    case 1: {
      if (source && source->GetExternalControl()) {
        // Under external control the tempo comes from the source's rate. The absolute value keeps
        // it positive when the rate is negative.
        out.Number(bpm * std::fabs(source->GetRate()));
      } else {
        int pitch = 0;
        SliderValue("deck_pitch", deck, &pitch);
        // The slider counts in ten-thousandths and a positive value slows down: 500 on a 120 BPM
        // song gives 120 * 0.95 = 114, and -500 gives 126.
        out.Number(bpm * (1.0 - pitch / 10000.0));
      }
      break;
    }
    // The one integer among these values; the others are reported as type 2.
    case 2: out.Int(source ? source->GetPitch() : 0); break;
    case 3: out.Number(length > 0 ? position / 44100.0 : 0.0); break;
    // Positions count 44100 per second. A length of 441000 at position 110250 gives 2.5 seconds
    // elapsed and 7.5 remaining; without a length both are 0.
    case 4: out.Number(length > 0 ? (length - position) / 44100.0 : 0.0); break;
    default: {
      auto* wheel = dynamic_cast<CSpecialWheel*>(Control("deck_wheel", deck));
      out.Number(wheel ? wheel->FAngle : 0.0);
    }
  }
  return true;
}

}  // namespace

void SetControllerStateServices(const TControllerStateServices* services) {
  // Keeps a copy, so the caller's struct may go away afterwards. Null puts back the empty set of
  // services.
  g_stateServices = services ? *services : TControllerStateServices{};
}

// This is the live table, so a write through the pointer counts as a change at the next send.
TControllerStateEntry* GetControllerStateTable() { return g_controllerStateTable; }

int GetControllerStateCount() { return kControllerStateCount; }

void SetControllerState(const char* name, int deck, int intValue, double value, const char* text) {
  // The microphone kill buttons are global controls, while their rows are
  // kept per deck: a global setting reaches all four.
  if (deck == -1 && name && std::strncmp(name, "micKill", 7) == 0) {
    // FindRow would find nothing for these names with deck -1, so the setting would be lost
    // without this branch.
    for (int d = 0; d < 4; ++d)
      if (TControllerStateEntry* row = FindRow(name, d)) SetRow(*row, intValue, value, text);
    return;
  }
  if (TControllerStateEntry* row = FindRow(name, deck)) SetRow(*row, intValue, value, text);
}

void SetControllerStateByIndex(int index, int intValue, double value, const char* text) {
  if (index >= 0 && index < kControllerStateCount) SetRow(g_controllerStateTable[index], intValue, value, text);
}

// Clears the scrolling state too, so texts start again at their first character. The installed
// services stay.
void ResetControllerStateTable() {
  BuildTable();
  for (auto& deck : g_scroll)
    for (TScrollState& s : deck) s = TScrollState{};
}

// The direction doesn't matter: cue 1000 with position 1300 gives 1, and position 1441, exactly
// 441 away, gives 0.
int IsAtCuePoint(double position, int cue) { return std::fabs(cue - position) < 441.0 ? 1 : 0; }

// Refreshes first and compares afterwards, so a change in the engine goes out in the same call.
// Rows not refreshed here, such as the texts and the kill switches, change only through the
// setters. A row that changed and changed back between two calls sends nothing.
void SendControllerStateChanges() {
  for (int n = 0; n < 8; ++n) {
    const CSamplerPlayer* player = g_samplers[n];
    const std::string name = "sampler" + std::to_string(n + 1);
    // A sampler row carries two facts: intValue says loaded, value says playing.
    SetControllerState(name.c_str(), -1, player ? player->IsLoaded() : 0,
                       player && player->IsPlaying() ? 1.0 : 0.0, nullptr);
  }
  SetControllerState("random", -1, ReadSetting("Random") ? 1 : 0, 0.0, nullptr);
  SetControllerState("lbMode", -1, g_stateServices.browserFocus ? g_stateServices.browserFocus() : 0, 0.0, nullptr);
  for (int deck = 0; deck < 4; ++deck) {
    int values[kDeckStateCount];
    // A deck without a source keeps its old rows.
    if (!ReadDeckState(deck, values)) continue;
    for (int i = 0; i < kDeckStateCount; ++i) SetControllerState(kDeckStateNames[i], deck, values[i], values[i], nullptr);
  }
  for (TControllerStateEntry& row : g_controllerStateTable) {
    if (row.intValue == row.sentInt && row.value == row.sentValue && Is(row.text, row.sentText)) continue;
    // Called for each changed row, global ones included; the name is not filtered here.
    if (g_stateServices.setDeckTransportLight) g_stateServices.setDeckTransportLight(row.name, row.deck, row.intValue);
    BroadcastNotification(row.name, row.deck, row.intValue, row.value, row.text);
    // Clearing the sent copy along with the current one hides the way back to 0 from the next
    // comparison. Setting 1 again then counts as a new change.
    if (row.pulse) {
      row.intValue = row.sentInt = 0;
      row.value = row.sentValue = 0.0;
      row.text[0] = row.sentText[0] = '\0';
    } else {
      row.sentInt = row.intValue;
      row.sentValue = row.value;
      std::memcpy(row.sentText, row.text, sizeof row.text);
    }
  }
}

// Leaves the sent copies and the pulse rows as they are, so a bulk send neither hides nor causes
// anything in the next change send.
void SendAllNotifications(int useCurrentState, CQVHardwareController* controller) {
  for (int i = 0; i < kControllerStateCount; ++i) {
    // Asked for by a script whose time is up: the rest would be refused
    // anyway, and the pauses would hold the GUI thread past its budget.
    if (ScriptBudgetSpent()) return;
    const TControllerStateEntry& row = g_controllerStateTable[i];
    if (useCurrentState)
      Notify(row, row.intValue, row.value, row.text, controller);
    else
      Notify(row, 0, 0.0, "", controller);
    // 18 rows pass this test, so a full run pauses for about 180 ms in total.
    if (i % 10 != 1) continue;
    if (g_stateServices.sleepMs)
      g_stateServices.sleepMs(10);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void GetScrollingText(int deck, int slot, int width, const char* source, char* out) {
  // Comes before the checks, so a refused call still leaves a valid empty string.
  out[0] = '\0';
  if (deck < 0 || deck > 3 || slot < 0 || slot > 2 || !source) return;
  TScrollState& s = g_scroll[deck][slot];
  char cut[kControllerStateTextSize];
  // The cut text is what gets compared and stored. Comparing the uncut source would make a text of
  // more than 511 bytes look new on each call, and the window would never leave its start.
  CopyUtf8Bounded(cut, sizeof cut, source);
  if (!Is(cut, s.text)) {
    std::memcpy(s.text, cut, sizeof cut);
    s.length = CharCount(s.text);
    s.offset = 0;
    s.direction = 1;
  }
  // A text that fits is copied whole and its offset stays where it is.
  if (width >= s.length) {
    std::memcpy(out, s.text, sizeof s.text);
    return;
  }
  const char* from = CharAt(s.text, s.offset);
  const char* to = CharAt(from, width);
  std::memcpy(out, from, static_cast<size_t>(to - from));
  out[to - from] = '\0';
  // The window is copied before the step, so a new text shows its beginning first. "ABCDE" with
  // width 3 gives ABC, BCD, CDE, BCD, ABC: at offset 2 the end is reached and the direction
  // becomes -1, at offset 0 it becomes 1 again.
  s.offset += s.direction;
  if (width + s.offset >= s.length) s.direction = -1;
  if (s.offset <= 0) s.direction = 1;
}

void GetControllerValue(const char* name, int deck, int* intOut, double* doubleOut, char* textOut, int* typeOut,
                        int width) {
  *typeOut = 0;
  if (!name) return;
  TOut out{intOut, doubleOut, textOut, typeOut};
  const bool deckValid = deck >= 0 && deck <= 3;
  // The first lookup that recognizes the name ends the search, whether or not it had a value. The
  // caller has to look at the type before using an output, because the other outputs are left
  // unwritten.
  if (DeckNumber(name, deck, deckValid, out) || SongText(name, deck, deckValid, width, out) ||
      ControlValue(name, deck, deckValid, out) || EffectUnitValue(name, deck, deckValid, out) ||
      SamplerValue(name, out))
    return;
  for (int i = 0; i < kDeckStateCount; ++i) {
    if (!Is(kDeckStateNames[i], name)) continue;
    // Starts at zero because ReadDeckState writes nothing without a source; the result is then 0
    // with type 1.
    int values[kDeckStateCount] = {};
    if (deckValid) {
      ReadDeckState(deck, values);
      out.Int(values[i]);
    }
    return;
  }
  if (Is(name, "onbeat")) {
    if (deckValid) out.Int(0);
  } else if (Is(name, "random")) {
    out.Int(ReadSetting("Random") ? 1 : 0);
  } else if (Is(name, "lbMode")) {
    out.Int(g_stateServices.browserFocus ? g_stateServices.browserFocus() : 0);
  } else if (Is(name, "pitchRange")) {
    out.Int(ReadSetting("PitchRange"));
  }
}

int GetControllerValueForScript(const char* name, int deck, int width, int* intValue, double* value, char* text,
                                int textSize) {
  // GetControllerValue writes up to 512 bytes, while the script's buffer may be smaller, so the
  // text goes through this one. The numbers are written straight to the caller, and text is
  // touched for type 3 only.
  char buffer[kControllerStateTextSize] = "";
  int type = 0;
  GetControllerValue(name, deck, intValue, value, buffer, &type, width);
  if (type == 3 && text && textSize > 0) CopyUtf8Bounded(text, textSize, buffer);
  return type;
}
