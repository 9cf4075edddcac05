/*
 * Builds, places and destroys the control panels of mixer channel effects, and carries values
 * between those controls and the effect. Create takes free slots of g_controls one by one;
 * Register enters each control there and its panel in g_panelOfControl, so a callback that gets
 * only an id can find both. SetEffectPanelParent has to install a window first, since without one
 * no id is handed out. User input runs from control to effect, while UpdateParameterText and
 * Layout bring effect values back to the controls. Destruction clears both tables before the
 * control itself goes.
 */
#include "skin/panels/TQVEffectPanel.h"

#include <wx/app.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/mixer/CQVMixerChannel.h"
#include "audio/mixer/EffectPanelHooks.h"
#include "common/DebugLog.h"
#include "common/QVAttributeBag.h"
#include "common/QVLockedList.h"
#include "effects/Effect.h"
#include "effects/VSTEffect.h"
#include "skin/panels/EffectPanelControls.h"
#include "skin/windows/SkinControlTable.h"

// Null means no panels: CreatePanelHook then returns null and FindFreeControlId returns -1.
wxWindow* g_effectPanelParent = nullptr;
// The three templates are borrowed, not owned, and may be null. Create reads them at the moment a
// panel is built, so a new template does not restyle existing controls.
const QVAttributeBag* g_effectSliderTemplate = nullptr;
const QVAttributeBag* g_effectSwitchTemplate = nullptr;
const QVAttributeBag* g_effectTextTemplate = nullptr;

namespace {

// Fixed sizes the panels give the templates' controls.
constexpr int kSwitchWidth = 31;
constexpr int kSwitchHeight = 16;
constexpr int kMixSliderWidth = 53;
constexpr int kMixSliderHeight = 14;
constexpr int kMixCursor = 14;
constexpr int kTextWidth = 124;
constexpr int kTextHeight = 10;
constexpr int kRowSliderWidth = 62;
constexpr int kRowSliderHeight = 8;
constexpr int kRowCursor = 8;
constexpr int kRowFontSize = 2;
// Full scale of the sliders: one step is 0.001 of the dry/wet amount.
constexpr int kSliderMax = 1000;
// Bytes for one name, value or unit, with the terminator.
constexpr int kTextSize = 256;

// Layout.
constexpr int kMargin = 5;
// Also keeps Layout's row divisor above zero when a panel has no complete row and the row height
// stays 0.
constexpr int kRowGap = 4;
constexpr int kPanelGap = 20;
constexpr int kOriginLeft = 10;
constexpr int kOriginTop = 10;
// Layout looks at this many entries of FButtonIds; a button kind of 10 or more would never be
// placed.
constexpr int kButtonEntries = 10;

// User fields of a panel control (QVCustomControl::FTag): the linked id
// (a parameter slider's text, -1 for the mix slider, 0 for buttons) and the
// parameter index (sliders, -1 for the mix slider) or button kind. The effect
// is found through the control's panel.
constexpr int kTagLinked = 1;
constexpr int kTagIndex = 2;

// The panel of every control id the panels hold.
TQVEffectPanel* g_panelOfControl[kControlTableSize] = {};
// Goes up by one with each panel, so that a delayed call can tell whether the id it kept still
// belongs to the same panel.
unsigned g_nextSerial = 1;
// Panel control callbacks running now: a control must not be destroyed
// under its own event handling.
int g_inPanelCallback = 0;

// A counter instead of a flag: if one panel callback sets off another, the end of the inner one
// must not make immediate destruction possible while the outer one still runs. Copying is ruled
// out because a copy would count down without having counted up.
struct TCallbackScope {
  TCallbackScope() { ++g_inPanelCallback; }
  ~TCallbackScope() { --g_inPanelCallback; }
  TCallbackScope(const TCallbackScope&) = delete;
  TCallbackScope& operator=(const TCallbackScope&) = delete;
};

// Gives null for an id outside the table, an empty slot or a control of another class. Id 0, which
// stands for "no control", is covered too, so callers can pass table entries unchecked.
template <class T>
T* ControlAt(int id) {
  if (id <= 0 || id >= kControlTableSize) return nullptr;
  return dynamic_cast<T*>(g_controls[id]);
}

// The id must be a valid free slot, as it is not checked here. The id also becomes the control's
// user data, which is how the callbacks learn which control sent the event.
void Register(TQVEffectPanel* panel, QVCustomControl* control, int id, int linked, int index) {
  g_controls[id] = control;
  g_panelOfControl[id] = panel;
  control->SetUserData(id);
  // A skin load hides every control of the table; these stay on their
  // channel's parent (the slider template shows them again).
  control->FReparentable = 0;
  control->FTag[kTagLinked] = linked;
  control->FTag[kTagIndex] = index;
}

// Rounds to the nearest step: a dry/wet of 0.25 gives 250, and MixSliderChanged turns 250 back
// into 0.25.
int MixValue(CEffect* effect) { return static_cast<int>(std::lround(effect->GetDryWet() * kSliderMax)); }

// Changes the text in place. Bytes of multi-byte UTF-8 characters lie outside a to z and stay as
// they are.
void UpperAscii(char* text) {
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

void ShowParameterText(CEffect* effect, int textId, int index) {
  CQVStaticText* text = ControlAt<CQVStaticText>(textId);
  if (!text) return;
  // Room for three texts of up to 255 bytes, two spaces and the terminator, 768 bytes in all, so a
  // row text is not cut here.
  char shown[3 * kTextSize + 3];
  FormatParameterText(effect, index, shown, sizeof shown);
  effectpanel::SetLabelText(text, shown);
}

// Range, callback and value are set after the style is loaded, so they have the last word over the
// template. The value comes last because it needs the range, and is set without notification so
// that building a panel does not write to the effect.
CQVSlider* NewSlider(TQVEffectPanel* panel, int id, QVAttributeBag& style, QVControlCallback callback,
                     int linked, int index, int value) {
  CQVSlider* slider = new CQVSlider(panel->FParent, id, -1);
  Register(panel, slider, id, linked, index);
  slider->SetKeySlotCount(2);
  slider->SetMidiLearnable(1);
  slider->LoadFromXml(&style);
  effectpanel::SetSliderRange(slider, 0, kSliderMax);
  effectpanel::SetSliderChangeCallback(slider, callback);
  effectpanel::SetSliderValue(slider, value, 0);
  return slider;
}

CQVStaticText* NewText(TQVEffectPanel* panel, int id, QVAttributeBag& style) {
  CQVStaticText* text = new CQVStaticText(panel->FParent, id, -1);
  Register(panel, text, id, 0, -1);
  text->LoadFromXml(&style);
  return text;
}

// A free id for the panel's next control; logs when the table is full.
int NextId(const CEffect* effect) {
  // The id is not reserved: the slot counts as free until Register fills it. Each new control must
  // be registered before the next id is asked for, or two controls would get the same one.
  const int id = FindFreeControlId();
  if (id < 0) DebugLog("error: effect panel of %s -- no free control id left", effect->FName.c_str());
  return id;
}

// Takes the panel's own table entry by reference and sets it to 0, so a second call for the same
// entry does nothing. Both global tables are cleared before the control goes, so an event that
// still arrives for this id finds no panel.
void DestroyControl(int& id) {
  if (id == 0) return;
  QVCustomControl* control = (id > 0 && id < kControlTableSize) ? g_controls[id] : nullptr;
  if (id > 0 && id < kControlTableSize) {
    g_controls[id] = nullptr;
    g_panelOfControl[id] = nullptr;
  }
  id = 0;
  if (!control) return;
  control->Hide();
  // Inside a panel control's callback the control (or its neighbour) may
  // still be on the call stack: it goes once the event is over.
  if (g_inPanelCallback > 0 && wxTheApp)
    wxTheApp->ScheduleForDestruction(control);
  else
    control->Destroy();
}

// ----- Hooks the mixer channels call -----

void* CreatePanelHook(CEffect* effect, wxWindow* parent) {
  // A null result leaves the effect without a panel, a case the layout and the parameter update
  // both skip.
  if (!g_effectPanelParent || !parent) return nullptr;
  return TQVEffectPanel::Create(effect, parent);
}

void DestroyPanelHook(void* opaque) {
  // The pointer must be one that CreatePanelHook returned. The controls have to go first, since
  // deleting the panel alone would leave its entries in both global tables.
  auto* panel = static_cast<TQVEffectPanel*>(opaque);
  panel->DestroyControls();
  delete panel;
}

// The id comes from the effect's FEditorButtonId. After DestroyControls that is 0, which finds no
// button, so a late call has no effect.
void SetEditorButtonHook(int controlId, int state) {
  if (CQVButton* button = ControlAt<CQVButton>(controlId)) effectpanel::SetButtonState(button, state, 0);
}

// Runs a remove button's removal once its event is over.
void RemoveLater(int buttonId, unsigned serial) {
  // Everything is looked up again because the panel may have gone since the click. The id alone
  // would not do: a newer panel can have taken over the slot, and then its serial differs.
  TQVEffectPanel* panel = GetEffectPanelOfControl(buttonId);
  if (!panel || panel->FSerial != serial || !panel->FEffect) return;
  CEffect* effect = panel->FEffect;
  if (effect->FOwnerChannel) effect->FOwnerChannel->RemoveEffect(effect, -1);
}

}  // namespace

// ----- Panel -----

TQVEffectPanel* TQVEffectPanel::Create(CEffect* effect, wxWindow* parent) {
  auto* panel = new TQVEffectPanel;
  panel->FEffect = effect;
  panel->FParent = parent;
  panel->FSerial = g_nextSerial++;

  // Copies: the sizes forced here must not change the skin's own bags.
  QVAttributeBag switchBag = g_effectSwitchTemplate ? *g_effectSwitchTemplate : QVAttributeBag();
  // A missing template gives an empty bag, so a panel can still be built with just the sizes
  // forced below.
  QVAttributeBag sliderBag = g_effectSliderTemplate ? *g_effectSliderTemplate : QVAttributeBag();
  QVAttributeBag textBag = g_effectTextTemplate ? *g_effectTextTemplate : QVAttributeBag();
  switchBag.SetInt("width", kSwitchWidth);
  switchBag.SetInt("height", kSwitchHeight);
  sliderBag.SetInt("width", kMixSliderWidth);
  sliderBag.SetInt("height", kMixSliderHeight);
  sliderBag.SetInt("cursorwidth", kMixCursor);
  sliderBag.SetInt("cursorheight", kMixCursor);
  textBag.SetInt("width", kTextWidth);
  textBag.SetInt("height", kTextHeight);

  // Every step needs a free id; a full table ends the building there.
  int id = NextId(effect);
  // The unfinished panel is returned, not null. Entries not reached stay 0, and Layout and
  // DestroyControls skip those.
  if (id < 0) return panel;
  NewSlider(panel, id, sliderBag, MixSliderChanged, -1, -1, MixValue(effect));
  panel->FSliderIds[kEffectPanelMixEntry] = id;

  const int hasEditor = effect->HasEditor() ? 1 : 0;
  if (hasEditor) {
    if ((id = NextId(effect)) < 0) return panel;
    panel->CreateButton(id, kEffectPanelEditor, 1, "E", 0, 1, switchBag);
    // Lets the plug-in host's hook address this switch; DestroyControls sets it back to 0.
    effect->FEditorButtonId = id;
  }
  static const char* const kMoveLabels[] = {"<", ">", "X"};
  // Relies on the three kinds having consecutive values in the order of the labels: kinds 2, 3 and
  // 4 take labels 0, 1 and 2.
  for (int kind = kEffectPanelMoveEarlier; kind <= kEffectPanelRemove; ++kind) {
    if ((id = NextId(effect)) < 0) return panel;
    panel->CreateButton(id, kind, 0, kMoveLabels[kind - kEffectPanelMoveEarlier], 1, 0, switchBag);
  }

  if ((id = NextId(effect)) < 0) return panel;
  // The title spans the controls above it, matching the sum Layout reaches when controls have
  // their bags' widths. With an editor switch that is 4 * 31 + 10 + 53 = 187, without one 3 * 31 +
  // 10 + 53 = 156.
  const int switchWidth = switchBag.GetInt("width", kSwitchWidth);
  // A copy, because the parameter texts below still need textBag with its own width and without
  // the centring.
  QVAttributeBag titleBag = textBag;
  titleBag.SetInt("width", (3 + hasEditor) * switchWidth + 2 * kMargin + kMixSliderWidth);
  titleBag.SetString("fontalign", "center");
  CQVStaticText* title = NewText(panel, id, titleBag);
  panel->FTextIds[kEffectPanelMixEntry] = id;
  // Zero-filled, so the title is an empty text if GetName writes nothing.
  char name[kTextSize] = {};
  effect->GetName(name, kTextSize);
  UpperAscii(name);
  effectpanel::SetLabelText(title, name);

  // From here the same bags describe the parameter rows, so the mix slider and the title must have
  // been made before.
  sliderBag.SetInt("width", kRowSliderWidth);
  sliderBag.SetInt("height", kRowSliderHeight);
  sliderBag.SetInt("cursorwidth", kRowCursor);
  sliderBag.SetInt("cursorheight", kRowCursor);
  textBag.SetInt("fontsize", kRowFontSize);
  // Parameters past the table's rows stay with the plug-in's own editor.
  const int rows = std::min(effect->GetParameterCount(), kEffectPanelRows);
  for (int r = 0; r < rows; ++r) {
    const int sliderId = NextId(effect);
    if (sliderId < 0) break;
    // The text takes the next free id after the slider's.
    CQVSlider* slider = NewSlider(panel, sliderId, sliderBag, ParameterSliderChanged, 0, r,
                                  effect->GetParameter(r));
    panel->FSliderIds[r] = sliderId;
    const int textId = NextId(effect);
    if (textId < 0) break;
    // The slider is made before its text's id is known, so the link is filled in afterwards. If no
    // id was left for the text, the link stays 0 and ShowParameterText does nothing for this
    // slider.
    slider->FTag[kTagLinked] = textId;
    NewText(panel, textId, textBag);
    panel->FTextIds[r] = textId;
    ShowParameterText(effect, textId, r);
  }
  // The row loop breaks instead of returning, so this is also set when the table fills up among
  // the rows.
  effect->FOnParameterChanged = UpdateParameterText;
  return panel;
}

// The id must be free and kind must be an index into FButtonIds. The kind also goes into the
// button's tag, where PanelButtonPressed reads it. The bag is shared by the panel's buttons, so
// "isswitch" is written for both cases; otherwise a plain button would inherit the switch setting
// of the one before.
void TQVEffectPanel::CreateButton(int id, int kind, int isSwitch, const char* label, int onRelease,
                                  int initialState, QVAttributeBag& switchBag) {
  CQVButton* button = new CQVButton(FParent, id, -1, wxID_ANY);
  Register(this, button, id, 0, kind);
  button->SetKeySlotCount(1);
  button->SetMidiLearnable(1);
  switchBag.SetString("isswitch", isSwitch ? "yes" : "no");
  if (isSwitch) effectpanel::SetButtonState(button, initialState, 0);
  button->LoadFromXml(&switchBag);
  effectpanel::SetButtonCallback(button, PanelButtonPressed, onRelease);
  effectpanel::SetButtonLabel(button, label);
  FButtonIds[kind] = id;
}

void TQVEffectPanel::DestroyControls() {
  // Goes through all 128 entries, so the mix slider and the title in entry 127 go as well.
  for (int i = 0; i < kEffectPanelEntries; ++i) {
    DestroyControl(FButtonIds[i]);
    DestroyControl(FSliderIds[i]);
    DestroyControl(FTextIds[i]);
  }
  // The effect may outlive the panel, and the slot of its switch can be given to another control.
  if (FEffect) FEffect->FEditorButtonId = 0;
}

// Works in three bands from the top: mix slider with buttons, title, then the parameter rows in
// columns. It can be called again at any time, as positions are computed afresh from x0 and y0 and
// the values are read from the effect. The result is the wider of the button band and the columns,
// which the caller uses to place the next panel.
int TQVEffectPanel::Layout(int x0, int y0, int height) {
  if (CQVSlider* mix = ControlAt<CQVSlider>(FSliderIds[kEffectPanelMixEntry])) {
    mix->Move(x0, y0 + 1);
    mix->Show();
    // Set without notification, so showing the effect's value does not send it back to the effect.
    effectpanel::SetSliderValue(mix, MixValue(FEffect), 0);
  }
  const QVCustomControl* mix = ControlAt<QVCustomControl>(FSliderIds[kEffectPanelMixEntry]);
  int x = x0 + (mix ? mix->FWidth : 0) + kMargin;
  int h = 0;
  for (int entry = 0; entry < kButtonEntries; ++entry) {
    // Sets the move and remove buttons apart; the gap is added whether or not there is an editor
    // switch before them.
    if (entry == kEffectPanelMoveEarlier) x += kMargin;
    CQVButton* button = ControlAt<CQVButton>(FButtonIds[entry]);
    if (!button) continue;
    button->Move(x, y0);
    button->Show();
    x += button->FWidth;
    h = std::max(h, button->FHeight);
    if (entry == kEffectPanelOnOff) effectpanel::SetButtonState(button, FEffect->IsActive(), 0);
    if (entry == kEffectPanelEditor) effectpanel::SetButtonState(button, FEffect->IsEditorVisible(), 0);
  }
  int rowStart = h;
  if (CQVStaticText* title = ControlAt<CQVStaticText>(FTextIds[kEffectPanelMixEntry])) {
    title->Move(x0, y0 + h);
    title->Show();
    rowStart = h + title->FHeight + kRowGap + 1;
  }
  const int buttonsWidth = x - x0;

  // A row counts when it has both slider and text. The first such row gives the sizes for the
  // rest, since Create builds the rows from the same two bags.
  int sliderWidth = 0, textWidth = 0, rowHeight = 0, count = 0;
  for (int r = 0; r < kEffectPanelRows; ++r) {
    const QVCustomControl* slider = ControlAt<QVCustomControl>(FSliderIds[r]);
    const QVCustomControl* text = ControlAt<QVCustomControl>(FTextIds[r]);
    if (!slider || !text) continue;
    if (count++ == 0) {
      sliderWidth = slider->FWidth;
      textWidth = text->FWidth;
      rowHeight = std::max(slider->FHeight, text->FHeight);
    }
  }
  // At least one row, also in a parent too low for any.
  const int rows = std::max(1, (height - y0 - kMargin - rowStart - y0) / (rowHeight + kRowGap));
  // With height 300, y0 10, buttons 16 high and a title of 10, rowStart is 16 + 10 + 5 = 31. Rows
  // 10 high then give (300 - 10 - 5 - 31 - 10) / 14 = 17 rows a column. Widths of 124 and 62 make
  // a column 191 wide, so 40 parameters take 3 columns, 573 in all.
  const int columnWidth = kMargin + textWidth + sliderWidth;
  for (int r = 0; r < kEffectPanelRows; ++r) {
    QVCustomControl* slider = ControlAt<QVCustomControl>(FSliderIds[r]);
    QVCustomControl* text = ControlAt<QVCustomControl>(FTextIds[r]);
    if (!slider || !text) continue;
    // Fills a column from top to bottom before starting the next: with 17 rows a column, row 20
    // lands in column 1 at place 3.
    const int sx = x0 + (r / rows) * columnWidth;
    const int sy = y0 + rowStart + (r % rows) * (rowHeight + kRowGap);
    slider->Move(sx, sy);
    text->Move(sx + sliderWidth + 1, sy - 1);
    slider->Show();
    text->Show();
  }
  return std::max(buttonsWidth, columnWidth * ((count + rows - 1) / rows));
}

// ----- Channel layout -----

void LayoutChannelEffectPanels(CQVMixerChannel* channel) {
  wxWindow* parent = channel ? channel->GetParentWindow() : nullptr;
  if (!parent) return;
  int panelLeft = kOriginLeft;
  const int panelTop = kOriginTop;
  // Holds back repainting while many controls move; each Freeze needs its Thaw, so nothing may
  // return between the two.
  parent->Freeze();
  const int height = parent->GetClientSize().y;
  const int count = channel->GetAddedEffectCount();
  for (int i = 0; i < count; ++i) {
    CEffect* effect = channel->GetAddedEffect(i);
    auto* panel = effect ? static_cast<TQVEffectPanel*>(effect->FParameterPanel) : nullptr;
    if (!panel) continue;
    // The left edge moves on by the width each panel reports. Effects without a panel leave no
    // gap.
    panelLeft += panel->Layout(panelLeft, panelTop, height) + kPanelGap;
  }
  parent->Thaw();
  parent->Refresh();
}

// ----- Globals, templates, ids -----

void SetEffectPanelParent(wxWindow* window) {
  g_effectPanelParent = window;
  SetVSTEditorParent(window);
  // Without a window both hooks are taken out, so the mixer channels and the plug-in host no
  // longer call in here. Panels that already exist are not destroyed by this.
  if (!window) {
    SetEffectPanelHooks(nullptr);
    SetVSTEditorButtonHook(nullptr);
    return;
  }
  TEffectPanelHooks hooks;
  hooks.createPanel = CreatePanelHook;
  hooks.destroyPanel = DestroyPanelHook;
  hooks.layoutPanels = LayoutChannelEffectPanels;
  SetEffectPanelHooks(&hooks);
  SetVSTEditorButtonHook(SetEditorButtonHook);
}

void SetEffectPanelSliderTemplate(const QVAttributeBag* bag) {
  g_effectSliderTemplate = bag;
  // The template is kept even without a window or a channel list; just the new layout is left out.
  if (!g_effectPanelParent || !g_mixerChannelList) return;
  g_mixerChannelList->BeginIteration(0);
  void* item = nullptr;
  while (g_mixerChannelList->GetNext(&item, nullptr, nullptr, 0))
    static_cast<CQVMixerChannel*>(item)->LayoutEffectPanels();
  g_mixerChannelList->EndIteration(0);
}

void SetEffectPanelSwitchTemplate(const QVAttributeBag* bag) { g_effectSwitchTemplate = bag; }
void SetEffectPanelTextTemplate(const QVAttributeBag* bag) { g_effectTextTemplate = bag; }

int FindFreeControlId() { return g_effectPanelParent ? FindFreeControlSlot() : -1; }

void FormatParameterText(CEffect* effect, int index, char* out, int size) {
  if (!out || size < 1) return;
  // Zero-filled, so a part that DescribeParameter does not write is an empty text.
  char name[kTextSize] = {}, value[kTextSize] = {}, unit[kTextSize] = {};
  effect->DescribeParameter(index, name, value, unit, kTextSize);
  // Avoids showing the same word twice: name "Mix", value "50" and unit "Mix" give "MIX 50", while
  // unit "%" gives "MIX 50 %".
  if (std::strcmp(unit, name) == 0)
    std::snprintf(out, static_cast<size_t>(size), "%s %s", name, value);
  else
    std::snprintf(out, static_cast<size_t>(size), "%s %s %s", name, value, unit);
  UpperAscii(out);
}

TQVEffectPanel* GetEffectPanelOfControl(int id) {
  return id > 0 && id < kControlTableSize ? g_panelOfControl[id] : nullptr;
}

// ----- Callbacks -----

void MixSliderChanged(int value, int id, int /*deck*/) {
  TCallbackScope scope;
  TQVEffectPanel* panel = GetEffectPanelOfControl(id);
  // The mix slider runs from 0 to 1000, so 250 sets the effect to 0.25.
  if (panel && panel->FEffect) panel->FEffect->SetDryWet(static_cast<float>(value) / kSliderMax);
}

void ParameterSliderChanged(int value, int id, int /*deck*/) {
  TCallbackScope scope;
  TQVEffectPanel* panel = GetEffectPanelOfControl(id);
  const QVCustomControl* slider = ControlAt<QVCustomControl>(id);
  if (!panel || !panel->FEffect || !slider) return;
  // The tags written at creation tell the parameter and the text that belong to this slider.
  const int index = slider->FTag[kTagIndex];
  panel->FEffect->SetParameter(index, value);
  // The text is formatted after the parameter is set, because it is read back from the effect.
  ShowParameterText(panel->FEffect, slider->FTag[kTagLinked], index);
}

// One callback serves the panel's buttons; the kind in the button's tag decides. Moving and
// removing need the owning channel, so they do nothing for an effect without one.
void PanelButtonPressed(int value, int id, int /*deck*/) {
  TCallbackScope scope;
  TQVEffectPanel* panel = GetEffectPanelOfControl(id);
  const QVCustomControl* button = ControlAt<QVCustomControl>(id);
  if (!panel || !panel->FEffect || !button) return;
  CEffect* effect = panel->FEffect;
  CQVMixerChannel* channel = effect->FOwnerChannel;
  switch (button->FTag[kTagIndex]) {
    case kEffectPanelOnOff:
      if (value)
        effect->Activate();
      else
        effect->Deactivate();
      break;
    case kEffectPanelEditor: effect->ToggleEditor(); break;
    case kEffectPanelMoveEarlier:
    case kEffectPanelMoveLater:
      // The last argument is true for the earlier button and false for the later one.
      if (channel) channel->MoveEffect(effect, -1, button->FTag[kTagIndex] == kEffectPanelMoveEarlier);
      break;
    case kEffectPanelRemove: {
      // The button would delete itself inside its own event: the removal
      // runs once the event is over (and finds nothing if the effect has gone
      // by then).
      const unsigned serial = panel->FSerial;
      // The call keeps the id and the serial, not the panel or effect pointer, since either object
      // may be deleted before it runs.
      if (wxTheApp)
        wxTheApp->CallAfter([id, serial] { RemoveLater(id, serial); });
      break;
    }
    default: break;
  }
}

// The way back from effect to panel, installed by Create. The index check also keeps out entry
// 127, which holds the mix slider and the title and is no parameter.
void UpdateParameterText(CEffect* effect, int index, int value) {
  auto* panel = effect ? static_cast<TQVEffectPanel*>(effect->FParameterPanel) : nullptr;
  if (!panel || index < 0 || index >= kEffectPanelRows) return;
  // Without notification, so the new position does not come back through ParameterSliderChanged
  // and set the parameter again.
  if (CQVSlider* slider = ControlAt<CQVSlider>(panel->FSliderIds[index])) effectpanel::SetSliderValue(slider, value, 0);
  ShowParameterText(effect, panel->FTextIds[index], index);
}
