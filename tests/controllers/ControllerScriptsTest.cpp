/*
 * Runs small JavaScript controller scripts through loading, description, callbacks and unloading.
 * Loading first checks the language version, then fills the F fields from the script's get
 * functions, with defaults for what is missing; events are later passed to the script's callbacks.
 * Scripts loaded from text belong to the test, while those loaded from folders go into the global
 * table g_controllerScripts. Many tests capture the log, because refusals and missing functions
 * are reported there.
 */
#include "controllers/ControllerScripts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "controllers/ControllerHost.h"
#include "controllers/HardwareControllers.h"
#include "controllers/ScriptNatives.h"
#include "controllers/SkinScriptContext.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

// Empties the global script table after each test, also after a failed one, so that no test sees
// the scripts of another.
class ControllerScriptsTest : public ::testing::Test {
 protected:
  void TearDown() override { UnloadControllerScripts(); }
  // The loader takes folder names with the slash at the end.
  static std::string Folder(const hmtest::TempFolder& f) { return f.Path() + "/"; }
};

// Expected fields of one script. The id arrays hold vendor 1, product 1, vendor 2, product 2, in
// that order. A null name stands for the text of 126 letters.
struct DescriptionCase {
  const char* label;
  const char* script;
  int type;
  const char* name;
  int fileVersion;
  const char* sysEx1;
  const char* sysEx2;
  const char* in1;
  const char* in2;
  const char* out1;
  const char* out2;
  int midiIds[4];
  int hidIds[4];
};

// A script without this function is refused, so almost every test script starts with it.
constexpr char kV1[] = "function getLanguageVersion() { return 1; }\n";

TEST_F(ControllerScriptsTest, DescriptionTable) {
  const std::string v1 = kV1;
  // The second vendor function adds its parameter and is still expected to give 0x1234, so it must
  // be called with an argument that counts as 0; a missing one would make the sum NaN. The product
  // 4.7 is cut to 4.
  const std::string usb = v1 +
      "function getFileVersion() { return 7; }\n"
      "function getControllerUserFriendlyName() { return 'Deck Pro'; }\n"
      "function getSupportedMidiDeviceVID() { return 0x1234; }\n"
      "function getSupportedMidiDevicePID() { return 0x0042; }\n"
      "function getSupportedMidiDeviceVID2(x) { return 0x1234 + x; }\n"
      "function getSupportedMidiDevicePID2() { return 4.7; }\n";
  // With a SysEx id present the input port name is not taken, so the expected name stays "none",
  // while both output names are still read.
  const std::string sysex = v1 +
      "function getControllerType() { return 'MIDI'; }\n"
      "function getSupportedMidiSysExIdString() { return 'F07E00060200'; }\n"
      "function getSupportedMidiSysExIdString2() { return 'F07E7F'; }\n"
      "function getSupportedMidiDeviceNameForInput() { return 'never read'; }\n"
      "function getSupportedMidiDeviceNameForOutput() { return 'Out A'; }\n"
      "function getSupportedMidiDeviceNameForOutput2() { return 'Out B'; }\n";
  const std::string names = v1 +
      "function getSupportedMidiDeviceNameForInput() { return 'Mixer In'; }\n"
      "function getSupportedMidiDeviceNameForOutput() { return 'Mixer Out'; }\n"
      "function getSupportedMidiDeviceNameForInput2() { return 'Mixer In 2'; }\n"
      "function getSupportedMidiDeviceNameForOutput2() { return 'Mixer Out 2'; }\n";
  const std::string inOnly = v1 + "function getSupportedMidiDeviceNameForInput() { return 'Solo'; }\n";
  // Loose values on purpose: true passes as version 1 and 'Hid' matches in any case. A number is
  // no valid name and gives "none", and NaN and 1e20 both become 0.
  const std::string hid = std::string("function getLanguageVersion() { return true; }\n") +
      "function getControllerType() { return 'Hid'; }\n"
      "function getControllerUserFriendlyName() { return 42; }\n"
      "function getSupportedHidDeviceVID() { return 0x0ABC; }\n"
      "function getSupportedHidDevicePID() { return 0x0DEF; }\n"
      "function getSupportedHidDeviceVID2() { return NaN; }\n"
      "function getSupportedHidDevicePID2() { return 1e20; }\n"
      "function getSupportedHidDeviceName() { return 'Pad'; }\n";
  // An unknown type is no reason to refuse a script: it loads with type -1.
  const std::string other = v1 + "function getControllerType() { return 'usb'; }\n";
  // The name is 126 + 2 = 128 bytes long, and the two-byte letter is the part that no longer fits.
  const std::string longName = v1 + "function getControllerUserFriendlyName() { return '" +
                               std::string(126, 'a') + "é'; }\n";

  const DescriptionCase cases[] = {
      {"usb ids", usb.c_str(), 0, "Deck Pro", 7, "none", "none", "none", "none", "none", "none",
       {0x1234, 0x42, 0x1234, 4}, {0, 0, 0, 0}},
      {"sysex prefixes", sysex.c_str(), 0, "none", 0, "F07E00060200", "F07E7F", "none", "none",
       "Out A", "Out B", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"port names", names.c_str(), 0, "none", 0, "none", "none", "Mixer In", "Mixer In 2",
       "Mixer Out", "Mixer Out 2", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"input without output", inOnly.c_str(), 0, "none", 0, "none", "none", "Solo", "none",
       "none", "none", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"hid", hid.c_str(), 1, "none", 0, "none", "none", "none", "none", "none", "none",
       {0, 0, 0, 0}, {0x0ABC, 0x0DEF, 0, 0}},
      {"other type", other.c_str(), -1, "none", 0, "none", "none", "none", "none", "none", "none",
       {0, 0, 0, 0}, {0, 0, 0, 0}},
      // 126 letters and a two-byte letter: cut before the letter, not inside.
      {"long name", longName.c_str(), 0, nullptr, 0, "none", "none", "none", "none", "none",
       "none", {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const DescriptionCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The loader returns an object that the caller owns, so it is freed at the end of each row.
    std::unique_ptr<CQVControllerScript> s(LoadControllerScriptText(c.script, "case.js"));
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(c.type, s->FType);
    EXPECT_STREQ(c.name ? c.name : std::string(126, 'a').c_str(), s->FFriendlyName);
    EXPECT_EQ(c.fileVersion, s->FFileVersion);
    EXPECT_STREQ(c.sysEx1, s->FSysExId1);
    EXPECT_STREQ(c.sysEx2, s->FSysExId2);
    EXPECT_STREQ(c.in1, s->FMidiInName1);
    EXPECT_STREQ(c.in2, s->FMidiInName2);
    EXPECT_STREQ(c.out1, s->FMidiOutName1);
    EXPECT_STREQ(c.out2, s->FMidiOutName2);
    const int midi[4] = {s->FMidiVid1, s->FMidiPid1, s->FMidiVid2, s->FMidiPid2};
    const int hidIds[4] = {s->FHidVid1, s->FHidPid1, s->FHidVid2, s->FHidPid2};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(c.midiIds[i], midi[i]) << i;
      EXPECT_EQ(c.hidIds[i], hidIds[i]) << i;
    }
  }
}

// The log shows the value as it was converted: 2 is a number but not supported, a missing function
// or the text '1x' gives -1, and false counts as 0.
TEST_F(ControllerScriptsTest, BadVersionsAreRefusedWithTheirValue) {
  const struct {
    const char* script;
    const char* line;
  } cases[] = {
      {"function getLanguageVersion() { return 2; }", "error - js script getLanguageVersion: 2"},
      {"var x = 1;", "error - js script getLanguageVersion: -1"},
      {"function getLanguageVersion() { return '1x'; }", "error - js script getLanguageVersion: -1"},
      {"function getLanguageVersion() { return false; }", "error - js script getLanguageVersion: 0"},
  };
  for (const auto& c : cases) {
    hmtest::LogCapture log;
    EXPECT_EQ(nullptr, LoadControllerScriptText(c.script, "v.js")) << c.script;
    EXPECT_TRUE(log.Contains(c.line)) << c.script;
  }
}

TEST_F(ControllerScriptsTest, FolderLoadSizesBomAndOrder) {
  hmtest::TempFolder user, program;
  const std::string bom = "\xEF\xBB\xBF";
  // Past the old 65,535-byte cut: the function at the end must be there.
  std::string big = std::string(kV1) + "/*" + std::string(70000, 'x') + "*/\n" +
                    "function getControllerUserFriendlyName() { return 'Big'; }\n";
  // The big script stays under the size limit and must be read whole, since its name function
  // comes after the 70,000 filler bytes.
  hmtest::TempFolder::WriteFile(user / "big.js", big);
  hmtest::TempFolder::WriteFile(user / "bom.js", bom + kV1);
  hmtest::TempFolder::WriteFile(user / "broken.js", bom + "function (");
  // The filler alone is as long as the limit, so the whole file is over it.
  hmtest::TempFolder::WriteFile(user / "huge.js", std::string(kV1) + "//" +
                                                      std::string(kMaxControllerScriptBytes, 'x'));
  hmtest::TempFolder::WriteFile(user / "notes.txt", kV1);
  // The same file name in both folders: the two copies are told apart by their file version, 0 for
  // the user's and 2 for the program's.
  hmtest::TempFolder::WriteFile(program / "bom.js",
                                std::string(kV1) + "function getFileVersion() { return 2; }");
  hmtest::LogCapture log;
  LoadControllerScripts(Folder(user), Folder(program));
  // Three of the six files load: big.js and both copies of bom.js. The broken and the huge one are
  // refused, and notes.txt is no script.
  ASSERT_EQ(3, g_controllerScriptCount);
  EXPECT_STREQ("Big", g_controllerScripts[0]->FFriendlyName);
  EXPECT_EQ(0, g_controllerScripts[1]->FFileVersion);  // the user's copy first
  EXPECT_EQ(2, g_controllerScripts[2]->FFileVersion);
  // The slot after the last script is null.
  EXPECT_EQ(nullptr, g_controllerScripts[3]);
  // The message tells whether the file began with a byte order mark. The mark is removed before
  // the script runs, otherwise bom.js would fail as well.
  EXPECT_TRUE(log.Contains("error - script was not evaluated ok BOM=1 '" + user / "broken.js" + "'"));
  EXPECT_TRUE(log.Contains("script NOT loaded '" + user / "broken.js" + "'"));
  EXPECT_TRUE(log.Contains("error - js script larger than 1048576 bytes, not loaded '" + user / "huge.js" + "'"));
  EXPECT_TRUE(log.Contains("loading js script '" + program / "bom.js" + "'"));
}

TEST_F(ControllerScriptsTest, MissingFunctionsAreNamedInOneLineAtLoad) {
  hmtest::LogCapture log;
  std::unique_ptr<CQVControllerScript> s(LoadControllerScriptText(
      std::string(kV1) + "var ticks = 0; function timerTick(id) { ticks += id; }\n"
                         "function getFileVersion() { return ticks; }\n"
                         "function getSupportedMidiDeviceVID2() { return 7; }",
      "tick.js"));
  ASSERT_NE(nullptr, s);
  // The second vendor id is read even though the first is missing.
  EXPECT_EQ(7, s->FMidiVid2);
  EXPECT_STREQ("none", s->FFriendlyName);
  EXPECT_EQ(0, s->FType);
  // One line names the missing functions, so a script author sees them together. Not every absent
  // function is named: getSupportedMidiSysExIdString2 and controllerInit, for example, are lacking
  // here too.
  EXPECT_EQ((std::vector<std::string>{
                "js script 'tick.js' lacks getControllerUserFriendlyName, getControllerType, "
                "getSupportedMidiDeviceVID, getSupportedMidiDevicePID, getSupportedMidiDevicePID2, "
                "getSupportedHidDeviceVID, getSupportedHidDevicePID, getSupportedHidDeviceVID2, "
                "getSupportedHidDevicePID2, getSupportedHidDeviceName, getSupportedMidiSysExIdString, "
                "getSupportedMidiDeviceNameForInput, notificationReceived: defaults used, not called"}),
            log.Messages());
  // From here on the log must stay empty: a callback known to be missing is skipped with result 0
  // and not reported again at each event.
  log.Clear();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(1, s->CallTimerTick(2));
    EXPECT_EQ(0, s->CallNotificationReceived(2, "play", 0, 1, 1.0, ""));
  }
  EXPECT_TRUE(log.Messages().empty());
  int ticks = 0;
  // Reads the script's own counter through a function that load has already called once: five
  // ticks with id 2 add up to 10.
  s->CallIntFunction("getFileVersion", 0, nullptr, &ticks, -1);
  EXPECT_EQ(10, ticks);
}

TEST_F(ControllerScriptsTest, CallbacksGetTheirArguments) {
  // The callbacks record their arguments in the list seen, and the name function returns it as one
  // text. Load calls that function too, while the list is still empty.
  std::unique_ptr<CQVControllerScript> s(LoadControllerScriptText(
      std::string(kV1) +
          "var seen = [];\n"
          "function controllerInit(id) { seen.push('init ' + id); }\n"
          "function controllerDeinit(id) { seen.push('deinit ' + id); }\n"
          "function messageReceived(id, st, ch, d1, d2) { seen.push([id, st, ch, d1, d2].join()); }\n"
          "function actionReceived(id, a, d, v) { seen.push([id, a, d, v].join()); }\n"
          "function timerTick(id) { seen.push('tick ' + id); }\n"
          "function notificationReceived(id, n, d, i, v, t) {\n"
          "  seen.push([id, n, d, i, v, typeof v, '[' + t + ']'].join()); }\n"
          "function getControllerUserFriendlyName() { return seen.join(';'); }\n",
      "calls.js"));
  ASSERT_NE(nullptr, s);
  s->CallControllerInit(3);
  // The script sees the status byte as a plain number, so 0x90 is recorded as 144.
  s->CallMessageReceived(3, 0x90, 2, 60, 127);
  s->CallActionReceived(3, "jog", 1, 0.25);
  s->CallTimerTick(3);
  // The script also records typeof v, to show that the value arrives as a number and not as text;
  // 2.0 is written as 2. The brackets make an empty text visible.
  s->CallNotificationReceived(3, "play", 0, 1, 2.0, "");
  s->CallNotificationReceived(3, "bpm", 1, 0, 0.5, "\xC3\xA9");
  s->CallControllerDeinit(3);
  char seen[512];
  // The joined text is longer than a controller name may be, so it is read into a larger buffer
  // and not taken from FFriendlyName.
  ASSERT_EQ(1, s->CallStringFunction("getControllerUserFriendlyName", 0, nullptr, seen, sizeof seen, ""));
  EXPECT_STREQ("init 3;3,144,2,60,127;3,jog,1,0.25;tick 3;3,play,0,1,2,number,[];"
               "3,bpm,1,0,0.5,number,[\xC3\xA9];deinit 3",
               seen);
}

TEST_F(ControllerScriptsTest, NativesOfTheContract) {
  const char* natives[] = {"call", "debug", "sendMidi", "sendMidiSysEx", "sendHid", "getValue",
                           "getValueUTF16", "callSendAllNotifications", "defineHidPage",
                           "defineHidPageDetect", "defineHidPageAction", "callHidPageAction"};
  // Entry i is the parameter count of natives[i], so both lists must be changed together.
  const int arities[] = {1, 1, 5, 3, 3, 1, 1, 2, 3, 6, 6, 4};
  // A function's length property is its declared parameter count. Looking it up through this also
  // shows that the natives are global names.
  std::string script = std::string(kV1) + "function arity(n) { return this[n].length; }\n"
                       "function usage() { sendMidi(0, 144, 0, 60); debug('one'); debug(); }\n";
  std::unique_ptr<CQVControllerScript> s(LoadControllerScriptText(script, "natives.js"));
  ASSERT_NE(nullptr, s);
  for (size_t i = 0; i < std::size(natives); ++i) {
    const QVScriptArg arg = QVScriptArg::Text(natives[i]);
    int arity = -1;
    EXPECT_EQ(1, s->CallIntFunction("arity", 1, &arg, &arity, -1)) << natives[i];
    EXPECT_EQ(arities[i], arity) << natives[i];
  }
  // Captured only after loading, so the line about missing functions is not among the messages.
  hmtest::LogCapture log;
  // The call succeeds although sendMidi gets four of its five arguments: a wrong count is logged,
  // and the script goes on to the next statement.
  EXPECT_EQ(1, s->CallFunction("usage", 0, nullptr));
  EXPECT_EQ((std::vector<std::string>{
                "js params error -- should be: sendMidi(uniqueId,status,channel,data1,data2);",
                "js debug 'one'", "js debug (0 params): "}),
            log.Messages());
}

TEST_F(ControllerScriptsTest, HundredTwentyEightScriptsLoadWithinTheHeapLimit) {
  hmtest::TempFolder user, program;
  // Two files more than the table holds, to reach the message about the full table.
  for (int i = 0; i < kMaxControllerScripts + 2; ++i) {
    char name[32];
    // The zero-padded number gives each file a name of its own, and the script returns that name
    // as part of its friendly name.
    std::snprintf(name, sizeof name, "s%03d.js", i);
    hmtest::TempFolder::WriteFile(
        user / name, std::string(kV1) +
                         "var state = { leds: new Array(64), n: 0 };\n"
                         "function getControllerUserFriendlyName() { return 'Unit " + name + "'; }\n"
                         "function messageReceived(id, st, ch, d1, d2) { state.n += d2; call('x', 0); }\n"
                         "function timerTick(id) {}\n"
                         "function notificationReceived(id, n, d, i, v, t) {}\n");
  }
  hmtest::LogCapture log;
  LoadControllerScripts(Folder(user), Folder(program));
  EXPECT_EQ(kMaxControllerScripts, g_controllerScriptCount);
  EXPECT_TRUE(log.Contains("js script table full (128)"));
  // The skin's script shares the engine.
  SkinScriptContext skin;
  // The skin script is loaded before the heap is measured and its context lives until the test
  // ends, so its memory is part of the total.
  EXPECT_EQ(1, skin.LoadSkinScript("function b_onmousedown(x, y, b, v) { call('deckPlayPause', 0); }", 500));
  const uint64_t heap = GetScriptEngine()->HeapBytes(true);
  std::printf("script heap with %d scripts and a skin script: %llu bytes (limit %u)\n",
              g_controllerScriptCount, static_cast<unsigned long long>(heap), kScriptHeapLimitBytes);
  // Stores the size with the test result, so that growth can be followed before the limit is
  // reached.
  RecordProperty("heap_bytes", std::to_string(heap));
  EXPECT_LT(heap, kScriptHeapLimitBytes);
  // Every script still answers.
  for (int i = 0; i < g_controllerScriptCount; ++i) {
    // Calls the scripts after the table has been filled, which shows that a full table has not
    // damaged the earlier ones.
    ASSERT_EQ(1, g_controllerScripts[i]->CallMessageReceived(0, 0x90, 0, 60, 127)) << i;
  }
}

TEST_F(ControllerScriptsTest, StartAndStopThroughTheHost) {
  hmtest::TempFolder user, program;
  hmtest::TempFolder::WriteFile(program / "a.js", kV1);
  // The folders must be set before InitHardwareControllers, which loads the scripts from them.
  SetControllerScriptFolders(Folder(user), Folder(program));
  InitHardwareControllers();
  EXPECT_EQ(1, g_controllerScriptCount);
  for (int i = 0; i < 17; ++i) TickHardwareControllers();
  // The counter is not a count of calls: 17 ticks bring it to 1.
  EXPECT_EQ(1, GetControllerTickCounter());
  DeinitHardwareControllers();
  // Stopping the host unloads the scripts itself, before TearDown does.
  EXPECT_EQ(0, g_controllerScriptCount);
  // The folder names outlive the test, and TearDown does not reset them; the temporary folders are
  // gone after it.
  SetControllerScriptFolders("", "");
}

// Needs no fixture, as no script is loaded. A negative time becomes 0, and 60000 is cut to 1000
// milliseconds so that a script cannot hold up its caller for a minute.
TEST(ScriptSleepTest, CapIsOneSecond) {
  EXPECT_EQ(0, ClampScriptSleepMs(-1));
  EXPECT_EQ(20, ClampScriptSleepMs(20));
  EXPECT_EQ(1000, ClampScriptSleepMs(60000));
}

}  // namespace
