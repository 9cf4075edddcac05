/*
 * Connects the settings store, the preferences dialog and the parts of the program that act on a
 * setting. InitPreferences creates the dialog, attaches a new store, loads the file and then adds
 * defaults; changes arrive in OnPreferenceChanged, which corrects the value, updates the dialog
 * and hands over to ApplySetting. One table gives each setting its default, control and range, and
 * drives registration, binding and checking alike. Applying a setting may store others, so the
 * callback can run nested. The shared pointers may be null, and the code that uses them tests for
 * it.
 */
#include "dialogs/PreferencesSetup.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/deck/SoundSource.h"
#include "audio/devices/AsioBackend.h"
#include "audio/devices/AudioDeviceIndex.h"
#include "audio/devices/QVAudioRouter.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "common/DebugLog.h"
#include "common/QVPreferences.h"
#include "common/QVPreferencesDialog.h"
#include "dialogs/PreferenceLists.h"
#include "dialogs/PreferencePages.h"
#include "dialogs/PreferenceServices.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/loading/QVSkinCatalogue.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/windows/SkinControlTable.h"

// Made by the first InitPreferences and null again after DestroyPreferencesDialog. Settings are
// still applied while it is null; only the dialog updates fall away.
QVPreferencesDialog* g_preferencesDialog = nullptr;

namespace {

// These three are set by InitPreferences and only forgotten, not deleted, by
// DestroyPreferencesDialog.
CQVAudioRouter* g_router = nullptr;
QVPreferences* g_store = nullptr;
wxWindow* g_window = nullptr;
// The dialog is centred over the main window the first time it is shown.
bool g_centreOnShow = true;

// Marks a setting without a control in this dialog, which CreateDialog then does not bind.
constexpr int kNoControl = 0;

// The routing lists hold what the device offers: any route a file names may
// be there when that device is back.
constexpr int kAnyRoute = INT_MAX;
// Window places, as far as the window system counts.
constexpr int kWindowFar = 32767;

// One setting: its default (int, or text when textDefault is set), the
// dialog control that edits it and, for an int without a list or slider of
// the dialog, the values the control that sets it offers (a switch 0 and 1).
struct TSettingRow {
  // Must match the name in the settings file exactly. "MidiInput%02d" is the exception: a pattern
  // that RegisterDefaults expands.
  const char* key;
  // Ignored when textDefault is set.
  int intDefault;
  const char* textDefault;  // "" for a text default computed at registration
  // The dialog id the setting is bound to, or kNoControl.
  int controlId;
  // The binding kind handed to BindControl; rows without a control leave it 0.
  int kind;
  // For a slider these two are not used: SettingRange asks the page layout for its limits, so they
  // are written down once.
  int minimum = 0;
  int maximum = 1;
};

// In registration order: a default is set only where the file gave no value,
// so "AudioDevice" (which writes the routing from the device) comes before
// the routing keys.
constexpr TSettingRow kSettings[] = {
    {"HighQualityTimeStretch", 0, nullptr, 10045, kBindCheckBox},
    {"ResetDeckAfterLoad", 1, nullptr, 10036, kBindCheckBox},
    {"AllowAutoMixOnAllLists", 0, nullptr, 10037, kBindCheckBox},
    {"ShowHints", 1, nullptr, 10035, kBindCheckBox},
    {"UseSlowPitchReset", 1, nullptr, 10039, kBindCheckBox},
    {"UseAutoGain", 0, nullptr, 10042, kBindCheckBox},
    {"RememberHistory", 1, nullptr, 10040, kBindCheckBox},
    {"RememberSongEq", 1, nullptr, 10041, kBindCheckBox},
    {"DisableAutoCueing", 1, nullptr, 10043, kBindCheckBox},
    {"BeatMatchingWhenAutoMix", 1, nullptr, 10038, kBindCheckBox},
    {"SearchAllLists", 1, nullptr, 10044, kBindCheckBox},
    {"AutoMixFadeTime", 60, nullptr, kPrefFadeTimeSliderId, kBindSlider},
    {"PitchRange", 3, nullptr, kPrefPitchRangeSliderId, kBindSlider},
    {"CutoffFilter", 2, nullptr, kPrefCutoffSliderId, kBindSlider},
    {"KeyStepperSemitone", 1, nullptr, kPrefKeyStepperSliderId, kBindSlider},
    {"CrossfaderCurve", 50, nullptr, kPrefCrossfaderSliderId, kBindSlider},
    {"UserInterface", 0, "", kPrefSkinListId, kBindComboText},
    {"ALatency", 65, nullptr, kPrefLatencySliderId, kBindSlider},
    {"DisableCrossfaderAndVolumes", 0, nullptr, kPrefExternalMixerId, kBindCheckBox},
    {"AudioDevice", 0, "", kPrefDeviceListId, kBindComboText},
    {"AudioDevice2", 0, "", kPrefSecondDeviceListId, kBindComboText},
    {"RoutingOutDeckA", 1, nullptr, 10008, kBindComboIndex, 0, kAnyRoute},
    {"RoutingOutDeckB", 1, nullptr, 10010, kBindComboIndex, 0, kAnyRoute},
    {"RoutingOutDeckC", 1, nullptr, 10012, kBindComboIndex, 0, kAnyRoute},
    {"RoutingOutDeckD", 1, nullptr, 10014, kBindComboIndex, 0, kAnyRoute},
    {"RoutingOutSamplerMic", 1, nullptr, 10016, kBindComboIndex, 0, kAnyRoute},
    {"RoutingOutHeadphones", 0, nullptr, 10018, kBindComboIndex, 0, kAnyRoute},
    {"RoutingOutZone2", 1, nullptr, kNoControl, 0, 0, kAnyRoute},
    {"RoutingOutZone3", 1, nullptr, kNoControl, 0, 0, kAnyRoute},
    {"RoutingOutZone4", 1, nullptr, kNoControl, 0, 0, kAnyRoute},
    {"RoutingOutZone5", 1, nullptr, kNoControl, 0, 0, kAnyRoute},
    {"RoutingInDeckA", 0, nullptr, 10020, kBindComboIndex, 0, kAnyRoute},
    {"RoutingInDeckB", 0, nullptr, 10021, kBindComboIndex, 0, kAnyRoute},
    {"RoutingInDeckC", 0, nullptr, 10022, kBindComboIndex, 0, kAnyRoute},
    {"RoutingInDeckD", 0, nullptr, 10023, kBindComboIndex, 0, kAnyRoute},
    {"RoutingInMicrophone", 0, nullptr, 10024, kBindComboIndex, 0, kAnyRoute},
    {"TimecodeType", 0, nullptr, kPrefTimecodeListId, kBindComboIndex},
    {"RemainingTime", 0, nullptr, kNoControl, 0},
    {"Random", 0, nullptr, kNoControl, 0},
    {"KeyLockA", 1, nullptr, kNoControl, 0},
    {"KeyLockB", 1, nullptr, kNoControl, 0},
    {"KeyLockC", 1, nullptr, kNoControl, 0},
    {"KeyLockD", 1, nullptr, kNoControl, 0},
    {"UserInterfaceFontAdjust", 0, nullptr, kNoControl, 0, 0, 10},  // the playlist's font steps
    {"VideoEnabled", 1, nullptr, kNoControl, 0},
    {"VideoFullScreen", 0, nullptr, kNoControl, 0},
    {"VideoX", 16, nullptr, kNoControl, 0, -kWindowFar, kWindowFar},
    {"VideoY", 100, nullptr, kNoControl, 0, -kWindowFar, kWindowFar},
    {"VideoW", 400, nullptr, kNoControl, 0, 1, kWindowFar},
    {"VideoH", 370, nullptr, kNoControl, 0, 1, kWindowFar},
    {"MidiInput%02d", 0, "none", kNoControl, 0},  // sixteen keys, 00 to 15
    {"AutoMixOn", 0, nullptr, kNoControl, 0},
    // On: two decks at full fader sum above full scale, and a card or a
    // recording would clip them.
    {"Limiter", 1, nullptr, kNoControl, 0},
};

// The position in each of these arrays is the index passed on: "RoutingOutDeckC" becomes deck 2
// and "RoutingOutZone2" zone 0. Reordering them would send routes to the wrong place.
const char* const kDeckOutKeys[] = {"RoutingOutDeckA", "RoutingOutDeckB", "RoutingOutDeckC", "RoutingOutDeckD"};
const char* const kDeckInKeys[] = {"RoutingInDeckA", "RoutingInDeckB", "RoutingInDeckC", "RoutingInDeckD"};
const char* const kZoneKeys[] = {"RoutingOutZone2", "RoutingOutZone3", "RoutingOutZone4", "RoutingOutZone5"};
const char* const kKeyLockKeys[] = {"KeyLockA", "KeyLockB", "KeyLockC", "KeyLockD"};

// The values a numeric setting's control offers; false for a text setting
// and a name the table does not hold.
bool SettingRange(const char* key, int* minimum, int* maximum) {
  for (const TSettingRow& row : kSettings) {
    if (std::strcmp(row.key, key) != 0) continue;
    // A text setting has no numeric range, even though its row carries the default 0 and 1.
    if (row.textDefault) return false;
    *minimum = row.minimum;
    *maximum = row.maximum;
    // The layout's table has the last word: "PitchRange" gets 1 to 6, not the row's 0 to 1.
    if (row.kind == kBindSlider) return GetPreferenceSliderRange(row.controlId, minimum, maximum);
    // The list has one entry per type counted from 0, so eight types allow 0 to 7.
    if (row.controlId == kPrefTimecodeListId) *maximum = kTimecodeTypeCount - 1;
    return true;
  }
  return false;
}

int IndexOf(const std::string& key, const char* const (&keys)[4]) {
  for (int i = 0; i < 4; ++i)
    if (key == keys[i]) return i;
  return -1;
}

bool MainWindowExists() { return GetSkinMainWindow() != nullptr; }

// Null when the loaded skin has no such control or has one of another class; skins may leave
// controls out.
template <class T>
T* SkinControl(const char* action, int deck) {
  return dynamic_cast<T*>(FindActionControl(action, deck));
}

template <class T>
T* DialogControl(int id) {
  return g_preferencesDialog ? wxDynamicCast(g_preferencesDialog->FindWindow(id), T) : nullptr;
}

void SetDialogLabel(int id, const wxString& text) {
  if (auto* label = DialogControl<wxStaticText>(id)) label->SetLabel(text);
}

void SetButtonQuietly(const char* action, int state) {
  if (auto* button = SkinControl<CQVButton>(action, -1)) button->SetState(state, 0);
}

// Device index of a stored device name; -1 for none (the no-audio text, or a
// device this machine does not have). secondOnly keeps to the devices the
// headphone list offers.
int StoredDeviceIndex(QVPreferences* store, const char* key, bool secondOnly) {
  char name[kPrefTextSize] = {};
  if (!store->GetString(key, name) || !*name) return -1;
  const int index = FindAudioDevice(name, 0);
  // The devices for the second list have the lowest indexes. With three of them, indexes 0 to 2
  // pass and a stored device at index 3 counts as none.
  if (secondOnly && index >= GetAudioDeviceCount(0, 0)) return -1;
  return index;
}

// The engine reads the stored device names, never a dialog's selection.
void ReopenSoundDevices(QVPreferences* store) {
  // Both devices are opened in one call, so a change to either name or to the latency comes
  // through here.
  if (!g_router) return;
  int latency = 0;
  // While the file is read the latency may come later: the default holds.
  if (!store->GetInt("ALatency", &latency) || latency <= 0) latency = 65;
  // The latency goes in as frames: the default of 65 ms becomes 2848.
  g_router->OpenDevices(StoredDeviceIndex(store, "AudioDevice", false),
                        StoredDeviceIndex(store, "AudioDevice2", true), LatencyToBufferFrames(latency),
                        g_window, 0);
}

// A new main device: fresh routing lists and routes from its channel counts,
// and the controls that only some device kinds use.
void ApplyMainDevice(QVPreferences* store) {
  const int main = StoredDeviceIndex(store, "AudioDevice", false);
  // Filled before any route is stored below, so each new index finds its entry in the list.
  FillRoutingChoices(g_preferencesDialog, main);
  const int outputs = main >= 0 ? GetAudioDeviceOutputChannels(main) : 0;
  const int inputs = main >= 0 ? GetAudioDeviceInputChannels(main) : 0;
  ReopenSoundDevices(store);
  // Route 1 is the first channel pair and 0 is "none", so a device with fewer than two outputs
  // leaves the decks unrouted. These values replace the earlier routes, as an index chosen for one
  // device may not exist on the next.
  const int out = outputs >= 2 ? 1 : 0;
  for (const char* key : kDeckOutKeys) store->SetInt(key, out, 0, 0);
  store->SetInt("RoutingOutSamplerMic", out, 0, 0);
  for (const char* key : kZoneKeys) store->SetInt(key, out, 0, 0);
  // Route 2 is the second pair. With four outputs the headphones get channels 3 and 4 for
  // themselves; with two they stay off.
  store->SetInt("RoutingOutHeadphones", outputs >= 4 ? 2 : 0, 0, 0);
  store->SetInt("RoutingInDeckA", inputs >= 2 ? 1 : 0, 0, 0);
  // Two inputs serve both deck A and deck B through the same pair; from four on, deck B has its
  // own.
  store->SetInt("RoutingInDeckB", inputs >= 4 ? 2 : (inputs >= 2 ? 1 : 0), 0, 0);
  store->SetInt("RoutingInDeckC", inputs >= 6 ? 3 : 0, 0, 0);
  store->SetInt("RoutingInDeckD", inputs >= 8 ? 4 : 0, 0, 0);
  // Picks the first single channel, which follows the pairs in the list. Two inputs give 2, the
  // entry "1 (mono)"; eight give 5. With one input there are no pairs, and it is entry 1.
  store->SetInt("RoutingInMicrophone", inputs >= 1 ? inputs / 2 + 1 : 0, 0, 0);
  const int looping = GetAudioDeviceCount(0, 0);
  const int asioEnd = GetAudioDeviceCount(1, 0);
  // ASIO devices follow the looping ones in the global index. With three looping and two ASIO
  // devices the button works for indexes 3 and 4; no device (-1) disables it.
  if (auto* asio = DialogControl<wxButton>(kPrefAsioPanelId)) asio->Enable(main >= looping && main < asioEnd);
  // The slider is usable only for looping devices.
  if (auto* latency = DialogControl<wxSlider>(kPrefLatencySliderId)) latency->Enable(main >= 0 && main < looping);
  // The label shows the latency the router reports, while the slider stays on the stored value.
  UpdateLatencyText(g_preferencesDialog, g_router, 0);
}

// Starts a transition only when the setting is switched on, neither of the first two decks plays
// and the main window exists. The last test keeps a stored "on" from starting one before there is
// a window.
void ApplyAutoMixOn(int value) {
  SetButtonQuietly("autodj", value);
  const bool playing = (g_decks[0] && g_decks[0]->IsPlaying()) || (g_decks[1] && g_decks[1]->IsPlaying());
  const TPreferenceServices& services = GetPreferenceServices();
  if (value && !playing && MainWindowExists() && services.startAutoMixTransition)
    services.startAutoMixTransition();
  if (services.setControllerState) services.setControllerState("autoDj", -1, value);
}

void ApplyCrossfaderCurve(int value) {
  if (g_mixer) g_mixer->SetCrossfaderCurve(value);
  // 30 and 70 themselves still count as normal; 29 is soft and 71 is hard.
  const char* textName = value < 30 ? "txt_soft" : (value > 70 ? "txt_hard" : "txt_normal");
  const wxString text = GetLanguageTextByName(textName);
  SetDialogLabel(kPrefCrossfaderValueId, text);
  // The curve can be set from the dialog or from the skin, so the skin's text and slider follow
  // the stored value here.
  if (auto* label = SkinControl<CQVStaticText>("cf_curve_val", -1)) label->SetText(text.utf8_str());
  if (auto* slider = SkinControl<CQVSlider>("cf_curve", -1)) slider->SetValue(value, 0);
}

// The button needs the main window, but the limiter itself does not and is set in either case.
void ApplyLimiter(int value) {
  if (MainWindowExists()) SetButtonQuietly("limiter", value);
  if (auto set = GetPreferenceServices().setMasterLimiter) set(value);
}

// Steps count from 1: step 3 reads texts[2]. Anything outside 1 to count gives an empty text
// instead of a read past the table.
const char* StepText(int value, const char* const* texts, int count) {
  return value >= 1 && value <= count ? texts[value - 1] : "";
}

// Routing, device and latency keys; false when name is none of them.
bool ApplyAudioSetting(QVPreferences* store, const std::string& key, int value) {
  if (key == "AudioDevice") {
    // With a dialog, a new main device also resets every route to suit its channels. Without one
    // only the devices are reopened, and the stored routes stay.
    if (g_preferencesDialog) ApplyMainDevice(store);
    else ReopenSoundDevices(store);
    return true;
  }
  if (key == "AudioDevice2") {
    ReopenSoundDevices(store);
    return true;
  }
  if (key == "ALatency") {
    // Reopened first, so the label reads the latency of the newly opened device.
    ReopenSoundDevices(store);
    UpdateLatencyText(g_preferencesDialog, g_router, 0);
    return true;
  }
  // Assumed to be a routing key until the last branch finds otherwise; a missing router does not
  // change that, and the key still counts as handled.
  bool routing = true;
  if (const int d = IndexOf(key, kDeckOutKeys); d >= 0) {
    if (g_router) g_router->SetDeckOutput(d, value);
  } else if (const int z = IndexOf(key, kZoneKeys); z >= 0) {
    if (g_router) g_router->SetZoneOutput(z, value);
  } else if (const int i = IndexOf(key, kDeckInKeys); i >= 0) {
    if (g_router) g_router->SetDeckInput(i, value);
  } else if (key == "RoutingOutSamplerMic") {
    if (g_router) g_router->SetSamplerMicOutput(value);
  } else if (key == "RoutingOutHeadphones") {
    if (g_router) g_router->SetHeadphoneOutput(value);
  } else if (key == "RoutingInMicrophone") {
    if (g_router) g_router->SetMicrophoneInput(value);
  } else {
    routing = false;
  }
  // Any route may change whether the master effects can work, so the note is refreshed after each
  // of them.
  if (routing) UpdateMasterFxNote(g_preferencesDialog, g_router);
  return routing;
}

// Carries out one setting whose value is already checked. Number settings read value and
// "UserInterface" reads text; a key without a branch has no immediate effect.
void ApplySetting(QVPreferences* store, const std::string& key, int value, const char* text) {
  // Indexed by slider step minus one. They must stay in line with the slider limits and with the
  // switch in ApplyPitchRange.
  static const char* const kPitchTexts[] = {"4%", "8%", "16%", "24%", "32%", "50%"};
  static const char* const kCutoffTexts[] = {"LowPass", "LowPass && HighPass", "HighPass"};
  static const char* const kStepTexts[] = {"Full semitone", "Half semitone", "Quarter semitone"};
  const TPreferenceServices& services = GetPreferenceServices();
  if (ApplyAudioSetting(store, key, value)) return;
  if (key == "AutoMixOn") {
    ApplyAutoMixOn(value);
  } else if (key == "AutoMixFadeTime") {
    // The value counts tenths of a second: 105 shows as "10.5s".
    SetDialogLabel(kPrefFadeTimeValueId, wxString::Format("%d.%ds", value / 10, value % 10));
  } else if (key == "ShowHints") {
    wxToolTip::Enable(value != 0);
  } else if (key == "DisableCrossfaderAndVolumes") {
    // The setting disables and the mixer's call enables, so the value is turned round;
    // "DisableAutoCueing" below does the same.
    if (g_mixer) g_mixer->SetCrossfaderAndVolumesEnabled(value == 0 ? 1 : 0);
  } else if (key == "HighQualityTimeStretch") {
    for (CSoundSource* deck : g_decks)
      if (deck) deck->SetHighQualityTimeStretch(value);
  } else if (key == "RememberHistory") {
    if (MainWindowExists() && services.setRememberHistory) services.setRememberHistory(value);
  } else if (key == "Random") {
    if (MainWindowExists()) SetButtonQuietly("random", value);
  } else if (key == "UserInterface") {
    LoadBestSkin(text);
  } else if (key == "KeyStepperSemitone") {
    SetDialogLabel(kPrefKeyStepperValueId, StepText(value, kStepTexts, 3));
  } else if (key == "PitchRange") {
    // These calls read the setting back through GetSettingInt instead of taking value, which is
    // why g_store has to be in place before the file is loaded.
    for (int d = 0; d < 4; ++d) ApplyPitchRange(d);
    SetDialogLabel(kPrefPitchRangeValueId, StepText(value, kPitchTexts, 6));
    if (services.setControllerState) services.setControllerState("pitchRange", -1, value);
  } else if (key == "CutoffFilter") {
    ApplyCutoffFilterMode();
    SetDialogLabel(kPrefCutoffValueId, StepText(value, kCutoffTexts, 3));
  } else if (key == "CrossfaderCurve") {
    ApplyCrossfaderCurve(value);
  } else if (const int d = IndexOf(key, kKeyLockKeys); d >= 0) {
    if (services.setDeckKeyLock) services.setDeckKeyLock(d, value);
  } else if (key == "TimecodeType") {
    if (services.setTimecodeType) services.setTimecodeType(value);
  } else if (key == "Limiter") {
    ApplyLimiter(value);
  } else if (key == "DisableAutoCueing") {
    for (CSoundSource* deck : g_decks)
      if (deck) deck->SetAutoCueing(value == 0 ? 1 : 0);
  } else if (key == "SearchAllLists") {
    if (services.setSearchAllLists) services.setSearchAllLists(value);
  } else if (key == "UserInterfaceFontAdjust") {
    if (services.setPlaylistFontAdjust) services.setPlaylistFontAdjust(value);
  }
  // "RemainingTime", "VideoEnabled" and the other keys are read where used.
}

void RegisterDefaults(QVPreferences* store) {
  for (const TSettingRow& row : kSettings) {
    const std::string key = row.key;
    if (!row.textDefault) {
      // The third argument marks a default, which leaves a value loaded from the file alone;
      // changes made elsewhere pass 0 there.
      store->SetInt(row.key, row.intDefault, 1, 0);
    } else if (key == "MidiInput%02d") {
      // Expands the pattern row into "MidiInput00" to "MidiInput15", each with the same default.
      for (int i = 0; i < 16; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "MidiInput%02d", i);
        store->SetString(name, row.textDefault, 1, 0);
      }
    } else if (key == "UserInterface") {
      std::string skin;
      GetDefaultSkinName(&skin);
      store->SetString(row.key, skin.c_str(), 1, 0);
    } else {
      char device[kAudioDeviceNameSize] = {};
      // Only the main device defaults to real hardware, and only if there is any; "AudioDevice2"
      // starts with the no-audio text.
      const int hasDevice = key == "AudioDevice" && GetAudioDeviceCount(1, 1) > 0;
      GetDefaultAudioDeviceName(hasDevice, device, sizeof device);
      store->SetString(row.key, device, 1, 0);
    }
  }
}

void FillSkinList(wxComboBox* list) {
  // Runs even when there is no list to fill, so the catalogue is refreshed either way, and before
  // its entries are read below.
  ScanSkinFolders(nullptr);
  if (!list) return;
  list->Clear();
  if (const QVSkinCatalogue* catalogue = GetSkinCatalogue())
    for (const auto& entry : catalogue->Entries()) list->Append(wxString::FromUTF8(entry.first));
}

// The notebook comes first because everything after it finds controls by id. The lists are filled
// before a store is attached, so a stored text or index has an entry to select.
QVPreferencesDialog* CreateDialog(wxWindow* mainWindow) {
  auto* dialog = new QVPreferencesDialog(mainWindow, wxID_ANY, GetLanguageTextByName("txt_preferences"),
                                         wxDefaultPosition, wxDefaultSize,
                                         wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
  BuildPreferencesNotebook(dialog, true, true);
  ShowVersionText(dialog);
  FillSkinList(wxDynamicCast(dialog->FindWindow(kPrefSkinListId), wxComboBox));
  FillAudioDeviceChoice(wxDynamicCast(dialog->FindWindow(kPrefDeviceListId), wxComboBox), 1);
  FillAudioDeviceChoice(wxDynamicCast(dialog->FindWindow(kPrefSecondDeviceListId), wxComboBox), 0);
  FillTimecodeTypes(wxDynamicCast(dialog->FindWindow(kPrefTimecodeListId), wxComboBox));
  FillControllersList(wxDynamicCast(dialog->FindWindow(kPrefControllersListId), wxListBox));
  dialog->SetCallback(&OnPreferencesDialogButton);
  for (const TSettingRow& row : kSettings)
    if (row.controlId != kNoControl) dialog->BindControl(row.key, row.controlId, row.kind);
  return dialog;
}

}  // namespace

// Rounds down to a whole multiple of 32 frames: 65 ms is about 2867 frames and becomes 2848. The
// slider's lowest value, 1 ms, is 44 frames and becomes 32; 0 ms would give 0.
int LatencyToBufferFrames(int milliseconds) {
  const int frames = static_cast<int>(std::lround(static_cast<float>(milliseconds) * 44.1f));
  return frames / 32 * 32;
}

int OnPreferenceChanged(QVPreferences* store, const char* name, int type, int intValue, float, const char* text,
                        int fromDialog) {
  if (!store || !name) return 0;
  // A value no control offers (a file edited by hand, another version's
  // file, a script) is taken as the nearest one that is offered; storing it
  // runs this callback again, which applies it.
  int minimum = 0, maximum = 0;
  // "AutoMixFadeTime" at 500 is stored again as 200, and 5 as 10. Text settings and names without
  // a row of their own pass through unchecked.
  if (type == kPrefTypeInt && SettingRange(name, &minimum, &maximum) &&
      (intValue < minimum || intValue > maximum)) {
    const int nearest = std::clamp(intValue, minimum, maximum);
    DebugLog("warning: setting %s=%d is outside %d to %d, %d is used", name, intValue, minimum, maximum, nearest);
    store->SetInt(name, nearest, 0, fromDialog);
    // The nested call has already applied the corrected value; going on would apply the rejected
    // one over it.
    return 0;
  }
  // A change made in the dialog is already visible there, so only changes from elsewhere are
  // copied to the control.
  if (!fromDialog && g_preferencesDialog) g_preferencesDialog->UpdateControl(name);
  ApplySetting(store, name, intValue, text ? text : "");
  return 0;
}

// Order matters throughout: the dialog exists before the store so that controls can follow the
// load, g_store is set before Load because the callbacks read it, and defaults come last so that
// they fill only the gaps. A later call keeps the existing dialog and attaches the new store to
// it.
QVPreferences* InitPreferences(wxWindow* mainWindow, const char* path, CQVAudioRouter* router) {
  g_window = mainWindow;
  g_router = router;
  if (!g_preferencesDialog) {
    g_preferencesDialog = CreateDialog(mainWindow);
    g_centreOnShow = true;
  }
  auto* store = new QVPreferences(path, &OnPreferenceChanged);
  g_store = store;
  g_preferencesDialog->SetPreferences(store);
  store->Load(nullptr);
  RegisterDefaults(store);
  return store;
}

void DestroyPreferencesDialog() {
  if (g_preferencesDialog) {
    // Detached first, because Destroy may delete the window only later, when the toolkit is idle,
    // and the dialog must not reach the store until then.
    g_preferencesDialog->SetPreferences(nullptr);
    g_preferencesDialog->Destroy();
    g_preferencesDialog = nullptr;
  }
  g_store = nullptr;
  g_router = nullptr;
  g_window = nullptr;
}

void ShowPreferencesDialog(int, int, int) {
  if (!g_preferencesDialog) return;
  // Centred once only; after that the dialog reopens where the user left it.
  if (g_centreOnShow) {
    g_preferencesDialog->CentreOnParent(wxBOTH);
    g_centreOnShow = false;
  }
  // Read again at each showing, since controllers may have been plugged in or removed in the
  // meantime.
  FillControllersList(DialogControl<wxListBox>(kPrefControllersListId));
  g_preferencesDialog->Show();
}

int OnPreferencesDialogButton(QVPreferencesDialog* dialog, int controlId) {
  if (controlId == kPrefAsioPanelId) {
    OpenAsioControlPanel();
  } else if (controlId == kPrefControllersListId) {
    // The list only displays.
    if (auto* list = dialog ? wxDynamicCast(dialog->FindWindow(controlId), wxListBox) : nullptr)
      list->DeselectAll();
  }
  return 0;
}

void RaisePreferencesDialog() {
  if (g_preferencesDialog && g_preferencesDialog->IsShown()) g_preferencesDialog->Raise();
}

void OnAudioDevicesChanged(long, long) {
  if (!g_router) return;
  g_router->ReopenDevices();
  // Here the slider follows as well, because reopening may have given another latency than the one
  // shown.
  UpdateLatencyText(g_preferencesDialog, g_router, 1);
}

void ApplyPitchRange(int deck) {
  if (!MainWindowExists()) return;
  auto* slider = SkinControl<CQVSlider>("deck_pitch", deck);
  if (!slider) return;
  // Hundredths of a percent, applied in both directions. Step 3, an unreadable setting and any
  // unknown step use this 16%, so the switch has no case for 3.
  int range = 1600;
  switch (GetSettingInt("PitchRange", 0)) {
    case 1: range = 400; break;
    case 2: range = 800; break;
    case 4: range = 2400; break;
    case 5: range = 3200; break;
    case 6: range = 5000; break;
    default: break;
  }
  slider->SetMin(-range);
  slider->SetMax(range);
}

void ApplyCutoffFilterMode() {
  if (!MainWindowExists()) return;
  const int mode = GetSettingInt("CutoffFilter", 0);
  for (int d = 0; d < 4; ++d) {
    auto* slider = SkinControl<CQVSlider>("deck_cutoff_filter", d);
    // A skin may show fewer than four decks; the rest are still handled.
    if (!slider) continue;
    // Centred before the limits move, as 0 lies within all three ranges: -64 to 0 for mode 1, -64
    // to 63 for mode 2 and 0 to 63 for mode 3. A position kept from the old mode could fall
    // outside the new one.
    slider->SetValue(0, 0);
    slider->SetMin(mode == 3 ? 0 : -64);
    slider->SetMax(mode == 1 ? 0 : 63);
  }
}

// Gives fallback before InitPreferences, after DestroyPreferencesDialog and when the store cannot
// supply a number for name.
int GetSettingInt(const char* name, int fallback) {
  int value = 0;
  return g_store && g_store->GetInt(name, &value) ? value : fallback;
}
