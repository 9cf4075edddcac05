#pragma once
// The machine-dependent lists and labels of the preferences dialog's Audio
// and Control pages: sound devices, routing channels of the chosen device,
// the open device's latency, the master-effects note, the connected
// controllers and the timecode engines. Each fill clears its list first; the
// bindings put the stored selection back afterwards. A missing control or
// router makes a call do nothing. GUI thread only.
class wxComboBox;
class wxListBox;
class wxWindow;
class CQVAudioRouter;

// Entry 0 the no-audio language text, then entry i + 1 the device of global
// index i: every device with allKinds, else the looping-buffer (ALSA and
// virtual) devices only.
void FillAudioDeviceChoice(wxComboBox* list, int allKinds);
// Refills the eleven routing lists of dialog from the channels of the device
// of global index device (-1: none): "none", the channel pairs, then the
// single channels. The device comes from the stored setting, not from the
// device list, so the engine never depends on a dialog.
void FillRoutingChoices(wxWindow* dialog, int device);
// The open main device's latency as "%.1f ms"; with moveSlider the latency
// slider follows (rounded to whole ms).
void UpdateLatencyText(wxWindow* dialog, CQVAudioRouter* router, int moveSlider);
// Whether the routing lets the master effects work.
void UpdateMasterFxNote(wxWindow* dialog, CQVAudioRouter* router);
// Every MIDI input (marked when a script uses it) and every scripted HID
// device.
void FillControllersList(wxListBox* list);
// The eight timecode engines, in setting order.
constexpr int kTimecodeTypeCount = 8;
void FillTimecodeTypes(wxComboBox* list);
// The default of "AudioDevice" (hasDevice) or "AudioDevice2", UTF-8 into
// out (size bytes).
void GetDefaultAudioDeviceName(int hasDevice, char* out, int size);
