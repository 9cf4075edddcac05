// The settings as start-up makes them, over fake sound devices: defaults on a
// first run, routing written from the chosen device's channel counts, the
// routing, device and timecode lists, the latency, and the labels the
// settings keep in step.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/FakeAudioBackends.h"
#include "audio/devices/QVAudioDevice.h"
#include "audio/devices/QVAudioRouter.h"
#include "common/QVPreferences.h"
#include "common/QVPreferencesDialog.h"
#include "dialogs/PreferenceLists.h"
#include "dialogs/PreferenceServices.h"
#include "dialogs/PreferencePages.h"
#include "dialogs/PreferencesSetup.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "support/AnsweringDialogGateway.h"
#include "support/ControlEvents.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

namespace {

// Reads a combo box as UTF-8 texts. A control that is missing or of another type gives an empty
// list, so the comparison fails instead of the test crashing. The dialog itself must exist, so
// Start comes first.
std::vector<std::string> Entries(int id) {
  std::vector<std::string> out;
  auto* list = wxDynamicCast(g_preferencesDialog->FindWindow(id), wxComboBox);
  if (!list) return out;
  for (unsigned i = 0; i < list->GetCount(); ++i) out.push_back(list->GetString(i).utf8_string());
  return out;
}

wxString Label(int id) {
  auto* label = wxDynamicCast(g_preferencesDialog->FindWindow(id), wxStaticText);
  return label ? label->GetLabel() : wxString("(missing)");
}

class PreferencesSettings : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    WxAppTest::SetUp();
    // The vocabulary has to be there before Start, because the device lists and some labels take
    // their texts from it.
    InstallSkinLanguageVocabulary();
    FRouter = new CQVAudioRouter(nullptr, nullptr, nullptr, 0);
  }
  void TearDown() override {
    SetPreferenceServices(nullptr);
    // The dialog goes before the store and the router that it was set up with. Processing the
    // events lets a delayed destruction finish while both still exist.
    DestroyPreferencesDialog();
    ProcessEvents();
    // The pointer is still null in a test that never calls Start, and deleting null does nothing.
    delete FStore;
    FRouter->Close();
    delete FRouter;
    // The channel counts are static, so a test that changes them would change the device for the
    // tests after it. Both are put back to 4.
    hmtest::FakeAudioBackends::sAsioInputs[1] = 4;
    hmtest::FakeAudioBackends::sAsioOutputs[1] = 4;
  }
  // Kept out of SetUp so that a test can first write a settings file, install services or change a
  // fake device, all of which must be in place when the settings are read.
  void Start() { FStore = InitPreferences(nullptr, (FFolder / "preferences.xml").c_str(), FRouter); }
  int Int(const char* name) {
    // No table here expects -99, so a key that GetInt doesn't fill in fails its comparison.
    int value = -99;
    FStore->GetInt(name, &value);
    return value;
  }
  // The device chosen as a user does: a selection in the audio page.
  static void Choose(int listId, int entry) {
    // A failed ASSERT leaves only this helper. The calling test goes on, and its own checks then
    // run against the device chosen before.
    ASSERT_TRUE(hmtest::PickComboEntry(g_preferencesDialog, listId, entry));
  }

  // As members, the fake devices exist before SetUp makes the router and last until TearDown has
  // deleted it.
  hmtest::FakeAudioBackends FBackends;
  hmtest::AnsweringDialogGateway FGateway;
  hmtest::TempFolder FFolder;
  CQVAudioRouter* FRouter = nullptr;
  QVPreferences* FStore = nullptr;
};

TEST_F(PreferencesSettings, FirstRunHasEveryKeyAndRoutingFromDeviceZero) {
  Start();
  ASSERT_NE(FStore, nullptr);
  ASSERT_NE(g_preferencesDialog, nullptr);
  // The exact number is pinned, so binding one more control, or one fewer, means changing it here
  // too.
  EXPECT_EQ(g_preferencesDialog->GetBindingCount(), 33);
  const struct {
    const char* key;
    int value;
  } ints[] = {
      {"HighQualityTimeStretch", 0}, {"ResetDeckAfterLoad", 1}, {"AllowAutoMixOnAllLists", 0},
      {"ShowHints", 1},              {"UseSlowPitchReset", 1},  {"UseAutoGain", 0},
      {"RememberHistory", 1},        {"RememberSongEq", 1},     {"DisableAutoCueing", 1},
      {"BeatMatchingWhenAutoMix", 1}, {"SearchAllLists", 1},    {"AutoMixFadeTime", 60},
      {"PitchRange", 3},             {"CutoffFilter", 2},       {"KeyStepperSemitone", 1},
      {"CrossfaderCurve", 50},       {"ALatency", 65},          {"DisableCrossfaderAndVolumes", 0},
      {"TimecodeType", 0},           {"RemainingTime", 0},      {"Random", 0},
      {"KeyLockA", 1},               {"KeyLockD", 1},           {"UserInterfaceFontAdjust", 0},
      {"VideoEnabled", 1},           {"VideoFullScreen", 0},    {"VideoX", 16},
      {"VideoY", 100},               {"VideoW", 400},           {"VideoH", 370},
      {"AutoMixOn", 0},              {"Limiter", 1},
      // Device 0 has two outputs and no input: the routes it wrote stand,
      // not the table's defaults.
      {"RoutingOutDeckA", 1},        {"RoutingOutDeckD", 1},    {"RoutingOutSamplerMic", 1},
      {"RoutingOutHeadphones", 0},   {"RoutingOutZone2", 1},    {"RoutingOutZone5", 1},
      {"RoutingInDeckA", 0},         {"RoutingInDeckB", 0},     {"RoutingInMicrophone", 0},
  };
  for (const auto& c : ints) EXPECT_EQ(Int(c.key), c.value) << c.key;
  char text[kPrefTextSize];
  ASSERT_TRUE(FStore->GetString("AudioDevice", text));
  EXPECT_STREQ(text, "Speakers (Alpha)");
  ASSERT_TRUE(FStore->GetString("AudioDevice2", text));
  // GetString fills a plain UTF-8 buffer, so the text is converted before it is compared with the
  // vocabulary's wxString.
  EXPECT_EQ(wxString::FromUTF8(text), GetLanguageTextByName("txt_no_audio"));
  ASSERT_TRUE(FStore->GetString("MidiInput15", text));
  EXPECT_STREQ(text, "none");
  // Only the type is checked, not the value.
  EXPECT_EQ(FStore->GetType("UserInterface"), kPrefTypeString);

  // The dialog shows what the store holds, the devices and the labels.
  EXPECT_EQ(Entries(kPrefDeviceListId).size(), 8u);  // no-audio entry + 7 devices
  // The second list offers three devices where the first has seven: the ASIO ones are left out,
  // since they can't serve as the headphone device.
  EXPECT_EQ(Entries(kPrefSecondDeviceListId),
            (std::vector<std::string>{GetLanguageTextByName("txt_no_audio").utf8_string(), "Speakers (Alpha)",
                                      "Line Out (Beta)", "Gamma Card"}));
  // Entry 0 is the no-audio text, so device 0 is entry 1. The router doesn't count that entry: its
  // index is 0 for the same device and -1 for none.
  EXPECT_EQ(wxDynamicCast(g_preferencesDialog->FindWindow(kPrefDeviceListId), wxComboBox)->GetSelection(), 1);
  EXPECT_EQ(Label(kPrefVersionLabelId), "v7.0.0");
  // The setting counts tenths of a second, so the default of 60 reads 6.0s.
  EXPECT_EQ(Label(kPrefFadeTimeValueId), "6.0s");
  // The setting is the number of a range and not a percentage: 3 stands for 16%.
  EXPECT_EQ(Label(kPrefPitchRangeValueId), "16%");
  EXPECT_EQ(FRouter->GetMainIndex(), 0);
  EXPECT_EQ(FRouter->GetHeadphoneIndex(), -1);
}

TEST_F(PreferencesSettings, ChosenDeviceWritesRoutesFromItsChannelCounts) {
  // Set before Start, so that the device is already known with 8 inputs and 2 outputs when it is
  // chosen.
  hmtest::FakeAudioBackends::sAsioInputs[1] = 8;
  hmtest::FakeAudioBackends::sAsioOutputs[1] = 2;
  Start();
  // Route 0 is none. With 8 inputs each deck gets a route of its own, 1 to 4, and the microphone
  // gets 5. With 2 inputs decks A and B share route 1, the pair, C and D get none, and the
  // microphone gets route 2, the first single channel.
  const struct {
    int entry;  // device list entry (global index + 1)
    int out, headphones, inA, inB, inC, inD, mic;
  } cases[] = {
      {5, 1, 0, 1, 2, 3, 4, 5},  // ASIO Epsilon: 8 inputs, 2 outputs
      {4, 1, 0, 1, 1, 0, 0, 2},  // ASIO Delta: 2 inputs, 3 outputs
      {0, 0, 0, 0, 0, 0, 0, 0},  // no audio
  };
  for (const auto& c : cases) {
    // Each choice must overwrite the routes of the one before. The last case shows it best:
    // without a device all of them go back to 0.
    Choose(kPrefDeviceListId, c.entry);
    EXPECT_EQ(Int("RoutingOutDeckA"), c.out) << c.entry;
    EXPECT_EQ(Int("RoutingOutDeckC"), c.out) << c.entry;
    EXPECT_EQ(Int("RoutingOutSamplerMic"), c.out) << c.entry;
    EXPECT_EQ(Int("RoutingOutZone3"), c.out) << c.entry;
    EXPECT_EQ(Int("RoutingOutHeadphones"), c.headphones) << c.entry;
    EXPECT_EQ(Int("RoutingInDeckA"), c.inA) << c.entry;
    EXPECT_EQ(Int("RoutingInDeckB"), c.inB) << c.entry;
    EXPECT_EQ(Int("RoutingInDeckC"), c.inC) << c.entry;
    EXPECT_EQ(Int("RoutingInDeckD"), c.inD) << c.entry;
    EXPECT_EQ(Int("RoutingInMicrophone"), c.mic) << c.entry;
    // Entry 5 is device 4, and the no-audio entry 0 becomes -1.
    EXPECT_EQ(FRouter->GetMainIndex(), c.entry - 1) << c.entry;
    // The routing lists show the stored routes.
    auto* deckA = wxDynamicCast(g_preferencesDialog->FindWindow(kPrefInputRoutingIds[0]), wxComboBox);
    // The lists start with none at position 0, so a route number is also the position of its
    // entry.
    EXPECT_EQ(deckA->GetSelection(), c.inA) << c.entry;
  }
  // The ASIO panel button is offered for ASIO devices only, the latency for
  // the looping-buffer ones.
  auto* asio = g_preferencesDialog->FindWindow(kPrefAsioPanelId);
  auto* latency = g_preferencesDialog->FindWindow(kPrefLatencySliderId);
  Choose(kPrefDeviceListId, 4);
  EXPECT_TRUE(asio->IsEnabled());
  EXPECT_FALSE(latency->IsEnabled());
  // The time comes from the frames the driver reports and not from the slider: 512 frames at 44100
  // Hz are 11.6 ms.
  EXPECT_EQ(Label(kPrefLatencyValueId), "11.6 ms");  // the fake driver's 512 frames
  // Entry 2 is not an ASIO device, so both controls must change to the opposite state.
  Choose(kPrefDeviceListId, 2);
  EXPECT_FALSE(asio->IsEnabled());
  EXPECT_TRUE(latency->IsEnabled());
}

TEST_F(PreferencesSettings, RoutingListsFollowTheChannels) {
  Start();
  const std::string none = "none";
  // The stereo pair comes first, then each channel alone. Three outputs give one pair and three
  // single entries, as the third has no partner. Device 0 has no channel names, and the blanks
  // left at the end of its texts are part of what is compared.
  const struct {
    int device;
    std::vector<std::string> outputs;
    std::vector<std::string> inputs;
  } cases[] = {
      {-1, {none}, {none}},
      {0, {none, "1 + 2   ", "1 (mono) ", "2 (mono) "}, {none}},
      {3,
       {none, "1 + 2  Out 1 / Out 2", "1 (mono) Out 1", "2 (mono) Out 2", "3 (mono) Out 3"},
       {none, "1 + 2  In 1 / In 2", "1 (mono) In 1", "2 (mono) In 2"}},
  };
  for (const auto& c : cases) {
    // The same lists are filled three times, so a fill must replace the old entries; if it added
    // to them, the second device would show the first one's too.
    FillRoutingChoices(g_preferencesDialog, c.device);
    for (int id : kPrefOutputRoutingIds) EXPECT_EQ(Entries(id), c.outputs) << c.device << " " << id;
    for (int id : kPrefInputRoutingIds) EXPECT_EQ(Entries(id), c.inputs) << c.device << " " << id;
  }
}

TEST_F(PreferencesSettings, LatencyTwentyOpensWith864Frames) {
  // At 44100 Hz, 20 ms are 882 frames and 65 ms are 2866. The expected 864 and 2848 are the
  // nearest multiples of 32 below them.
  EXPECT_EQ(LatencyToBufferFrames(20), 864);
  EXPECT_EQ(LatencyToBufferFrames(65), 2848);
  Start();
  // Setting the value is all it takes: the device, the label and the slider must follow without a
  // further call.
  FStore->SetInt("ALatency", 20, 0, 0);
  ASSERT_NE(FRouter->GetMainDevice(), nullptr);
  EXPECT_EQ(FRouter->GetMainDevice()->GetOutputLatency(), 864);
  // The label shows what the device really has, 864 frames or 19.6 ms, while the slider keeps the
  // 20 that was asked for.
  EXPECT_EQ(Label(kPrefLatencyValueId), "19.6 ms");
  EXPECT_EQ(wxDynamicCast(g_preferencesDialog->FindWindow(kPrefLatencySliderId), wxSlider)->GetValue(), 20);
}

TEST_F(PreferencesSettings, LabelsFollowTheirSettings) {
  Start();
  // The crossfader rows sit at the edges of the ranges: 29 is still soft, 30 is already normal and
  // 71 is hard. A fade time of 125 tenths reads 12.5s.
  const struct {
    const char* key;
    int value;
    int labelId;
    wxString text;
  } cases[] = {
      {"PitchRange", 6, kPrefPitchRangeValueId, "50%"},
      {"PitchRange", 0, kPrefPitchRangeValueId, "4%"},  // no such range: the nearest one
      {"AutoMixFadeTime", 125, kPrefFadeTimeValueId, "12.5s"},
      {"CutoffFilter", 3, kPrefCutoffValueId, "HighPass"},
      {"KeyStepperSemitone", 2, kPrefKeyStepperValueId, "Half semitone"},
      {"CrossfaderCurve", 29, kPrefCrossfaderValueId, GetLanguageTextByName("txt_soft")},
      {"CrossfaderCurve", 30, kPrefCrossfaderValueId, GetLanguageTextByName("txt_normal")},
      {"CrossfaderCurve", 71, kPrefCrossfaderValueId, GetLanguageTextByName("txt_hard")},
  };
  for (const auto& c : cases) {
    // Some keys come more than once, so a label has to follow every change and not just the first.
    FStore->SetInt(c.key, c.value, 0, 0);
    EXPECT_EQ(Label(c.labelId), c.text) << c.key << " " << c.value;
  }
  const std::vector<std::string> timecode = Entries(kPrefTimecodeListId);
  // An ASSERT, because entry 7 is read below and a shorter list would be read past its end.
  ASSERT_EQ(timecode.size(), 8u);
  EXPECT_EQ(timecode[0], "Halvorsmere\u2122 native");
  EXPECT_EQ(timecode[7], "MsPinky\u2122/VREL\u2122 Glissand vinyl");
}

// The master-FX note wraps in its column in both wordings: it reaches no
// further right than the page's other rows, so it never runs to the
// window's edge, and none of its words is lost.
TEST_F(PreferencesSettings, MasterFxNoteWrapsInsideTheAudioPage) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "audio page");
  auto* page = new wxPanel(frame);
  // The page stands in a frame of its own, so this test needs neither Start nor the dialog.
  BuildAudioPageLayout(page, true, true);
  auto* note = wxDynamicCast(page->FindWindow(kPrefMasterFxNoteId), wxStaticText);
  ASSERT_NE(note, nullptr);
  for (const char* text :
       {"Current audio settings: master FX can NOT be used", "Current audio settings: master FX can be used"}) {
    SetMasterFxNoteText(note, text);
    // The text is set first, then the page is sized to what its rows need and laid out. The
    // positions read below are valid only after that, and both wordings go through the same steps.
    page->GetSizer()->SetSizeHints(page);
    page->Layout();
    // The right edge of the widest other row is the limit for the note. It is measured again for
    // each text, because the layout has been done anew.
    int othersRight = 0;
    for (wxWindow* child : page->GetChildren())
      if (child != note) othersRight = std::max(othersRight, child->GetRect().GetRight());
    EXPECT_LE(note->GetRect().GetRight(), othersRight) << text;
    EXPECT_LT(note->GetRect().GetRight(), page->GetClientSize().x) << text;
    wxString shown = note->GetLabel();
    // Wrapping puts line breaks into the label itself. With each one turned back into a blank, the
    // label must equal the text that was set.
    shown.Replace("\n", " ");
    EXPECT_EQ(shown, text);
  }
  // A frame is not deleted at once by Destroy; the events processed in TearDown finish it.
  frame->Destroy();
}

// The same functions serve as MIDI and as HID source, so both offer a Pad 1 and a Pad 2 and only
// the text after the name tells them apart.
int TwoInputs() { return 2; }
int InputName(int index, char* out) {
  // Writes at most 250 bytes, the closing zero included, so the caller's buffer must hold that
  // many. Index 0 gives Pad 1.
  std::snprintf(out, 250, "Pad %d", index + 1);
  return 1;
}
// Only index 1, which is Pad 2, counts as scripted.
int SecondScripted(int index) { return index == 1; }

TEST_F(PreferencesSettings, ControllersListShowsMidiInputsAndScriptedHidDevicesOnly) {
  TPreferenceServices services;
  services.midiInputCount = &TwoInputs;
  services.midiInputName = &InputName;
  services.isMidiInputScripted = &SecondScripted;
  services.hidDeviceCount = &TwoInputs;
  services.hidDeviceName = &InputName;
  services.isHidDeviceScripted = &SecondScripted;
  // Installed before Start, since the list is checked right after it with no further fill.
  SetPreferenceServices(&services);
  Start();
  auto* list = wxDynamicCast(g_preferencesDialog->FindWindow(kPrefControllersListId), wxListBox);
  ASSERT_NE(list, nullptr);
  // Three of the four devices are listed: both MIDI inputs, but of the HID devices only Pad 2,
  // because Pad 1 has no script.
  ASSERT_EQ(list->GetCount(), 3u);
  EXPECT_EQ(list->GetString(0), "Pad 1  |  MIDI");
  EXPECT_EQ(list->GetString(1), "Pad 2  |  MIDI, using script");
  EXPECT_EQ(list->GetString(2), "Pad 2  |  HID, using script");
  // Clicking an entry leaves none selected: the list only displays.
  list->SetSelection(1);
  // Selecting from code raises no event in the toolkit, so the click's event is sent by hand.
  EXPECT_TRUE(hmtest::SendControlEvent(list, wxEVT_LISTBOX, 1));
  wxArrayInt selected;
  EXPECT_EQ(list->GetSelections(selected), 0);
}

TEST_F(PreferencesSettings, StoredFileWinsOverDefaultsAndUnknownDevicesOpenNothing) {
  hmtest::TempFolder::WriteFile(FFolder / "preferences.xml",
                                "<preferences version=\"100\">\n"
                                "\t<pref name=\"AudioDevice\" value=\"Gamma Card\" type=\"3\" />\n"
                                "\t<pref name=\"AudioDevice2\" value=\"ASIO Delta\" type=\"3\" />\n"
                                "\t<pref name=\"RoutingOutDeckB\" value=\"2\" type=\"1\" />\n"
                                "\t<pref name=\"TimecodeType\" value=\"12\" type=\"1\" />\n"
                                "</preferences>\n");
  Start();
  // The stored name is looked up among the devices, where Gamma Card has index 2.
  EXPECT_EQ(FRouter->GetMainIndex(), 2);
  // The headphone device is never an ASIO driver.
  EXPECT_EQ(FRouter->GetHeadphoneIndex(), -1);
  EXPECT_EQ(Int("RoutingOutDeckB"), 2);
  // The file has no route for this deck, so it is filled in next to the stored route of deck B.
  EXPECT_EQ(Int("RoutingOutDeckA"), 1);
  // An index the list does not hold is taken as its last entry.
  EXPECT_EQ(Int("TimecodeType"), kTimecodeTypeCount - 1);
  EXPECT_EQ(Entries(kPrefTimecodeListId).size(), 8u);
}

// A value the setting's control does not offer is taken as the nearest one
// it offers, when the file is read and whenever it is set, and the log says
// so; the routing lists hold what the device has, so any route is kept.
TEST_F(PreferencesSettings, ValuesNoControlOffersAreTakenAsTheNearestOfferedAndLogged) {
  // Rows whose two numbers are equal are values to be kept: route 40 stays although it is high,
  // while route -3 is raised to 0. The others end at the nearest limit, such as 99999 tenths at
  // 200.
  const struct {
    const char* key;
    int stored;
    int used;
  } cases[] = {
      {"ALatency", 1000000, kPrefLatencyMaxMs}, {"PitchRange", 0, 1},           {"CrossfaderCurve", -5, 0},
      {"AutoMixFadeTime", 99999, 200},          {"KeyLockA", 7, 1},              {"HighQualityTimeStretch", 2, 1},
      {"TimecodeType", 42, 7},                  {"RoutingOutDeckA", -3, 0},      {"RoutingOutDeckB", 40, 40},
      {"VideoW", 0, 1},                         {"UserInterfaceFontAdjust", 99, 10}, {"CutoffFilter", 2, 2},
  };
  // A device of the file's own, so the routing stays as the file has it.
  std::string file = "<preferences version=\"100\">\n\t<pref name=\"AudioDevice\" value=\"Gamma Card\" type=\"3\" />\n";
  for (const auto& c : cases)
    file += "\t<pref name=\"" + std::string(c.key) + "\" value=\"" + std::to_string(c.stored) + "\" type=\"1\" />\n";
  hmtest::TempFolder::WriteFile(FFolder / "preferences.xml", file + "</preferences>\n");
  // The capture has to exist before Start, which reads the file and logs the changed values.
  hmtest::LogCapture log;
  Start();
  for (const auto& c : cases) {
    EXPECT_EQ(Int(c.key), c.used) << c.key;
    const std::string line = "setting " + std::string(c.key) + "=" + std::to_string(c.stored);
    // Checks both directions at once: a changed value must be in the log and a kept one must not
    // be.
    EXPECT_EQ(log.Contains(line), c.used != c.stored) << line;
  }
  ASSERT_NE(FRouter->GetMainDevice(), nullptr);
  // The device has to be opened with the limited latency too, not only the store corrected.
  EXPECT_EQ(FRouter->GetMainDevice()->GetOutputLatency(), LatencyToBufferFrames(kPrefLatencyMaxMs));
  EXPECT_EQ(wxDynamicCast(g_preferencesDialog->FindWindow(kPrefLatencySliderId), wxSlider)->GetValue(),
            kPrefLatencyMaxMs);

  // Set later (a script, a skin control): the same.
  FStore->SetInt("PitchRange", 16, 0, 0);
  // 16 is taken as a range number, not as 16%, so it ends at the highest range, 6, which reads
  // 50%.
  EXPECT_EQ(Int("PitchRange"), 6);
  EXPECT_EQ(Label(kPrefPitchRangeValueId), "50%");
}

}  // namespace
