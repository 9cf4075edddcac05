// Effect chain files of a mixer channel: the file written byte for byte, a
// load into a fresh channel, and hand-edited files held to their ranges.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "ParamPluginState.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "effects/Effect.h"
#include "effects/ExtEffects.h"
#include "effects/VSTTestSupport.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

namespace {

using vsttest::PluginPath;

// Holds each character that XML text or attributes must escape, plus a newline. The save test
// expects every one as an entity (the newline as &#x0A;), and the load test expects the original
// string back.
constexpr char kStrangeName[] = "Tone <A&B> \"x\" 'y'\nline";

// Keeps a many-parameter plug-in's library loaded and reads its state.
class ParamPlugin {
 public:
  explicit ParamPlugin(const std::string& name)
      : FPath(PluginPath(name)), FHandle(dlopen(FPath.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  // A failed dlopen leaves FHandle null, and dlclose must not be given that.
  ~ParamPlugin() {
    if (FHandle) dlclose(FHandle);
  }
  const std::string& Path() const { return FPath; }
  // dlopen returns the image already in the process for the same file, so the state read here is
  // the one that effects loaded from that path work on. The result is null when the library did
  // not load or does not export the symbol, so check it before use.
  ParamPluginState* State() const {
    auto fn = FHandle ? reinterpret_cast<ParamPluginStateFn>(dlsym(FHandle, "ParamPluginStateOf")) : nullptr;
    return fn ? fn() : nullptr;
  }

 private:
  // Must stay declared before FHandle: members are initialised in declaration order, and the
  // dlopen call reads FPath.
  std::string FPath;
  void* FHandle;
};

// Appends to the global registry, so the order of calls fixes the index by which AddEffect finds
// an entry.
void Register(const std::string& path, const std::string& name) {
  ExtEffectEntry entry;
  entry.type = kEffectTypeVST;
  entry.filename = path;
  entry.name = name;
  AddExtEffect(entry);
}

class EffectChainTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    hmtest::WxAppTest::SetUp();
    // The registry outlives a single test. Starting empty makes the small plug-in entry 0 and the
    // large one entry 1, the indexes that the tests pass to AddEffect.
    ClearExtEffects();
    Register(FSmall.Path(), kStrangeName);
    Register(FLarge.Path(), "large");
  }
  void TearDown() override { ClearExtEffects(); }

  // Both libraries are opened when the fixture is constructed, before SetUp reads their paths, and
  // are closed only after TearDown has emptied the registry.
  ParamPlugin FSmall{"params10"};
  ParamPlugin FLarge{"params130"};
  hmtest::TempFolder FFolder;
};

// What every saved file starts with: a UTF-8 byte order mark, then lines ended by CR LF. The hex
// escape stops at '<' because that is not a hex digit; a letter from A to F there would be
// swallowed into the last byte.
std::string Header() {
  return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n"
         "<!-- Halvorsmere data file -->\r\n"
         "<effects version=\"100\">\r\n";
}

TEST_F(EffectChainTest, SaveWritesTheFileByteForByte) {
  const std::string path = FFolder / "fx_decka.zfx";
  CQVMixerChannel channel(nullptr, nullptr, 1);
  ASSERT_EQ(channel.SaveEffectChain(path.c_str()), 1);
  // A channel without added effects still writes a complete document, just with nothing between
  // the root tags.
  EXPECT_EQ(hmtest::TempFolder::ReadFile(path), Header() + "</effects>\r\n\r\n");

  CEffect* effect = nullptr;
  // With an empty name and file the entry is picked by index, here 0. The mix is stored in
  // thousandths, so 0.75 becomes drywetmix 750 in the file.
  ASSERT_EQ(channel.AddEffect(kEffectTypeVST, 0, "", "", -1, 1, 0.75f, 1, 100, 100, &effect), 1);
  effect->SetParameter(4, 375);
  ASSERT_EQ(channel.SaveEffectChain(path.c_str()), 1);
  std::string expected = Header() +
      "<effect id=\"0\" enabled=\"yes\" drywetmix=\"750\" editorvisible=\"no\" x=\"0\" y=\"0\" "
      "type=\"110\" componentid=\"-1\" "
      "name=\"Tone &lt;A&amp;B&gt; &quot;x&quot; &#39;y&#39;&#x0A;line\" filename=\"" +
      FSmall.Path() + "\" >\r\n";
  const char* const values[] = {"0.000", "0.125", "0.250", "0.375", "0.375",
                                "0.625", "0.750", "0.875", "0.000", "0.125"};
  // Untouched parameters stand at i % 8 * 125, so number 9 has 125. Number 4 would be 500 but was
  // set to 375 above, which shows that current values are saved and not defaults.
  const int vals[] = {0, 125, 250, 375, 375, 625, 750, 875, 0, 125};
  for (int i = 0; i < 10; ++i) {
    const std::string name = i == 1 ? "Mix &amp; &quot;Tone&quot; &lt;1&gt;" : "Param " + std::to_string(i);
    // Units cycle through "dB", empty and the parameter's own name: 0 gives "dB", 1 gives "", 2
    // gives "Param 2". Parameter 1, whose name needs escaping, falls on the empty unit.
    const std::string unit = i % 3 == 0 ? "dB" : i % 3 == 1 ? "" : name;
    expected += "<param id=\"" + std::to_string(i) + "\" val=\"" + std::to_string(vals[i]) + "\" name=\"" +
                name + "\" value=\"" + values[i] + "\" unit=\"" + unit + "\" />\r\n";
  }
  expected += "</effect>\r\n</effects>\r\n\r\n";
  // The path is the one used for the empty chain, so the match also proves that a second save
  // replaces the old content instead of adding to it.
  EXPECT_EQ(hmtest::TempFolder::ReadFile(path), expected);

  // A file that cannot be written leaves nothing behind and says so.
  EXPECT_EQ(channel.SaveEffectChain((FFolder / "missing/fx_mic.zfx").c_str()), 0);
  EXPECT_EQ(channel.SaveEffectChain(nullptr), 0);
}

TEST_F(EffectChainTest, LoadIntoAFreshChannelRestoresEveryParameter) {
  // The Settings folder of a user with a non-ASCII name.
  const std::string path = FFolder / "Einstellungen Åsa ✓/fx_master.zfx";
  // Brings the folder into being. A save into a missing folder returns 0, as the test before this
  // one shows.
  hmtest::TempFolder::WriteFile(path, "");
  {
    // The inner scope destroys this channel and its effects before the load, so the values found
    // afterwards have to come from the file.
    CQVMixerChannel channel(nullptr, nullptr, 1);
    CEffect* small = nullptr;
    CEffect* large = nullptr;
    ASSERT_EQ(channel.AddEffect(kEffectTypeVST, 0, "", "", -1, 1, 0.5f, 1, 0, 0, &small), 1);
    ASSERT_EQ(channel.AddEffect(kEffectTypeVST, 1, "", "", -1, 0, 0.0f, 1, 0, 0, &large), 1);
    // Multiples of 1/8 read back exactly.
    for (int i = 0; i < 10; ++i) small->SetParameter(i, (i + 3) % 8 * 125);
    large->SetParameter(129, 500);
    ASSERT_EQ(channel.SaveEffectChain(path.c_str()), 1);
  }
  // The libraries start again from their defaults with the next load.
  CQVMixerChannel fresh(nullptr, nullptr, 1);
  CEffect* before = nullptr;
  // An effect is present before the load, to show that loading appends: the count becomes 1 + 2 =
  // 3 and this one keeps index 0.
  ASSERT_EQ(fresh.AddEffect(kEffectTypeVST, 1, "", "", -1, 1, 1.0f, 1, 0, 0, &before), 1);
  ASSERT_EQ(fresh.LoadEffectChain(path.c_str()), 1);
  ASSERT_EQ(fresh.GetAddedEffectCount(), 3);
  EXPECT_EQ(fresh.GetAddedEffect(0), before);
  CEffect* small = fresh.GetAddedEffect(1);
  CEffect* large = fresh.GetAddedEffect(2);
  EXPECT_EQ(small->FName, kStrangeName);
  EXPECT_EQ(small->IsActive(), 1);
  EXPECT_FLOAT_EQ(small->GetDryWet(), 0.5f);
  // Parameter 0 returns as 375, 5 as 0 and 9 as 500. The shift by 3 makes each value differ from
  // its default of i % 8 * 125, so a load that skipped the parameters would fail here.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(small->GetParameter(i), (i + 3) % 8 * 125) << i;
  EXPECT_EQ(large->FName, "large");
  EXPECT_EQ(large->IsActive(), 0);
  EXPECT_FLOAT_EQ(large->GetDryWet(), 0.0f);
  EXPECT_EQ(large->GetParameter(129), 500);  // past the panel's rows, still kept
}

TEST_F(EffectChainTest, HandEditedFilesAreHeldToTheirRanges) {
  const std::string path = FFolder / "fx_deckb.zfx";
  const std::string small = FSmall.Path();
  hmtest::TempFolder::WriteFile(path,
      "<effects version=\"100\">\n"
      // Matches the registry's name, not its file: nothing is loaded.
      "<effect type=\"110\" name=\"large\" filename=\"" + small + "\"><param id=\"0\" val=\"1\"/></effect>\n"
      // A file no entry names.
      "<effect type=\"110\" name=\"\" filename=\"" + small + "\"/>\n"
      "<effect type=\"111\" name=\"large\" filename=\"" + FLarge.Path() + "\"/>\n"
      "<effect type=\"110\" enabled=\"1\" drywetmix=\"5000\" name=\"large\" filename=\"" + FLarge.Path() + "\"/>\n"
      "<effect type=\"110\" enabled=\"Yes\" drywetmix=\"-3\" name=\"large\" filename=\"" + FLarge.Path() + "\"/>\n"
      "<effect type=\"110\" drywetmix=\"0\" name=\"large\" filename=\"" + FLarge.Path() + "\"/>\n"
      // Last: every instance shares the library's parameters. Mix missing,
      // enabled as "true"; ids out of range, values past the ends.
      "<effect type=\"110\" enabled=\"true\" name=\"large\" filename=\"" + FLarge.Path() + "\">"
      "<param id=\"-1\" val=\"900\"/><param id=\"130\" val=\"900\"/><param id=\"99999999999\" val=\"900\"/>"
      "<param id=\"2\" val=\"5000\"/><param id=\"3\" val=\"-7\"/><param val=\"900\"/>"
      "<param id=\"128\" val=\"600\"/></effect>\n"
      "</effects>\n");
  CQVMixerChannel channel(nullptr, nullptr, 1);
  ASSERT_EQ(channel.LoadEffectChain(path.c_str()), 1);
  // Of seven effect elements four survive. The first three are dropped for a file that is not the
  // named entry's, an empty name and the type 111.
  ASSERT_EQ(channel.GetAddedEffectCount(), 4);
  // "1" does not count as enabled, while "Yes" and "true" on later elements do.
  EXPECT_EQ(channel.GetAddedEffect(0)->IsActive(), 0);
  EXPECT_FLOAT_EQ(channel.GetAddedEffect(0)->GetDryWet(), 1.0f);
  EXPECT_EQ(channel.GetAddedEffect(1)->IsActive(), 1);
  // A negative mix is not clamped to 0: -3 gives the full mix, just as a missing attribute does.
  // An explicit 0 is kept, as the next element shows.
  EXPECT_FLOAT_EQ(channel.GetAddedEffect(1)->GetDryWet(), 1.0f);
  EXPECT_FLOAT_EQ(channel.GetAddedEffect(2)->GetDryWet(), 0.0f);
  CEffect* last = channel.GetAddedEffect(3);
  EXPECT_EQ(last->IsActive(), 1);
  EXPECT_FLOAT_EQ(last->GetDryWet(), 1.0f);
  // Values are clamped to 0..1000, so 5000 ends as 1000 and -7 as 0.
  EXPECT_EQ(last->GetParameter(2), 1000);
  EXPECT_EQ(last->GetParameter(3), 0);
  EXPECT_EQ(last->GetParameter(0), 0);  // id -1 and the id-less entry touched nothing
  EXPECT_EQ(last->GetParameter(1), 125);
  // This entry follows all the bad ones, so a refused id does not stop the reading of the rest.
  EXPECT_EQ(last->GetParameter(128), 600);
  // The small plug-in's library was never asked for anything.
  ASSERT_NE(FSmall.State(), nullptr);
  EXPECT_EQ(FSmall.State()->setCalls, 0);

  // Files that load nothing.
  const std::string other = FFolder / "other.zfx";
  // The effect element would load under the right root; only the root's name differs.
  hmtest::TempFolder::WriteFile(other, "<chain version=\"100\"><effect type=\"110\" name=\"large\" filename=\"" +
                                           FLarge.Path() + "\"/></chain>");
  const std::string broken = FFolder / "broken.zfx";
  hmtest::TempFolder::WriteFile(broken, "<effects version=\"100\"><effect");
  for (const std::string& bad : {other, broken, FFolder / "none.zfx"})
    EXPECT_EQ(channel.LoadEffectChain(bad.c_str()), 0) << bad;
  // A failed load leaves the channel's earlier effects in place.
  EXPECT_EQ(channel.GetAddedEffectCount(), 4);
}

}  // namespace
