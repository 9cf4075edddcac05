// Parameter panels of the effects added to a mixer channel: control ids,
// titles, the column layout, the buttons (removal deferred to the event
// loop), parameter texts and updates, a full control table.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/window.h>

#include <string>
#include <vector>

#include "ParamPluginState.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "common/QVAttributeBag.h"
#include "effects/Effect.h"
#include "effects/ExtEffects.h"
#include "effects/VSTTestSupport.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/panels/EffectPanelControls.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/panels/TQVEffectPanel.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

namespace {

using vsttest::PluginPath;

// Registry positions of the test plug-ins.
constexpr int kPlain = 0;      // 10 parameters
constexpr int kEditor = 1;     // 10 parameters and an editor
constexpr int kLarge = 2;      // 130 parameters

class EffectPanelTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    hmtest::WxAppTest::SetUp();
    ClearExtEffects();
    ClearSkinControlTables();
    const char* const names[] = {"params10", "params10_editor", "params130"};
    for (const char* name : names) {
      ExtEffectEntry entry;
      entry.type = kEffectTypeVST;
      entry.filename = PluginPath(name);
      entry.name = name;
      AddExtEffect(entry);
    }
    FFrame = new wxFrame(nullptr, wxID_ANY, "panels", wxDefaultPosition, wxSize(900, 400));
    FParent = new wxWindow(FFrame, wxID_ANY, wxPoint(0, 0), wxSize(900, 120));
    FParent->SetClientSize(900, 120);
    FSkinSlider.SetInt("width", 77);
    FSkinSlider.Add("slidercolor", "#AAAAAA");
    SetEffectPanelParent(FFrame);
    SetEffectPanelSliderTemplate(&FSkinSlider);
    SetEffectPanelSwitchTemplate(&FSkinSwitch);
    SetEffectPanelTextTemplate(&FSkinText);
    CreateMixerChannelList();
    FChannel = new CQVMixerChannel(nullptr, FParent, 1);
  }
  void TearDown() override {
    delete FChannel;
    DestroyMixerChannelList();
    SetEffectPanelParent(nullptr);
    SetEffectPanelSliderTemplate(nullptr);
    SetEffectPanelSwitchTemplate(nullptr);
    SetEffectPanelTextTemplate(nullptr);
    delete FFrame;
    ProcessEvents();
    ClearExtEffects();
  }

  CEffect* Add(int registryIndex, int editorVisible = 1) {
    CEffect* effect = nullptr;
    EXPECT_EQ(FChannel->AddEffect(kEffectTypeVST, registryIndex, "", "", -1, 1, 0.5f, editorVisible, 0, 0, &effect), 1);
    return effect;
  }
  static TQVEffectPanel* PanelOf(CEffect* effect) { return static_cast<TQVEffectPanel*>(effect->FParameterPanel); }
  static wxPoint At(int id) { return g_controls[id]->GetPosition(); }

  QVAttributeBag FSkinSlider, FSkinSwitch, FSkinText;
  wxFrame* FFrame = nullptr;
  wxWindow* FParent = nullptr;
  CQVMixerChannel* FChannel = nullptr;
};

TEST_F(EffectPanelTest, IdsFrom424TitlesAndTheSkinsOwnTemplates) {
  CEffect* plain = Add(kPlain);
  TQVEffectPanel* panel = PanelOf(plain);
  ASSERT_NE(panel, nullptr);
  // Mix slider, "<", ">", "X", title, then a slider and its text per row.
  EXPECT_EQ(panel->FSliderIds[kEffectPanelMixEntry], 424);
  EXPECT_EQ(panel->FButtonIds[kEffectPanelOnOff], 0);
  EXPECT_EQ(panel->FButtonIds[kEffectPanelEditor], 0);
  EXPECT_EQ(plain->FEditorButtonId, 0);
  EXPECT_EQ(panel->FButtonIds[kEffectPanelMoveEarlier], 425);
  EXPECT_EQ(panel->FButtonIds[kEffectPanelMoveLater], 426);
  EXPECT_EQ(panel->FButtonIds[kEffectPanelRemove], 427);
  EXPECT_EQ(panel->FTextIds[kEffectPanelMixEntry], 428);
  for (int r = 0; r < 10; ++r) {
    EXPECT_EQ(panel->FSliderIds[r], 429 + 2 * r);
    EXPECT_EQ(panel->FTextIds[r], 430 + 2 * r);
    EXPECT_EQ(g_controls[429 + 2 * r]->FTag[1], 430 + 2 * r);  // the slider's linked text
    EXPECT_EQ(g_controls[429 + 2 * r]->FTag[2], r);
    EXPECT_EQ(g_controls[429 + 2 * r]->GetUserData(), 429 + 2 * r);
  }
  EXPECT_EQ(panel->FSliderIds[10], 0);
  EXPECT_EQ(plain->FOnParameterChanged, &UpdateParameterText);
  EXPECT_EQ(g_controls[424]->FReparentable, 0);  // a skin load leaves it on its parent
  // Forced sizes; the title of an effect without an editor is 156 wide.
  EXPECT_EQ(g_controls[424]->FWidth, 53);
  EXPECT_EQ(g_controls[425]->FWidth, 31);
  EXPECT_EQ(g_controls[425]->FHeight, 16);
  EXPECT_EQ(g_controls[428]->FWidth, 156);
  EXPECT_EQ(g_controls[429]->FWidth, 62);
  EXPECT_EQ(g_controls[430]->FWidth, 124);
  // The skin's bags keep their own values.
  EXPECT_EQ(FSkinSlider.GetInt("width", 0), 77);
  EXPECT_EQ(FSkinSwitch.GetInt("width", -1), -1);
  EXPECT_EQ(FSkinText.GetInt("fontsize", -1), -1);

  CEffect* withEditor = Add(kEditor, 0);
  TQVEffectPanel* second = PanelOf(withEditor);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->FSliderIds[kEffectPanelMixEntry], 449);
  EXPECT_EQ(second->FButtonIds[kEffectPanelEditor], 450);
  EXPECT_EQ(withEditor->FEditorButtonId, 450);
  EXPECT_EQ(g_controls[second->FTextIds[kEffectPanelMixEntry]]->FWidth, 187);
  // The editor was hidden after the panel was built: its switch follows.
  EXPECT_EQ(effectpanel::GetButtonState(static_cast<CQVButton*>(g_controls[450])), 0);
}

TEST_F(EffectPanelTest, ParametersFillColumnsOfTheParentsHeight) {
  CEffect* first = Add(kPlain);
  CEffect* second = Add(kEditor);
  TQVEffectPanel* panel = PanelOf(first);
  // Buttons 16 high, title 10: rows start 31 below the top; rows of 10 + 4
  // pixels in a parent 120 high give (120 - 10 - 5 - 31 - 10) / 14 = 4 rows.
  const int column = 5 + 124 + 62;
  const int counts[3] = {4, 4, 2};
  int r = 0;
  for (int c = 0; c < 3; ++c) {
    for (int k = 0; k < counts[c]; ++k, ++r) {
      const wxPoint slider = At(panel->FSliderIds[r]);
      EXPECT_EQ(slider, wxPoint(10 + c * column, 10 + 31 + k * 14)) << r;
      EXPECT_EQ(At(panel->FTextIds[r]), wxPoint(slider.x + 62 + 1, slider.y - 1)) << r;
      EXPECT_TRUE(g_controls[panel->FSliderIds[r]]->IsShown());
    }
  }
  EXPECT_EQ(At(panel->FSliderIds[kEffectPanelMixEntry]), wxPoint(10, 11));
  // Mix slider 53 + 5, then the buttons (a further 5 before "<").
  EXPECT_EQ(At(panel->FButtonIds[kEffectPanelMoveEarlier]), wxPoint(10 + 53 + 5 + 5, 10));
  EXPECT_EQ(At(panel->FButtonIds[kEffectPanelRemove]), wxPoint(10 + 63 + 2 * 31, 10));
  EXPECT_EQ(At(panel->FTextIds[kEffectPanelMixEntry]), wxPoint(10, 26));
  // The next panel starts after three columns and the gap.
  EXPECT_EQ(At(PanelOf(second)->FSliderIds[kEffectPanelMixEntry]), wxPoint(10 + 3 * column + 20, 11));
  EXPECT_EQ(At(PanelOf(second)->FButtonIds[kEffectPanelEditor]), wxPoint(10 + 3 * column + 20 + 58, 10));

  // A parent too low for one row still gets one: every parameter its column.
  FParent->SetClientSize(900, 20);
  FChannel->LayoutEffectPanels();
  for (int p = 0; p < 10; ++p) EXPECT_EQ(At(panel->FSliderIds[p]), wxPoint(10 + p * column, 41)) << p;
  EXPECT_EQ(At(PanelOf(second)->FSliderIds[kEffectPanelMixEntry]), wxPoint(10 + 10 * column + 20, 11));

  // A new slider template lays every channel out again.
  FParent->SetClientSize(900, 120);
  SetEffectPanelSliderTemplate(&FSkinSlider);
  EXPECT_EQ(At(panel->FSliderIds[9]), wxPoint(10 + 2 * column, 10 + 31 + 14));
}

TEST_F(EffectPanelTest, ButtonsMoveAndRemoveOnceTheEventIsOver) {
  CEffect* first = Add(kPlain);
  CEffect* second = Add(kEditor);
  const int firstEarlier = PanelOf(first)->FButtonIds[kEffectPanelMoveEarlier];
  const int firstLater = PanelOf(first)->FButtonIds[kEffectPanelMoveLater];
  const int firstMix = PanelOf(first)->FSliderIds[kEffectPanelMixEntry];
  // Earlier on the first effect changes nothing.
  PanelButtonPressed(0, firstEarlier, -1);
  EXPECT_EQ(FChannel->GetAddedEffect(0), first);
  PanelButtonPressed(0, firstLater, -1);
  EXPECT_EQ(FChannel->GetAddedEffect(0), second);
  EXPECT_EQ(At(PanelOf(second)->FSliderIds[kEffectPanelMixEntry]), wxPoint(10, 11));
  EXPECT_GT(At(firstMix).x, 10);

  // The remove button: nothing goes while its own event runs, twice pressed
  // it removes once.
  const int remove = PanelOf(first)->FButtonIds[kEffectPanelRemove];
  PanelButtonPressed(0, remove, -1);
  PanelButtonPressed(0, remove, -1);
  EXPECT_EQ(FChannel->GetAddedEffectCount(), 2);
  EXPECT_NE(g_controls[remove], nullptr);
  ProcessEvents();
  ASSERT_EQ(FChannel->GetAddedEffectCount(), 1);
  EXPECT_EQ(FChannel->GetAddedEffect(0), second);
  EXPECT_EQ(g_controls[remove], nullptr);
  EXPECT_EQ(g_controls[firstMix], nullptr);
  EXPECT_EQ(GetEffectPanelOfControl(remove), nullptr);
  EXPECT_EQ(At(PanelOf(second)->FSliderIds[kEffectPanelMixEntry]), wxPoint(10, 11));

  // The last one: the channel has no panels left, and no control from 424.
  PanelButtonPressed(0, PanelOf(second)->FButtonIds[kEffectPanelRemove], -1);
  ProcessEvents();
  EXPECT_EQ(FChannel->GetAddedEffectCount(), 0);
  for (int id = kFirstCodeControlSlot; id < kControlTableSize; ++id) ASSERT_EQ(g_controls[id], nullptr) << id;
  EXPECT_EQ(FParent->GetChildren().GetCount(), 0u);

  // A removal still pending when its channel goes finds nothing.
  CEffect* third = Add(kPlain);
  PanelButtonPressed(0, PanelOf(third)->FButtonIds[kEffectPanelRemove], -1);
  delete FChannel;
  FChannel = new CQVMixerChannel(nullptr, FParent, 1);
  ProcessEvents();
  EXPECT_EQ(FChannel->GetAddedEffectCount(), 0);
}

TEST_F(EffectPanelTest, SlidersAndPlugInChangesMeetInTheMiddle) {
  vsttest::TestPlugin keep(PluginPath("params10"));
  void* handle = dlopen(PluginPath("params10").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  CEffect* effect = Add(kPlain);
  auto* state = reinterpret_cast<ParamPluginStateFn>(dlsym(handle, "ParamPluginStateOf"))();
  TQVEffectPanel* panel = PanelOf(effect);

  // The user moves the mix slider; the slider then calls its callback.
  effectpanel::SetSliderValue(static_cast<CQVSlider*>(g_controls[panel->FSliderIds[kEffectPanelMixEntry]]), 250, 0);
  MixSliderChanged(250, panel->FSliderIds[kEffectPanelMixEntry], -1);
  EXPECT_FLOAT_EQ(effect->GetDryWet(), 0.25f);
  const int calls = state->setCalls;
  ParameterSliderChanged(625, panel->FSliderIds[4], -1);
  // The plug-in gets the change from the thread that renders the channel,
  // between two of its process calls; the row's text follows once told.
  EXPECT_EQ(state->setCalls, calls);
  EXPECT_EQ(effect->GetParameter(4), 625);
  std::vector<float> block(2 * 441, 0.0f);
  FChannel->Render(block.data(), 441);
  EXPECT_EQ(state->setCalls, calls + 1);
  EXPECT_FLOAT_EQ(state->params[4], 0.625f);
  FChannel->IdleEffects();
  auto* row = static_cast<CQVStaticText*>(g_controls[panel->FTextIds[4]]);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetText(), "PARAM 4 0.625 ");
  // A change the plug-in reports moves the slider without setting it back.
  UpdateParameterText(effect, 5, 125);
  UpdateParameterText(effect, kEffectPanelMixEntry, 900);  // no such row
  UpdateParameterText(effect, -1, 900);
  EXPECT_EQ(state->setCalls, calls + 1);
  EXPECT_EQ(effectpanel::GetSliderValue(static_cast<CQVSlider*>(g_controls[panel->FSliderIds[5]])), 125);
  EXPECT_EQ(effectpanel::GetSliderValue(static_cast<CQVSlider*>(g_controls[panel->FSliderIds[kEffectPanelMixEntry]])),
            250);
  dlclose(handle);
}

TEST_F(EffectPanelTest, ParameterTexts) {
  CEffect* effect = Add(kPlain);
  char text[1024];
  const struct {
    int index;
    const char* shown;
  } cases[] = {
      {0, "PARAM 0 0.000 DB"},               // name, value, unit
      {1, "MIX & \"TONE\" <1> 0.125 "},      // an empty unit leaves the blank
      {2, "PARAM 2 0.250"},                  // a unit equal to the name is left out
  };
  for (const auto& c : cases) {
    FormatParameterText(effect, c.index, text, sizeof text);
    EXPECT_STREQ(text, c.shown);
  }
}

TEST_F(EffectPanelTest, PanelsHoldTheirRowsAndAFullTableStopsTheBuilding) {
  CEffect* large = Add(kLarge);
  TQVEffectPanel* panel = PanelOf(large);
  EXPECT_NE(panel->FSliderIds[126], 0);
  EXPECT_NE(panel->FTextIds[126], 0);
  EXPECT_EQ(panel->FSliderIds[kEffectPanelMixEntry], 424);
  EXPECT_EQ(g_controls[panel->FTextIds[kEffectPanelMixEntry]]->FWidth, 156);
  FChannel->RemoveEffect(large, -1);

  // Leave five free ids: mix slider, three buttons, title; no row.
  QVCustomControl* filler = g_controls[0] = new CQVSlider(FParent, 0, -1);
  for (int id = kFirstCodeControlSlot + 5; id < kControlTableSize; ++id) g_controls[id] = filler;
  hmtest::LogCapture log;
  CEffect* effect = Add(kPlain);
  ASSERT_NE(PanelOf(effect), nullptr);
  EXPECT_NE(PanelOf(effect)->FTextIds[kEffectPanelMixEntry], 0);
  EXPECT_EQ(PanelOf(effect)->FSliderIds[0], 0);
  EXPECT_TRUE(log.Contains("no free control id left"));
  FChannel->LayoutEffectPanels();
  FChannel->RemoveEffect(effect, -1);
  for (int id = kFirstCodeControlSlot; id < kFirstCodeControlSlot + 5; ++id) EXPECT_EQ(g_controls[id], nullptr);
  for (int id = 0; id < kControlTableSize; ++id)
    if (g_controls[id] == filler) g_controls[id] = nullptr;
  filler->Destroy();

  // Without a parent there are no ids and no panels.
  SetEffectPanelParent(nullptr);
  EXPECT_EQ(FindFreeControlId(), -1);
}

}  // namespace
