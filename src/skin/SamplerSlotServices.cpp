/*
 * Connects the sampler panels to the pads and mixer, and keeps what their widgets show. Audio
 * calls go to the installed side; the default one looks the pad up in g_samplers on each call, so
 * it holds no pad pointer that could go stale. Widget state lives in a flat list with one record
 * per control, keyed by the control's address: setters create the record on first use, getters
 * only look and answer with a default. Forget has to run when a control goes away.
 */
#include "skin/SamplerSlotServices.h"

#include <algorithm>

#include "audio/CQVAudioMixer.h"

namespace {

// A missing pad is not an error here: commands do nothing and queries give a neutral answer, such
// as rate 1.0, direction 1 or length 0. Callers that must tell a missing pad from an idle one ask
// HasPad first.
class PadAudio : public ISamplerSlotAudio {
 public:
  int HasPad(int slot) override { return Pad(slot) ? 1 : 0; }
  void Play(int slot, int on) override {
    if (CSamplerPlayer* pad = Pad(slot)) pad->Play(on);
  }
  void Unload(int slot) override {
    if (CSamplerPlayer* pad = Pad(slot)) pad->Unload();
  }
  int LoadFile(int slot, const wxString& path) override {
    CSamplerPlayer* pad = Pad(slot);
    return pad ? pad->LoadSample(path) : 0;
  }
  int SetFrames(int slot, const int16_t* frames, int count) override {
    CSamplerPlayer* pad = Pad(slot);
    return pad ? pad->SetSampleData(frames, count) : 0;
  }
  void SetLoop(int slot, int on) override {
    if (CSamplerPlayer* pad = Pad(slot)) pad->SetLoop(on);
  }
  int GetLoop(int slot) override {
    CSamplerPlayer* pad = Pad(slot);
    return pad ? pad->GetLoop() : 0;
  }
  void SetAutoSync(int slot, int on) override {
    if (CSamplerPlayer* pad = Pad(slot)) pad->SetAutoSync(on);
  }
  void SetBeats(int slot, int beats) override {
    if (CSamplerPlayer* pad = Pad(slot)) pad->SetBeats(beats);
  }
  void SetRate(int slot, double rate) override {
    if (CSamplerPlayer* pad = Pad(slot)) pad->SetRate(rate);
  }
  double GetRate(int slot) override {
    CSamplerPlayer* pad = Pad(slot);
    return pad ? pad->GetRate() : 1.0;
  }
  int GetDirection(int slot) override {
    CSamplerPlayer* pad = Pad(slot);
    return pad ? pad->GetDirection() : 1;
  }
  float GetBPM(int slot) override {
    CSamplerPlayer* pad = Pad(slot);
    return pad ? pad->GetBPM() : 0.0f;
  }
  int GetPosition(int slot) override {
    CSamplerPlayer* pad = Pad(slot);
    return pad ? pad->GetPosition() : 0;
  }
  int GetLength(int slot) override {
    CSamplerPlayer* pad = Pad(slot);
    return pad ? pad->GetLength() : 0;
  }
  // Stored atomically because the pad runs the callback on the audio thread while this is set from
  // the GUI thread.
  void SetEndCallback(int slot, TSamplerEndCallback callback) override {
    if (CSamplerPlayer* pad = Pad(slot)) pad->FOnEnd.store(callback);
  }
  void SetChannelVolume(int channel, int value) override {
    if (g_mixer) g_mixer->SetChannelVolume(channel, value);
  }
  void SetChannelCue(int channel, int value) override {
    if (g_mixer) g_mixer->SetChannelCue(channel, value);
  }

 private:
  // Checks the range before indexing, so any slot number may be passed in; the result is null both
  // for a slot outside 0 to kSamplerCount - 1 and for an empty entry.
  static CSamplerPlayer* Pad(int slot) {
    return slot >= 0 && slot < kSamplerCount ? g_samplers[slot] : nullptr;
  }
};

PadAudio s_padAudio;
ISamplerSlotAudio* s_audio = &s_padAudio;

}  // namespace

ISamplerSlotAudio& GetSamplerSlotAudio() { return *s_audio; }

void SetSamplerSlotAudio(ISamplerSlotAudio* audio) { s_audio = audio ? audio : &s_padAudio; }

// Built on the first call and shared by all panels, so a control has the same record whichever
// panel asks.
SamplerPanelWidgets& GetSamplerPanelWidgets() {
  static SamplerPanelWidgets widgets;
  return widgets;
}

// The reference points into the vector, so it holds only until the next record is added or
// removed. Never keep it across a callback or another At call.
SamplerPanelWidgets::Record& SamplerPanelWidgets::At(const QVCustomControl* control) {
  for (Record& record : FRecords)
    if (record.control == control) return record;
  FRecords.push_back(Record{});
  FRecords.back().control = control;
  return FRecords.back();
}

const SamplerPanelWidgets::Record* SamplerPanelWidgets::Find(const QVCustomControl* control) const {
  for (const Record& record : FRecords)
    if (record.control == control) return &record;
  return nullptr;
}

// Stores the value as 0 or 1, so 5 becomes 1. With notify the press callback runs even if the
// state did not change.
void SamplerPanelWidgets::SetButtonState(QVCustomControl* button, int value, int notify) {
  if (!button) return;
  Record& record = At(button);
  record.state = value ? 1 : 0;
  // Copies: the callback may add records.
  const int state = record.state;
  const QVControlCallback press = record.press;
  if (notify && press) press(state, button->GetUserData(), button->GetOwnDeck());
}

int SamplerPanelWidgets::GetButtonState(const QVCustomControl* button) const {
  const Record* record = Find(button);
  return record ? record->state : 0;
}

void SamplerPanelWidgets::SetButtonLabel(QVCustomControl* button, const wxString& label) {
  if (button) At(button).label = label;
}

wxString SamplerPanelWidgets::GetButtonLabel(const QVCustomControl* button) const {
  const Record* record = Find(button);
  return record ? record->label : wxString();
}

void SamplerPanelWidgets::SetButtonPressCallback(QVCustomControl* button, QVControlCallback callback) {
  if (button) At(button).press = callback;
}

void SamplerPanelWidgets::PressButton(QVCustomControl* button, int isSwitch) {
  if (!button) return;
  // A switch without a record reads as 0, so its first press reports 1 and the next one 0. A push
  // button reports 1 each time and its stored state stays untouched.
  const int value = isSwitch ? !GetButtonState(button) : 1;
  Record& record = At(button);
  if (isSwitch) record.state = value;
  // Copied out and called last, with the new state already stored: the callback may add records
  // and so move this one.
  const QVControlCallback press = record.press;
  if (press) press(value, button->GetUserData(), button->GetOwnDeck());
}

void SamplerPanelWidgets::SetText(QVCustomControl* label, const wxString& text) {
  if (label) At(label).text = text;
}

wxString SamplerPanelWidgets::GetText(const QVCustomControl* label) const {
  const Record* record = Find(label);
  return record ? record->text : wxString();
}

void SamplerPanelWidgets::AddDropDownItem(QVCustomControl* list, const wxString& item) {
  if (list) At(list).items.push_back(item);
}

int SamplerPanelWidgets::GetDropDownCount(const QVCustomControl* list) const {
  const Record* record = Find(list);
  return record ? static_cast<int>(record->items.size()) : 0;
}

wxString SamplerPanelWidgets::GetDropDownItem(const QVCustomControl* list, int index) const {
  const Record* record = Find(list);
  if (!record || index < 0 || index >= static_cast<int>(record->items.size())) return wxString();
  return record->items[static_cast<size_t>(index)];
}

void SamplerPanelWidgets::SelectDropDownItem(QVCustomControl* list, int index, int notify) {
  if (!list) return;
  Record& record = At(list);
  // With three items, 0 to 2 pass; 3 or -1 leaves the old selection in place and calls nothing.
  // Items therefore have to be added before one is selected.
  if (index < 0 || index >= static_cast<int>(record.items.size())) return;
  record.selection = index;
  const QVControlCallback made = record.made;
  if (notify && made) made(index, list->GetUserData(), list->GetOwnDeck());
}

int SamplerPanelWidgets::GetDropDownSelection(const QVCustomControl* list) const {
  const Record* record = Find(list);
  return record ? record->selection : -1;
}

void SamplerPanelWidgets::SetDropDownCallbacks(QVCustomControl* list, QVControlCallback made,
                                               QVControlCallback changing) {
  if (!list) return;
  Record& record = At(list);
  record.made = made;
  record.changing = changing;
}

// Without this, a new control allocated at the same address would inherit the old one's state and
// callbacks. A control with no record is fine.
void SamplerPanelWidgets::Forget(const QVCustomControl* control) {
  FRecords.erase(std::remove_if(FRecords.begin(), FRecords.end(),
                                [control](const Record& r) { return r.control == control; }),
                 FRecords.end());
}
