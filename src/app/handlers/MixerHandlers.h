#pragma once
// Mixer and effect handlers (control callbacks: value, user data, deck): the
// faders, gains, equalisers and kills, the cut-off filter, the crossfaders,
// the headphone routing, the microphone, the limiter, recording, the seven
// effect units of each deck, the x/y effect pad, the effect panels and the
// video effect and transition choices. Each converts the control's value to
// the engine's unit, calls the mixer or a channel and writes the result back
// into the skin. A missing mixer, channel, router or main window makes a
// handler return without effect. GUI thread.
#include <atomic>

class wxString;

// Raised by the recorder when a write failed; the GUI tick switches the
// recording off and tells the user.
extern std::atomic<int> g_recordingFailed;

// 1 while the audio and video crossfaders move together (`lock_crossfaders`).
extern int g_lockCrossfaders;
// Per deck, the pad effect row driven by the pad's x and y axis.
extern int g_padEffectX[4];
extern int g_padEffectY[4];

// Faders, gains, balance.
void OnDeckFaderChange(int value, int userData, int deck);
void OnDeckGainChange(int value, int userData, int deck);
void OnMicGainChange(int value, int userData, int deck);
void OnMasterGainChange(int value, int userData, int deck);
// User data 0: `monitor_gain`, 1: `monitor_gain2` (the other one follows).
void OnMonitorGainChange(int value, int userData, int deck);
void OnMasterBalanceChange(int value, int userData, int deck);

// Equalisers (-120 to 120: tenths of a dB, negative values tripled) and kills.
void OnDeckEqLowChange(int value, int userData, int deck);
void OnDeckEqMidChange(int value, int userData, int deck);
void OnDeckEqHighChange(int value, int userData, int deck);
void OnMicEqLowChange(int value, int userData, int deck);
void OnMicEqMidChange(int value, int userData, int deck);
void OnMicEqHighChange(int value, int userData, int deck);
void OnDeckKillLowPress(int value, int userData, int deck);
void OnDeckKillMidPress(int value, int userData, int deck);
void OnDeckKillHighPress(int value, int userData, int deck);
void OnMicKillLowPress(int value, int userData, int deck);
void OnMicKillMidPress(int value, int userData, int deck);
void OnMicKillHighPress(int value, int userData, int deck);
void OnDeckCutoffFilterChange(int value, int userData, int deck);

// Crossfaders.
void OnCrossfaderChange(int value, int userData, int deck);
void OnCrossfaderUserChange(int value, int userData, int deck);
void OnCfAudioChange(int value, int userData, int deck);
void OnCfVideoChange(int value, int userData, int deck);
void OnCfVideoAltChange(int value, int userData, int deck);
void OnLockCrossfadersPress(int value, int userData, int deck);
void OnCfCurveChange(int value, int userData, int deck);
// The `crossfader` slider's value, 0 while the main window is missing; and
// setting it (its change slot moves the mixer).
int GetCrossfaderValue();
void SetCrossfaderValue(int value);

// Headphones, microphone, limiter, recording.
void OnDeckMonitorPress(int value, int userData, int deck);
void OnCuePflMixChange(int value, int userData, int deck);
void OnCuePgmMixChange(int value, int userData, int deck);
void OnPhonesSplitPress(int value, int userData, int deck);
void OnTalkOverPress(int value, int userData, int deck);
void OnMicOnAirPress(int value, int userData, int deck);
void OnLimiterClick(int value, int userData, int deck);
void OnRecordingClick(int value, int userData, int deck);
void SetPhonesSplitAndPflMix(int on, int userData, int value);
void SetMicEffectOn(int type, int on);
void SetMasterEffectOn(int type, int on);

// The path a recording goes to, from the path the user chose: ".wav" is
// appended unless it names ".wav" or ".mp3" (any case).
wxString RecordingPathFor(const wxString& chosen);
// Asks the user for the file to record to: 1 and path set on OK, else 0.
// The default shows the toolkit's save dialog, starting in the user's home.
using RecordingFileChooser = int (*)(wxString& path);
// Null restores the default (tests install their own).
void SetRecordingFileChooser(RecordingFileChooser chooser);

// Deck effect units; user data is the effect type (0 beat-wah, 1 pan,
// 4 flanger, 7 delay, 8 reverb, 9 echo, 10 phaser).
void OnDeckFxPress(int value, int type, int deck);
void OnDeckFxDryWetChange(int value, int type, int deck);
void OnDeckFxParam1Change(int value, int type, int deck);
void OnDeckFxParam2Change(int value, int type, int deck);
// Once the mixer channels exist (start-up): every deck's effect sliders take
// the channel's current values; their change slots run, so the switches and
// value labels follow.
void SyncDeckEffectSliders();

// The x/y effect pad: user data 0 (x axis) or 1 (y axis) picks the axis a
// pad effect row drives; the pad itself reports x and y in thousandths.
void OnAudioFxPadAxisChange(int value, int axis, int deck);
void OnPadDeckFxChange(int state, int x, int y, int button, int userData, int deck);
// Switches (with switchEffects) and drives the deck's two pad effects.
void ApplyPadEffects(int deck, float x, float y, int switchEffects, int on);
int PadEffectCount();
// The row's display name into out (16 bytes); "" outside the table.
void GetPadEffectName(int index, char* out);
int PadEffectStartX();
int PadEffectStartY();

// Effect panels of the main group: 1 to 4 the decks, 5 microphone,
// 6 master, 7 sampler.
void OnFxSelPress(int value, int userData, int deck);
void OnFxMicSelPress(int value, int userData, int deck);
void OnFxMasterSelPress(int value, int userData, int deck);
void OnFxSamplesSelPress(int value, int userData, int deck);
// Shows the main group's first page (browser and playlist) and switches the
// effect and sampler page buttons off.
void ShowLibraryPage();

// Video.
void FVideoFXOnChange(int value, int userData, int deck);
void FVideoTransitionOnChange(int value, int userData, int deck);
void OnEnableVideoPress(int value, int userData, int deck);
// Shows or hides `enable_video` and `enable_karaoke` where the skin placed them.
void ShowVideoButtons(int show);

// A gain as the mixer labels show it: "%d.%d dB" in tenths, "-" before it
// below -0.01 dB, "- oo" at or below -38 dB.
wxString FormatDecibels(float dB);
// A language text that carries one printf-style conversion (%c, %d, %s):
// the first conversion becomes value and "%%" becomes "%"; nothing else of
// the text is interpreted (the text comes from a language file).
wxString FillLanguageFormat(const wxString& format, const wxString& value);
