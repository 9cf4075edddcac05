// The sampler slot panels on a real main window, with a fake sampler and
// mixer: where the controls stand, what the texts show, what reaches the pads.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <wx/menu.h>

#include "common/LanguageTexts.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVDropDownList.h"
#include "skin/panels/CQVSamplerSlotPanel.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/windows/QVCustomPanel.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/panels/SamplerSlotServices.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/loading/SkinLoaderHost.h"
#include "support/WxTestApp.h"

namespace {

class FakeAudio : public ISamplerSlotAudio {
 public:
  struct Pad {
    int playing = 0, loop = 0, autoSync = 0, beats = 0, direction = 1, position = 0, length = 0;
    int loaded = 0, unloads = 0;
    double rate = 1.0;
    float bpm = 0.0f;
    wxString path;
    // Kept so that a test can call it as the pad would when its sample runs out.
    TSamplerEndCallback end = nullptr;
  };
  Pad pads[kSamplerCount];
  // What both loaders answer; 0 makes the next load fail.
  int loadResult = 1;
  // Keyed by mixer channel. A channel that was never written has no entry, which lets a test tell
  // "not touched" from "set to 0".
  std::map<int, int> volume, cue;

  int HasPad(int slot) override { return slot >= 0 && slot < kSamplerCount; }
  void Play(int slot, int on) override { pads[slot].playing = on; }
  void Unload(int slot) override {
    pads[slot].loaded = 0;
    ++pads[slot].unloads;
  }
  // The path is noted before the result is given, so a failed load also leaves it readable.
  int LoadFile(int slot, const wxString& path) override {
    pads[slot].path = path;
    return pads[slot].loaded = loadResult;
  }
  // The samples themselves are ignored; only their count is kept, as the pad's length.
  int SetFrames(int slot, const int16_t*, int count) override {
    pads[slot].length = count;
    return pads[slot].loaded = loadResult;
  }
  void SetLoop(int slot, int on) override { pads[slot].loop = on; }
  int GetLoop(int slot) override { return pads[slot].loop; }
  void SetAutoSync(int slot, int on) override { pads[slot].autoSync = on; }
  void SetBeats(int slot, int beats) override { pads[slot].beats = beats; }
  void SetRate(int slot, double rate) override { pads[slot].rate = rate; }
  double GetRate(int slot) override { return pads[slot].rate; }
  int GetDirection(int slot) override { return pads[slot].direction; }
  float GetBPM(int slot) override { return pads[slot].bpm; }
  int GetPosition(int slot) override { return pads[slot].position; }
  int GetLength(int slot) override { return pads[slot].length; }
  void SetEndCallback(int slot, TSamplerEndCallback callback) override { pads[slot].end = callback; }
  void SetChannelVolume(int channel, int value) override { volume[channel] = value; }
  void SetChannelCue(int channel, int value) override { cue[channel] = value; }
};

// Lives outside the fixture, so TearDown has to clear it or one test's choice would reach the
// next.
wxString s_chosen;
// Takes the place of the file dialog: an empty s_chosen is a cancelled dialog, which returns 0 and
// leaves the path alone.
int ChooseFile(wxString* path) {
  if (s_chosen.empty()) return 0;
  *path = s_chosen;
  return 1;
}

// Builds panels on a page of a real main window and reaches their controls as the program does,
// through ids into g_controls. The helpers look the id up at every call, so they hold no pointer
// that a rebuild or a deletion could leave stale.
class SamplerSlotPanelTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    hmtest::WxAppTest::SetUp();
    // The fake goes in before any panel is built, because building a panel already registers its
    // end callback with the pad.
    SetSamplerSlotAudio(&FAudio);
    SetSamplerFileChooser(ChooseFile);
    FMain = new QVMainWindow("test", 0, 0, 900, 400, nullptr, 0);
    // A failed assertion here skips the test body, but TearDown still runs; FMain and FPanels are
    // in a state it can handle either way.
    ASSERT_NE(g_mainGroup, nullptr);
    FPage = g_mainGroup->GetPanel(7);
    ASSERT_NE(FPage, nullptr);
  }
  void TearDown() override {
    // The panels go first, while the window with their controls and the fake pads are still there;
    // the fake is unhooked only after the window is gone.
    FPanels.clear();
    delete FMain;
    ProcessEvents();
    SetSamplerSlotAudio(nullptr);
    SetSamplerFileChooser(nullptr);
    s_chosen.clear();
  }
  // Every panel gets the same origin. Its index follows from the order of building, and the panel
  // works out its own column from that.
  void Build(int count) {
    for (int i = 0; i < count; ++i)
      FPanels.push_back(std::make_unique<CQVSamplerSlotPanel>(FPage, 10, 10));
  }
  // Panels keep 0 for a control that was not made, so 0 must not be looked up as a table slot.
  static QVCustomControl* At(int id) { return id > 0 ? g_controls[id] : nullptr; }
  static wxString Text(const CQVSamplerSlotPanel& p, int slot) {
    auto* label = dynamic_cast<CQVStaticText*>(At(p.FTexts[slot]));
    return label ? wxString::FromUTF8(label->GetText()) : wxString("<none>");
  }
  static CQVSlider* Slider(const CQVSamplerSlotPanel& p, int slot) {
    return dynamic_cast<CQVSlider*>(At(p.FSliders[slot]));
  }
  static CQVButton* Button(const CQVSamplerSlotPanel& p, int slot) {
    return dynamic_cast<CQVButton*>(At(p.FButtons[slot]));
  }
  static int ButtonState(const CQVSamplerSlotPanel& p, int slot) { return Button(p, slot)->GetState(); }
  // A left click: press and release, as the mouse sends them.
  static void Click(const CQVSamplerSlotPanel& p, int slot) {
    for (int kind : {0, 1}) Button(p, slot)->HandleInput({kind, 0, 2, 2, 1, -1, 0, -1, -1, -1, 32, -1});
  }
  static CQVDropDownList* List(const CQVSamplerSlotPanel& p) {
    return dynamic_cast<CQVDropDownList*>(At(p.FTexts[kSamplerBeatsList]));
  }
  // This is the item's index, not a number of beats: the two agree from 0 to 16, but "32 beats" is
  // item 17.
  static int Beats(const CQVSamplerSlotPanel& p) { return List(p)->GetSelection(); }
  // Menu ids run on from kDropDownFirstMenuId in item order, so the index is enough to find an
  // item.
  static wxString Item(const CQVSamplerSlotPanel& p, int index) {
    wxMenuItem* item = List(p)->GetMenu()->FindItem(kDropDownFirstMenuId + index);
    return item ? item->GetItemLabelText() : wxString("<none>");
  }
  // What the toolkit sends when the user picks an item of the popup menu.
  static void Choose(const CQVSamplerSlotPanel& p, int index) {
    wxCommandEvent event(wxEVT_MENU, kDropDownFirstMenuId + index);
    event.SetEventObject(List(p));
    // ProcessEvent handles the event before it returns, so the results can be checked straight
    // after Choose.
    List(p)->GetEventHandler()->ProcessEvent(event);
  }

  FakeAudio FAudio;
  QVMainWindow* FMain = nullptr;
  wxWindow* FPage = nullptr;
  std::vector<std::unique_ptr<CQVSamplerSlotPanel>> FPanels;
};

// The fourth panel is examined because its offset shows the column step: 10 + 3 * 111 = 343.
TEST_F(SamplerSlotPanelTest, ColumnsStand111PixelsApartWithTheirControlsTaggedAndUnlearnable) {
  Build(4);
  ASSERT_EQ(g_samplerPanelCount, 4);
  const CQVSamplerSlotPanel& p = *FPanels[3];
  EXPECT_EQ(p.FIndex, 3);
  EXPECT_EQ(g_samplerPanels[3].load(), &p);
  // Expected places in the order of the column, top to bottom. Paired texts share the 72 pixel
  // width: 35 + 2 + 35, so the right one starts at 343 + 37 = 380.
  struct Place {
    int id, x, y, w, h;
  } places[] = {
      {p.FButtons[0], 343, 10, 72, 16},  {p.FSliders[0], 343, 28, 72, 6},
      {p.FTexts[0], 343, 36, 72, 14},    {p.FSliders[1], 355, 54, 12, 64},
      {p.FSliders[2], 391, 54, 12, 64},  {p.FTexts[1], 343, 120, 35, 14},
      {p.FTexts[2], 380, 120, 35, 14},   {p.FButtons[1], 343, 138, 72, 16},
      {p.FButtons[3], 343, 158, 72, 16}, {p.FTexts[3], 343, 178, 35, 14},
      {p.FTexts[4], 380, 178, 35, 14},   {p.FButtons[2], 343, 196, 72, 16},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.id);
    QVCustomControl* control = At(place.id);
    ASSERT_NE(control, nullptr);
    EXPECT_GE(place.id, kFirstCodeControlSlot);
    EXPECT_EQ(control->GetParent(), FPage);
    EXPECT_EQ(control->GetRect(), wxRect(place.x, place.y, place.w, place.h));
    // A control carries its own id as user data and the panel's index in its first tag; the third
    // tag, checked below, tells which of the panel's controls it is.
    EXPECT_EQ(control->GetUserData(), place.id);
    EXPECT_EQ(control->FTag[0], 3);
    EXPECT_EQ(control->FReparentable, 0);
    EXPECT_EQ(control->GetKeySlotCount(), 0);
    EXPECT_EQ(control->GetMidiLearnable(), 0);
  }
  EXPECT_EQ(At(p.FSliders[2])->FTag[2], kSamplerPitchSlider);
  EXPECT_EQ(At(p.FButtons[3])->FTag[2], kSamplerAutoSyncButton);
  EXPECT_EQ(Slider(p, 1)->GetValue(), 127);
  // The pitch slider counts in hundredths of a percent, so 5000 either way is 50 %.
  EXPECT_EQ(Slider(p, 2)->GetMin(), -5000);
  EXPECT_EQ(Slider(p, 2)->GetMax(), 5000);
  EXPECT_EQ(Text(p, kSamplerNameText), "-");
  EXPECT_EQ(Text(p, kSamplerBpmText), "--- BPM");
  EXPECT_EQ(Text(p, kSamplerVolumeText), "100");
  EXPECT_EQ(Text(p, kSamplerPitchText), "0 %");
  ASSERT_NE(List(p), nullptr);
  // Item 0 for no beats, 1 to 16, then 32.
  ASSERT_EQ(List(p)->GetItemCount(), 18);
  // No language file loaded: item 0 still stands (an empty one would be a
  // separator the resets could not choose).
  EXPECT_EQ(Item(p, 0), "-");
  EXPECT_EQ(Item(p, 1), "1 beat");
  EXPECT_EQ(Item(p, 16), "16 beats");
  EXPECT_EQ(Item(p, 17), "32 beats");
  EXPECT_EQ(Beats(p), 0);
  EXPECT_EQ(List(p)->FAfterChangeCallback, &CQVSamplerSlotPanel::OnSamplerBeats);
  // Switches but for load; every button reports its press to the panel.
  const struct {
    int slot, isSwitch;
    wxString label;
  } buttons[] = {
      {0, 1, GetActionLabel(GetActionIdByName("deck_play_pause"))},
      {1, 1, GetActionLabel(GetActionIdByName("label_loop"))},
      {2, 0, GetLanguageText(GetTextIdByName("txt_load_sample"))},
      {3, 1, GetLanguageText(GetTextIdByName("txt_auto_sync"))},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.slot);
    ASSERT_NE(Button(p, b.slot), nullptr);
    EXPECT_EQ(Button(p, b.slot)->FSwitchMode, b.isSwitch);
    EXPECT_EQ(wxString::FromUTF8(Button(p, b.slot)->GetButtonLabel()), b.label);
    EXPECT_EQ(Button(p, b.slot)->FPressCallback, &CQVSamplerSlotPanel::OnSamplerButton);
    EXPECT_EQ(Button(p, b.slot)->GetState(), 0);
  }
  // Building the panel is enough to have the pad report to it; no sample has been loaded yet.
  EXPECT_EQ(FAudio.pads[3].end, &CQVSamplerSlotPanel::OnSamplerStopped);

  // Destroying a panel must empty its table entry as well as lower the count, since end reports
  // find their panel through that table.
  FPanels.pop_back();
  EXPECT_EQ(g_samplerPanelCount, 3);
  EXPECT_EQ(g_samplerPanels[3].load(), nullptr);
}

TEST_F(SamplerSlotPanelTest, VolumeAndPitchShowTheirValuesAndReachMixerAndPad) {
  Build(2);
  CQVSamplerSlotPanel& p = *FPanels[1];
  const struct {
    int value;
    // Volume runs from 0 to 127 and is shown as a percentage: 64 * 100 / 127 is 50.4, shown as 50.
    const char* text;
  } volumes[] = {{127, "100"}, {64, "50"}, {0, "0"}};
  for (const auto& c : volumes) {
    p.SetVolume(c.value);
    EXPECT_EQ(Text(p, kSamplerVolumeText), c.text) << c.value;
    // Panel n plays on mixer channel 5 + n, so panel 1 is channel 6. The cue level gets the same
    // value as the volume.
    EXPECT_EQ(FAudio.volume[6], c.value);
    EXPECT_EQ(FAudio.cue[6], c.value);
    EXPECT_EQ(p.GetVolume(), c.value);
  }
  const struct {
    int value;
    const char* text;
    // The slider runs against the rate: rate = 1 - value / 10000, so 250 gives 0.975 and -5000
    // gives 1.5. The text shows the change in speed, hence the opposite sign. A value of 5 is too
    // small for the one decimal, but it still reaches the pad as 0.9995.
    double rate;
  } pitches[] = {{0, "0 %", 1.0}, {250, "-2.5 %", 0.975}, {-5000, "50.0 %", 1.5}, {5, "-0.0 %", 0.9995}};
  for (const auto& c : pitches) {
    p.SetPitch(c.value);
    EXPECT_EQ(Text(p, kSamplerPitchText), c.text) << c.value;
    EXPECT_NEAR(FAudio.pads[1].rate, c.rate, 1e-9) << c.value;
    EXPECT_EQ(p.GetPitch(), c.value);
  }
  // A pad playing backwards gets a negative rate.
  FAudio.pads[1].direction = -1;
  p.SetPitch(250);
  EXPECT_NEAR(FAudio.pads[1].rate, -0.975, 1e-9);
  // The other panel is untouched.
  EXPECT_EQ(FAudio.volume.count(5), 0u);
}

TEST_F(SamplerSlotPanelTest, LoadingSetsEveryControlAndBeatsChooseTheirItem) {
  Build(1);
  CQVSamplerSlotPanel& p = *FPanels[0];
  FAudio.pads[0].bpm = 120.7f;
  // After the path come volume, pitch, beats, auto-sync and loop. The last two differ here so that
  // a mix-up of them would show.
  p.LoadSample("/music/samples/Horn Hit.wav", 64, 250, 32, 1, 0);
  EXPECT_EQ(FAudio.pads[0].path, "/music/samples/Horn Hit.wav");
  // The pad is emptied once before the new file goes in, even when it held nothing.
  EXPECT_EQ(FAudio.pads[0].unloads, 1);
  EXPECT_EQ(Text(p, kSamplerNameText), "Horn Hit");
  EXPECT_EQ(Beats(p), kSamplerBeats32Item);
  EXPECT_EQ(FAudio.pads[0].beats, 32);
  // The fraction is cut off, not rounded: 120.7 shows as 120.
  EXPECT_EQ(Text(p, kSamplerBpmText), "120 BPM");
  EXPECT_EQ(FAudio.volume[5], 64);
  EXPECT_NEAR(FAudio.pads[0].rate, 0.975, 1e-9);
  EXPECT_EQ(FAudio.pads[0].autoSync, 1);
  EXPECT_EQ(FAudio.pads[0].loop, 0);
  EXPECT_EQ(ButtonState(p, 3), 1);
  EXPECT_EQ(ButtonState(p, 1), 0);

  // Counts the choice does not offer select nothing, so the pad keeps its beats.
  for (int beats : {17, 20, -1}) {
    p.LoadSample("/x/y.mp3", 127, 0, beats, 0, 1);
    EXPECT_EQ(Beats(p), kSamplerBeats32Item) << beats;
    EXPECT_EQ(FAudio.pads[0].beats, 32) << beats;
  }
  EXPECT_EQ(FAudio.pads[0].loop, 1);

  // A tempo below 1 would read as 0 BPM, so the text falls back to dashes.
  FAudio.pads[0].bpm = 0.5f;
  FAudio.loadResult = 0;
  const int16_t frames[8] = {};
  // The load fails here, which changes the name to "error", yet the beats are still chosen and
  // sent to the pad.
  p.LoadSampleFromLoop(frames, 4, 102, 0, 4, 1, 1);
  EXPECT_EQ(Text(p, kSamplerNameText), "error");
  EXPECT_EQ(FAudio.pads[0].beats, 4);
  EXPECT_EQ(Text(p, kSamplerBpmText), "--- BPM");
  FAudio.loadResult = 1;
  p.LoadSampleFromLoop(frames, 4, 102, 0, 0, 1, 1);
  EXPECT_EQ(Text(p, kSamplerNameText), "loop");
  EXPECT_EQ(Beats(p), 0);

  // Choosing "32 beats" in the list, then "3 beats".
  FAudio.pads[0].bpm = 98.0f;
  // Picking an item goes through the list's change callback, which sets the pad's beats and then
  // reads its tempo again: the text moves from dashes to 98 without a load.
  Choose(p, 17);
  EXPECT_EQ(FAudio.pads[0].beats, 32);
  EXPECT_EQ(Beats(p), kSamplerBeats32Item);
  EXPECT_EQ(Text(p, kSamplerBpmText), "98 BPM");
  Choose(p, 3);
  EXPECT_EQ(FAudio.pads[0].beats, 3);
}

TEST_F(SamplerSlotPanelTest, EndOfPlayTurnsThePlayButtonOffAtTheNextTick) {
  Build(3);
  CQVSamplerSlotPanel& p = *FPanels[2];
  Click(p, 0);
  EXPECT_EQ(FAudio.pads[2].playing, 1);
  EXPECT_EQ(ButtonState(p, 0), 1);
  FAudio.pads[2].length = 200;
  FAudio.pads[2].position = 51;
  // The pad reports from its audio thread.
  FAudio.pads[2].end(0, 2, -1);
  // The report only leaves a 0 in FStopped and touches no control, because it does not come from
  // the thread that owns the windows. UpdatePosition, called from the GUI side, does the rest and
  // puts back -1 for "nothing to do".
  EXPECT_EQ(p.FStopped.load(), 0);
  EXPECT_EQ(ButtonState(p, 0), 1);
  p.UpdatePosition();
  EXPECT_EQ(ButtonState(p, 0), 0);
  EXPECT_EQ(p.FStopped.load(), -1);
  // 51 of 200 is 25.5 percent, rounded up to 26.
  EXPECT_EQ(Slider(p, 0)->GetValue(), 26);
  // A playing flag is not an end; an empty pad shows 0.
  p.SetPlayState(1);
  EXPECT_EQ(FAudio.pads[2].playing, 1);  // no callback from SetPlayState
  CQVSamplerSlotPanel::OnSamplerStopped(1, 2, -1);
  // With no length there is nothing to divide by, so the position has to be 0 whatever the pad
  // says.
  FAudio.pads[2].length = 0;
  p.UpdatePosition();
  EXPECT_EQ(ButtonState(p, 0), 1);
  EXPECT_EQ(Slider(p, 0)->GetValue(), 0);
  // Reports for slots without panels are ignored.
  CQVSamplerSlotPanel::OnSamplerStopped(0, 7, -1);
  CQVSamplerSlotPanel::OnSamplerStopped(0, 99, -1);
}

TEST_F(SamplerSlotPanelTest, PlayShowsTheRateAutoSyncChose) {
  Build(1);
  CQVSamplerSlotPanel& p = *FPanels[0];
  // Set before the click because the fake's Play does not change the rate as auto-sync would.
  FAudio.pads[0].rate = 1.0667;
  Click(p, 0);
  // The slider is worked back from the rate: (1 - 1.0667) * 10000 = -667. Setting it must not
  // disturb the rate, which the next check confirms.
  EXPECT_EQ(p.GetPitch(), -667);
  EXPECT_NEAR(FAudio.pads[0].rate, 1.0667, 1e-9);
  Click(p, 0);
  EXPECT_EQ(FAudio.pads[0].playing, 0);
  // Backwards: the rate carries the direction, the slider does not.
  FAudio.pads[0].direction = -1;
  FAudio.pads[0].rate = -0.9;
  Click(p, 0);
  // Only the size of the rate counts: (1 - 0.9) * 10000 = 1000. Using -0.9 as it stands would give
  // 19000, far beyond the slider's range.
  EXPECT_EQ(p.GetPitch(), 1000);
}

TEST_F(SamplerSlotPanelTest, LoadButtonLoadsTheChosenFileAndResetsThePanel) {
  Build(1);
  CQVSamplerSlotPanel& p = *FPanels[0];
  p.LoadSample("/a/first.wav", 100, 300, 4, 0, 0);
  // s_chosen is still empty, so the chooser returns 0 and the panel must keep its sample and
  // settings.
  Click(p, 2);  // cancelled
  EXPECT_EQ(Text(p, kSamplerNameText), "first");
  EXPECT_EQ(p.GetPitch(), 300);
  s_chosen = "/b/second.ogg";
  // Set on the pad behind the panel's back: after the load the loop button has to show the pad's
  // own state, while pitch and beats go back to 0.
  FAudio.pads[0].loop = 1;
  Click(p, 2);
  EXPECT_EQ(FAudio.pads[0].path, "/b/second.ogg");
  EXPECT_EQ(Text(p, kSamplerNameText), "second");
  EXPECT_EQ(p.GetPitch(), 0);
  EXPECT_EQ(ButtonState(p, 1), 1);
  EXPECT_EQ(Beats(p), 0);
  EXPECT_EQ(FAudio.pads[0].beats, 0);
}

TEST_F(SamplerSlotPanelTest, SkinTemplatesRestyleAndShowTheControlsInPlace) {
  Build(2);
  CQVSamplerSlotPanel& p = *FPanels[1];
  Click(p, 0);
  p.LoadSample("/a/kick.wav", 127, 0, 8, 0, 1);
  // The load switched the play button off, so this click turns it on again; had it stayed on, the
  // click would have turned it off and the next check would fail.
  Click(p, 0);
  ASSERT_EQ(ButtonState(p, 0), 1);
  QVAttributeBag buttons;
  // Size and switch mode differ on purpose from what the panel wants: its own 72 by 16 and the
  // load button's push behaviour must win over the template.
  buttons.SetInt("width", 100);
  buttons.SetInt("height", 18);
  buttons.SetInt("graphics_mode", 1);
  buttons.SetString("isswitch", "yes");
  buttons.SetString("showlabel", "yes");
  QVAttributeBag texts;
  texts.SetInt("width", 100);
  texts.SetInt("height", 14);
  texts.SetInt("graphics_mode", 1);
  SetSamplerPanelTemplate(SkinTemplateKind::Button, &buttons);
  SetSamplerPanelTemplate(SkinTemplateKind::Textarea, &texts);
  // Panel 1 starts at 10 + 111 = 121, and the beats list stands 37 further right, at 158.
  EXPECT_EQ(Button(p, 0)->GetRect(), wxRect(121, 10, 72, 16));
  EXPECT_EQ(Button(p, 2)->GetRect(), wxRect(121, 196, 72, 16));
  EXPECT_EQ(List(p)->GetRect(), wxRect(158, 178, 35, 14));
  EXPECT_TRUE(Button(p, 0)->IsShown());
  EXPECT_TRUE(List(p)->IsShown());
  EXPECT_EQ(Button(p, 0)->FShowLabel, 1);
  // States, texts and choices survive; load stays a push button.
  EXPECT_EQ(ButtonState(p, 0), 1);
  EXPECT_EQ(ButtonState(p, 1), 1);
  EXPECT_EQ(Button(p, 2)->FSwitchMode, 0);
  EXPECT_EQ(Text(p, kSamplerNameText), "kick");
  EXPECT_EQ(Beats(p), 8);
  // Still 18: applying the template must not add the items a second time.
  EXPECT_EQ(List(p)->GetItemCount(), 18);
}

TEST_F(SamplerSlotPanelTest, NoFreeControlIdStopsTheBuildAndDestroyedControlsLeaveTheTable) {
  EXPECT_GE(CQVSamplerSlotPanel::FindFreeControlId(), kFirstCodeControlSlot);
  // Fill the code-built range but for three slots.
  auto* dummy = new QVCustomControl(FPage, 0, 0, 10, 10, 0, -1, 0, wxID_ANY);
  std::vector<int> filled;
  for (int id = kFirstCodeControlSlot; id < kControlTableSize - 3; ++id)
    if (!g_controls[id]) {
      // The slots filled here are noted, so that clearing them later leaves the panel's own three
      // controls in the table.
      g_controls[id] = dummy;
      filled.push_back(id);
    }
  Build(1);
  const CQVSamplerSlotPanel& p = *FPanels[0];
  EXPECT_GT(p.FButtons[0], 0);
  EXPECT_GT(p.FSliders[0], 0);
  EXPECT_GT(p.FTexts[0], 0);
  // The three free ids went to the play button, the position slider and the name text, in building
  // order; everything after them keeps id 0.
  EXPECT_EQ(p.FSliders[1], 0);
  EXPECT_EQ(p.FButtons[2], 0);
  EXPECT_EQ(CQVSamplerSlotPanel::FindFreeControlId(), -1);
  for (int id : filled) g_controls[id] = nullptr;
  // Operations skip the controls that were never made.
  FPanels[0]->SetVolume(10);
  FPanels[0]->LoadSample("/a/b.wav", 1, 2, 3, 0, 0);
  FPanels[0]->UpdatePosition();

  const int id = p.FTexts[0];
  ASSERT_NE(g_controls[id], nullptr);
  // The control is deleted behind the panel's back. Its table entry must become null, because the
  // panel still holds the id and is destroyed after this.
  delete g_controls[id];
  EXPECT_EQ(g_controls[id], nullptr);
}

// Uses no fixture, so no main window exists while it runs; -1 is the answer for "no id", the same
// as for a full table.
TEST(SamplerSlotPanelNoWindow, NoControlIdBeforeTheMainWindowExists) {
  EXPECT_EQ(CQVSamplerSlotPanel::FindFreeControlId(), -1);
}

}  // namespace
