#pragma once
// The preferences dialog's notebook and its three pages (General, Audio,
// Control), laid out in code with fixed control ids. Layout functions take
// (parent, fit, setSizer) and return the top sizer. GUI thread only.
class wxSizer;
class wxStaticText;
class wxString;
class wxWindow;

enum : int {
  kPrefNotebookId = 10000,
  // Audio page.
  kPrefDeviceLabelId = 10001,
  kPrefDeviceListId = 10002,
  kPrefLatencyLabelId = 10003,
  kPrefLatencySliderId = 10004,
  kPrefLatencyValueId = 10005,
  kPrefAsioPanelId = 10006,
  kPrefRoutingOutDeckAId = 10008,  // decks B to D, sampler+mic, headphones: +2 each
  kPrefRoutingOutSamplerMicId = 10016,
  kPrefRoutingOutHeadphonesId = 10018,
  kPrefRoutingLabelId = 10019,     // shared by labels no code looks up
  kPrefRoutingInDeckAId = 10020,   // decks B to D: +1 each
  kPrefRoutingInMicrophoneId = 10024,
  kPrefExternalMixerId = 10025,
  kPrefMasterFxNoteId = 10026,
  kPrefSecondDeviceLabelId = 10027,
  kPrefSecondDeviceListId = 10028,
  // General page.
  kPrefSkinLabelId = 10032,
  kPrefVersionLabelId = 10033,
  kPrefSkinListId = 10034,
  kPrefFirstCheckBoxId = 10035,    // the eleven check boxes: 10035 to 10045
  kPrefFadeTimeSliderId = 10047,
  kPrefFadeTimeValueId = 10048,
  kPrefPitchRangeSliderId = 10050,
  kPrefPitchRangeValueId = 10051,
  kPrefCutoffSliderId = 10053,
  kPrefCutoffValueId = 10054,
  kPrefKeyStepperSliderId = 10056,
  kPrefKeyStepperValueId = 10057,
  kPrefCrossfaderSliderId = 10059,
  kPrefCrossfaderValueId = 10060,
  // Control page.
  kPrefControllersLabelId = 10111,
  kPrefControllersListId = 10112,
  kPrefTimecodeLabelId = 10113,
  kPrefTimecodeListId = 10114,
};

// The output routing lists (decks A-D, sampler+mic, headphones) and the input
// routing lists (decks A-D, microphone), in that order.
constexpr int kPrefOutputRoutingIds[6] = {10008, 10010, 10012, 10014, 10016, 10018};
constexpr int kPrefInputRoutingIds[5] = {10020, 10021, 10022, 10023, 10024};

// The latency slider's range, in milliseconds.
constexpr int kPrefLatencyMinMs = 1;
constexpr int kPrefLatencyMaxMs = 90;
// The range of a slider of the General or Audio page; false for another id.
bool GetPreferenceSliderRange(int sliderId, int* minimum, int* maximum);

wxSizer* BuildPreferencesNotebook(wxWindow* parent, bool fit, bool setSizer);
wxSizer* BuildGeneralPageLayout(wxWindow* parent, bool fit, bool setSizer);
wxSizer* BuildAudioPageLayout(wxWindow* parent, bool fit, bool setSizer);
wxSizer* BuildControlPageLayout(wxWindow* parent, bool fit, bool setSizer);

// Sets the Audio page's master-FX note, wrapped to its column so the page
// never grows past its other rows, and lays the page out again.
void SetMasterFxNoteText(wxStaticText* note, const wxString& text);
constexpr int kPrefMasterFxNoteWidth = 240;

// Puts the product version into the General page's version label.
void ShowVersionText(wxWindow* dialog);
