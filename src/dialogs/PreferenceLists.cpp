/*
 * Turns what the machine offers at run time into list entries and labels for the preferences
 * dialog. Audio entries come from the global device index, controller entries from the lent
 * service functions, and both pass through fixed UTF-8 buffers before they become toolkit strings.
 * An entry's position matters as much as its text, because the routing and timecode settings store
 * list indexes.
 */
#include "dialogs/PreferenceLists.h"

#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "audio/devices/AudioDeviceIndex.h"
#include "audio/devices/QVAudioRouter.h"
#include "common/WxText.h"
#include "dialogs/PreferencePages.h"
#include "dialogs/PreferenceServices.h"
#include "skin/vocabulary/LanguageVocabulary.h"

namespace {

// Null when the dialog is missing, the id is unknown or the control is of another class, so
// callers need one test only.
template <class T>
T* Find(wxWindow* dialog, int id) {
  return dialog ? wxDynamicCast(dialog->FindWindow(id), T) : nullptr;
}

wxString FromUtf8(const char* text) {
  wxString out;
  WxFromUTF8(out, text);
  return out;
}

// A channel whose name cannot be read gives an empty string, and its entry then shows the channel
// number alone.
std::string ChannelName(int isOutput, int device, int channel) {
  char name[kAudioDeviceNameSize] = {};
  if (!GetAudioDeviceChannelName(isOutput, device, channel, name, sizeof name)) name[0] = '\0';
  return name;
}

// The routing entries of one direction: pairs, then single channels.
wxArrayString RoutingEntries(int isOutput, int device) {
  wxArrayString entries;
  entries.Add("none");
  // With no device there are no channels, and the list holds "none" alone.
  const int n = device < 0 ? 0 : (isOutput ? GetAudioDeviceOutputChannels(device)
                                           : GetAudioDeviceInputChannels(device));
  // Five channels give pairs 1 + 2 and 3 + 4 at indexes 1 and 2, then the single channels 1 to 5
  // at indexes 3 to 7. The code that picks default routes counts on this order: the first single
  // channel is at n / 2 + 1.
  for (int p = 0; p < n / 2; ++p) {
    std::string first = ChannelName(isOutput, device, 2 * p);
    const std::string second = ChannelName(isOutput, device, 2 * p + 1);
    if (!first.empty() && !second.empty()) first += " /";
    entries.Add(FromUtf8((std::to_string(2 * p + 1) + " + " + std::to_string(2 * p + 2) + "  " + first + " " +
                          second)
                             .c_str()));
  }
  for (int c = 0; c < n; ++c)
    entries.Add(FromUtf8((std::to_string(c + 1) + " (mono) " + ChannelName(isOutput, device, c)).c_str()));
  return entries;
}

// Clearing also drops the selection, so the stored route has to be selected again afterwards.
void Refill(wxComboBox* list, const wxArrayString& entries) {
  if (!list) return;
  list->Clear();
  list->Append(entries);
}

}  // namespace

void FillAudioDeviceChoice(wxComboBox* list, int allKinds) {
  if (!list) return;
  list->Clear();
  list->Append(GetLanguageTextByName("txt_no_audio"));
  const int count = allKinds ? GetAudioDeviceCount(1, 1) : GetAudioDeviceCount(0, 0);
  for (int i = 0; i < count; ++i) {
    char name[kAudioDeviceNameSize] = {};
    GetAudioDeviceName(i, name, sizeof name);
    list->Append(FromUtf8(name));
  }
}

void FillRoutingChoices(wxWindow* dialog, int device) {
  if (!dialog) return;
  const wxArrayString outputs = RoutingEntries(1, device);
  for (int id : kPrefOutputRoutingIds) Refill(Find<wxComboBox>(dialog, id), outputs);
  const wxArrayString inputs = RoutingEntries(0, device);
  for (int id : kPrefInputRoutingIds) Refill(Find<wxComboBox>(dialog, id), inputs);
}

void UpdateLatencyText(wxWindow* dialog, CQVAudioRouter* router, int moveSlider) {
  auto* value = Find<wxStaticText>(dialog, kPrefLatencyValueId);
  auto* slider = Find<wxSlider>(dialog, kPrefLatencySliderId);
  if (!value || !slider || !router) return;
  // The router reports frames, and 44.1 of them make a millisecond: 2848 frames show as "64.6 ms"
  // and put the slider at 65.
  const float ms = static_cast<float>(router->GetOutputLatency()) / 44.1f;
  value->SetLabel(wxString::Format("%.1f ms", ms));
  if (moveSlider) slider->SetValue(static_cast<int>(std::lround(ms)));
}

void UpdateMasterFxNote(wxWindow* dialog, CQVAudioRouter* router) {
  auto* note = Find<wxStaticText>(dialog, kPrefMasterFxNoteId);
  if (!note || !router) return;
  SetMasterFxNoteText(note, router->GetMasterMode() ? "Current audio settings: master FX can be used"
                                                    : "Current audio settings: master FX can NOT be used");
}

void FillControllersList(wxListBox* list) {
  if (!list) return;
  list->Clear();
  const TPreferenceServices& services = GetPreferenceServices();
  char name[256];
  const int inputs = services.midiInputCount ? services.midiInputCount() : 0;
  for (int i = 0; i < inputs; ++i) {
    // Emptied on each pass, so an input without a name function does not show the name of the one
    // before it.
    name[0] = '\0';
    if (services.midiInputName) services.midiInputName(i, name);
    const bool scripted = services.isMidiInputScripted && services.isMidiInputScripted(i);
    list->Append(FromUtf8(name) + (scripted ? "  |  MIDI, using script" : "  |  MIDI"));
  }
  const int hids = services.hidDeviceCount ? services.hidDeviceCount() : 0;
  for (int j = 0; j < hids; ++j) {
    // Unscripted HID devices are left out altogether, so a row number in this list is not a HID
    // device index.
    if (!services.isHidDeviceScripted || !services.isHidDeviceScripted(j)) continue;
    name[0] = '\0';
    if (services.hidDeviceName) services.hidDeviceName(j, name);
    list->Append(FromUtf8(name) + "  |  HID, using script");
  }
}

void FillTimecodeTypes(wxComboBox* list) {
  if (!list) return;
  static const char* const kEntries[] = {
      "Halvorsmere%c native",         "MsPinky%c/Torq%c vinyl",   "MsPinky%c/Torq%c CD (gen.5)",
      "MsPinky%c Vinyl (gen.1)",      "MsPinky%c Vinyl (gen.2)",  "MsPinky%c Vinyl (gen.3)",
      "MsPinky%c Vinyl (gen.4)",      "MsPinky%c/VREL%c Glissand vinyl",
  };
  // The position in this table is the stored setting, and the range check uses kTimecodeTypeCount;
  // the build stops when the two disagree.
  static_assert(sizeof kEntries / sizeof kEntries[0] == kTimecodeTypeCount, "one entry a timecode type");
  const wxString tm(wxUniChar(0x2122));
  list->Clear();
  for (const char* entry : kEntries) {
    wxString text(entry);
    // "%c" is only a placeholder for the trademark sign here. Replace changes every occurrence, so
    // entries with two of them need no second pass.
    text.Replace("%c", tm);
    list->Append(text);
  }
}

void GetDefaultAudioDeviceName(int hasDevice, char* out, int size) {
  if (!out || size <= 0) return;
  // Ended first, so out is a valid empty string even if no name gets written.
  out[0] = '\0';
  if (hasDevice)
    GetAudioDeviceName(0, out, size);
  else
    WxToUTF8(GetLanguageTextByName("txt_no_audio"), out, size);
}
