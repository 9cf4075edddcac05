#pragma once
// The parameter panel of an effect added to a mixer channel: a row of small
// skin controls made at run time in the channel's panel parent window (mix
// slider, editor switch, move and remove buttons, title) and a slider with a
// text per effect parameter, laid out in columns that fill the parent's
// height. The panels of one channel stand side by side. The look comes from
// the skin's three templates (copied, then given this panel's fixed sizes).
//
// SetEffectPanelParent installs the panels into the engine: the mixer
// channels then build, place and destroy them through their panel hooks, and
// the plug-in host sets the editor switches. GUI thread only.
class CEffect;
class CQVMixerChannel;
class QVAttributeBag;
class wxWindow;

// Parameter rows a panel holds; later parameters are reached through the
// plug-in's own editor.
constexpr int kEffectPanelRows = 127;
constexpr int kEffectPanelEntries = 128;
// Entry 127 of the slider and text tables: the mix slider and the title.
constexpr int kEffectPanelMixEntry = 127;

// Button kinds (entries of FButtonIds).
enum TQVEffectPanelButton {
  kEffectPanelOnOff = 0,  // never created
  kEffectPanelEditor = 1,
  kEffectPanelMoveEarlier = 2,
  kEffectPanelMoveLater = 3,
  kEffectPanelRemove = 4,
};

struct TQVEffectPanel {
  // Builds the panel's controls on parent. Stops building rows, with a log
  // line, when the control table is full.
  static TQVEffectPanel* Create(CEffect* effect, wxWindow* parent);
  // Empties the panel: every control leaves the control table and is
  // destroyed (after the current event when a panel control is handling one).
  void DestroyControls();
  // Places the panel at (x, y) within height; the panel's width.
  int Layout(int x, int y, int height);

  // Control ids, 0 = no control. FSliderIds[127] the mix slider, FTextIds[127]
  // the title; FButtonIds by TQVEffectPanelButton.
  int FSliderIds[kEffectPanelEntries] = {};
  int FTextIds[kEffectPanelEntries] = {};
  int FButtonIds[kEffectPanelEntries] = {};
  CEffect* FEffect = nullptr;
  wxWindow* FParent = nullptr;
  // Tells a panel apart from a later one at the same address.
  unsigned FSerial = 0;

 private:
  // A button on FParent with the given id, styled from switchBag.
  void CreateButton(int id, int kind, int isSwitch, const char* label, int onRelease, int initialState,
                    QVAttributeBag& switchBag);
};

extern wxWindow* g_effectPanelParent;
extern const QVAttributeBag* g_effectSliderTemplate;
extern const QVAttributeBag* g_effectSwitchTemplate;
extern const QVAttributeBag* g_effectTextTemplate;

// The main window (also the plug-in editors' parent); no panels without it.
// A window installs the panel hooks of the mixer channels, null removes them.
void SetEffectPanelParent(wxWindow* window);
// The skin's templates (they live as long as the skin). The slider template
// also lays out the panels of every channel again when a parent is set.
void SetEffectPanelSliderTemplate(const QVAttributeBag* bag);
void SetEffectPanelSwitchTemplate(const QVAttributeBag* bag);
void SetEffectPanelTextTemplate(const QVAttributeBag* bag);

// -1 without a panel parent; else the lowest empty control slot from 424, or
// -1 when the table is full.
int FindFreeControlId();

// Places every panel of the channel, left to right.
void LayoutChannelEffectPanels(CQVMixerChannel* channel);

// Control callbacks (value, user data = the control's id, deck).
void MixSliderChanged(int value, int id, int deck);
void ParameterSliderChanged(int value, int id, int deck);
void PanelButtonPressed(int value, int id, int deck);
// The effect's FOnParameterChanged: moves the parameter's slider to value
// without notification and shows its text.
void UpdateParameterText(CEffect* effect, int index, int value);

// The text a parameter row shows: "NAME VALUE UNIT", or "NAME VALUE" when
// the unit repeats the name, upper-cased (ASCII); cut to size bytes.
void FormatParameterText(CEffect* effect, int index, char* out, int size);

// The panel that owns a control id, or null.
TQVEffectPanel* GetEffectPanelOfControl(int id);
