// A plug-in we did not write is the one check of our declaration of the
// plug-in interface: record layout, calling convention and opcode numbers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "VSTTestSupport.h"
#include "effects/VSTEffect.h"
#include "support/WxTestApp.h"

using namespace vsttest;

namespace {

// The three-band equaliser of the Debian package dpf-plugins-vst.
constexpr char kThirdParty[] = "/usr/lib/vst/3BandEQ-vst.so";

void NoMessages(const char*, const char*) {}

class VSTThirdParty : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    hmtest::WxAppTest::SetUp();
    if (::testing::Test::IsSkipped()) return;
    struct stat st {};
    if (stat(kThirdParty, &st) != 0)
      GTEST_SKIP() << kThirdParty << " is missing: install the package dpf-plugins-vst (scripts/install-deps)";
    SetVSTMessageHook(NoMessages);
  }
};

double Rms(const std::vector<float>& v, size_t from) {
  double sum = 0;
  for (size_t i = from; i < v.size(); ++i) sum += static_cast<double>(v[i]) * v[i];
  return std::sqrt(sum / static_cast<double>(v.size() - from));
}

// Processes a stereo sine of the given frequency through the effect, ten
// blocks, and gives the level of the output's last five blocks.
double SineThrough(CVSTEffect& effect, double hz) {
  std::vector<float> out;
  for (int block = 0; block < 10; ++block) {
    std::vector<float> frames(2 * kEffectMaxFrames);
    for (int i = 0; i < kEffectMaxFrames; ++i) {
      const double t = static_cast<double>(block * kEffectMaxFrames + i) / 44100.0;
      frames[2 * i] = frames[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * t));
    }
    effect.Process(frames.data(), kEffectMaxFrames, 120.0f);
    for (float f : frames) {
      EXPECT_TRUE(std::isfinite(f));
      if (block >= 5) out.push_back(f);
    }
  }
  return Rms(out, 0);
}

}  // namespace

TEST_F(VSTThirdParty, LoadsProcessesAndReportsItsParameters) {
  std::string name;
  ASSERT_EQ(ProbeVSTPlugin(kThirdParty, name), 1);
  EXPECT_FALSE(name.empty());

  RegisterOnly(kThirdParty, name);
  CVSTEffect effect(nullptr, 0, nullptr);
  ASSERT_EQ(effect.IsReady(), 1);
  EXPECT_GE(effect.GetPluginVersion(), 2400);
  char effectName[kVSTTextSize];
  effect.GetName(effectName, sizeof effectName);
  EXPECT_EQ(name, effectName);

  // Its editor, when it has one, opens when asked, into our window.
  EXPECT_EQ(effect.IsEditorVisible(), 0);
  effect.ToggleEditor();
  EXPECT_EQ(effect.IsEditorVisible(), effect.HasEditor());
  std::printf("third-party plug-in \"%s\": editor %d\n", effectName, effect.HasEditor());

  const int count = effect.GetParameterCount();
  ASSERT_GE(count, 3);
  for (int i = 0; i < count; ++i) {
    char pname[kVSTTextSize], value[kVSTTextSize], unit[kVSTTextSize];
    ASSERT_EQ(effect.DescribeParameter(i, pname, value, unit, kVSTTextSize), 1);
    EXPECT_GT(std::string(pname).size(), 0u) << i;
    EXPECT_GT(std::string(value).size(), 0u) << i;
    const int v = effect.GetParameter(i);
    EXPECT_GE(v, 0) << i;
    EXPECT_LE(v, 1000) << i;
  }

  effect.Activate();
  // Flat by default: a mid tone passes at its level.
  const double flat = SineThrough(effect, 1000.0);
  EXPECT_NEAR(flat, 0.5 / std::sqrt(2.0), 0.02);

  // The first parameter is the low band's gain: at its minimum a low tone
  // is cut and a high one is not.
  effect.SetParameter(0, 0);
  EXPECT_EQ(effect.GetParameter(0), 0);
  EXPECT_LT(SineThrough(effect, 60.0), flat * 0.3);
  EXPECT_NEAR(SineThrough(effect, 8000.0), flat, 0.05);
  effect.SetParameter(0, 250);
  EXPECT_NEAR(effect.GetParameter(0), 250, 1);
}

namespace {

// Plug-ins of the Debian packages scripts/install-deps installs, each with an
// editor; the LSP ones lie in a subfolder of the system's plug-in folder.
struct InstalledPlugin {
  const char* path;
  const char* package;
};
constexpr InstalledPlugin kWithEditors[] = {
    {"/usr/lib/vst/3BandEQ-vst.so", "dpf-plugins-vst"},
    {"/usr/lib/vst/ZaMaximX2-vst.so", "zam-plugins"},
    {"/usr/lib/vst/lsp-plugins/limiter-stereo.so", "lsp-plugins-vst"},
    {"/usr/lib/vst/lsp-plugins/para-equalizer-x16-stereo.so", "lsp-plugins-vst"},
    {"/usr/lib/vst/lsp-plugins/slap-delay-stereo.so", "lsp-plugins-vst"},
};

}  // namespace

// Each plug-in is loaded, its editor opened, shown and idled while audio
// runs through it, and unloaded, round after round: the process survives and
// every round loads. Bounded in time for slow machines (at least two rounds
// each). The second editor opened into a window the toolkit had only just
// made used to crash inside the plug-in: the window was not yet known to the
// X server when the plug-in's own connection named it.
TEST_F(VSTThirdParty, EditorsOfInstalledPluginsSurviveRepeatedLoadAndUnload) {
  constexpr int kRounds = 4;
  const auto budget = std::chrono::seconds(3);
  const auto start = std::chrono::steady_clock::now();
  int tried = 0;
  for (const InstalledPlugin& p : kWithEditors) {
    struct stat st {};
    if (stat(p.path, &st) != 0) {
      std::printf("%s is missing (package %s): skipped\n", p.path, p.package);
      continue;
    }
    std::string name;
    if (!ProbeVSTPlugin(p.path, name)) {
      ADD_FAILURE() << p.path << " is not listed by the scan";
      continue;
    }
    RegisterOnly(p.path, name);
    int rounds = 0;
    for (; rounds < kRounds; ++rounds) {
      if (rounds >= 2 && std::chrono::steady_clock::now() - start > budget) break;
      auto effect = std::make_unique<CVSTEffect>(nullptr, 0, nullptr);
      ASSERT_EQ(effect->IsReady(), 1) << p.path;
      ASSERT_EQ(effect->HasEditor(), 1) << p.path;
      effect->Activate();
      effect->ToggleEditor();
      ASSERT_EQ(effect->IsEditorVisible(), 1) << p.path;
      std::vector<float> frames(2 * kEffectMaxFrames, 0.25f);
      for (int i = 0; i < 5; ++i) {
        effect->Process(frames.data(), 441, 120.0f);
        effect->Idle();
        ProcessEvents();
      }
      // Every other round the editor is hidden again before the unload.
      if (rounds % 2) effect->ToggleEditor();
      effect.reset();
      ProcessEvents();
    }
    ++tried;
    std::printf("%s (%s): %d loads and unloads with its editor\n", p.path, name.c_str(), rounds);
  }
  if (tried == 0) GTEST_SKIP() << "none of the plug-ins is installed (scripts/install-deps)";
}
