#pragma once
// One column of controls for one of the eight sampler pads, built in code on
// a page of the main group: play, position, file name, volume and pitch
// faders with their values, loop, auto sync, tempo, a beat-count choice and
// load. The skin gives only the look, through its button, slider and text
// templates. The panel keeps control ids, never control pointers: every
// control is reached through the control table. GUI thread only, except
// OnSamplerStopped (audio thread).
#include <wx/string.h>

#include <atomic>
#include <cstdint>

#include "common/QVAttributeBag.h"
enum class SkinTemplateKind;

class wxWindow;
class QVCustomControl;

constexpr int kSamplerPanelCount = 8;
// Panels stand this far apart, from the origin of the first.
constexpr int kSamplerPanelStride = 111;
// Mixer channel of slot n is n + this.
constexpr int kSamplerMixerChannelBase = 5;
// Drop-down item 17 stands for 32 beats.
constexpr int kSamplerBeats32Item = 17;

// Control kinds, in tag word 2 of each control.
enum TSamplerSliderKind { kSamplerPositionSlider = 0, kSamplerVolumeSlider = 1, kSamplerPitchSlider = 2 };
enum TSamplerButtonKind {
  kSamplerPlayButton = 0,
  kSamplerLoopButton = 1,
  kSamplerLoadButton = 2,
  kSamplerAutoSyncButton = 3
};
// Group slots of the text group.
enum TSamplerTextSlot {
  kSamplerNameText = 0,
  kSamplerVolumeText = 1,
  kSamplerPitchText = 2,
  kSamplerBpmText = 3,
  kSamplerBeatsList = 4
};

class CQVSamplerSlotPanel {
 public:
  // Takes the next free place of the panel registry, builds the controls on
  // parent with the origin (x, y) and listens for the end of play of its pad.
  CQVSamplerSlotPanel(wxWindow* parent, int x, int y);
  ~CQVSamplerSlotPanel();
  CQVSamplerSlotPanel(const CQVSamplerSlotPanel&) = delete;
  CQVSamplerSlotPanel& operator=(const CQVSamplerSlotPanel&) = delete;

  // Play button state without its callback.
  void SetPlayState(int value);
  // Slider values with notification; their callback applies them.
  void SetVolume(int value);
  void SetPitch(int value);
  int GetVolume() const;
  int GetPitch() const;
  // GUI tick: end of play and the position slider.
  void UpdatePosition();
  void LoadSample(const wxString& path, int volume, int pitch, int beats, int autoSync, int loop);
  // frames: count 16-bit stereo frames; the pad keeps a copy.
  void LoadSampleFromLoop(const int16_t* frames, int count, int volume, int pitch, int beats,
                          int autoSync, int loop);

  // The first empty control-table slot from 424 up; -1 when there is none or
  // before the main window exists.
  static int FindFreeControlId();

  // Control callbacks (value, user data = control id, deck).
  static void OnSamplerSlider(int value, int userData, int deck);
  static void OnSamplerButton(int value, int userData, int deck);
  static void OnSamplerBeats(int value, int userData, int deck);
  static void OnSamplerBeatsChanging(int value, int userData, int deck);
  // End of play of pad slot (audio thread): marks the panel for the GUI tick.
  static void OnSamplerStopped(int playing, int slot, int unused);

  int FPosX;
  int FPosY;
  int FIndex = -1;
  // -1 normally; 0 once the pad reported the end of play and the play
  // button still has to go off. Written by the audio thread.
  std::atomic<int> FStopped{-1};
  wxWindow* FParent;
  int FSliders[10] = {};
  int FTexts[10] = {};
  int FButtons[10] = {};

 private:
  // Creates the controls in order; stops at the first that finds no id.
  void Build();
  // Registers control under id with the panel's tags and user data.
  void Adopt(QVCustomControl* control, int id, int kind);
  void LoadCommon(int volume, int pitch, int beats, int autoSync, int loop);
  QVCustomControl* Control(int id) const;
};

// The registry of panels by index (slot) and its count.
extern std::atomic<CQVSamplerSlotPanel*> g_samplerPanels[kSamplerPanelCount];
extern int g_samplerPanelCount;

// The skin loader's templates for the panels' controls. Each stores a copy
// of the bag and, once the main window exists, restyles and shows every
// control of that group in every registered panel.
void SetSamplerSliderTemplate(const QVAttributeBag* bag);
void SetSamplerButtonTemplate(const QVAttributeBag* bag);
void SetSamplerTextTemplate(const QVAttributeBag* bag);
// The three above by kind, in the shape of the skin loader's template hook.
void SetSamplerPanelTemplate(SkinTemplateKind kind, const QVAttributeBag* bag);

// Where the load button gets its file: 1 and the path on OK. The default
// opens the file dialog; tests install their own (null restores it).
using SamplerFileChooser = int (*)(wxString* path);
void SetSamplerFileChooser(SamplerFileChooser chooser);
