// Plug-ins in the started program, with test plug-ins that have the faults
// met in the field: the block size they are told, parameter changes while
// they process, the scan that runs them (on a worker, with its progress and
// a cancel), a damaged plug-in list, and a plug-in that stops the program at
// its first processing, followed by a start that leaves it out.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FaultyPluginState.h"
#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/handlers/EffectsMenu.h"
#include "app/handlers/PluginScanWindow.h"
#include "app/startup/ApplicationCore.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "effects/ExtEffects.h"
#include "effects/VSTEffect.h"
#include "effects/VSTTestSupport.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/panels/TQVEffectPanel.h"
#include "skin/windows/SkinControlTable.h"
#include "support/AnsweringDialogGateway.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using hmtest::TempFolder;
using vsttest::PluginPath;

// Holds a test plug-in's library for the test, to read the counters of the
// instances the program makes of it.
class FaultyPlugin {
 public:
  explicit FaultyPlugin(const std::string& name) : FHandle(dlopen(PluginPath(name).c_str(), RTLD_NOW)) {
    auto fn = FHandle ? reinterpret_cast<FaultyPluginStateFn>(dlsym(FHandle, "FaultyPluginStateOf")) : nullptr;
    FState = fn ? fn() : nullptr;
  }
  ~FaultyPlugin() {
    if (FHandle) dlclose(FHandle);
  }
  FaultyPluginState* operator->() const { return FState; }
  explicit operator bool() const { return FState != nullptr; }

 private:
  void* FHandle;
  FaultyPluginState* FState = nullptr;
};

class PluginHostProgramTest : public hmtest::StartedProgramFixture {
 protected:
  void SetUp() override {
    StartedProgramFixture::SetUp();
    // The system's plug-in folders are not the test's: the scan sees only
    // the data folder's.
    SetVSTSystemFolders(&FNoFolders);
  }
  void TearDown() override {
    StartedProgramFixture::TearDown();
    SetVSTSystemFolders(nullptr);
  }

  std::string Data(const std::string& name) const { return FHome / ("Documents/Vorlentix7/" + name); }
  std::string Settings(const std::string& name) const { return Data("Settings/" + name); }

  // The plug-in list a previous run left: every plug-in named "Faulty".
  void WriteRegistry(const std::vector<std::string>& plugins) {
    std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
                       "<exteffects version=\"100\">\n";
    for (const std::string& p : plugins)
      text += "<exteffect type=\"110\" subType=\"0\" componentId=\"0\" name=\"Faulty\" filename=\"" + p + "\" />\n";
    text += "</exteffects>\n";
    TempFolder::WriteFile(Settings("fx_scanned.xml"), text);
  }
  // A channel's chain of one effect of the plug-in, switched on, fully wet.
  void WriteChain(const char* file, const std::string& plugin) {
    TempFolder::WriteFile(
        Settings(file),
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<effects version=\"100\">\n"
        "<effect id=\"0\" enabled=\"yes\" drywetmix=\"1000\" editorvisible=\"no\" x=\"0\" y=\"0\" type=\"110\" "
        "componentid=\"-1\" name=\"Faulty\" filename=\"" + plugin + "\" >\n"
        "<param id=\"0\" val=\"500\" name=\"Gain\" value=\"\" unit=\"\" />\n"
        "<param id=\"1\" val=\"250\" name=\"Stages\" value=\"\" unit=\"\" />\n"
        "</effect>\n</effects>\n");
  }
  void CopyToEffects(const std::string& plugin, const std::string& as) {
    std::filesystem::create_directories(Data("Effects/vst"));
    std::filesystem::copy_file(PluginPath(plugin), Data("Effects/vst/" + as),
                               std::filesystem::copy_options::overwrite_existing);
  }

  // The toolkit's own loop sends idle events once the queue is empty; the
  // plug-ins' idle work (their first processing) waits for them.
  static bool RunWithIdleUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    return RunUntil(
        [&] {
          if (wxTheApp) wxTheApp->ProcessIdle();
          return done();
        },
        limit);
  }

  // Starts the program with the test plug-in listed and one effect of it in
  // the deck's chain; the effect, or null.
  CVSTEffect* StartWithEffect(const char* name, int deck) {
    const std::string plugin = PluginPath(name);
    WriteRegistry({plugin});
    WriteChain(deck == 0 ? "fx_decka.zfx" : "fx_deckb.zfx", plugin);
    return StartApplication() ? AddedEffect(deck) : nullptr;
  }

  static CVSTEffect* AddedEffect(int deck) {
    CQVMixerChannel* channel = g_deckChannels[deck];
    return channel ? dynamic_cast<CVSTEffect*>(channel->GetAddedEffect(0)) : nullptr;
  }

  // A menu command as the toolkit delivers it to the main window.
  static void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    g_mainWindow->GetEventHandler()->ProcessEvent(event);
  }

  static bool Told(const hmtest::AnsweringDialogGateway& gateway, const std::vector<std::string>& parts) {
    for (const auto& call : gateway.FCalls) {
      bool all = call.kind == hmtest::AnsweringDialogGateway::Kind::Message;
      for (const std::string& part : parts) all = all && call.message.Find(wxString::FromUTF8(part)) != wxNOT_FOUND;
      if (all) return true;
    }
    return false;
  }

  // The start of the program in a process of its own, with the home folder
  // of the test that started it, run until a plug-in ends it.
  [[noreturn]] static void StartUntilAPluginEndsIt(const std::vector<std::string>& ownFolders) {
    // This process's own fixture folders are not the ones the start uses.
    for (const std::string& folder : ownFolders) std::filesystem::remove_all(folder);
    setenv("HOME", std::getenv("HM_TEST_STARTING_HOME"), 1);
    hmtest::AnsweringDialogGateway gateway;
    if (StartApplication()) RunWithIdleUntil([] { return false; }, 120s);
    std::_Exit(0);
  }

  const std::vector<std::string> FNoFolders;
};

TEST_F(PluginHostProgramTest, APluginIsToldABlockSizeItTakesAndRunsInTheProgram) {
  hmtest::AnsweringDialogGateway gateway;
  FaultyPlugin state("faulty_block8");
  CVSTEffect* effect = StartWithEffect("faulty_block8", 0);
  ASSERT_TRUE(state && effect);
  ASSERT_EQ(effect->IsReady(), 1);
  // It would have stopped the program at its first block with a size that
  // is not a multiple of 8, or with a call longer than the size.
  ASSERT_TRUE(RunWithIdleUntil([&] { return state->processCalls.load() >= 20; }, 60s));
  EXPECT_EQ(state->announcedBlock.load() % 8, 0);
  EXPECT_GE(state->announcedBlock.load(), state->largestCall.load());
  EXPECT_GE(state->announcedBlock.load(), kEffectMaxFrames);
}

// The user moves a parameter of a plug-in while the audio thread runs it:
// the plug-in sees each change between two process calls, never during one.
TEST_F(PluginHostProgramTest, ParameterChangesReachAPluginOnlyBetweenItsProcessCalls) {
  hmtest::AnsweringDialogGateway gateway;
  FaultyPlugin state("faulty_slow");
  CVSTEffect* effect = StartWithEffect("faulty_slow", 1);
  ASSERT_TRUE(state && effect);
  ASSERT_TRUE(RunWithIdleUntil([&] { return state->processCalls.load() >= 5; }, 60s));
  auto* panel = static_cast<TQVEffectPanel*>(effect->FParameterPanel);
  ASSERT_NE(panel, nullptr);
  QVCustomControl* slider = g_controls[panel->FSliderIds[0]];
  ASSERT_NE(slider, nullptr);
  const int setBefore = state->setCalls.load();
  // A controller's knob turned through its range, each step while the
  // plug-in processes.
  constexpr int kSteps = 120;
  for (int step = 0; step <= kSteps; ++step) {
    const int calls = state->processCalls.load();
    slider->HandleInput(QVInputEvent{10, 0xB0, -1, -1, 0, -1, 0, 0, 7, step % 128, 32, 1});
    ASSERT_TRUE(RunWithIdleUntil([&] { return state->processCalls.load() > calls; }, 30s));
  }
  ASSERT_TRUE(RunWithIdleUntil([&] { return state->lastValue.load() == 945; }, 30s))
      << "the last change reaches the plug-in: " << state->lastValue.load();
  EXPECT_GE(state->setCalls.load() - setBefore, kSteps / 2);
  EXPECT_EQ(state->overlaps.load(), 0) << "changes made while the plug-in processed";
  EXPECT_EQ(effect->GetParameter(0), 945);
}

// The rescan probes on a worker: the command returns at once, the program
// goes on, a window shows how far the scan got, and its Cancel button ends
// it without touching the list. What the probe refuses is not listed, and
// the log says why.
TEST_F(PluginHostProgramTest, TheRescanRunsOnAWorkerListsWhatRunsAndCanBeCancelled) {
  hmtest::AnsweringDialogGateway gateway;
  for (const char* plugin : {"faulty_block8", "faulty_crash_process", "faulty_nan", "gain_synth"})
    CopyToEffects(plugin, std::string(plugin) + ".so");
  ASSERT_NE(StartApplication(), nullptr);
  ASSERT_EQ(GetExtEffectCount(-1), 0);
  hmtest::LogCapture log;

  Command(kEffectsMenuRescanId);
  ASSERT_EQ(IsPluginScanRunning(), 1) << "the command returns while the scan runs";
  ASSERT_NE(GetPluginScanWindow(), nullptr);
  int ticks = 0;
  int lastTick = g_guiTickCounter;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (g_guiTickCounter != lastTick && IsPluginScanRunning()) ++ticks;
        lastTick = g_guiTickCounter;
        return !IsPluginScanRunning();
      },
      120s));
  EXPECT_GT(ticks, 0) << "the GUI tick ran while the scan did";
  EXPECT_EQ(GetPluginScanWindow(), nullptr);
  EXPECT_TRUE(Told(gateway, {"1 plug-ins were found."}));
  ASSERT_EQ(GetExtEffectCount(-1), 1);
  EXPECT_EQ(GetExtEffect(0, -1)->filename, Data("Effects/vst/faulty_block8.so"));
  const std::string vst = Data("Effects/vst/");
  EXPECT_TRUE(log.Contains(vst + "faulty_crash_process.so failed while probed: it crashed"));
  EXPECT_TRUE(log.Contains(vst + "faulty_nan.so not listed: it gave samples that are not numbers"));
  EXPECT_TRUE(log.Contains(vst + "gain_synth.so not listed: it is an instrument"));

  // A plug-in that hangs holds the scan up until the user cancels it.
  CopyToEffects("faulty_hang_process", "faulty_hang_process.so");
  const size_t calls = gateway.FCalls.size();
  log.Clear();
  Command(kEffectsMenuRescanId);
  ASSERT_TRUE(RunUntil([&] { return log.Contains("probing " + vst + "faulty_hang_process.so"); }, 60s));
  EXPECT_NE(GetPluginScanProgressText().Find("of 5"), wxNOT_FOUND) << GetPluginScanProgressText();
  wxButton* cancel = GetPluginScanCancelButton();
  ASSERT_NE(cancel, nullptr);
  wxCommandEvent press(wxEVT_BUTTON, cancel->GetId());
  press.SetEventObject(cancel);
  cancel->GetEventHandler()->ProcessEvent(press);
  ASSERT_TRUE(RunUntil([] { return !IsPluginScanRunning(); }, 60s));
  EXPECT_TRUE(log.Contains("probe of " + vst + "faulty_hang_process.so cancelled"));
  EXPECT_FALSE(log.Contains("probing " + vst + "faulty_nan.so")) << "nothing is probed after a cancel";
  EXPECT_EQ(gateway.FCalls.size() - calls, 1u) << "only the question: no count after a cancel";
  ASSERT_EQ(GetExtEffectCount(-1), 1) << "the list stays as it was";
}

// The plug-in list full of random bytes: set aside, said in the log and to
// the user, and made again by a scan before the effect chains are read.
TEST_F(PluginHostProgramTest, ADamagedPluginListIsSetAsideAndMadeAgainByAScan) {
  hmtest::AnsweringDialogGateway gateway;
  std::string noise(4096, '\0');
  std::mt19937 random(96);
  for (char& c : noise) c = static_cast<char>(random());
  TempFolder::WriteFile(Settings("fx_scanned.xml"), noise);
  CopyToEffects("gain_stereo", "one.so");
  WriteChain("fx_decka.zfx", Data("Effects/vst/one.so"));
  {
    hmtest::LogCapture log;
    ASSERT_NE(StartApplication(), nullptr);
    EXPECT_TRUE(log.Contains("fx_scanned.xml cannot be read; the list of plug-ins is made again by a scan"));
  }
  ASSERT_EQ(GetExtEffectCount(-1), 1);
  EXPECT_EQ(GetExtEffect(0, -1)->filename, Data("Effects/vst/one.so"));
  int setAside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Data("Settings"))) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("fx_scanned.xml.bad-", 0) == 0) {
      ++setAside;
      EXPECT_EQ(TempFolder::ReadFile(entry.path().string()), noise);
    }
  }
  EXPECT_EQ(setAside, 1);
  EXPECT_TRUE(Told(gateway, {"fx_scanned.xml"}));
  g_mainWindow->Close();
  ProcessEvents();
  ASSERT_EQ(g_mainWindow, nullptr);
  ClearExtEffects();
  ASSERT_EQ(LoadScannedEffects(Settings("fx_scanned.xml").c_str()), 1);
  ASSERT_EQ(GetExtEffectCount(-1), 1);
  EXPECT_EQ(GetExtEffect(0, -1)->filename, Data("Effects/vst/one.so"));
}

// A plug-in with shared state crashes once a second instance of it runs:
// nothing a probe of one instance can see. It ends the program at start-up;
// the next start leaves it out, says which plug-in and why, and the effect
// chains keep it until the user removes it.
TEST_F(PluginHostProgramTest, AStartAPluginEndedIsFollowedByAStartThatLeavesItOutAndSaysSo) {
  const std::string plugin = PluginPath("faulty_crash_second");
  WriteRegistry({plugin});
  WriteChain("fx_decka.zfx", plugin);
  WriteChain("fx_deckb.zfx", plugin);
  // The start that ends runs in a process of its own (the test program
  // started again for it, as a user's program would be).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The process started for it runs this test again up to here: it keeps
  // the home folder it was given.
  setenv("HM_TEST_STARTING_HOME", FHome.Path().c_str(), 0);
  // The plug-in's crash ends it (the thread checker turns the signal into
  // its own exit code).
  const auto endedByTheCrash = [](int status) {
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
  };
  EXPECT_EXIT(StartUntilAPluginEndsIt({FHome.Path(), FMusic.Path()}), endedByTheCrash, "");
  unsetenv("HM_TEST_STARTING_HOME");
  EXPECT_NE(TempFolder::ReadFile(Settings("fx_guard.xml")).find("<mark filename=\"" + plugin + "\" stage=\"2\""),
            std::string::npos)
      << TempFolder::ReadFile(Settings("fx_guard.xml"));

  FaultyPlugin state("faulty_crash_second");
  ASSERT_TRUE(state);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    hmtest::AnsweringDialogGateway gateway;
    ASSERT_NE(StartApplication(), nullptr);
    for (int deck = 0; deck < 2; ++deck) {
      CVSTEffect* effect = AddedEffect(deck);
      ASSERT_NE(effect, nullptr) << deck;
      EXPECT_EQ(effect->IsReady(), 0);
      EXPECT_EQ(effect->IsLeftOut(), 2);
    }
    EXPECT_TRUE(Told(gateway, {plugin, "stopped the program during its first processing", "left out",
                               "until you remove them"}));
    EXPECT_EQ(state->instances.load(), 0);
    const int tick = g_guiTickCounter;
    ASSERT_TRUE(RunWithIdleUntil([&] { return g_guiTickCounter != tick; }, 30s));
    EXPECT_EQ(state->processCalls.load(), 0);
    g_mainWindow->Close();
    ProcessEvents();
    ASSERT_EQ(g_mainWindow, nullptr);
    EndApplication();
    wxTheApp->ProcessIdle();
    // Nothing lost: both chains keep the effect with its parameters.
    for (const char* chain : {"fx_decka.zfx", "fx_deckb.zfx"}) {
      const std::string text = TempFolder::ReadFile(Settings(chain));
      EXPECT_NE(text.find("filename=\"" + plugin + "\""), std::string::npos) << chain;
      EXPECT_NE(text.find("<param id=\"0\" val=\"500\" name=\"Gain\""), std::string::npos) << chain << text;
      EXPECT_NE(text.find("<param id=\"1\" val=\"250\" name=\"Stages\""), std::string::npos) << chain << text;
    }
  }
}

}  // namespace
