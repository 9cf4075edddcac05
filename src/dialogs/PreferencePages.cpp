/*
 * Builds the preferences notebook and its pages from small helpers that create a control at a
 * given width and let it grow when its text needs more. The row tables drive most of the General
 * page and the routing groups, and the slider table also answers range queries, so layout and
 * accepted values cannot drift apart. Every builder ends in FinishLayout, which applies the
 * caller's fit and setSizer. The controls start with placeholder texts and values; code that finds
 * them by id fills in the real ones later.
 */
#include "dialogs/PreferencePages.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

#include "dialogs/LayoutSizers.h"

namespace {

// Pixels around nearly every control; the check boxes use 3 to sit closer together.
constexpr int kBorder = 5;

// The given widths suit a narrower font than this toolkit's: a control whose
// text (or, for a label set later, its longest text) is wider grows to fit,
// so nothing is cut off.
void FitText(wxWindow* control, const wxString& text, int width) {
  // The 8 extra pixels keep the last glyph clear of the edge. A text of 140 pixels in a 140 wide
  // label therefore asks for 148; the height of -1 stays the toolkit's choice.
  const int needed = control->GetTextExtent(text).x + 8;
  if (needed > width) control->SetMinSize(wxSize(needed, -1));
}

// The label does not resize itself when its text changes, so a later SetLabel cannot shift its
// neighbours. Pass longest when a wider text will be set later: the room is reserved from that one
// instead of from text.
wxStaticText* Label(wxWindow* parent, int id, const char* text, int width, long align = wxALIGN_LEFT,
                    const char* longest = nullptr) {
  auto* label = new wxStaticText(parent, id, wxGetTranslation(text), wxDefaultPosition, wxSize(width, -1),
                                 wxST_NO_AUTORESIZE | align);
  FitText(label, wxGetTranslation(longest ? longest : text), width);
  return label;
}

wxCheckBox* CheckBox(wxWindow* parent, int id, const char* text, int width) {
  // Made at its natural size first: the toolkit warns when a box is laid
  // out narrower than its text.
  auto* box = new wxCheckBox(parent, id, wxGetTranslation(text));
  // The wider of the two wins: a box asked for at 260 whose text needs 290 gets 290.
  box->SetMinSize(wxSize(std::max(width, box->GetBestSize().x), -1));
  return box;
}

// Read-only, so the user can pick entries but not type. firstItem only fills the list until its
// real entries are loaded.
wxComboBox* DropDown(wxWindow* parent, int id, int width, const char* firstItem = nullptr) {
  wxArrayString items;
  if (firstItem) items.Add(wxGetTranslation(firstItem));
  return new wxComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxSize(width, -1), items,
                        wxCB_DROPDOWN | wxCB_READONLY);
}

wxSlider* Slider(wxWindow* parent, int id, int value, int minimum, int maximum, int width) {
  return new wxSlider(parent, id, value, minimum, maximum, wxDefaultPosition, wxSize(width, -1),
                      wxSL_HORIZONTAL);
}

// An empty 20 by 4 cell which, with its border on both sides, puts 14 pixels of height between two
// blocks.
void AddSpacer(wxSizer* sizer) { sizer->Add(20, 4, 0, wxALL, kBorder); }

struct TCheckRow {
  int id;
  const char* label;
};

// Shown from top to bottom in this order. The ids tie each box to its setting in the settings
// table, so rows may be moved freely but an id must change in both places.
constexpr TCheckRow kCheckRows[] = {
    {10035, "Show Hints (tooltips)"},
    {10036, "Reset Deck after Load"},
    {10037, "Allow Auto-Mix on All Lists"},
    {10038, "Beat-Matching when Auto-Mix"},
    {10039, "Use Slow Speed/Pitch Reset"},
    {10040, "Remember History"},
    {10041, "Remember Song Equalizer Settings"},
    {10042, "Use Perceptual Automatic Gain"},
    {10043, "Disable automatic cueing"},
    {10044, "Search all lists and database"},
    {10045, "High-quality Time-stretching"},
};

// One slider line: its caption, the slider, and a label showing the value as text. valueText
// stands there until the setting is applied for the first time.
struct TSliderRow {
  int labelId;
  const char* label;
  int sliderId;
  int value, minimum, maximum;
  int valueId;
  const char* valueText;
  const char* longestValue;  // the widest text the settings put there
};

// These limits also decide which stored values are accepted, through GetPreferenceSliderRange. The
// fade time counts tenths of a second, so 200 is "20.0s". A label shows "&&" as one ampersand,
// while measuring text counts both, hence the single one in the longest text.
constexpr TSliderRow kSliderRows[] = {
    {10046, "Auto-Mix Fade Time", 10047, 100, 10, 200, 10048, "10.0s", "20.0s"},
    {10049, "Pitch/Tempo Range", 10050, 3, 1, 6, 10051, "16%", "50%"},
    {10052, "Cutoff Filter Mode (LP/HP)", 10053, 2, 1, 3, 10054, "LowPass && HighPass", "LowPass & HighPass"},
    {10055, "Key Stepper", 10056, 1, 1, 3, 10057, "Quarter semitone", "Quarter semitone"},
    {10058, "Crossfader Curve", 10059, 50, 0, 100, 10060, "smooth - hard", "smooth - hard"},
};

// One captioned drop-down list; listId must match the routing id arrays in the header, through
// which the lists are filled.
struct TRoutingRow {
  int labelId;
  const char* label;
  int listId;
};

constexpr TRoutingRow kOutputRows[] = {
    {10007, "Deck A", 10008}, {10009, "Deck B", 10010},        {10011, "Deck C", 10012},
    {10013, "Deck D", 10014}, {10015, "Sampler + Mic", 10016}, {10017, "Headphones", 10018},
};

// The captions share one id, so looking that id up cannot tell them apart; only the list ids are
// distinct.
constexpr TRoutingRow kInputRows[] = {
    {10019, "Deck A", 10020}, {10019, "Deck B", 10021},     {10019, "Deck C", 10022},
    {10019, "Deck D", 10023}, {10019, "Microphone", 10024},
};

// Builds a titled box with one caption and one list per row. The table is passed as a bare
// pointer, so count must not exceed its length.
wxSizer* RoutingGroup(wxWindow* parent, const char* title, const TRoutingRow* rows, int count,
                      int labelWidth) {
  auto* group = new wxStaticBoxSizer(
      new wxStaticBox(parent, wxID_ANY, wxGetTranslation(title), wxDefaultPosition, wxDefaultSize, 0,
                      "groupBox"),
      wxVERTICAL);
  // The controls become children of the box itself and not of the page, which is the parent the
  // toolkit recommends for controls inside a static box sizer.
  wxWindow* box = group->GetStaticBox();
  // A grid, so the lists line up when a label had to grow.
  auto* grid = new wxFlexGridSizer(2);
  for (int i = 0; i < count; ++i) {
    grid->Add(Label(box, rows[i].labelId, rows[i].label, labelWidth, wxALIGN_RIGHT), 0,
              wxALIGN_CENTER_VERTICAL | wxEXPAND | wxALL, kBorder);
    grid->Add(DropDown(box, rows[i].listId, 200), 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  }
  group->Add(grid);
  return group;
}

}  // namespace

// Both pointers must be valid, as they are written without a test. When the id is unknown they
// keep their old values.
bool GetPreferenceSliderRange(int sliderId, int* minimum, int* maximum) {
  // The latency slider belongs to the Audio page and has no row in the table, so it is answered
  // here.
  if (sliderId == kPrefLatencySliderId) {
    *minimum = kPrefLatencyMinMs;
    *maximum = kPrefLatencyMaxMs;
    return true;
  }
  for (const TSliderRow& row : kSliderRows) {
    if (row.sliderId != sliderId) continue;
    *minimum = row.minimum;
    *maximum = row.maximum;
    return true;
  }
  return false;
}

wxSizer* BuildPreferencesNotebook(wxWindow* parent, bool fit, bool setSizer) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* notebook = new wxNotebook(parent, kPrefNotebookId, wxDefaultPosition, wxDefaultSize, 0, "notebook");
  // Title and builder of each page, in tab order. All builders share one signature, so a new page
  // needs only a row here.
  struct {
    const char* title;
    wxSizer* (*build)(wxWindow*, bool, bool);
  } const pages[] = {{"General", &BuildGeneralPageLayout},
                     {"Audio", &BuildAudioPageLayout},
                     {"Control", &BuildControlPageLayout}};
  for (const auto& page : pages) {
    auto* panel = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    // Each page gives its sizer to its own panel but does not fit itself; the notebook takes the
    // room its largest page needs, and the fit is done once for the parent.
    page.build(panel, false, true);
    notebook->AddPage(panel, wxGetTranslation(page.title), false);
  }
  top->Add(notebook, 1, wxEXPAND | wxALL, kBorder);
  return FinishLayout(parent, top, fit, setSizer);
}

wxSizer* BuildGeneralPageLayout(wxWindow* parent, bool fit, bool setSizer) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* heading = new wxBoxSizer(wxHORIZONTAL);
  heading->Add(Label(parent, kPrefSkinLabelId, "Select User Interface (skin)", 390), 0, wxALL, kBorder);
  // A placeholder text; ShowVersionText replaces it once the dialog is built.
  heading->Add(Label(parent, kPrefVersionLabelId, "v2.0.0.0", 216, wxALIGN_RIGHT), 0, wxALL, kBorder);
  top->Add(heading);
  top->Add(DropDown(parent, kPrefSkinListId, 450), 0, wxALL, kBorder);
  AddSpacer(top);

  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  auto* checks = new wxBoxSizer(wxVERTICAL);
  for (const TCheckRow& row : kCheckRows)
    checks->Add(CheckBox(parent, row.id, row.label, 260), 0, wxALL, 3);
  // A grid, so the sliders line up when a label had to grow.
  auto* sliders = new wxFlexGridSizer(3);
  for (const TSliderRow& row : kSliderRows) {
    sliders->Add(Label(parent, row.labelId, row.label, 140, wxALIGN_RIGHT), 0,
                 wxALIGN_CENTER_VERTICAL | wxEXPAND | wxALL, kBorder);
    sliders->Add(Slider(parent, row.sliderId, row.value, row.minimum, row.maximum, 80), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    sliders->Add(Label(parent, row.valueId, row.valueText, 110, wxALIGN_LEFT, row.longestValue), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  }
  columns->Add(checks, 0, wxALL, kBorder);
  columns->Add(sliders, 0, wxALL, kBorder);
  top->Add(columns);
  AddSpacer(top);
  return FinishLayout(parent, top, fit, setSizer);
}

wxSizer* BuildAudioPageLayout(wxWindow* parent, bool fit, bool setSizer) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(Label(parent, kPrefDeviceLabelId, "Select audio device", 350), 0, wxALL, kBorder);
  auto* device = new wxBoxSizer(wxHORIZONTAL);
  device->Add(DropDown(parent, kPrefDeviceListId, 320, "NO AUDIO OUTPUT"), 0, wxALIGN_CENTER_VERTICAL | wxALL,
              kBorder);
  device->Add(Label(parent, kPrefLatencyLabelId, "Latency", 60, wxALIGN_RIGHT), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  device->Add(Slider(parent, kPrefLatencySliderId, 50, kPrefLatencyMinMs, kPrefLatencyMaxMs, 80), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  // The value changes while the program runs, so the room is reserved for the longest text and not
  // for the initial one.
  device->Add(Label(parent, kPrefLatencyValueId, "78.9 ms", 43, wxALIGN_LEFT, "999.9 ms"), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  device->Add(new wxButton(parent, kPrefAsioPanelId, wxGetTranslation("ASIO Panel")), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  top->Add(device);

  auto* routing = new wxBoxSizer(wxHORIZONTAL);
  // The counts 6 and 5 are the lengths of the two tables; a row added there is not shown until its
  // count is raised too.
  routing->Add(RoutingGroup(parent, "Output routing", kOutputRows, 6, 80), 0, wxALL, kBorder);
  routing->Add(RoutingGroup(parent, "Input routing", kInputRows, 5, 70), 0, wxALL, kBorder);
  top->Add(routing);

  auto* mixer = new wxBoxSizer(wxHORIZONTAL);
  mixer->Add(CheckBox(parent, kPrefExternalMixerId, "Disable crossfader/volume faders (external mixer mode)", 330),
             0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  // Made empty and without a fixed width, because SetMasterFxNoteText sets the text and the
  // wrapped size together.
  auto* note = new wxStaticText(parent, kPrefMasterFxNoteId, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxALIGN_LEFT);
  SetMasterFxNoteText(note, wxGetTranslation("Current audio settings: master FX can NOT be used"));
  mixer->Add(note, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  top->Add(mixer);
  AddSpacer(top);
  top->Add(Label(parent, kPrefSecondDeviceLabelId, "Select an additional audio device for previewing / monitoring",
                 400),
           0, wxALL, kBorder);
  top->Add(DropDown(parent, kPrefSecondDeviceListId, 450, "NO AUDIO OUTPUT"), 0, wxALL, kBorder);
  AddSpacer(top);
  return FinishLayout(parent, top, fit, setSizer);
}

// The order matters: the text is set, then wrapped by inserting line breaks, and only then is the
// height measured. A text that needs two lines at 240 pixels thus gets a minimum height of two
// lines, while the width stays the same.
void SetMasterFxNoteText(wxStaticText* note, const wxString& text) {
  if (!note) return;
  note->SetLabel(text);
  note->Wrap(kPrefMasterFxNoteWidth);
  // Drops the cached size, so the height below is that of the newly wrapped text.
  note->InvalidateBestSize();
  note->SetMinSize(wxSize(kPrefMasterFxNoteWidth, note->GetBestSize().y));
  // While the page is being built the note is not in a sizer yet, and there is nothing to lay out.
  if (note->GetContainingSizer()) note->GetParent()->Layout();
}

wxSizer* BuildControlPageLayout(wxWindow* parent, bool fit, bool setSizer) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(Label(parent, kPrefControllersLabelId, "Connected external controllers", 350), 0, wxALL, kBorder);
  top->Add(new wxStaticText(parent, kPrefRoutingLabelId,
                            wxGetTranslation("The following MIDI / HID devices are connected and currently in use")),
           0, wxALL, kBorder);
  // Several rows can be marked only because of the list style; the dialog's button callback clears
  // every selection again.
  top->Add(new wxListBox(parent, kPrefControllersListId, wxDefaultPosition, wxSize(480, 180), 0, nullptr,
                         wxLB_MULTIPLE),
           0, wxALL, kBorder);
  AddSpacer(top);
  top->Add(Label(parent, kPrefTimecodeLabelId, "Select the time-coded vinyl/CD engine", 400), 0, wxALL, kBorder);
  auto* timecode = DropDown(parent, kPrefTimecodeListId, 480, "Halvorsmere");
  timecode->Append(wxGetTranslation("MsPinky/Torq"));
  top->Add(timecode, 0, wxALL, kBorder);
  return FinishLayout(parent, top, fit, setSizer);
}

// Does nothing without a dialog or without that label.
void ShowVersionText(wxWindow* dialog) {
  if (auto* label = wxDynamicCast(dialog ? dialog->FindWindow(kPrefVersionLabelId) : nullptr, wxStaticText))
    label->SetLabel("v7.0.0");
}
