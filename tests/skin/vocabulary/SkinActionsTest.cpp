/*
 * Checks the tables of actions, texts, control types and window kinds against the functions that
 * search them. The id is the index into the table, so the tests go from id to name and back and
 * expect to arrive at the same number. Ids and totals are fixed here on purpose: inserting, moving
 * or removing an entry shifts them and fails a test. Names that are not found and numbers out of
 * range have to give a defined result in each lookup.
 */
#include "skin/vocabulary/SkinActions.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "support/LogCapture.h"

namespace {

// The control types whose totals are counted below; the table uses further numbers as well.
constexpr int kButton = 1, kSlider = 2, kTextArea = 3;

}  // namespace

TEST(SkinActions, TableShape) {
  // Ids 0 and 423 are the end markers of the table. The loop below runs from 1 to 422 and leaves
  // them out of the totals.
  EXPECT_STREQ(g_skinActions[0].name, "action_none");
  EXPECT_EQ(g_skinActions[0].controlType, 0);
  EXPECT_STREQ(g_skinActions[423].name, "action_lastaction");
  EXPECT_EQ(g_skinActions[423].controlType, kButton);

  int buttonsGlobal = 0, buttonsPerDeck = 0, sliders = 0, textAreas = 0;
  std::set<std::string> names;
  for (int id = 1; id <= 422; ++id) {
    const TQVSkinAction& a = g_skinActions[id];
    // The conditional picks which counter to raise, so each button is counted once, as global or
    // as per deck.
    if (a.controlType == kButton) ++(a.isGlobal ? buttonsGlobal : buttonsPerDeck);
    if (a.controlType == kSlider) ++sliders;
    if (a.controlType == kTextArea) ++textAreas;
    // The label flag is allowed on text areas only.
    if (a.isLabel) {
      EXPECT_EQ(a.controlType, kTextArea) << a.name;
    }
    EXPECT_TRUE(a.isGlobal == 0 || a.isGlobal == 1) << id;
    if (a.name[0] == '\0') {
      // A reserved id: no control, no name.
      EXPECT_EQ(a.controlType, 0) << id;
      EXPECT_EQ(a.isGlobal, 1) << id;
      continue;
    }
    EXPECT_TRUE(names.insert(a.name).second) << "twice: " << a.name;
    for (const char* c = a.name; *c; ++c) {
      // The lookup respects case, so a capital in the table would break the spelling convention
      // skins rely on. The cast is needed because isupper is undefined for negative char values.
      EXPECT_FALSE(std::isupper(static_cast<unsigned char>(*c))) << a.name;
    }
    EXPECT_EQ(GetActionIdByName(a.name), id) << a.name;
    EXPECT_STREQ(GetActionName(id), a.name);
  }
  // The three counted types make 215 + 64 + 108 = 387 of the 421 named actions; the other 34 have
  // different control types.
  EXPECT_EQ(buttonsGlobal, 107);
  EXPECT_EQ(buttonsPerDeck, 108);
  EXPECT_EQ(buttonsGlobal + buttonsPerDeck, 215);
  EXPECT_EQ(sliders, 64);
  EXPECT_EQ(textAreas, 108);
  EXPECT_EQ(names.size(), 421u);  // id 365 is reserved

  int textNames = 0;
  for (int id = 0; id < kTextIdCount; ++id) {
    // Text ids have gaps too: 214 names are spread over numbers that reach 245.
    if (g_textIdNames[id][0] == '\0') continue;
    ++textNames;
    EXPECT_EQ(GetTextIdByName(g_textIdNames[id]), id) << g_textIdNames[id];
  }
  EXPECT_EQ(textNames, 214);
  EXPECT_STREQ(g_textIdNames[245], "txt_sd_menu_exit");
  // Both the name and the display name must be unique among the types, or the search would return
  // the earlier one.
  for (int type = 0; type < kControlTypeCount; ++type) {
    EXPECT_EQ(GetControlTypeByName(GetControlTypeName(type)), type);
    EXPECT_EQ(GetControlTypeByDisplayName(GetControlTypeDisplayName(type)), type);
  }
  for (int kind = 0; kind < kWindowKindCount; ++kind) {
    EXPECT_EQ(GetWindowKindByName(GetWindowKindName(kind)), kind);
  }
}

TEST(SkinActions, LookupEdgeCases) {
  using Lookup = std::function<int(const char*)>;
  // One common function type lets a single table drive all seven lookups.
  const Lookup action = GetActionIdByName, text = GetTextIdByName, window = GetWindowKindByName,
               type = GetControlTypeByName, display = GetControlTypeByDisplayName,
               typeOf = GetActionControlTypeByName, labelOf = IsActionLabelByName;
  // The answer for "not found" differs by lookup. Actions and control types give 0, which is also
  // a real entry, so a caller cannot tell "action_none" from a misspelling. Texts and window kinds
  // give -1, except that a null window kind gives 0.
  struct Case {
    const char* what;
    const Lookup& lookup;
    const char* name;
    int expected;
  } cases[] = {
      {"action", action, "action_none", 0},
      {"action", action, "", 0},
      {"action", action, "no_such_action", 0},
      {"action", action, nullptr, 0},
      {"action", action, "action_lastaction", 423},
      {"action", action, "deck_play_pause", 83},
      {"action", action, "Deck_Play_Pause", 0},
      {"action", action, "deck_play_pause ", 0},
      {"action", action, "cfg", 58},
      {"action", action, "cfg2", 59},
      {"action", action, "browser", 422},
      {"text id", text, "txt_ok", 1},
      {"text id", text, "_txt_none", 0},
      {"text id", text, "txt_no_such_text", -1},
      {"text id", text, "", -1},
      {"text id", text, nullptr, -1},
      {"text id", text, "txt_month12", 26},
      {"window kind", window, "dialog_confirm", 1},
      {"window kind", window, "_window_MAX", 3},
      {"window kind", window, "Main", -1},
      {"window kind", window, "", -1},
      {"window kind", window, nullptr, 0},
      {"control type", type, "group", 24},
      {"control type", type, "unknown", 25},
      {"control type", type, "Button", 0},
      {"control type", type, nullptr, 0},
      {"display name", display, "Sliders/Knobs", 2},
      {"display name", display, "sliders/knobs", 0},
      {"display name", display, nullptr, 0},
      {"type of action", typeOf, "wf_deck", 23},
      {"type of action", typeOf, "no_such_action", 0},
      {"label flag", labelOf, "label_loop", 1},
      {"label flag", labelOf, "deck_bpm", 0},
  };
  for (const Case& c : cases) {
    // A null name is replaced for the message, since streaming a null character pointer is
    // undefined.
    EXPECT_EQ(c.lookup(c.name), c.expected) << c.what << " '" << (c.name ? c.name : "(null)") << "'";
  }

  EXPECT_FALSE(IsActionGlobal(83));  // deck_play_pause
  EXPECT_TRUE(IsActionGlobal(70));   // reload_skin
  EXPECT_TRUE(IsActionLabel(348));   // label_loop
  EXPECT_FALSE(IsActionLabel(294));  // deck_bpm
  EXPECT_EQ(GetActionControlType(224), 23);
  EXPECT_STREQ(GetActionName(365), "");
  // The name of id 365 is empty and an empty name finds 0, so the way from id to name and back
  // does not hold for reserved ids.
  EXPECT_EQ(GetActionIdByName(GetActionName(365)), 0);  // a reserved id is found by no name
  EXPECT_STREQ(GetControlTypeDisplayName(11), "Vu-meter");
  EXPECT_STREQ(GetWindowKindName(2), "dialog_message");
}

TEST(SkinActions, NumbersOutOfRangeAreLoggedNotRead) {
  // Each of the eight calls below uses a number outside its table, some just past the end, such as
  // 424, 26 and 4, others negative. Names come back as an empty string and not as null, and
  // numbers come back as 0.
  hmtest::LogCapture log;
  EXPECT_STREQ(GetActionName(424), "");
  EXPECT_STREQ(GetActionName(-1), "");
  EXPECT_EQ(GetActionControlType(5000), 0);
  EXPECT_EQ(IsActionLabel(-7), 0);
  EXPECT_EQ(IsActionGlobal(424), 0);
  EXPECT_STREQ(GetControlTypeName(26), "");
  EXPECT_STREQ(GetControlTypeDisplayName(-1), "");
  EXPECT_STREQ(GetWindowKindName(4), "");
  EXPECT_TRUE(log.Contains("error: skin action id 424 out of range 0..423"));
  EXPECT_TRUE(log.Contains("error: window kind 4 out of range 0..3"));
  // One message for each call, so no lookup reports twice or stays silent.
  EXPECT_EQ(log.Messages().size(), 8u);
}
