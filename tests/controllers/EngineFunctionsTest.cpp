/*
 * Checks how script calls reach the application: through the table of engine functions to skin
 * controls or to handlers of their own, and through the device natives to the service callbacks.
 * The fixture installs a main window and the natives, then runs short scripts on a real script
 * engine. A call either ends as an event in a RecordingControl found through g_controls, or as an
 * entry in one of the static logs that the service lambdas fill. The main window, the services and
 * the registered controls must be in place before the script that uses them runs.
 */
#include "controllers/EngineFunctions.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controllers/ControllerScripts.h"
#include "controllers/DeckEffects.h"
#include "controllers/QVScriptEngine.h"
#include "controllers/ScriptNatives.h"
#include "ShortcutFixture.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/windows/QVCustomPanel.h"
#include "skin/windows/MainWindowLookup.h"
#include "skin/windows/SkinControlTable.h"
#include "support/LogCapture.h"
#include "support/WxTestApp.h"

namespace {

using hmtest::RecordingControl;

TEST(EngineFunctionTable, RowsKindsAndArguments) {
  const TEngineFunction* table = GetEngineFunctionTable();
  // Adding or removing a row means changing this total and the tallies at the end of the test,
  // which add up to it: 45 + 14 + 15 = 74 global rows and 92 + 30 + 37 = 159 deck rows, 233
  // together.
  ASSERT_EQ(233, GetEngineFunctionCount());
  std::set<std::string> names;
  // Index 0 of each array counts global rows and index 1 deck rows.
  int global = 0, buttons[2] = {}, sliders[2] = {}, own[2] = {};
  std::set<std::string> twoParams, default100;
  for (int i = 0; i < GetEngineFunctionCount(); ++i) {
    const TEngineFunction& row = table[i];
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(names.insert(row.name).second) << "names are unique";
    // The global rows come first.
    EXPECT_EQ(i < 74 ? 1 : 0, row.isGlobal);
    global += row.isGlobal;
    EXPECT_EQ(row.isGlobal ? 1 : 3, row.paramCount);
    if (row.minParams == 2) twoParams.insert(row.name);
    else EXPECT_EQ(1, row.minParams);
    if (row.defaultValue == 100) default100.insert(row.name);
    else EXPECT_EQ(-1, row.defaultValue);
    const int scope = row.isGlobal ? 0 : 1;
    // Rows with their own handler leave the loop here, since the target checks below apply only to
    // buttons and sliders.
    if (row.kind == kEngineOwn) {
      ++own[scope];
      EXPECT_NE(nullptr, row.handler);
      continue;
    }
    ++(row.kind == kEngineButton ? buttons : sliders)[scope];
    // Every target is a skin action of the row's own scope.
    const int id = GetActionIdByName(row.target);
    // A misspelt target has no positive id and stops the test here, with the row named by the
    // trace.
    ASSERT_GT(id, 0) << row.target;
    EXPECT_EQ(row.isGlobal, IsActionGlobal(id)) << row.target;
    if (!row.isGlobal) EXPECT_EQ(row.kind == kEngineSlider ? 2 : 1, row.minParams);
  }
  EXPECT_EQ(74, global);
  EXPECT_EQ(45, buttons[0]);
  EXPECT_EQ(92, buttons[1]);
  EXPECT_EQ(14, sliders[0]);
  EXPECT_EQ(30, sliders[1]);
  EXPECT_EQ(15, own[0]);
  EXPECT_EQ(37, own[1]);  // 31 with their own action and the 6 selected-effect sliders
  // The 30 deck sliders make up 30 of these, as the check in the loop demands two arguments of
  // them: the deck and a value.
  EXPECT_EQ(40u, twoParams.size());
  for (const char* name : {"deckFx1DryWet", "deckFx2Param2", "searchDeckJW", "scratchDeckJW",
                           "moveDeckJogWheel", "moveDeckPitch", "setDeckVolume"})
    EXPECT_EQ(1u, twoParams.count(name)) << name;
  EXPECT_EQ((std::set<std::string>{"searchDeckJW", "scratchDeckJW", "moveDeckJogWheel"}), default100);
}

TEST(DeckEffects, OneTableTiesTheThreeNumberings) {
  std::set<int> types, rows;
  for (int i = 0; i < kDeckEffectCount; ++i) {
    const TDeckEffect& e = g_deckEffects[i];
    // Both lookups must lead back to the row they started from, so two rows sharing a type code or
    // a state row would fail here.
    EXPECT_EQ(i, DeckEffectByTypeCode(e.typeCode));
    EXPECT_EQ(i, DeckEffectByStateRow(e.stateRow));
    types.insert(e.typeCode);
    rows.insert(e.stateRow);
    for (const char* action : {e.button, e.dryWet, e.param1, e.param2})
      EXPECT_GT(GetActionIdByName(action), 0) << action;
  }
  EXPECT_EQ(7u, types.size());
  EXPECT_EQ((std::set<int>{0, 1, 2, 3, 4, 5, 6}), rows);
  EXPECT_STREQ("fxFlanger", g_deckEffects[0].stateName);
  EXPECT_STREQ("fxPhaser", g_deckEffects[6].stateName);
  // State rows are numbered differently from the array: state row 0 is the pan effect, while array
  // index 0 is the flanger. An index of one kind must not be used as the other.
  EXPECT_STREQ("fxPan", g_deckEffects[DeckEffectByStateRow(0)].stateName);
  EXPECT_EQ(-1, DeckEffectByTypeCode(2));
  // The value mapping onto 0..127; a maximum of 0 gives 0, never a division.
  EXPECT_EQ(64, SliderValueTo127(500, 1000));
  EXPECT_EQ(127, SliderValueTo127(1000, 1000));
  EXPECT_EQ(0, SliderValueTo127(500, 0));
  EXPECT_EQ(0, SliderValueTo127(7, -3));
}

// A main window with recording controls, and scripts on the real natives.
class EngineFunctionsTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    WxAppTest::SetUp();
    s_frame = new wxFrame(nullptr, wxID_ANY, "engine functions");
    SetMainWindowLookup([]() -> wxWindow* { return s_frame; });
    // The tests count on fresh state, with effect selections and last jog values at 0, whatever
    // ran before them.
    ResetEngineFunctionState();
    s_sent.clear();
    TScriptNativeServices services;
    services.callEngineFunction = &CallEngineFunction;
    services.sendMidiShort = [](int id, int status, int d1, int d2) {
      s_sent.push_back({id, status, d1, d2});
    };
    SetScriptNativeServices(&services);
    FGlobal = GetScriptEngine()->CreateGlobal();
    ASSERT_TRUE(FGlobal);
    // Gives this global the natives such as call and sendMidi that the test scripts use, so it
    // comes before the first Run.
    ASSERT_TRUE(DefineControllerNatives(*FGlobal));
  }
  // The order matters: the script global goes before the engine that created it, and the control
  // tables are emptied before the frame, because deleting the frame also deletes the controls that
  // are its children and would leave the tables pointing at freed objects.
  void TearDown() override {
    FGlobal.reset();
    // The shared engine goes too: a test program may make only one at a time.
    UnloadControllerScripts();
    SetScriptNativeServices(nullptr);
    ClearSkinControlTables();
    SetMainWindowLookup(nullptr);
    delete s_frame;
    s_frame = nullptr;
  }

  // Registers the control under its action and deck, which is where a script call looks for it.
  // The frame owns the control, so tests never delete it; global actions use deck -1.
  RecordingControl* Add(const char* action, int deck) {
    const int id = GetActionIdByName(action);
    auto* control = new RecordingControl(s_frame, id, deck);
    g_controls[ControlSlot(id, deck)] = control;
    return control;
  }
  // A true result says only that the script ran to its end. Calls to unknown functions, or with
  // too few arguments, are logged and do not make it false.
  bool Run(const std::string& script) {
    return FGlobal->Evaluate(script.c_str(), script.size(), "test.js", 1000);
  }
  // Flattens an event so that it can be compared with a literal list. Counting from 0, the status
  // is at position 1, data2 at 9 and the deck at 11.
  static std::vector<int> Words(const QVInputEvent& e) {
    return {e.kind, e.status, e.x, e.y, e.button, e.key, e.modifiers, e.channel, e.data1, e.data2,
            e.character, e.deck};
  }

  std::unique_ptr<QVScriptGlobal> FGlobal;
  // Static because the lambdas handed to the lookup and the services capture nothing and so cannot
  // reach the fixture object.
  static inline wxFrame* s_frame = nullptr;
  static inline std::vector<std::vector<int>> s_sent;
};

TEST_F(EngineFunctionsTest, PlayPausePressesTheDecksButton) {
  RecordingControl* play[4];
  for (int deck = 0; deck < 4; ++deck) play[deck] = Add("deck_play_pause", deck);

  // The deck alone: a whole press and release, value and extra at -1.
  ASSERT_TRUE(Run("call('deckPlayPause', 1);"));
  ASSERT_EQ(2u, play[1]->FEvents.size());
  EXPECT_EQ((std::vector<int>{10, 0x90, 0, 0, 0, -1, -1, -1, -1, 127, 32, 1}), Words(play[1]->FEvents[0]));
  EXPECT_EQ((std::vector<int>{10, 0x80, 0, 0, 0, -1, -1, -1, -1, 0, 32, 1}), Words(play[1]->FEvents[1]));
  EXPECT_TRUE(play[0]->FEvents.empty());

  // A value: one note-on carrying it; 0 releases.
  play[1]->FEvents.clear();
  ASSERT_TRUE(Run("call('deckPlayPause', 1, 127); call('deckPlayPause', 1, 0);"));
  ASSERT_EQ(2u, play[1]->FEvents.size());
  EXPECT_EQ(0x90, play[1]->FEvents[0].status);
  EXPECT_EQ(127, play[1]->FEvents[0].data2);
  // With an explicit value the release is still a note-on, carrying 0; only the call without a
  // value ends with a 0x80 event.
  EXPECT_EQ(0x90, play[1]->FEvents[1].status);
  EXPECT_EQ(0, play[1]->FEvents[1].data2);

  // A negative deck acts on deck A; above 3 nothing happens, silently. Too
  // few arguments and unknown names are logged.
  hmtest::LogCapture log;
  ASSERT_TRUE(Run("call('deckPlayPause', -3); call('deckPlayPause', 4); "
                  "call('deckPlayPause'); call('noSuchFunction', 1, 2);"));
  EXPECT_EQ(2u, play[0]->FEvents.size());
  // The two events on deck 1 are left from the step before; this script added none to it.
  for (int deck = 1; deck < 4; ++deck) EXPECT_EQ(deck == 1 ? 2u : 0u, play[deck]->FEvents.size());
  EXPECT_EQ((std::vector<std::string>{"js function 'deckPlayPause' (0 params) unknown or bad params",
                                      "js function 'noSuchFunction' (0 params) unknown or bad params"}),
            log.Messages());

  // Without a main window no control is reached.
  SetMainWindowLookup(nullptr);
  ASSERT_TRUE(Run("call('deckPlayPause', 2);"));
  // The control is still registered in g_controls, so it is the missing main window alone that
  // keeps the call from it.
  EXPECT_TRUE(play[2]->FEvents.empty());
}

TEST_F(EngineFunctionsTest, SelectedEffectSlidersFollowPrevAndNext) {
  RecordingControl* flanger = Add("deck_fx_flanger_drywet", 0);
  RecordingControl* phaser = Add("deck_fx_phaser_drywet", 0);
  RecordingControl* phaserParam2 = Add("deck_fx_phaser_param2", 0);
  RecordingControl* crossfader = Add("crossfader", -1);

  ASSERT_TRUE(Run("for (var i = 0; i < 6; ++i) call('deckFx1Next', 0);"
                  "call('deckFx1DryWet', 0, 100); call('deckFx1Param2', 0, 5);"));
  // The selection is an index into g_deckEffects: six steps from the flanger at 0 reach the phaser
  // at 6. The value calls then go to the phaser's controls and leave the flanger's untouched.
  EXPECT_EQ(6, GetDeckFxSelection(1, 0));
  EXPECT_EQ(0, GetDeckFxSelection(2, 0)) << "the second unit keeps its own";
  ASSERT_EQ(1u, phaser->FEvents.size());
  EXPECT_EQ((std::vector<int>{10, 0xB0, -1, 0, 0, -1, -1, -1, -1, 100, 32, 0}), Words(phaser->FEvents[0]));
  ASSERT_EQ(1u, phaserParam2->FEvents.size());
  EXPECT_EQ(5, phaserParam2->FEvents[0].data2);

  // A seventh wraps to the flanger; Prev from the flanger gives the phaser.
  ASSERT_TRUE(Run("call('deckFx1Next', 0); call('deckFx1SetOn', 0, 1);"));
  // SetOn works through the dry/wet slider of the selected effect, the only flanger control
  // registered here: 1 sends 127, and 0 sends 0.
  ASSERT_EQ(1u, flanger->FEvents.size());
  EXPECT_EQ(127, flanger->FEvents[0].data2);
  ASSERT_TRUE(Run("call('deckFx1Prev', 0); call('deckFx1SetOn', 0, 0);"));
  ASSERT_EQ(2u, phaser->FEvents.size());
  EXPECT_EQ(0, phaser->FEvents[1].data2);

  // A global slider: the deck word is -1 and the value is the first argument.
  ASSERT_TRUE(Run("call('setCrossfader', 64);"));
  ASSERT_EQ(1u, crossfader->FEvents.size());
  EXPECT_EQ(64, crossfader->FEvents[0].data2);
  EXPECT_EQ(-1, crossfader->FEvents[0].deck);
}

TEST_F(EngineFunctionsTest, JogSliderRelaysRelativeMovesToTheDisplay) {
  RecordingControl* display[2] = {Add("sd_deck", 0), Add("sd_deck", 1)};
  // One turn is 100 steps, and a move of more than 50 is taken as a wrap the other way: 0 to 95 is
  // +95 - 100 = -5, and 95 to 5 is -90 + 100 = +10.
  struct {
    int deck, value, expectedDelta;  // 0: nothing sent
  } steps[] = {
      {0, 95, -5},   // from the start value 0: back over the wrap
      {0, 5, +10},   // 95 to 5 wraps forward
      {0, 5, 0},     // no move, nothing sent
      {0, 55, +50},  // half a turn is no wrap
      {1, 30, +30},  // each deck keeps its own last value
  };
  // Events expected so far on each display, so that a surplus event fails as well as a missing
  // one.
  size_t sent[2] = {0, 0};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.value);
    OnDeckJogWheelSlider(s.value, -1, s.deck);
    RecordingControl* d = display[s.deck];
    if (s.expectedDelta == 0) {
      EXPECT_EQ(sent[s.deck], d->FEvents.size());
      continue;
    }
    ASSERT_EQ(++sent[s.deck], d->FEvents.size());
    // The relative move travels in data2 around a centre of 64, so -5 is sent as 59 and +50 as
    // 114. The data1 value differs between the two decks.
    EXPECT_EQ((std::vector<int>{10, 0xB0, 32, 0, 0, -1, 0, 0, s.deck == 0 ? 19 : 18,
                                64 + s.expectedDelta, 32, s.deck}),
              Words(d->FEvents.back()));
  }
  // A deck without the display keeps no last value.
  OnDeckJogWheelSlider(40, -1, 2);
  RecordingControl* late = Add("sd_deck", 2);
  OnDeckJogWheelSlider(10, -1, 2);
  ASSERT_EQ(1u, late->FEvents.size());
  // Had the 40 been remembered, the move would be -30 and the byte 34; counting from 0 gives 74.
  EXPECT_EQ(64 + 10, late->FEvents[0].data2);
}

// Panel functions reach the skin's named groups (0 to 9); any other group
// number, the main group's included, does nothing.
TEST_F(EngineFunctionsTest, PanelFunctionsReachOnlyNamedGroups) {
  QVCustomGroup named(s_frame, 10, 10, 100, 100, 0);
  QVCustomGroup main(s_frame, 10, 10, 100, 100, 0);
  for (int i = 0; i < 3; ++i) {
    named.AddPanel();
    main.AddPanel();
  }
  // These globals point at objects on the stack, so both are set back to null before the test
  // function returns.
  g_skinGroups[9] = &named;
  g_mainGroup = &main;
  ASSERT_TRUE(Run("call('showPanel', 9, 2); call('showPanel', 10, 2); call('hidePanel', 10);"
                  "call('showNextPanel', 10); call('showPanel', -1, 1);"));
  EXPECT_EQ(named.GetCurrentIndex(), 2);
  EXPECT_EQ(main.GetCurrentIndex(), 0);
  ASSERT_TRUE(Run("call('showNextPanel', 9);"));
  // Panel 2 is the last of three, so the next one wraps round to 0.
  EXPECT_EQ(named.GetCurrentIndex(), 0);
  ASSERT_TRUE(Run("call('hidePanel', 9);"));
  EXPECT_EQ(named.GetCurrentIndex(), -1);
  EXPECT_FALSE(named.GetPanel(0)->IsShown());
  g_skinGroups[9] = nullptr;
  g_mainGroup = nullptr;
}

TEST_F(EngineFunctionsTest, SendMidiKeepsStatusBytesOutOfDataPositions) {
  hmtest::LogCapture log;
  ASSERT_TRUE(Run("sendMidi(0, 145, 2, 60, 127);"   // status OR channel: 0x93
                  "sendMidi(3, 0x90, 0, 200, -1);"  // data masked to 7 bits
                  "sendMidi(0, 0x90, 0, 60, 'loud');"
                  "sendMidi(0, 0x90, 0, NaN, 1);"
                  "sendMidi(0, 0x90, 0, 1e12, 1); sendMidi(0, 0x90, 0, 60, -Infinity);"
                  "sendMidi(0, 0x90, 0, 60);"
                  "sendMidi(-1, 0x90, 0, 60, 1); sendMidi(16, 0x90, 0, 60, 1);"
                  "sendMidi(0, 'x', 0, 60, 1);"));
  // 145 is 0x91, and OR with channel 2 gives 0x93. Masked to 7 bits, 200 becomes 200 - 128 = 72
  // and -1 becomes 127.
  EXPECT_EQ((std::vector<std::vector<int>>{{0, 0x93, 60, 127}, {3, 0x90, 72, 127}}), s_sent);
  // 'loud' and NaN give the first two messages, 1e12 and -Infinity the next two, and the call with
  // four arguments the last. The ids -1 and 16 and the status 'x' are dropped without a message.
  EXPECT_EQ((std::vector<std::string>{
                "js sendMidi -- a data byte is not a number, nothing sent",
                "js sendMidi -- a data byte is not a number, nothing sent",
                "js sendMidi -- a data byte is out of range, nothing sent",
                "js sendMidi -- a data byte is out of range, nothing sent",
                "js params error -- should be: sendMidi(uniqueId,status,channel,data1,data2);"}),
            log.Messages());
}

// What the own-action functions ask of the layers above, as text.
std::vector<std::string> g_asked;
// Read by the isTempoDialogOpen service; the test sets it to switch the bpm functions between the
// button and the dialog.
int g_tempoDialogOpen = 0;

void Ask(const std::string& what) { g_asked.push_back(what); }

TEST_F(EngineFunctionsTest, OwnActionsUseTheirServices) {
  g_asked.clear();
  g_tempoDialogOpen = 0;
  TEngineFunctionServices services;
  services.moveListCursor = [](int steps) { Ask("cursor " + std::to_string(steps)); };
  services.focusListView = [](int browser) { Ask("focus " + std::to_string(browser)); };
  services.writeIntSetting = [](const char* name, int v) { Ask(std::string(name) + "=" + std::to_string(v)); };
  services.loadListSelection = [](int deck) { Ask("load " + std::to_string(deck)); };
  services.isTempoDialogOpen = [] { return g_tempoDialogOpen; };
  services.closeTempoDialog = [] { Ask("close"); };
  services.pressTempoDialogOk = [] { Ask("ok"); };
  services.pressTempoDialogTap = [] { Ask("tap"); };
  services.switchDeckLineInput = [](int on, int deck) { Ask("line " + std::to_string(on) + " " + std::to_string(deck)); };
  services.sleepMs = [](int ms) { Ask("sleep " + std::to_string(ms)); };
  SetEngineFunctionServices(&services);
  RecordingControl* edit = Add("deck_edit_bpm", 2);

  ASSERT_TRUE(Run("call('lbMoveCursor', -3); call('lbToggleSelect', 0); call('lbBrowserSelect', 1);"
                  "call('setPitchRange', 16); call('deckLBLoad', 2);"
                  "call('sleep', 20); call('sleep', -1); call('sleep', 60000);"
                  "call('setDeckAnalogIn', 3, 1);"
                  "call('deckEditBpm', 2, 127);"));
  EXPECT_EQ((std::vector<std::string>{"cursor -3", "focus -1", "focus 1", "PitchRange=16", "load 2",
                                      "sleep 20", "sleep 0", "sleep 1000", "line 1 3"}),
            g_asked);
  // No dialog open: the edit button opens it, carrying the value.
  ASSERT_EQ(1u, edit->FEvents.size());
  EXPECT_EQ(127, edit->FEvents[0].data2);

  // An open dialog: a press (64 and up) closes, confirms or taps; less does nothing.
  g_asked.clear();
  g_tempoDialogOpen = 1;
  ASSERT_TRUE(Run("call('deckEditBpm', 2, 63); call('deckEditBpm', 2, 64);"
                  "call('deckSaveBpm', 2, 127); call('deckTapBpm', 2, 100);"));
  EXPECT_EQ((std::vector<std::string>{"close", "ok", "tap"}), g_asked);
  // While the dialog is open the edit button is left alone, so its count stays at the one event
  // from before.
  EXPECT_EQ(1u, edit->FEvents.size());
  // TearDown resets the script native services but not these, so the test has to do it.
  SetEngineFunctionServices(nullptr);
}

TEST_F(EngineFunctionsTest, DeviceNativesConvertTheirArguments) {
  // Static so that the lambdas below can use it without a capture; it outlives the test body and
  // is therefore cleared first.
  static std::vector<std::string> seen;
  seen.clear();
  TScriptNativeServices services;
  services.sendMidiSysEx = [](int id, const unsigned char* b, int n) {
    std::string s = "sysex " + std::to_string(id) + ":";
    for (int i = 0; i < n; ++i) s += " " + std::to_string(b[i]);
    seen.push_back(s);
  };
  services.sendHid = [](int id, const unsigned char*, int n) {
    seen.push_back("hid " + std::to_string(id) + " " + std::to_string(n));
  };
  services.sendAllNotifications = [](int id, int use) {
    seen.push_back("all " + std::to_string(id) + " " + std::to_string(use));
  };
  services.defineHidPageAction = [](int id, const char* page, const char* action, int deck, const char* type,
                                    int offset, int size, int min, int max, const char* special) {
    // A null special name means the argument was left out. It is written as "-", since a null
    // pointer must not be appended to a std::string.
    seen.push_back("action " + std::to_string(id) + " " + page + " " + action + " " + std::to_string(deck) +
                   " " + type + " " + std::to_string(offset) + " " + std::to_string(size) + " " +
                   std::to_string(min) + " " + std::to_string(max) + " " + (special ? special : "-"));
  };
  services.callHidPageAction = [](int id, const char* action, int deck, float value) {
    seen.push_back("call " + std::to_string(id) + " " + action + " " + std::to_string(deck) + " " +
                   std::to_string(value));
  };
  // Replaces the services from SetUp; this set has no callEngineFunction, so the script below uses
  // the device natives alone.
  SetScriptNativeServices(&services);
  hmtest::LogCapture log;
  ASSERT_TRUE(Run("sendMidiSysEx(0, [0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7], 3);"  // the array's length counts
                  "sendMidiSysEx(1, [256 + 5, 'x', -1], 0);"                    // cut to 8 bits, unreadable 0
                  "sendMidiSysEx(1, 'F0F7', 2); sendMidiSysEx(1, [], 0); sendMidiSysEx(17, [1], 1);"
                  "sendHid(4, new Array(600).fill(1), 600);"                    // at most 512 bytes
                  "callSendAllNotifications(2, 'x'); callSendAllNotifications(2, 0);"
                  "defineHidPageAction(1, 'in', 'play', 'x', 'bit', 3);"
                  "defineHidPageAction(1, 'in', 'play', 2, 'bit', 3, 1, 0, 1, 'jog', 'ignored');"
                  "defineHidPageAction(1, 'in', 'play', 4, 'bit', 3);"
                  "callHidPageAction(1, 'light', 0, 0.25); callHidPageAction(1, 'light', 4, 1);"
                  "callHidPageAction(1, 'light', 0, 'x');"
                  "sendHid(0, [1]); callHidPageAction(0); defineHidPageAction(0, 1, 2, 3, 4);"));
  // The size argument does not shorten the SysEx: 3 was passed and all six bytes arrive. 256 + 5
  // is cut to 5 and -1 to 255. A deck that is no number becomes -1, and so do omitted numbers. An
  // unreadable second argument of callSendAllNotifications counts as 1.
  EXPECT_EQ((std::vector<std::string>{
                "sysex 0: 240 126 127 6 1 247", "sysex 1: 5 0 255", "hid 4 512", "all 2 1", "all 2 0",
                "action 1 in play -1 bit 3 -1 -1 -1 -", "action 1 in play 2 bit 3 1 0 1 jog",
                "call 1 light 0 0.250000", "call 1 light 0 0.000000"}),
            seen);
  // Only calls with too few arguments are logged. The string and the empty array given as SysEx,
  // the id 17 and the deck 4 are dropped in silence.
  EXPECT_EQ((std::vector<std::string>{
                "js params error -- should be: sendHid(uniqueId,data,size);",
                "js params error -- should be: callHidPageAction(uniqueId,actionName,deck,value);",
                "js params error -- should be: defineHidPageAction(uniqueId,pageName,actionName,deck,type,"
                "offset[,size,min,max,specialTypeName]);"}),
            log.Messages());
}

std::vector<std::string> g_callbacks;
void Record(const char* what, int value, int deck) {
  g_callbacks.push_back(std::string(what) + " " + std::to_string(value) + " " + std::to_string(deck));
}

TEST_F(EngineFunctionsTest, StateFunctionsSetTheirControls) {
  g_callbacks.clear();
  // Registers a real button instead of a recording one, because the test reads its state and
  // watches its callbacks.
  auto button = [](const char* action, int deck) {
    const int id = GetActionIdByName(action);
    auto* b = new CQVButton(s_frame, id, deck, wxID_ANY);
    b->SetSwitchMode(1);
    g_controls[ControlSlot(id, deck)] = b;
    return b;
  };
  CQVButton* talkOver = button("talkover", -1);
  talkOver->FPressCallback = [](int v, int, int d) { Record("talkover press", v, d); };
  talkOver->FReleaseCallback = [](int v, int, int d) { Record("talkover release", v, d); };
  CQVButton* monitor = button("deck_monitor", 1);
  monitor->FPressCallback = [](int v, int, int d) { Record("monitor press", v, d); };
  const int pitchId = GetActionIdByName("deck_pitch");
  auto* pitch = new CQVSlider(s_frame, pitchId, 3);
  g_controls[ControlSlot(pitchId, 3)] = pitch;
  pitch->SetMin(-1600);
  pitch->SetMax(1600);
  // Set before the callbacks are attached, so that this setup step cannot appear in g_callbacks.
  pitch->SetValue(100, 0);
  pitch->OnPressCallback = [](int v, int, int d) { Record("pitch change", v, d); };
  pitch->OnReleaseCallback = [](int v, int, int d) { Record("pitch user change", v, d); };

  ASSERT_TRUE(Run("call('setMicTalkOver', 1); call('setDeckMonitor', 1, 1); call('moveDeckPitch', 3, 2);"));
  EXPECT_EQ(1, talkOver->GetState());
  EXPECT_EQ(1, monitor->GetState());
  // A positive step lowers the slider's value: two steps take it from 100 to 90, that is 5 for
  // each.
  EXPECT_EQ(90, pitch->GetValue());
  // Talk-over runs its callbacks; the monitor is only shown; the pitch
  // slider's change runs, its user change does not.
  EXPECT_EQ((std::vector<std::string>{"talkover press 1 -1", "talkover release 1 -1", "pitch change 90 3"}),
            g_callbacks);
}

TEST_F(EngineFunctionsTest, GetValueWithoutArgumentsStopsQuietly) {
  hmtest::LogCapture log;
  ASSERT_TRUE(Run("var reached = 0; function f() { getValue(); reached = 1; }"));
  // The call fails because getValue without arguments ends the function on the spot, before the
  // assignment to reached.
  EXPECT_FALSE(FGlobal->Call("f", nullptr, 0, nullptr, 1000));
  QVScriptResult result;
  ASSERT_TRUE(Run("function g() { return reached; }"));
  // Uses the same global again: the aborted call leaves it usable, and reached still holds the 0
  // it was given at the start.
  ASSERT_TRUE(FGlobal->Call("g", nullptr, 0, &result, 1000));
  EXPECT_EQ(0, result.i);
  // front() would be invalid on an empty list, but the streamed message is evaluated only when the
  // expectation fails, and then there is at least one entry.
  EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
}

}  // namespace
