#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "VSTTestSupport.h"
#include "effects/VSTEffect.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

using namespace vsttest;

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old, FHad = true;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (FHad) setenv(FName.c_str(), FOld.c_str(), 1);
    else unsetenv(FName.c_str());
  }

 private:
  std::string FName, FOld;
  bool FHad = false;
};

void CopyPlugin(const std::string& plugin, const std::string& to) {
  std::filesystem::copy_file(PluginPath(plugin), to, std::filesystem::copy_options::overwrite_existing);
}

std::vector<std::string> RegistryFiles() {
  std::vector<std::string> files;
  for (int i = 0; i < GetExtEffectCount(-1); ++i) files.push_back(GetExtEffect(i, -1)->filename);
  return files;
}

}  // namespace

TEST(VSTScan, NamesFromPaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b/Echo.so", "Echo"},   {"/a/b/Echo.SO", "Echo"},     {"Echo.so", "Echo"},
      {"/a/b.so/Echo", "Echo"},   {"/a/Echo.so.so", "Echo.so"}, {"/a/.so", ""},
      {"/a/x.dll", "x.dll"},      {"/a/", ""},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(GetPluginNameFromPath(path), name) << path;
}

TEST(VSTScan, FoldersInOrderWithoutRelativeOnesAndDefaultsNamedByVstPath) {
  SetEffectsFolder("/data/Effects/");
  SetInstallFolder("/opt/hm/");
  {
    ScopedEnv home("HOME", "/home/u");
    ScopedEnv path("VST_PATH", "/x/vst:relative::/usr/lib/vst:/x/vst");
    EXPECT_EQ(GetVSTScanFolders("/given"),
              (std::vector<std::string>{"/given", "/data/Effects/vst", "/opt/hm/effects/vst", "/x/vst",
                                        "/usr/lib/vst", "/x/vst", "/usr/local/lib/vst", "/home/u/.vst",
                                        "/usr/lib/lxvst", "/usr/local/lib/lxvst", "/home/u/.lxvst"}));
  }
  {
    ScopedEnv home("HOME", nullptr);
    ScopedEnv path("VST_PATH", "/USR/LIB/VST");  // not the same folder by name: both scanned
    SetEffectsFolder("");
    SetInstallFolder("");
    EXPECT_EQ(GetVSTScanFolders(""),
              (std::vector<std::string>{"/USR/LIB/VST", "/usr/lib/vst", "/usr/local/lib/vst", "/usr/lib/lxvst",
                                        "/usr/local/lib/lxvst"}));
  }
  {
    // Tests put fixture folders in place of the system's; the user's stay.
    ScopedEnv home("HOME", "/home/u");
    ScopedEnv path("VST_PATH", "/f/two");
    const std::vector<std::string> fixture = {"/f/one", "/f/two"};
    SetVSTSystemFolders(&fixture);
    EXPECT_EQ(GetVSTScanFolders(""),
              (std::vector<std::string>{"/f/two", "/f/one", "/home/u/.vst", "/home/u/.lxvst"}));
    SetVSTSystemFolders(nullptr);
  }
}

TEST(VSTScan, ProbesEveryPluginFileInAChildAndListsTheUsableOnes) {
  hmtest::TempFolder folder;
  const std::string dir = folder.Path();
  CopyPlugin("gain_stereo", dir + "/b_stereo.so");
  CopyPlugin("gain_crash", dir + "/a_crash.so");
  CopyPlugin("gain_synth", dir + "/c_synth.so");
  CopyPlugin("gain_null_entry", dir + "/d_null.so");
  CopyPlugin("gain_macho", dir + "/e_macho.so");
  CopyPlugin("gain_main", dir + "/F_main.SO");
  CopyPlugin("gain_stereo", dir + "/vanguard.so");
  CopyPlugin("gain_stereo", dir + "/Vanguard2.so");
  CopyPlugin("gain_stereo", dir + "/.hidden.so");
  CopyPlugin("gain_stereo", dir + "/notes.txt");
  std::filesystem::create_directory(dir + "/folder.so");
  hmtest::TempFolder::WriteFile(dir + "/sub/deep.so", "");
  hmtest::TempFolder::WriteFile(dir + "/broken.so", "not a library");

  ClearExtEffects();
  hmtest::LogCapture log;
  ScanVSTFolder(dir + "/");
  EXPECT_EQ(RegistryFiles(), (std::vector<std::string>{dir + "/.hidden.so", dir + "/b_stereo.so",
                                                       dir + "/e_macho.so", dir + "/F_main.SO",
                                                       dir + "/Vanguard2.so"}));
  for (int i = 0; i < GetExtEffectCount(-1); ++i) {
    const ExtEffectEntry* e = GetExtEffect(i, -1);
    EXPECT_EQ(e->type, kEffectTypeVST);
    EXPECT_EQ(e->subType, 0);
    EXPECT_EQ(e->componentId, 0);
    EXPECT_EQ(e->name, "Test Gain");
  }
  // Every candidate is logged before it is probed; the crash only cost the child.
  EXPECT_TRUE(log.Contains("probing " + dir + "/a_crash.so"));
  EXPECT_TRUE(log.Contains(dir + "/a_crash.so failed while probed"));
  EXPECT_FALSE(log.Contains("vanguard.so"));
  EXPECT_FALSE(log.Contains("notes.txt"));

  // Found again, listed again; a full registry stops the folder.
  ScanVSTFolder(dir);
  EXPECT_EQ(GetExtEffectCount(-1), 10);
  ClearExtEffects();
  ExtEffectEntry filler;
  for (int i = 0; i < kMaxExtEffects - 1; ++i) AddExtEffect(filler);
  ScanVSTFolder(dir);
  EXPECT_EQ(GetExtEffectCount(-1), kMaxExtEffects);
  EXPECT_EQ(GetExtEffect(kMaxExtEffects - 1, -1)->filename, dir + "/.hidden.so");

  // Missing, empty and relative folders scan nothing.
  ClearExtEffects();
  ScanVSTFolder(dir + "/missing");
  ScanVSTFolder("");
  ScanVSTFolder("relative");
  EXPECT_EQ(GetExtEffectCount(-1), 0);
}

// The probe runs each plug-in as the host will: opened at the host's rate
// and block size, resumed, a few blocks in the host's call sizes with each
// parameter changed once between blocks, suspended and closed. What fails
// there is not listed, and the log says why.
TEST(VSTScan, EachPluginRunsAsTheHostRunsItAndARefusalSaysWhy) {
  struct Case {
    const char* plugin;
    int usable;
    std::vector<std::string> why;  // all in the log line of the refusal
  };
  const Case cases[] = {
      {"faulty_block8", 1, {}},  // takes only a block size that is a multiple of 8
      {"faulty_slow", 1, {}},
      {"faulty_crash_second", 1, {}},  // a fault of a second instance is the start-up guard's
      {"faulty_crash_process", 0, {"failed while probed: it crashed (signal 11", "while processing audio"}},
      {"faulty_crash_parameter", 0, {"crashed (signal 11", "while changing parameter 0: not listed"}},
      {"faulty_nan", 0, {"not listed: it gave samples that are not numbers"}},
      {"faulty_hang_process", 0,
       {"did not answer in time (" + std::to_string(kVSTProbeTimeLimitMs) + " ms) while processing audio"}},
      {"gain_synth", 0, {"not listed: it is an instrument"}},
      {"gain_six", 0, {"has 6 inputs and 6 outputs: not listed"}},
      {"gain_null_entry", 0, {"not listed: it gives no plug-in"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    hmtest::LogCapture log;
    std::string name;
    const std::string path = PluginPath(c.plugin);
    // The program's own limit for every plug-in: on a busy machine the probe
    // program alone may take seconds to start, and a shorter limit would end
    // a probe before the fault it is to find.
    EXPECT_EQ(ProbeVSTPlugin(path, name, kVSTProbeTimeLimitMs), c.usable);
    EXPECT_EQ(name.empty(), !c.usable);
    if (c.usable) continue;
    bool said = false;
    for (const std::string& line : log.Messages()) {
      bool all = line.find(path + " ") != std::string::npos;
      for (const std::string& part : c.why) all = all && line.find(part) != std::string::npos;
      said = said || all;
    }
    EXPECT_TRUE(said) << c.why.front();
  }
}

TEST(VSTScan, ProbeAnswersAndTimeLimit) {
  // Only what CVSTEffect can load is usable: mono or stereo in, stereo out.
  const std::pair<const char*, int> cases[] = {
      {"gain_stereo", 1}, {"gain_mono_in", 1}, {"gain_mono", 0},  {"gain_mono_out", 0},
      {"gain_six", 0},    {"gain_synth", 0},   {"gain_exit", 0},
  };
  for (const auto& [plugin, usable] : cases) {
    std::string name = "old";
    EXPECT_EQ(ProbeVSTPlugin(PluginPath(plugin), name), usable) << plugin;
    if (usable) {
      EXPECT_EQ(name, "Test Gain") << plugin;
    }
  }
  std::string name = "old";
  EXPECT_EQ(ProbeVSTPlugin(PluginPath("gain_null_entry"), name), 0);
  EXPECT_EQ(name, "");
  hmtest::LogCapture log;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ProbeVSTPlugin(PluginPath("gain_hang"), name, 300), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(log.Contains("did not answer in time"));
}

TEST(VSTScan, SubfoldersAreScannedToABoundedDepthAndEachFolderOnce) {
  hmtest::TempFolder folder;
  const std::string dir = folder.Path();
  std::filesystem::create_directories(dir + "/1/2/3/4/5");
  std::filesystem::create_directories(dir + "/lsp/deeper");
  const std::pair<const char*, const char*> files[] = {
      {"gain_stereo", "/top.so"},           {"gain_stereo", "/lsp/a.so"},
      {"gain_mono", "/lsp/a_mono.so"},      {"gain_stereo", "/lsp/deeper/b.so"},
      {"gain_stereo", "/1/2/3/4/four.so"},  {"gain_stereo", "/1/2/3/4/5/five.so"},
  };
  for (const auto& [plugin, file] : files) CopyPlugin(plugin, dir + file);
  // A link back to the top and a second way into a folder: neither scans
  // anything twice, and the scan ends.
  std::filesystem::create_directory_symlink(dir, dir + "/lsp/loop");
  std::filesystem::create_directory_symlink(dir + "/lsp", dir + "/z_alias");

  ClearExtEffects();
  ScanVSTFolder(dir);
  EXPECT_EQ(RegistryFiles(), (std::vector<std::string>{dir + "/top.so", dir + "/1/2/3/4/four.so",
                                                       dir + "/lsp/a.so", dir + "/lsp/deeper/b.so"}));
  // Two scan folders that lead to one folder list it once.
  EXPECT_EQ(ListVSTFolders({dir + "/lsp/", dir + "/z_alias"}),
            (std::vector<std::string>{dir + "/lsp/a.so", dir + "/lsp/a_mono.so", dir + "/lsp/deeper/b.so",
                                      dir + "/lsp/loop/top.so"}));
}

// A library that calls exit() in the probe's child must not write this
// process's unwritten output a second time.
TEST(VSTScan, APluginExitingInTheProbeLeavesOurOutputAsItWas) {
  hmtest::TempFolder folder;
  const std::string out = folder / "out.txt";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 1;
    if (std::freopen(out.c_str(), "w", stdout) && setvbuf(stdout, nullptr, _IOFBF, 1 << 16) == 0) {
      std::printf("before the scan\n");
      std::string name;
      const int usable = ProbeVSTPlugin(PluginPath("gain_exit"), name);
      std::printf("after the scan\n");
      code = usable == 0 && std::fflush(stdout) == 0 ? 0 : 1;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(hmtest::TempFolder::ReadFile(out), "before the scan\nafter the scan\n");
}

TEST(VSTScan, ScanCoversTheCallersFolderAndVstPath) {
  hmtest::TempFolder a, b;
  CopyPlugin("gain_stereo", a / "one.so");
  CopyPlugin("gain_stereo", b / "two.so");
  ScopedEnv path("VST_PATH", b.Path().c_str());
  ScopedEnv home("HOME", nullptr);
  SetEffectsFolder(a.Path() + "/none/");
  SetInstallFolder("");
  // Room for two: the usual system folders, scanned after these, stop at
  // their first usable plug-in.
  ClearExtEffects();
  ExtEffectEntry filler;
  for (int i = 0; i < kMaxExtEffects - 2; ++i) AddExtEffect(filler);
  ScanVSTPlugins(a.Path());
  const std::vector<std::string> files = RegistryFiles();
  ASSERT_EQ(files.size(), static_cast<size_t>(kMaxExtEffects));
  EXPECT_EQ(files[kMaxExtEffects - 2], a / "one.so");
  EXPECT_EQ(files[kMaxExtEffects - 1], b / "two.so");
}

// An entry read from the file was not probed in this run: it is probed (in
// a child) before its library is loaded here, and again once it changed.
class VSTEntryCheck : public hmtest::WxAppTest {};

TEST_F(VSTEntryCheck, EntriesAreProbedBeforeLoadingUnlessUnchangedSinceTheirProbe) {
  hmtest::TempFolder folder;
  const std::string file = folder / "p.so";
  CopyPlugin("gain_stereo", file);
  ClearExtEffects();
  ScanVSTFolder(folder.Path());
  ASSERT_EQ(GetExtEffectCount(-1), 1);
  hmtest::LogCapture log;
  {
    CVSTEffect scanned(nullptr, 0, nullptr);
    EXPECT_EQ(scanned.IsReady(), 1);
    EXPECT_FALSE(log.Contains("probing"));
  }
  const std::string registry = folder / "fx.xml";
  ASSERT_EQ(SaveScannedEffects(registry.c_str()), 1);
  ClearExtEffects();
  ASSERT_EQ(LoadScannedEffects(registry.c_str()), 1);
  {
    CVSTEffect fromFile(nullptr, 0, nullptr);
    EXPECT_EQ(fromFile.IsReady(), 1);
    EXPECT_TRUE(log.Contains("probing " + file));
  }
  log.Clear();
  {
    CVSTEffect again(nullptr, 0, nullptr);
    EXPECT_FALSE(log.Contains("probing"));
  }
  // Replaced by something that crashes: probed again, refused, and this
  // process survives.
  CopyPlugin("gain_crash", file);
  CVSTEffect replaced(nullptr, 0, nullptr);
  EXPECT_EQ(replaced.IsReady(), 0);
  EXPECT_TRUE(log.Contains("probing " + file));
}
