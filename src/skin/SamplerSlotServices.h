#pragma once
// What the sampler slot panels need outside themselves, behind two small
// interfaces so that tests can stand in for the audio side:
// - ISamplerSlotAudio: the eight sampler pads (g_samplers) and the mixer
//   channels they play through (g_mixer). The default reaches both directly.
// - SamplerPanelWidgets: the state of the buttons, text labels and drop-down
//   lists a panel builds (state, label, text, items, selection, callbacks).
// GUI thread only, except where a method says otherwise.
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/CSamplerPlayer.h"
#include "skin/QVCustomControl.h"

class ISamplerSlotAudio {
 public:
  virtual ~ISamplerSlotAudio() = default;
  // 1 when pad slot (0..7) exists.
  virtual int HasPad(int slot) = 0;
  virtual void Play(int slot, int on) = 0;
  virtual void Unload(int slot) = 0;
  // 1 on success.
  virtual int LoadFile(int slot, const wxString& path) = 0;
  virtual int SetFrames(int slot, const int16_t* frames, int count) = 0;
  virtual void SetLoop(int slot, int on) = 0;
  virtual int GetLoop(int slot) = 0;
  virtual void SetAutoSync(int slot, int on) = 0;
  virtual void SetBeats(int slot, int beats) = 0;
  // Signed: the pad's direction is part of the rate.
  virtual void SetRate(int slot, double rate) = 0;
  virtual double GetRate(int slot) = 0;
  virtual int GetDirection(int slot) = 0;
  virtual float GetBPM(int slot) = 0;
  virtual int GetPosition(int slot) = 0;
  virtual int GetLength(int slot) = 0;
  // Called by the pad on the audio thread when it runs off its end.
  virtual void SetEndCallback(int slot, TSamplerEndCallback callback) = 0;
  virtual void SetChannelVolume(int channel, int value) = 0;
  virtual void SetChannelCue(int channel, int value) = 0;
};

// The installed audio side; the default uses g_samplers and g_mixer.
ISamplerSlotAudio& GetSamplerSlotAudio();
// Null restores the default. The caller keeps audio alive while installed.
void SetSamplerSlotAudio(ISamplerSlotAudio* audio);

// The state the panels give their buttons, texts and drop-down lists. It is
// kept here per control because those control classes offer no setters of
// their own yet; once they do, these methods forward to them.
class SamplerPanelWidgets {
 public:
  void SetButtonState(QVCustomControl* button, int value, int notify);
  int GetButtonState(const QVCustomControl* button) const;
  void SetButtonLabel(QVCustomControl* button, const wxString& label);
  wxString GetButtonLabel(const QVCustomControl* button) const;
  // Called (value, user data, deck) when the button is pressed, and by
  // SetButtonState with notify.
  void SetButtonPressCallback(QVCustomControl* button, QVControlCallback callback);
  // What a press of the button does: a switch toggles, a push button reports 1.
  void PressButton(QVCustomControl* button, int isSwitch);

  void SetText(QVCustomControl* label, const wxString& text);
  wxString GetText(const QVCustomControl* label) const;

  void AddDropDownItem(QVCustomControl* list, const wxString& item);
  int GetDropDownCount(const QVCustomControl* list) const;
  wxString GetDropDownItem(const QVCustomControl* list, int index) const;
  // Indexes outside the items are ignored. With notify the selection-made
  // callback runs.
  void SelectDropDownItem(QVCustomControl* list, int index, int notify);
  int GetDropDownSelection(const QVCustomControl* list) const;
  void SetDropDownCallbacks(QVCustomControl* list, QVControlCallback made,
                            QVControlCallback changing);

  // The control is being destroyed: forget it.
  void Forget(const QVCustomControl* control);

 private:
  struct Record {
    const QVCustomControl* control = nullptr;
    int state = 0;
    wxString label;
    wxString text;
    std::vector<wxString> items;
    int selection = -1;
    QVControlCallback press = nullptr;
    QVControlCallback made = nullptr;
    QVControlCallback changing = nullptr;
  };
  Record& At(const QVCustomControl* control);
  const Record* Find(const QVCustomControl* control) const;

  std::vector<Record> FRecords;
};

SamplerPanelWidgets& GetSamplerPanelWidgets();
