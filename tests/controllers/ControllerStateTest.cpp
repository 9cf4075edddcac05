/*
 * Checks the table of controller state rows from both ends: what setters and loaded decks put into
 * it, and what a scripted controller then hears or reads back. The fixture opens one controller on
 * a virtual MIDI input, and its script logs the notifications it gets. A test changes some state,
 * runs a refresh or a bulk send, and reads the script's log through Sent. Reading empties the log,
 * so a Sent call covers only what arrived after the previous one.
 */
#include "controllers/ControllerState.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControllerTestSupport.h"
#include "audio/FakeDeckReader.h"
#include "audio/deck/SoundSource.h"
#include "controllers/CQVHardwareController.h"
#include "controllers/MidiDevices.h"
#include "support/TempFolder.h"

namespace {

using hmtest::AddScript;
using hmtest::TakeLog;

// Global because the service functions that fill it are free functions with no fixture object to
// write to; SetUp clears it for each test.
std::vector<std::string> g_lights;
int g_sleeps = 0;

void RecordLight(const char* name, int deck, int state) {
  g_lights.push_back(std::string(name) + "," + std::to_string(deck) + "," + std::to_string(state));
}
void CountSleep(int) { ++g_sleeps; }
int SettingIsOne(const char*) { return 1; }

// One scripted controller that logs every notification as
// "name,deck,int,value,text".
class ControllerStateTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name has to equal the one the script returns from getSupportedMidiDeviceNameForInput,
    // and both the input and the script are in place before the enumeration and the open.
    FEnv.FMidi->AddInput("Lights");
    FScript = AddScript(
        "function getSupportedMidiDeviceNameForInput() { return 'Lights'; }\n"
        "function notificationReceived(id, name, deck, i, v, t) {"
        " log.push(name + ',' + deck + ',' + i + ',' + v + ',' + t); }\n"
        "function sendAll(id) { callSendAllNotifications(id, 1); }\n"
        "function ask() { return getValue('title', 1) + '|' + getValue('title', 1, 2) + '|' + getValue('bpm', 5); }\n");
    EnumerateMidiDevices(1);
    FController = OpenHardwareController(0, -1, nullptr);
    ASSERT_NE(FController, nullptr);
    g_lights.clear();
    g_sleeps = 0;
    TControllerStateServices services;
    services.setDeckTransportLight = &RecordLight;
    services.sleepMs = &CountSleep;
    services.readSettingInt = &SettingIsOne;
    SetControllerStateServices(&services);
  }
  // Slots a test never loaded hold null, and deleting null does nothing. Only decks 0 and 1 are
  // freed, so a test that loads a higher deck needs a wider loop.
  void TearDown() override {
    SetControllerStateServices(nullptr);
    for (int d = 0; d < 2; ++d) {
      delete g_decks[d];
      g_decks[d] = nullptr;
    }
  }
  // The notifications since the last call whose text starts with prefix.
  std::vector<std::string> Sent(const std::string& prefix) {
    std::vector<std::string> out;
    // The added separator ends the last entry, so "a;b" is read as "a;b;" and the loop needs no
    // special case. An empty log becomes ";", whose empty item is skipped. Entries without the
    // prefix are lost, because TakeLog has already emptied the log.
    std::string log = TakeLog(FScript) + ";";
    for (size_t at = 0, next; (next = log.find(';', at)) != std::string::npos; at = next + 1) {
      const std::string item = log.substr(at, next - at);
      if (!item.empty() && item.rfind(prefix, 0) == 0) out.push_back(item);
    }
    return out;
  }
  CSoundSource* LoadDeck(int d = 0) {
    g_decks[d] = new CSoundSource(d, wxString::FromUTF8(FData.Path()) + "/",
                                  std::make_unique<decktest::FakeDeckReader>(441000), 0);
    g_decks[d]->LoadSong("/fake/song.wav", 0, nullptr, 0);
    // The loader is ticked by hand, and the limit makes a load that never completes fail at the
    // check below instead of hanging.
    for (int pass = 0; pass < 64 && !g_decks[d]->IsLoaded(); ++pass) g_decks[d]->LoaderTick();
    EXPECT_TRUE(g_decks[d]->IsLoaded());
    return g_decks[d];
  }

  // Its destructor closes the controllers and unloads the scripts, which is why TearDown leaves
  // FController and FScript alone.
  hmtest::ControllerEnvironment FEnv;
  hmtest::TempFolder FData;
  CQVControllerScript* FScript = nullptr;
  CQVHardwareController* FController = nullptr;
};

TEST_F(ControllerStateTable, EachChangeIsSentOnceAndLightsThePlayButton) {
  CSoundSource* deck = LoadDeck();
  // Flushes what loading the deck changed, so that the checks below see only the effect of
  // PlayPause.
  SendControllerStateChanges();
  Sent("");
  g_lights.clear();

  deck->PlayPause(1);
  SendControllerStateChanges();
  EXPECT_EQ(Sent("play,"), std::vector<std::string>{"play,0,1,1,"});
  EXPECT_EQ(g_lights, std::vector<std::string>{"play,0,1"});
  SendControllerStateChanges();
  EXPECT_TRUE(Sent("").empty());  // a quiet application sends nothing
  deck->PlayPause(0);
  SendControllerStateChanges();
  EXPECT_EQ(Sent("play,"), std::vector<std::string>{"play,0,0,0,"});

  // Set twice between two refreshes: sent once with the last value; undone
  // before the refresh: not sent at all.
  SetControllerState("brake", 1, 1, 1.0, nullptr);
  SetControllerState("brake", 1, 0, 0.0, nullptr);
  SetControllerState("reverse", 3, 1, 1.0, nullptr);
  SetControllerState("reverse", 3, 2, 2.0, "x");
  // A pulse row is sent once and never followed by a 0.
  SetControllerState("justLoaded", 2, 1, 1.0, nullptr);
  SendControllerStateChanges();
  // reverse was set before justLoaded but is expected after it: the refresh does not send in the
  // order of the calls.
  EXPECT_EQ(Sent(""), (std::vector<std::string>{"justLoaded,2,1,1,", "reverse,3,2,2,x"}));
  SendControllerStateChanges();
  EXPECT_TRUE(Sent("").empty());
}

TEST_F(ControllerStateTable, CueLightsWithinTenMilliseconds) {
  // At 44100 samples a second, 10 ms are 441 samples. A distance of 440 still counts as on the cue
  // point and 441 does not, on either side: 1000 - 441 = 559.
  EXPECT_EQ(IsAtCuePoint(1440.0, 1000), 1);
  EXPECT_EQ(IsAtCuePoint(1441.0, 1000), 0);
  EXPECT_EQ(IsAtCuePoint(559.0, 1000), 0);
  CSoundSource* deck = LoadDeck();
  deck->SetCuePoint(-1, 44100);
  deck->JumpTo(44100 + 440);
  SendControllerStateChanges();
  EXPECT_EQ(Sent("cue,0"), std::vector<std::string>{"cue,0,1,1,"});
  deck->JumpTo(44100 + 441);
  SendControllerStateChanges();
  EXPECT_EQ(Sent("cue,0"), std::vector<std::string>{"cue,0,0,0,"});
}

TEST_F(ControllerStateTable, BulkSendCoversEveryRowWithItsPauses) {
  SetControllerState("title", 1, 0, 0.0, "Song");
  // As a script asks for it, to its own controller only.
  const QVScriptArg id[] = {QVScriptArg::Int(FController->FSelfId)};
  // The script gets its own controller's id and hands it back to callSendAllNotifications, which
  // FEnv has bound to SendAllNotificationsToController.
  ASSERT_EQ(FScript->CallFunction("sendAll", 1, id), 1);
  std::vector<std::string> all = Sent("");
  ASSERT_EQ(all.size(), 174u);
  EXPECT_EQ(all[0], "beatPos,0,0,0,");
  EXPECT_EQ(all[173], "pitchRange,-1,0,0,");
  EXPECT_EQ(Sent("title,1").size(), 0u);
  // Checked before the second bulk send below, so the count belongs to the first one alone.
  EXPECT_EQ(g_sleeps, 18);
  SendAllNotifications(0, nullptr);
  all = Sent("title,");
  // Row title,1 holds "Song", yet the bulk send reports an empty text while no song is loaded on
  // that deck; the refresh below sends the row's own text.
  EXPECT_EQ(all, (std::vector<std::string>{"title,0,0,0,", "title,1,0,0,", "title,2,0,0,", "title,3,0,0,"}));
  // The bulk send leaves the rows to be sent by the refresh as before.
  SendControllerStateChanges();
  EXPECT_EQ(Sent("title,"), std::vector<std::string>{"title,1,0,0,Song"});
}

TEST_F(ControllerStateTable, ScriptsReadValuesThroughGetValue) {
  SetControllerState("title", 1, 0, 0.0, "Song");
  char answer[256];
  FScript->CallStringFunction("ask", 0, nullptr, answer, sizeof answer, "failed");
  // No song on deck B: empty texts; a deck beyond D: 0.
  EXPECT_STREQ(answer, "||0");
  LoadDeck(1);
  FScript->CallStringFunction("ask", 0, nullptr, answer, sizeof answer, "failed");
  // The third argument of getValue limits the text to two characters, hence "So".
  EXPECT_STREQ(answer, "Song|So|0");
}

TEST_F(ControllerStateTable, SettersReachTheirRowsAndCutTextsOnCharacterBoundaries) {
  // The microphone kill buttons are global; their rows are per deck.
  SetControllerState("micKillMid", -1, 1, 1.0, nullptr);
  SetControllerState("noSuchRow", 0, 1, 1.0, nullptr);
  // One past the end: the table has 174 rows, so 173 is the last valid index.
  SetControllerStateByIndex(174, 1, 1.0, nullptr);
  const std::string text = std::string(510, 'a') + "\xC3\xA9" + "b";  // 'é' would end at byte 512
  SetControllerState("artist", 2, 0, 0.0, text.c_str());
  int mic = 0;
  for (int i = 0; i < GetControllerStateCount(); ++i) {
    const TControllerStateEntry& row = GetControllerStateTable()[i];
    // Summing over the rows shows that the one call with deck -1 reached all four of them: 4 times
    // 1.
    if (std::string(row.name) == "micKillMid") mic += row.intValue;
    if (std::string(row.name) == "artist" && row.deck == 2) {
      // The two bytes of the é are the 511th and 512th. Keeping just the first would leave broken
      // UTF-8, so the whole character goes.
      EXPECT_EQ(std::string(row.text), std::string(510, 'a'));
    }
  }
  EXPECT_EQ(mic, 4);
  SendControllerStateChanges();
  EXPECT_EQ(Sent("micKillMid").size(), 4u);
}

TEST_F(ControllerStateTable, GetterAnswersWithTheTypeOfEachName) {
  CSoundSource* deck = LoadDeck();
  SetControllerState("artist", 0, 0, 0.0, "Ann");
  SetControllerState("title", 0, 0, 0.0, "Tune");
  // One second into a song of 441000 samples: 44100 / 44100 = 1.0 elapsed and 396900 / 44100 = 9.0
  // remaining.
  deck->JumpTo(44100);
  // The type decides which output is compared: 1 the integer, 2 the double, 3 the text. For type 0
  // nothing but the type is checked.
  const struct {
    const char* name;
    int deck;
    int type;
    double number;
    const char* text;
  } cases[] = {
      {"timeElapsed", 0, 2, 1.0, ""},  {"timeRemain", 0, 2, 9.0, ""},   {"timeRemain", 1, 2, 0.0, ""},
      {"bpm", 5, 0, 0, ""},            {"bpm", -1, 0, 0, ""},           {"pitch", 0, 1, 0, ""},
      {"artist-title", 0, 3, 0, "Ann - Tune"}, {"artist-title", 1, 3, 0, ""}, {"title", 0, 3, 0, "Tune"},
      {"play", 0, 1, 0, ""},           {"onbeat", 0, 1, 0, ""},         {"cuepos3", 2, 1, 0, ""},
      {"micKillLow", -1, 0, 0, ""},    {"autoDj", 3, 1, 0, ""},         {"random", -1, 1, 1, ""},
      {"pitchRange", -1, 1, 1, ""},    {"sampler3loaded", -1, 1, 0, ""}, {"sampler9loaded", -1, 0, 0, ""},
      {"fx1", 0, 1, 0, ""},            {"fxEchoParam2", 1, 1, 0, ""},   {"fxEchoParam3", 1, 0, 0, ""},
      {"vumeterMic", -1, 2, 0, ""},    {"jogWheelAngle", 0, 2, 0, ""},  {"noSuchName", 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    // Starting at -7, which no case expects, makes an output that was never written show up as a
    // failure.
    int i = -7, type = -7;
    double d = -7;
    char text[kControllerStateTextSize] = "";
    GetControllerValue(c.name, c.deck, &i, &d, text, &type, -1);
    EXPECT_EQ(type, c.type) << c.name << " " << c.deck;
    if (type == 1) {
      EXPECT_EQ(i, int(c.number)) << c.name;
    } else if (type == 2) {
      EXPECT_DOUBLE_EQ(d, c.number) << c.name;
    } else if (type == 3) {
      EXPECT_STREQ(text, c.text) << c.name;
    }
  }
}

TEST_F(ControllerStateTable, ScrollingMovesByCharactersBackAndForth) {
  // The literals are split after the escapes because a hex escape takes in every hex digit that
  // follows: "\x84BC" would be read as one character.
  const struct {
    const char* source;
    int width;
    std::vector<std::string> steps;
  } cases[] = {
      {"ABCDEFG", 5, {"ABCDE", "BCDEF", "CDEFG", "BCDEF", "ABCDE", "BCDEF"}},
      {"\xC3\x84" "BC\xE2\x82\xAC" "D", 3, {"\xC3\x84" "BC", "BC\xE2\x82\xAC", "C\xE2\x82\xAC" "D", "BC\xE2\x82\xAC"}},
      {"short", 9, {"short", "short"}},
  };
  for (const auto& c : cases) {
    char out[kControllerStateTextSize];
    for (const std::string& expected : c.steps) {
      // The position is kept between calls. Seven characters in a width of 5 give offsets 0, 1, 2
      // and then back 1, 0, 1. A new source starts again at offset 0, and the width counts
      // characters, not bytes.
      GetScrollingText(1, 2, c.width, c.source, out);
      EXPECT_EQ(std::string(out), expected) << c.source;
    }
  }
}

}  // namespace
