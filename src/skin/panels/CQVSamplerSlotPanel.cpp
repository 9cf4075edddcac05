/*
 * Builds a column of controls for each sampler pad and keeps controls and pad audio in step. The
 * constructor takes a registry index, and the controls it creates are tagged with that index. A
 * control callback receives only a control id, from which FindTarget recovers control, panel and
 * slot before the audio service is called. Loading a sample sets the controls and lets those same
 * callbacks pass the settings on. The end of play arrives on the audio thread as a mark in the
 * panel, which UpdatePosition consumes on the GUI tick. Skin templates are stored for later builds
 * and also applied to existing controls.
 */
#include "skin/panels/CQVSamplerSlotPanel.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/DebugLog.h"
#include "common/LanguageTexts.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVDropDownList.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/panels/SamplerSlotServices.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/loading/SkinLoader.h"
#include "skin/loading/SkinLoaderHost.h"

std::atomic<CQVSamplerSlotPanel*> g_samplerPanels[kSamplerPanelCount] = {};
int g_samplerPanelCount = 0;

namespace {

enum TemplateGroup { kSliderGroup = 0, kButtonGroup = 1, kTextGroup = 2 };

// The panels' own copies of the skin's templates; the sizes the panels write
// stay in these copies and never reach the loader's bags.
struct PanelTemplate {
  QVAttributeBag bag;
  // 0 until a bag has been copied in, from the skin or from the loader's defaults; from then on
  // Template() no longer looks at the loader's bags.
  int set = 0;
};
PanelTemplate s_templates[3];

// Returns the stored bag itself, shared by all panels: a value written through the reference stays
// for later loads of the group until it is overwritten or a new skin template replaces the bag.
QVAttributeBag& Template(TemplateGroup group) {
  PanelTemplate& t = s_templates[group];
  if (!t.set) {
    // No skin has handed one over yet: start from the loader's current one.
    InitSkinLoader();
    t.bag = group == kSliderGroup   ? g_sliderTemplate
            : group == kButtonGroup ? g_buttonTemplate
                                    : g_textareaTemplate;
    t.set = 1;
  }
  return t.bag;
}

void SetTemplateSize(TemplateGroup group, int width, int height) {
  QVAttributeBag& bag = Template(group);
  bag.SetInt("width", width);
  bag.SetInt("height", height);
}

// Loads control from a copy of the group's template (controls may add pairs
// to the bag they load from).
void LoadFromTemplate(QVCustomControl* control, TemplateGroup group) {
  QVAttributeBag copy(Template(group));
  control->LoadFromXml(&copy);
}

// Returns 0 and leaves path untouched on cancel. The path is read before Destroy(), as the dialog
// must not be used after it. wxFD_CHANGE_DIR moves the process's working directory to the chosen
// file's folder, so relative paths resolve differently afterwards.
int ChooseWithDialog(wxString* path) {
  wxWindow* main = GetSkinMainWindow();
  const wxString wildcard =
      GetLanguageText(GetTextIdByName("txt_all_supported_files")) +
      "|*.mp3;*.wav;*.aif;*.m4a;*.wma;*.ogg";
  auto* dialog = new wxFileDialog(main, GetLanguageText(GetTextIdByName("txt_load_sample_title")),
                                  wxEmptyString, wxEmptyString, wildcard,
                                  wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR,
                                  wxDefaultPosition, wxDefaultSize, "filedlg");
  const int ok = dialog->ShowModal() == wxID_OK;
  if (ok) *path = dialog->GetPath();
  dialog->Destroy();
  return ok;
}

SamplerFileChooser s_chooser = ChooseWithDialog;

wxString FileTitle(const wxString& path) { return wxFileName(path).GetName(); }

// Scales the fader's 0..127 to a rounded percentage: 127 gives "100", and 64 gives 50.39, shown as
// "50".
wxString VolumeText(int value) {
  return wxString::Format("%d", static_cast<int>(std::lround(value * 100.0 / 127.0)));
}

// Value is in hundredths of a percent and the last digit is cut, not rounded: 1234 gives whole 12
// and tenths 123 % 10 = 3, so "-12.3 %"; -1234 gives "12.3 %".
wxString PitchText(int value) {
  if (value == 0) return "0 %";
  const int magnitude = std::abs(value);
  const int whole = magnitude / 100;
  const wxString tenths = wxString::Format("%d", (magnitude / 10) % 10);
  // Positive values slow the sample down.
  return value > 0 ? wxString::Format("-%d.%s %%", whole, tenths)
                   : wxString::Format("%d.%s %%", whole, tenths);
}

// The beat-count choice: items 1..16 are that many beats, item 17 is 32.
int BeatsOfItem(int item) {
  if (item < 0) return 0;
  return item == kSamplerBeats32Item ? 32 : item;
}
// Inverse of BeatsOfItem: 8 gives item 8 and 32 gives item 17. A count the list does not offer,
// such as 20, gives -1, which LoadCommon takes as "leave the choice alone".
int ItemOfBeats(int beats) {
  if (beats >= 0 && beats <= 16) return beats;
  return beats == 32 ? kSamplerBeats32Item : -1;
}

// Id 0 counts as "no control". The panels' id arrays start out zeroed, so entries that Build()
// never filled come back as null here and the operations on them do nothing.
QVCustomControl* TableControl(int id) {
  return id > 0 && id < kControlTableSize ? g_controls[id] : nullptr;
}

// The control behind a callback's user data, its panel and whether its pad
// exists: all three or nothing.
struct Target {
  QVCustomControl* control = nullptr;
  CQVSamplerSlotPanel* panel = nullptr;
  int slot = -1;
  int kind = -1;
};
// Walks from id to control to panel: the slot comes from tag word 0 and the kind from tag word 2,
// both written by Adopt(). Fails once the panel has left the registry, even if its controls still
// exist, and leaves *target unchanged on failure.
bool FindTarget(int userData, Target* target) {
  QVCustomControl* control = TableControl(userData);
  if (!control) return false;
  const int slot = control->FTag[0];
  if (slot < 0 || slot >= kSamplerPanelCount) return false;
  CQVSamplerSlotPanel* panel = g_samplerPanels[slot].load();
  if (!panel || !GetSamplerSlotAudio().HasPad(slot)) return false;
  *target = {control, panel, slot, control->FTag[2]};
  return true;
}

// The casts take null and give null, so a TableControl() result can go straight in. They also give
// null when the table slot now holds a control of another type.
CQVSlider* AsSlider(QVCustomControl* control) { return dynamic_cast<CQVSlider*>(control); }
CQVButton* AsButton(QVCustomControl* control) { return dynamic_cast<CQVButton*>(control); }
CQVDropDownList* AsList(QVCustomControl* control) { return dynamic_cast<CQVDropDownList*>(control); }

void SetButton(int id, int value) {
  if (CQVButton* button = AsButton(TableControl(id))) button->SetState(value, 0);
}
void SetText(int id, const wxString& text) {
  if (auto* label = dynamic_cast<CQVStaticText*>(TableControl(id))) label->SetText(text.utf8_str().data());
}
// Indexes outside the items are ignored by the list itself.
void SelectItem(int id, int item) {
  if (CQVDropDownList* list = AsList(TableControl(id))) list->SetSelection(item, 1);
}

}  // namespace

CQVSamplerSlotPanel::CQVSamplerSlotPanel(wxWindow* parent, int x, int y)
    : FPosX(x), FPosY(y), FParent(parent) {
  // With the registry full, FIndex stays -1 and no controls are built. The object can still be
  // used: the load and update methods return early, and the setters find only zero ids.
  if (g_samplerPanelCount >= kSamplerPanelCount) {
    DebugLog("sampler panel not built: all %d slots have panels", kSamplerPanelCount);
    return;
  }
  // The index must be set before Build(), which derives the column's x from it and tags every
  // control with it.
  FIndex = g_samplerPanelCount++;
  g_samplerPanels[FIndex].store(this);
  Build();
  ISamplerSlotAudio& audio = GetSamplerSlotAudio();
  // The callback is installed only here, so the pad has to exist before its panel is constructed
  // for the end of play to be reported.
  if (audio.HasPad(FIndex)) audio.SetEndCallback(FIndex, OnSamplerStopped);
}

CQVSamplerSlotPanel::~CQVSamplerSlotPanel() {
  if (FIndex < 0) return;
  // The registry entry goes too, so no callback reaches a deleted panel.
  CQVSamplerSlotPanel* self = this;
  // Clears the entry only if it still holds this panel. The controls are not destroyed here; if
  // they outlive the panel, their callbacks find a null entry in FindTarget() and do nothing.
  g_samplerPanels[FIndex].compare_exchange_strong(self, nullptr);
  --g_samplerPanelCount;
}

int CQVSamplerSlotPanel::FindFreeControlId() {
  if (!GetSkinMainWindow()) return -1;
  // The search reserves nothing: a slot counts as taken once Adopt() has written the control into
  // the table. Each control must therefore be adopted before the next id is requested, or two
  // would share one id.
  return FindFreeControlSlot();
}

QVCustomControl* CQVSamplerSlotPanel::Control(int id) const { return TableControl(id); }

void CQVSamplerSlotPanel::Adopt(QVCustomControl* control, int id, int kind) {
  g_controls[id] = control;
  control->FReparentable = 0;
  // The user data is the control's own id, which is what the callbacks hand to FindTarget().
  control->SetUserData(id);
  control->FTag[0] = FIndex;
  control->FTag[1] = 0;
  control->FTag[2] = kind;
  control->FTag[3] = 0;
  // Shortcut files name controls by action id, which these controls do not
  // have: they stay out of learning.
  control->SetKeySlotCount(0);
  control->SetMidiLearnable(0);
  // A destroyed control leaves no dangling table entry behind.
  control->Bind(wxEVT_DESTROY, [control, id](wxWindowDestroyEvent& event) {
    event.Skip();
    // Destroy events propagate up from child windows, so one coming from a child must not clear
    // this control's entry.
    if (event.GetEventObject() != control) return;
    // The slot may already belong to a newer control, whose entry has to stay.
    if (g_controls[id] == control) g_controls[id] = nullptr;
  });
}

void CQVSamplerSlotPanel::Build() {
  // Columns stand 111 pixels apart: with an origin of 10, the panel with index 2 starts at 10 +
  // 222 = 232.
  const int X = FPosX + kSamplerPanelStride * FIndex;
  const int y = FPosY;
  // The sizes are written on every build because a skin template stored since the last one
  // replaces the whole bag, sizes included.
  SetTemplateSize(kButtonGroup, 72, 16);
  SetTemplateSize(kSliderGroup, 12, 64);
  Template(kSliderGroup).SetInt("cursorwidth", 12);
  Template(kSliderGroup).SetInt("cursorheight", 12);
  SetTemplateSize(kTextGroup, 72, 14);

  // Each step creates one control; false when no id was left.
  auto freeId = [this](const char* what) {
    const int id = FindFreeControlId();
    if (id < 0) DebugLog("sampler panel %d: no free control id for the %s, panel left incomplete", FIndex, what);
    return id;
  };
  auto button = [&](int slot, int kind, int isSwitch, const wxString& label, int px, int py) {
    const int id = freeId("button");
    if (id < 0) return false;
    auto* control = new CQVButton(FParent, id, -1, wxID_ANY);
    Adopt(control, id, kind);
    Template(kButtonGroup).SetString("isswitch", isSwitch ? "yes" : "no");
    if (isSwitch) control->SetState(0, 0);
    LoadFromTemplate(control, kButtonGroup);
    control->FPressCallback = OnSamplerButton;
    control->SetLabel(label.utf8_str().data());
    control->Move(px, py);
    FButtons[slot] = id;
    return true;
  };
  auto slider = [&](int slot, int kind, int minimum, int maximum, int value, int px, int py) {
    const int id = freeId("slider");
    if (id < 0) return false;
    auto* control = new CQVSlider(FParent, id, -1);
    Adopt(control, id, kind);
    LoadFromTemplate(control, kSliderGroup);
    // Range and value follow the template load, so they are not overwritten by it. The value is
    // set without notification and before the callback is attached, so building a slider does not
    // touch the pad.
    control->SetMax(maximum);
    control->SetMin(minimum);
    control->SetValue(value, 0);
    control->OnPressCallback = OnSamplerSlider;
    control->Move(px, py);
    FSliders[slot] = id;
    return true;
  };
  auto text = [&](int slot, const wxString& value, int px, int py) {
    const int id = freeId("text");
    if (id < 0) return false;
    auto* control = new CQVStaticText(FParent, id, -1);
    Adopt(control, id, -1);
    LoadFromTemplate(control, kTextGroup);
    control->Move(px, py);
    control->SetText(value.utf8_str().data());
    FTexts[slot] = id;
    return true;
  };

  const wxString playLabel = GetActionLabel(GetActionIdByName("deck_play_pause"));
  const wxString loopLabel = GetActionLabel(GetActionIdByName("label_loop"));

  if (!button(0, kSamplerPlayButton, 1, playLabel, X, y)) return;
  // The position slider lies flat, 72 by 6, and borrows the slider template for its size; the
  // upright 12 by 64 is put back below, before the volume and pitch faders are made.
  SetTemplateSize(kSliderGroup, 72, 6);
  Template(kSliderGroup).SetInt("cursorwidth", 6);
  Template(kSliderGroup).SetInt("cursorheight", 6);
  if (!slider(0, kSamplerPositionSlider, 0, 100, 0, X, y + 18)) return;
  if (!text(kSamplerNameText, "-", X, y + 26)) return;
  SetTemplateSize(kSliderGroup, 12, 64);
  Template(kSliderGroup).SetInt("cursorwidth", 12);
  Template(kSliderGroup).SetInt("cursorheight", 12);
  if (!slider(1, kSamplerVolumeSlider, 0, 127, 127, X + 12, y + 44)) return;
  if (!slider(2, kSamplerPitchSlider, -5000, 5000, 0, X + 48, y + 44)) return;
  // From here on texts are 35 wide, so that two fit side by side in the 72-pixel column: 35, a gap
  // of 2, then 35 from X + 37. The beat list loads from the same bag and gets this width too.
  Template(kTextGroup).SetInt("width", 35);
  if (!text(kSamplerVolumeText, "100", X, y + 110)) return;
  if (!text(kSamplerPitchText, "0 %", X + 37, y + 110)) return;
  if (!button(1, kSamplerLoopButton, 1, loopLabel, X, y + 128)) return;
  if (!button(3, kSamplerAutoSyncButton, 1, GetLanguageTextByName("txt_auto_sync"), X, y + 148)) return;
  if (!text(kSamplerBpmText, "--- BPM", X, y + 168)) return;

  const int listId = freeId("beat choice");
  if (listId < 0) return;
  auto* list = new CQVDropDownList(FParent, listId, -1);
  Adopt(list, listId, -1);
  LoadFromTemplate(list, kTextGroup);
  list->Move(X + 37, y + 168);
  // The list turns an empty item into a separator, which can never be
  // selected; item 0 must stay selectable, as loads and resets choose it.
  const wxString none = GetLanguageTextByName("txt_sampler_select");
  list->AddItem(none.empty() ? wxString("-") : none);
  list->AddItem("1 beat");
  for (int beats = 2; beats <= 16; ++beats) list->AddItem(wxString::Format("%d beats", beats));
  list->AddItem("32 beats");
  list->SetSelection(0, 1);
  // Attached after the first selection, so choosing item 0 during the build does not reach
  // OnSamplerBeats().
  list->FBeforeChangeCallback = OnSamplerBeatsChanging;
  list->FAfterChangeCallback = OnSamplerBeats;
  // Kept among the text ids, so a new text template restyles the list as well.
  FTexts[kSamplerBeatsList] = listId;

  button(2, kSamplerLoadButton, 0, GetLanguageTextByName("txt_load_sample"), X, y + 186);
}

void CQVSamplerSlotPanel::SetPlayState(int value) {
  SetButton(FButtons[0], value);
}

void CQVSamplerSlotPanel::SetVolume(int value) {
  if (CQVSlider* slider = AsSlider(Control(FSliders[1]))) slider->SetValue(value, 1);
}

void CQVSamplerSlotPanel::SetPitch(int value) {
  if (CQVSlider* slider = AsSlider(Control(FSliders[2]))) slider->SetValue(value, 1);
}

int CQVSamplerSlotPanel::GetVolume() const {
  CQVSlider* slider = AsSlider(Control(FSliders[1]));
  return slider ? slider->GetValue() : 0;
}

int CQVSamplerSlotPanel::GetPitch() const {
  CQVSlider* slider = AsSlider(Control(FSliders[2]));
  return slider ? slider->GetValue() : 0;
}

void CQVSamplerSlotPanel::UpdatePosition() {
  if (FIndex < 0) return;
  // The exchange reads and clears the mark in one step, so an end reported at the same moment is
  // either handled now or left for the next tick, never wiped unseen.
  if (FStopped.exchange(-1) == 0) SetPlayState(0);
  CQVSlider* slider = AsSlider(Control(FSliders[0]));
  if (!slider) return;
  ISamplerSlotAudio& audio = GetSamplerSlotAudio();
  const int length = audio.GetLength(FIndex);
  // Percentage of the sample played: position 30000 of 120000 gives 25. An empty pad has length 0
  // and shows 0 instead of dividing by it.
  const int percent =
      length > 0 ? static_cast<int>(std::lround(audio.GetPosition(FIndex) * 100.0 / length)) : 0;
  slider->SetValue(percent, 0);
}

void CQVSamplerSlotPanel::LoadSample(const wxString& path, int volume, int pitch, int beats,
                                     int autoSync, int loop) {
  if (FIndex < 0) return;
  ISamplerSlotAudio& audio = GetSamplerSlotAudio();
  // The pad is stopped and emptied before the load, so a failed load does not leave the old sample
  // behind. The settings are applied even then, with "error" as the name.
  audio.Play(FIndex, 0);
  audio.Unload(FIndex);
  const int ok = audio.LoadFile(FIndex, path);
  SetText(FTexts[kSamplerNameText], ok ? FileTitle(path) : "error");
  LoadCommon(volume, pitch, beats, autoSync, loop);
}

void CQVSamplerSlotPanel::LoadSampleFromLoop(const int16_t* frames, int count, int volume, int pitch,
                                             int beats, int autoSync, int loop) {
  if (FIndex < 0) return;
  ISamplerSlotAudio& audio = GetSamplerSlotAudio();
  audio.Play(FIndex, 0);
  audio.Unload(FIndex);
  const int ok = audio.SetFrames(FIndex, frames, count);
  SetText(FTexts[kSamplerNameText], ok ? "loop" : "error");
  LoadCommon(volume, pitch, beats, autoSync, loop);
}

// Shared end of both loads. Volume and pitch notify, so their callbacks pass the values to the
// audio; the play button is only switched off visually, as the caller has already stopped the pad.
void CQVSamplerSlotPanel::LoadCommon(int volume, int pitch, int beats, int autoSync, int loop) {
  if (CQVSlider* position = AsSlider(Control(FSliders[0]))) position->SetValue(0, 0);
  SetVolume(volume);
  SetPitch(pitch);
  SetPlayState(0);
  SetButton(FButtons[1], loop);
  // SetButton() changes the state without a callback, so the handler is called by hand to bring
  // the setting to the pad. The id is 0 when the button was never built.
  if (FButtons[1] > 0) OnSamplerButton(loop, FButtons[1], -1);
  SetButton(FButtons[3], autoSync);
  if (FButtons[3] > 0) OnSamplerButton(autoSync, FButtons[3], -1);
  const int item = ItemOfBeats(beats);
  if (item >= 0) SelectItem(FTexts[kSamplerBeatsList], item);
}

void CQVSamplerSlotPanel::OnSamplerSlider(int value, int userData, int) {
  Target t;
  if (!FindTarget(userData, &t)) return;
  ISamplerSlotAudio& audio = GetSamplerSlotAudio();
  switch (t.kind) {
    case kSamplerVolumeSlider:
      // Slot 2 is mixer channel 2 + 5 = 7. Main and cue levels both follow the one fader.
      audio.SetChannelVolume(t.slot + kSamplerMixerChannelBase, value);
      audio.SetChannelCue(t.slot + kSamplerMixerChannelBase, value);
      SetText(t.panel->FTexts[kSamplerVolumeText], VolumeText(value));
      break;
    case kSamplerPitchSlider:
      // The slider holds only the size of the change; the sign comes from the pad's direction.
      // Value 500 gives 0.95, or -0.95 with direction -1, and the ends of the range, 5000 and
      // -5000, give 0.5 and 1.5.
      audio.SetRate(t.slot, audio.GetDirection(t.slot) * (1.0 - value / 10000.0));
      SetText(t.panel->FTexts[kSamplerPitchText], PitchText(value));
      break;
    default: break;  // the position slider only shows
  }
}

void CQVSamplerSlotPanel::OnSamplerButton(int value, int userData, int) {
  Target t;
  if (!FindTarget(userData, &t)) return;
  ISamplerSlotAudio& audio = GetSamplerSlotAudio();
  CQVSamplerSlotPanel* panel = t.panel;
  switch (t.kind) {
    case kSamplerPlayButton:
      audio.Play(t.slot, value);
      if (value) {
        // Auto sync may have changed the rate: show it. The rate carries the
        // direction, the slider does not.
        const double rate = audio.GetRate(t.slot) * audio.GetDirection(t.slot);
        // Inverse of the pitch slider's formula: a rate of -0.95 with direction -1 multiplies to
        // 0.95, which gives 10000 - 9500 = 500. It is set without notification, so the rate just
        // read is not written back to the pad.
        if (CQVSlider* pitch = AsSlider(TableControl(panel->FSliders[2])))
          pitch->SetValue(static_cast<int>(std::lround(10000.0 - rate * 10000.0)), 0);
      }
      break;
    case kSamplerLoopButton: audio.SetLoop(t.slot, value); break;
    case kSamplerAutoSyncButton: audio.SetAutoSync(t.slot, value); break;
    case kSamplerLoadButton: {
      wxString path;
      // Cancelling leaves before the pad is touched, so a sample that is playing goes on.
      if (!s_chooser || !s_chooser(&path)) break;
      audio.Play(t.slot, 0);
      audio.Unload(t.slot);
      const int ok = audio.LoadFile(t.slot, path);
      SetText(panel->FTexts[kSamplerNameText], ok ? FileTitle(path) : "error");
      if (CQVSlider* position = AsSlider(TableControl(panel->FSliders[0]))) position->SetValue(0, 0);
      if (CQVSlider* pitch = AsSlider(TableControl(panel->FSliders[2]))) pitch->SetValue(0, 0);
      panel->SetPlayState(0);
      // Loop is read back from the pad, unlike in LoadCommon(), where the caller's value is pushed
      // to it.
      SetButton(panel->FButtons[1], audio.GetLoop(t.slot));
      SelectItem(panel->FTexts[kSamplerBeatsList], 0);
      break;
    }
    default: break;
  }
}

void CQVSamplerSlotPanel::OnSamplerBeats(int value, int userData, int) {
  Target t;
  if (!FindTarget(userData, &t)) return;
  ISamplerSlotAudio& audio = GetSamplerSlotAudio();
  // The beat count goes in first, so that the tempo read next is taken after the change. The tempo
  // is cut to a whole number: 127.9 shows as "127 BPM", and anything below 1 as dashes.
  audio.SetBeats(t.slot, BeatsOfItem(value));
  const float bpm = audio.GetBPM(t.slot);
  SetText(t.panel->FTexts[kSamplerBpmText],
          bpm < 1.0f ? wxString("--- BPM") : wxString::Format("%d BPM", static_cast<int>(bpm)));
}

void CQVSamplerSlotPanel::OnSamplerBeatsChanging(int, int, int) {}

void CQVSamplerSlotPanel::OnSamplerStopped(int playing, int slot, int) {
  // Runs on the audio thread, so it only sets the atomic mark and leaves the play button to
  // UpdatePosition(). Reports with a nonzero playing value are ignored.
  if (playing != 0 || slot < 0 || slot >= kSamplerPanelCount) return;
  if (CQVSamplerSlotPanel* panel = g_samplerPanels[slot].load())
    panel->FStopped.store(0, std::memory_order_relaxed);
}

namespace {

// Restyles every control of group from its template, keeping the control's
// place and size, and shows it.
void ApplyTemplate(TemplateGroup group, const QVAttributeBag* bag) {
  // A null bag keeps the stored template and merely applies it again.
  if (bag) {
    s_templates[group].bag = *bag;
    s_templates[group].set = 1;
  }
  // Without a main window the bag is only stored; panels built later load from it.
  if (!GetSkinMainWindow()) return;
  for (auto& entry : g_samplerPanels) {
    CQVSamplerSlotPanel* panel = entry.load();
    if (!panel) continue;
    const int* ids = group == kSliderGroup ? panel->FSliders
                     : group == kButtonGroup ? panel->FButtons
                                             : panel->FTexts;
    // Covers the whole id array; unused entries are 0 and drop out as null.
    for (int i = 0; i < 10; ++i) {
      QVCustomControl* control = TableControl(ids[i]);
      if (!control) continue;
      const wxRect rect = control->GetRect();
      QVAttributeBag copy(Template(group));
      copy.SetInt("posx", rect.x);
      copy.SetInt("posy", rect.y);
      copy.SetInt("width", rect.width);
      copy.SetInt("height", rect.height);
      if (group == kSliderGroup) {
        // The shorter side gives a square cursor that suits both shapes: 6 for the 72 by 6
        // position slider, 12 for the 12 by 64 faders, as in Build().
        const int cursor = std::min(rect.width, rect.height);
        copy.SetInt("cursorwidth", cursor);
        copy.SetInt("cursorheight", cursor);
      } else if (group == kButtonGroup) {
        // Index 2 is the load button, the only one that does not latch. Button indexes match the
        // TSamplerButtonKind values, so Build() and this loop must keep the same order.
        copy.SetString("isswitch", i == 2 ? "no" : "yes");
      }
      control->LoadFromXml(&copy);
      control->Move(rect.x, rect.y);
      control->Show();
    }
  }
}

}  // namespace

void SetSamplerSliderTemplate(const QVAttributeBag* bag) { ApplyTemplate(kSliderGroup, bag); }
void SetSamplerButtonTemplate(const QVAttributeBag* bag) { ApplyTemplate(kButtonGroup, bag); }
void SetSamplerTextTemplate(const QVAttributeBag* bag) { ApplyTemplate(kTextGroup, bag); }

void SetSamplerPanelTemplate(SkinTemplateKind kind, const QVAttributeBag* bag) {
  switch (kind) {
    case SkinTemplateKind::Button: SetSamplerButtonTemplate(bag); break;
    case SkinTemplateKind::Slider: SetSamplerSliderTemplate(bag); break;
    case SkinTemplateKind::Textarea: SetSamplerTextTemplate(bag); break;
  }
}

void SetSamplerFileChooser(SamplerFileChooser chooser) { s_chooser = chooser ? chooser : ChooseWithDialog; }
