// The start-up guard around loading a plug-in into the process and its first
// processing: what a run that died leaves, what the next start makes of it,
// and the plug-in's parameter changes handed to the thread that processes.
#include "effects/VSTLoadGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <vector>

#include "FaultyPluginState.h"
#include "VSTTestSupport.h"
#include "effects/VSTEffect.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

using namespace vsttest;

namespace {

class VSTLoadGuardTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    hmtest::WxAppTest::SetUp();
    FGuardFile = FFolder / "fx_guard.xml";
  }
  void TearDown() override {
    CVSTLoadGuard::Close();
    ClearExtEffects();
  }
  std::string GuardText() const { return hmtest::TempFolder::ReadFile(FGuardFile); }

  hmtest::TempFolder FFolder;
  std::string FGuardFile;
};

std::vector<float> Tone(int frames) { return std::vector<float>(2 * static_cast<size_t>(frames), 0.25f); }

}  // namespace

// A run dies while a step is marked (here: the mark is never taken back,
// and the guard forgets its state as the dead process would); the next
// start leaves that plug-in out and says so, until the user asks for it.
TEST_F(VSTLoadGuardTest, AMarkARunLeftBehindLeavesThePluginOutUntilTheUserAsksForIt) {
  const std::string path = PluginPath("gain_stereo");
  const std::string other = PluginPath("params10");
  CVSTLoadGuard::Open(FGuardFile);
  ASSERT_EQ(CVSTLoadGuard::IsOn(), 1);
  const int done = CVSTLoadGuard::Mark(other, kVSTGuardLoading);
  CVSTLoadGuard::Mark(path, kVSTGuardFirstProcessing);
  CVSTLoadGuard::Unmark(done);
  EXPECT_EQ(GuardText().find(other), std::string::npos) << "a step that ended leaves no mark";
  EXPECT_NE(GuardText().find("<mark filename=\"" + path + "\" stage=\"2\" />"), std::string::npos);
  CVSTLoadGuard::Close();  // the process ended there

  hmtest::LogCapture log;
  CVSTLoadGuard::Open(FGuardFile);
  int stage = 0;
  EXPECT_EQ(CVSTLoadGuard::IsLeftOut(path, &stage), 1);
  EXPECT_EQ(stage, kVSTGuardFirstProcessing);
  EXPECT_EQ(CVSTLoadGuard::IsLeftOut(other), 0);
  EXPECT_TRUE(log.Contains(path + " stopped the last run during its first processing: it is left out"));
  EXPECT_NE(GuardText().find("<leftout filename=\"" + path + "\" stage=\"2\" />"), std::string::npos);
  EXPECT_EQ(GuardText().find("<mark"), std::string::npos);

  // An effect made for it stays unloaded and keeps its chain's parameters.
  TestPlugin plugin(path);
  RegisterOnly(path, "Kept Gain");
  {
    CVSTEffect effect(nullptr, 0, nullptr);
    EXPECT_EQ(effect.IsReady(), 0);
    EXPECT_EQ(effect.IsLeftOut(), kVSTGuardFirstProcessing);
    EXPECT_EQ(plugin.Record()->callCount, 0) << "its code did not run";
    char name[64];
    effect.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Kept Gain");
    effect.KeepParameter(1, 250, "Spare", "0.25", "x");
    effect.KeepParameter(kVSTMaxKeptParameters, 1, "", "", "");
    EXPECT_EQ(effect.GetParameterCount(), 2);
    effect.SetParameter(0, 125);
    EXPECT_EQ(effect.GetParameter(0), 125);
    EXPECT_EQ(effect.GetParameter(1), 250);
    char pname[32], value[32], unit[32];
    ASSERT_EQ(effect.DescribeParameter(1, pname, value, unit, 32), 1);
    EXPECT_STREQ(pname, "Spare");
    EXPECT_STREQ(value, "0.25");
    EXPECT_STREQ(unit, "x");
  }
  const std::string message = CVSTLoadGuard::TakeMessage();
  EXPECT_NE(message.find("Kept Gain - " + path + ": it stopped the program during its first processing."),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find("Kept Gain - " + path, message.find("Kept Gain - " + path) + 1), std::string::npos)
      << "once per plug-in";
  EXPECT_EQ(CVSTLoadGuard::TakeMessage(), "");

  // Asked for again, it loads, and stays in the file no more.
  CVSTLoadGuard::Forgive(path);
  EXPECT_EQ(GuardText().find(path), std::string::npos);
  CVSTEffect again(nullptr, 0, nullptr);
  EXPECT_EQ(again.IsReady(), 1);
}

// With the guard on, a loaded plug-in's first processing waits until the
// GUI thread has marked it (the frames pass unchanged); once it returned,
// the mark goes. Loads are marked while they run.
TEST_F(VSTLoadGuardTest, TheFirstProcessingIsMarkedBeforeItRuns) {
  const std::string path = PluginPath("gain_stereo");
  TestPlugin plugin(path);
  RegisterOnly(path);
  CVSTLoadGuard::Open(FGuardFile);
  CVSTEffect effect(nullptr, 0, nullptr);
  ASSERT_EQ(effect.IsReady(), 1);
  EXPECT_EQ(GuardText().find("<mark"), std::string::npos) << "the load's mark went when it ended";
  effect.Activate();
  effect.SetParameter(0, 250);  // gain 0.5
  std::vector<float> frames = Tone(64);
  effect.Process(frames.data(), 64, 120.0f);
  EXPECT_EQ(plugin.Record()->replacingCalls, 0);
  EXPECT_EQ(frames[0], 0.25f);
  effect.Idle();
  EXPECT_NE(GuardText().find("<mark filename=\"" + path + "\" stage=\"2\" />"), std::string::npos);
  effect.Process(frames.data(), 64, 120.0f);
  EXPECT_EQ(plugin.Record()->replacingCalls, 1);
  EXPECT_EQ(frames[0], 0.125f);
  effect.Idle();
  EXPECT_EQ(GuardText().find("<mark"), std::string::npos);
}

// The user changes parameters on the GUI thread while the audio thread
// processes: the plug-in never sees a change during a process call, gets
// the latest value, and the change is told back for the panel.
TEST_F(VSTLoadGuardTest, ParameterChangesWaitForTheProcessingThread) {
  const std::string path = PluginPath("faulty_slow");
  void* library = dlopen(path.c_str(), RTLD_NOW);
  ASSERT_NE(library, nullptr);
  auto* state = reinterpret_cast<FaultyPluginStateFn>(dlsym(library, "FaultyPluginStateOf"))();
  RegisterOnly(path);
  {
    CVSTEffect effect(nullptr, 0, nullptr);
    ASSERT_EQ(effect.IsReady(), 1);
    static std::vector<int> told;
    told.clear();
    effect.FOnParameterChanged = [](CEffect*, int index, int value) {
      if (index == 0) told.push_back(value);
    };
    effect.Activate();
    std::atomic<int> stop{0};
    std::thread audio([&] {
      std::vector<float> frames = Tone(441);
      while (!stop.load()) effect.Process(frames.data(), 441, 120.0f);
    });
    for (int k = 0; k <= 400; ++k) {
      effect.SetParameter(0, k % 1001);
      if (k % 40 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (state->lastValue.load() != 400 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop.store(1);
    audio.join();
    EXPECT_EQ(state->lastValue.load(), 400);
    EXPECT_EQ(state->overlaps.load(), 0);
    EXPECT_GT(state->setCalls.load(), 0);
    EXPECT_EQ(effect.GetParameter(0), 400);
    effect.Idle();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), 400);
  }
  dlclose(library);
}
