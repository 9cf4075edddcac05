/*
 * Loads small test plug-ins through CVSTEffect and checks both directions of the interface: what
 * the host sends to a plug-in, and what the plug-in's host callbacks do in return. In the usual
 * order, a TestPlugin gives access to the record in which the plug-in notes its calls and
 * parameters, RegisterOnly registers that path, and an effect is then built for index 0. The
 * TestPlugin is declared before the effect and outlives it, so the calls sent while closing can
 * still be read. Messages, button states and parameter changes reported by the effect are
 * collected in globals that SetUp empties.
 */
#include "effects/VSTEffect.h"

#include <gtest/gtest.h>
#include <wx/window.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "VSTTestSupport.h"
#include "effects/VSTEditorWindow.h"
#include "support/FixedTempo.h"
#include "support/LogCapture.h"
#include "support/WxTestApp.h"

using namespace vsttest;

namespace {

std::vector<std::string> g_messages;
// Joins caption and text with a bar, so one string comparison checks both.
void RecordMessage(const char* caption, const char* text) {
  g_messages.push_back(std::string(caption) + "|" + text);
}

std::vector<std::pair<int, int>> g_buttons;
void RecordButton(int id, int state) { g_buttons.emplace_back(id, state); }

// One parameter report. The thread is kept to prove that a change raised on another thread is
// delivered on the one that calls Idle.
struct Changed {
  CEffect* effect;
  int index;
  int value;
  std::thread::id thread;
};
std::vector<Changed> g_changes;
void RecordChange(CEffect* effect, int index, int value) {
  g_changes.push_back({effect, index, value, std::this_thread::get_id()});
}

// The lists are globals and outlive a test, so each test starts by emptying them. RecordChange is
// not installed here: that callback is a member of the effect and is set by the test that needs
// it.
class VSTEffectTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    hmtest::WxAppTest::SetUp();
    g_messages.clear();
    g_buttons.clear();
    g_changes.clear();
    SetVSTMessageHook(RecordMessage);
    SetVSTEditorButtonHook(RecordButton);
  }
};

// Stereo test frames: left i/1000, right -i/2000.
std::vector<float> Frames(int count) {
  // The channels differ in sign and size, so a swapped or doubled channel shows: frame 200 is 0.2
  // on the left and -0.1 on the right.
  std::vector<float> f(2 * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    f[2 * i] = static_cast<float>(i) / 1000.0f;
    f[2 * i + 1] = -static_cast<float>(i) / 2000.0f;
  }
  return f;
}

}  // namespace

TEST_F(VSTEffectTest, LoadingAndClosingSendTheSequenceAPluginExpects) {
  const std::string path = PluginPath("gain_stereo");
  TestPlugin plugin(path);
  ASSERT_NE(plugin.Record(), nullptr);
  RegisterOnly(path);
  // The counter is shared by the whole process and earlier tests may have raised it, so the
  // difference is checked and not the value.
  const int counter = GetVSTLoadCounter();
  {
    CVSTEffect effect(nullptr, 0, nullptr);
    ASSERT_EQ(effect.IsReady(), 1);
    EXPECT_EQ(GetVSTLoadCounter(), counter + 1);
    char name[64];
    effect.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Test Gain");
    // The host callback receives just the plug-in's record; this field leads it back to the
    // effect.
    EXPECT_EQ(effect.GetPlugin()->resvd1, reinterpret_cast<std::intptr_t>(&effect));
    EXPECT_EQ(effect.FNeedIdle, 1);
    EXPECT_EQ(effect.HasEditor(), 0);
    using namespace vst;
    // The order matters as much as the calls. Rate and block size are sent before effOpen and
    // again after it. The program walk selects each of the two programs to read its name and then
    // returns to program 0. The twelve text calls are name, display and label for each of the four
    // parameters.
    const std::vector<int> expected = {
        effGetVstVersion, effGetEffectName, effGetVendorString, effGetProductString,
        effGetVendorVersion, effIdentify, effSetSampleRate, effSetBlockSize, effOpen,
        effSetSampleRate, effSetBlockSize,
        effSetProgram, effGetProgramName, effSetProgram, effGetProgramName, effSetProgram,
        effGetParamName, effGetParamDisplay, effGetParamLabel, effGetParamName, effGetParamDisplay,
        effGetParamLabel, effGetParamName, effGetParamDisplay, effGetParamLabel, effGetParamName,
        effGetParamDisplay, effGetParamLabel,
        effSetBypass, effMainsChanged, effStartProcess, effMainsChanged};
    EXPECT_EQ(plugin.Opcodes(), expected);
    // The smallest multiple of 8 that holds the largest call: some plug-ins
    // take no other.
    EXPECT_EQ(plugin.Calls(effSetBlockSize)[0].value, 4416);
    EXPECT_EQ(plugin.Calls(effSetBlockSize)[1].value, 4416);
    EXPECT_EQ(plugin.Calls(effSetSampleRate)[1].opt, 44100.0f);
    EXPECT_EQ(plugin.Calls(effSetProgram)[1].value, 1);
    EXPECT_EQ(plugin.Calls(effSetProgram)[2].value, 0);
    EXPECT_EQ(plugin.Calls(effGetParamLabel)[3].index, 3);
    EXPECT_EQ(plugin.Calls(effMainsChanged)[0].value, 1);
    EXPECT_EQ(effect.GetPluginVersion(), 2400);
  }
  using namespace vst;
  // The effect has just been destroyed. Its last three calls must stop processing, switch the
  // plug-in off (value 0 below) and close it, in that order.
  const std::vector<int> tail = plugin.Opcodes(plugin.Record()->callCount - 3);
  EXPECT_EQ(tail, (std::vector<int>{effStopProcess, effMainsChanged, effClose}));
  EXPECT_EQ(plugin.Calls(effMainsChanged).back().value, 0);
}

TEST_F(VSTEffectTest, ProcessingChoosesTheEntryPointTheVersionAndPointersAllow) {
  struct Case {
    const char* plugin;
    int replacing;  // calls expected of each entry point
    int accumulating;
    // What comes out for an input of 0.2 left and -0.1 right: Same gives 0.2 and -0.1, LeftTwice
    // gives 0.2 on both sides, and Silent gives zeros, not the unprocessed input.
    enum { Same, LeftTwice, Silent } output;
  };
  const Case cases[] = {
      {"gain_stereo", 1, 0, Case::Same},
      {"gain_v2399", 0, 1, Case::Same},        // older version: accumulating into zeroed outputs
      {"gain_no_replacing", 0, 1, Case::Same},  // version allows it but the pointer is not set
      {"gain_no_process", 0, 0, Case::Silent},
      {"gain_mono_in", 1, 0, Case::LeftTwice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    const std::string path = PluginPath(c.plugin);
    TestPlugin plugin(path);
    RegisterOnly(path);
    CVSTEffect effect(nullptr, 0, nullptr);
    ASSERT_EQ(effect.IsReady(), 1);
    std::vector<float> frames = Frames(kEffectMaxFrames);
    const std::vector<float> input = frames;
    // This call must not reach the plug-in either: the counts checked below allow at most one
    // call, and that one belongs to the active effect.
    effect.Process(frames.data(), kEffectMaxFrames, 120.0f);  // inactive: untouched
    EXPECT_EQ(frames, input);
    effect.Activate();
    effect.Process(frames.data(), kEffectMaxFrames, 120.0f);
    EXPECT_EQ(plugin.Record()->replacingCalls, c.replacing);
    EXPECT_EQ(plugin.Record()->processCalls, c.accumulating);
    for (int i = 0; i < kEffectMaxFrames; ++i) {
      // The samples are compared exactly, which works because the plug-in passes them at unity
      // gain with its starting parameters.
      const float left = c.output == Case::Silent ? 0.0f : input[2 * i];
      const float right = c.output == Case::Same ? input[2 * i + 1] : left;
      ASSERT_EQ(frames[2 * i], left) << i;
      ASSERT_EQ(frames[2 * i + 1], right) << i;
    }
  }
}

// A plug-in that cannot be used must still give an effect that can be called: no plug-in pointer,
// no parameters, no editor, and audio that passes unchanged even after Activate. Wrong channel
// counts are the one case here that tells the user; the others fail without a message.
TEST_F(VSTEffectTest, UnusablePluginsLeaveTheEffectNotReady) {
  const std::string dir = HM_TEST_PLUGIN_DIR;
  struct Case {
    std::string path;
    int message;
  };
  const Case cases[] = {
      {PluginPath("gain_mono_out"), 1},  // wrong channel counts
      {PluginPath("gain_null_entry"), 0},
      {PluginPath("gain_wrong_magic"), 0},
      {PluginPath("gain_macho"), 0},  // listed by the scan, not loadable
      {PluginPath("gain_crash"), 0},  // the probe before loading catches it
      {dir + "/missing.so", 0},
      {"gain_stereo.so", 0},  // relative
      {dir + "/../vstplugins/lib/gain_stereo.txt", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    g_messages.clear();
    TestPlugin plugin(c.path);
    RegisterOnly(c.path);
    CVSTEffect effect(nullptr, 0, nullptr);
    EXPECT_EQ(effect.IsReady(), 0);
    EXPECT_EQ(effect.GetPlugin(), nullptr);
    EXPECT_EQ(effect.GetParameterCount(), 0);
    EXPECT_EQ(effect.HasEditor(), 0);
    std::vector<float> frames = Frames(64);
    const std::vector<float> input = frames;
    effect.Activate();
    effect.Process(frames.data(), 64, 120.0f);
    EXPECT_EQ(frames, input);
    EXPECT_EQ(g_messages.size(), static_cast<size_t>(c.message));
    if (c.message) {
      EXPECT_EQ(g_messages[0],
                "Message|VST plugins must have mono/stereo input and stereo output to be loaded ok");
      // This plug-in was already running when its channels were refused, so it has to be switched
      // off and closed like one that had been in use.
      const auto ops = plugin.Opcodes(plugin.Record()->callCount - 2);
      EXPECT_EQ(ops, (std::vector<int>{vst::effMainsChanged, vst::effClose}));
    }
  }
  // No entry at all.
  ClearExtEffects();
  // Index 0 of an empty list: the constructor must cope with an index that has no entry.
  CVSTEffect none(nullptr, 0, nullptr);
  EXPECT_EQ(none.IsReady(), 0);
}

// The host counts parameters from 0 to 1000 where the plug-in uses 0.0 to 1.0, so 250 arrives as
// 0.25. SetParameter only leaves the value waiting; the next Process hands it over.
TEST_F(VSTEffectTest, ParametersMapToThousandths) {
  const std::string path = PluginPath("gain_stereo");
  TestPlugin plugin(path);
  RegisterOnly(path);
  CVSTEffect effect(nullptr, 0, nullptr);
  ASSERT_EQ(effect.GetParameterCount(), 4);
  effect.Activate();
  std::vector<float> frames = Frames(64);
  // A change reaches the plug-in between two process calls, on the thread
  // that processes; until then it reads back as set.
  effect.SetParameter(3, 250);
  // Still the starting value, because no process call has run since the change.
  EXPECT_EQ(plugin.Record()->params[3], 0.9999f);
  EXPECT_EQ(effect.GetParameter(3), 250);
  effect.Process(frames.data(), 64, 120.0f);
  EXPECT_EQ(plugin.Record()->params[3], 0.25f);
  EXPECT_EQ(effect.GetParameter(3), 250);
  // Writing to the record stands for a plug-in that changes its own parameter. With no change
  // waiting, GetParameter reads the plug-in, and 0.9999 is cut to 999, not rounded to 1000.
  plugin.Record()->params[3] = 0.9999f;
  EXPECT_EQ(effect.GetParameter(3), 999);
  effect.SetParameter(0, 500);
  char name[kVSTTextSize], value[kVSTTextSize], unit[kVSTTextSize];
  ASSERT_EQ(effect.DescribeParameter(0, name, value, unit, kVSTTextSize), 1);
  EXPECT_STREQ(name, "Gain");
  EXPECT_STREQ(value, "0.50");
  EXPECT_STREQ(unit, "x");
  // Short buffers are cut, never overrun.
  char small[3];
  // The three texts share one buffer, so the last one written remains: name and value are cut to
  // fit, then the unit "x" replaces them.
  ASSERT_EQ(effect.DescribeParameter(0, small, small, small, sizeof small), 1);
  EXPECT_STREQ(small, "x");
  // The valid indexes are 0 to 3, so 4 is the first one past the end. A refused description must
  // leave the caller's buffers as they were.
  for (int bad : {-1, 4, 100}) {
    SCOPED_TRACE(bad);
    std::strcpy(name, "kept");
    EXPECT_EQ(effect.DescribeParameter(bad, name, value, unit, kVSTTextSize), 0);
    EXPECT_STREQ(name, "kept");
    EXPECT_EQ(effect.GetParameter(bad), 0);
    effect.SetParameter(bad, 1000);
  }
  // This call delivers whatever is waiting. Parameter 0 must get its 500 as 0.5, undisturbed by
  // the three changes to invalid indexes.
  effect.Process(frames.data(), 64, 120.0f);
  EXPECT_EQ(plugin.Record()->params[0], 0.5f);
}

TEST_F(VSTEffectTest, HostCallbackAnswers) {
  const std::string path = PluginPath("gain_stereo");
  TestPlugin plugin(path);
  RegisterOnly(path);
  // The tempo is reported in ten-thousandths of a beat per minute: 128.45 gives 1284500. A caller
  // that leads to no effect gets 120, that is 1200000.
  FixedTempo tempo(128.45f);
  CVSTEffect effect(nullptr, 0, &tempo);
  vst::AEffect* known = effect.GetPlugin();
  ASSERT_NE(known, nullptr);
  // Zeroed, so its reserved field points to no effect. It must be treated like a null record.
  vst::AEffect unknown{};
  struct Case {
    vst::AEffect* effect;
    int opcode;
    std::intptr_t answer;
  };
  const Case cases[] = {
      {known, vst::audioMasterVersion, 2300},
      {nullptr, vst::audioMasterVersion, 2300},
      {known, vst::audioMasterCurrentId, GetVSTLoadCounter()},
      {known, vst::audioMasterTempoAt, 1284500},
      {nullptr, vst::audioMasterTempoAt, 1200000},
      {&unknown, vst::audioMasterTempoAt, 1200000},
      {known, vst::audioMasterGetNumAutomatableParameters, 128},
      {known, vst::audioMasterGetAutomationState, 4},
      {known, vst::audioMasterGetVendorVersion, 1000},
      {known, vst::audioMasterIdle, 0},
      {known, 9999, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opcode);
    EXPECT_EQ(VSTHostCallback(c.effect, c.opcode, 0, 0, nullptr, 0.0f), c.answer);
  }
  // Through the plug-in itself: the record's reserved field finds this effect.
  EXPECT_EQ(known->dispatcher(known, vst::effVendorSpecific, vst::audioMasterTempoAt, 0, nullptr, 0.0f),
            1284500);
  char text[kVSTTextSize];
  // Filled with a letter first, so the comparison also proves that the answer is terminated.
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(VSTHostCallback(known, vst::audioMasterGetVendorString, 0, 0, text, 0.0f), 0);
  EXPECT_STREQ(text, "PEXLA");
  EXPECT_EQ(VSTHostCallback(nullptr, vst::audioMasterGetProductString, 0, 0, text, 0.0f), 0);
  EXPECT_STREQ(text, "Halvorsmere");
  // No buffer: nothing written, no crash.
  EXPECT_EQ(VSTHostCallback(known, vst::audioMasterGetVendorString, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(VSTHostCallback(nullptr, vst::audioMasterNeedIdle, 0, 0, nullptr, 0.0f), 0);

  // Idle asks the plug-in while it needs idle calls; its answer 0 ends them
  // until the plug-in asks again.
  effect.Idle();
  EXPECT_EQ(plugin.Calls(vst::effIdle).size(), 1u);
  EXPECT_EQ(effect.FNeedIdle, 0);
  effect.Idle();
  EXPECT_EQ(plugin.Calls(vst::effIdle).size(), 1u);
  // The request only raises the flag; the plug-in is called at the next Idle, not from inside its
  // own callback.
  EXPECT_EQ(VSTHostCallback(known, vst::audioMasterNeedIdle, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(effect.FNeedIdle, 1);
  effect.Idle();
  EXPECT_EQ(plugin.Calls(vst::effIdle).size(), 2u);
}

// On the GUI thread a change is reported at once. From another thread it is stored per parameter
// and reported by the next Idle, so the callback may touch the user interface.
TEST_F(VSTEffectTest, AutomationOffTheGuiThreadWaitsForIdle) {
  const std::string path = PluginPath("gain_stereo");
  TestPlugin plugin(path);
  RegisterOnly(path);
  CVSTEffect effect(nullptr, 0, nullptr);
  vst::AEffect* p = effect.GetPlugin();
  // Without a callback nothing happens.
  EXPECT_EQ(VSTHostCallback(p, vst::audioMasterAutomate, 1, 0, nullptr, 0.3f), 0);
  effect.FOnParameterChanged = RecordChange;
  VSTHostCallback(p, vst::audioMasterAutomate, 2, 0, nullptr, 0.5f);
  ASSERT_EQ(g_changes.size(), 1u);
  EXPECT_EQ(g_changes[0].effect, &effect);
  EXPECT_EQ(g_changes[0].index, 2);
  EXPECT_EQ(g_changes[0].value, 500);

  // Four calls leave two reports: parameter 1 keeps only its last value, 0.75 or 750, parameter 3
  // gives 1000, and index 9 is dropped because the plug-in has four parameters.
  std::thread audio([p] {
    VSTHostCallback(p, vst::audioMasterAutomate, 1, 0, nullptr, 0.25f);
    VSTHostCallback(p, vst::audioMasterAutomate, 1, 0, nullptr, 0.75f);  // latest wins
    VSTHostCallback(p, vst::audioMasterAutomate, 3, 0, nullptr, 1.0f);
    VSTHostCallback(p, vst::audioMasterAutomate, 9, 0, nullptr, 1.0f);  // no such parameter
  });
  // Joined before the list is read, since nothing locks it. The count must still be 1: the other
  // thread reported nothing itself.
  audio.join();
  EXPECT_EQ(g_changes.size(), 1u);
  effect.Idle();
  ASSERT_EQ(g_changes.size(), 3u);
  EXPECT_EQ(g_changes[1].index, 1);
  EXPECT_EQ(g_changes[1].value, 750);
  EXPECT_EQ(g_changes[2].index, 3);
  EXPECT_EQ(g_changes[2].value, 1000);
  EXPECT_EQ(g_changes[2].thread, std::this_thread::get_id());
  // The first Idle emptied the store, so a second one must not repeat the reports.
  effect.Idle();
  EXPECT_EQ(g_changes.size(), 3u);
}

TEST_F(VSTEffectTest, EditorOpensOnItsFirstToggleAndTogglesWithItsButton) {
  const std::string path = PluginPath("gain_editor");
  TestPlugin plugin(path);
  RegisterOnly(path);
  {
    CVSTEffect effect(nullptr, 0, nullptr);
    ASSERT_EQ(effect.IsReady(), 1);
    ASSERT_EQ(effect.HasEditor(), 1);
    CVSTEditorWindow* window = effect.GetEditorWindow();
    // The frame exists from loading on, hidden; what waits for the first toggle is the plug-in's
    // own editor.
    ASSERT_NE(window->GetWindow(), nullptr);
    // Loading leaves the editor closed: no editor call, no idle for it.
    EXPECT_EQ(effect.IsEditorVisible(), 0);
    effect.Idle();
    EXPECT_TRUE(plugin.Calls(vst::effEditGetRect).empty());
    EXPECT_TRUE(plugin.Calls(vst::effEditOpen).empty());
    EXPECT_TRUE(plugin.Calls(vst::effEditIdle).empty());
    // The first toggle opens and shows it, sized to the plug-in's 400 x 300
    // rectangle.
    effect.FEditorButtonId = 17;
    effect.ToggleEditor();
    EXPECT_EQ(effect.IsEditorVisible(), 1);
    EXPECT_EQ(plugin.Calls(vst::effEditGetRect).size(), 2u);
    ASSERT_EQ(plugin.Calls(vst::effEditOpen).size(), 1u);
    EXPECT_NE(plugin.Record()->editorParent, 0);
    // The plug-in draws into the parent it was given, so that must be the native handle of this
    // very window.
    EXPECT_EQ(static_cast<std::uintptr_t>(plugin.Record()->editorParent), window->GetHandle());
    int w = 0, h = 0;
    window->GetWindow()->GetClientSize(&w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);

    effect.ToggleEditor();
    EXPECT_EQ(effect.IsEditorVisible(), 0);
    EXPECT_FALSE(window->GetWindow()->IsShown());
    effect.ToggleEditor();
    EXPECT_EQ(effect.IsEditorVisible(), 1);
    // One report for each toggle, with the state after it. Hiding keeps the plug-in's editor open,
    // which is why the later toggle sends no second effEditOpen.
    EXPECT_EQ(g_buttons, (std::vector<std::pair<int, int>>{{17, 1}, {17, 0}, {17, 1}}));
    EXPECT_EQ(plugin.Calls(vst::effEditOpen).size(), 1u);  // opened once

    // The close box goes through ToggleEditor: hidden, button off.
    window->GetWindow()->Close();
    EXPECT_EQ(effect.IsEditorVisible(), 0);
    EXPECT_EQ(g_buttons.back(), std::make_pair(17, 0));
    // Shown again, because the editor's idle call below is sent for a visible editor.
    effect.ToggleEditor();

    // Idle calls the editor's idle while it is shown.
    const size_t before = plugin.Calls(vst::effEditIdle).size();
    effect.Idle();
    EXPECT_EQ(plugin.Calls(vst::effEditIdle).size(), before + 1);

    effect.SetEditorPosition(300, 200);
    // Lets the move take effect before the position is read back.
    hmtest::WxAppTest::ProcessEvents();
    int x = 0, y = 0;
    effect.GetEditorPosition(&x, &y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
  }
  // The effect's scope has ended, so its destructor must have closed the editor it opened, once.
  EXPECT_EQ(plugin.Calls(vst::effEditClose).size(), 1u);
  // An editor never opened is never closed either.
  { CVSTEffect unopened(nullptr, 0, nullptr); }
  // These can be empty only because the record starts anew with each load: the first effect did
  // open and close its editor. The effClose check proves that the second effect really loaded and
  // was closed.
  EXPECT_TRUE(plugin.Calls(vst::effEditOpen).empty());
  EXPECT_TRUE(plugin.Calls(vst::effEditClose).empty());
  EXPECT_FALSE(plugin.Calls(vst::effClose).empty());
}
