/*
 * Feeds control names to MapLegacyControlName and checks the two results it hands back, the
 * current action name and the deck. Deck a becomes 0 and deck b becomes 1, while a name that is
 * not in the table comes back unchanged with -1. The last test checks the table itself against the
 * action vocabulary, so that each replacement name really exists there.
 */
#include "skin/vocabulary/LegacyControlNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "skin/vocabulary/SkinActions.h"

TEST(LegacyControlNames, MapsOldNamesToActionAndDeck) {
  struct Case {
    const char* in;
    const char* name;
    int deck;
  } cases[] = {
      {"decka_bpm", "deck_bpm", 0},
      {"deckb_jw", "deck_jw", 1},
      {"deckb_play_pause", "deck_play_pause", 1},
      {"decka_wheel", "deck_wheel", 0},
      {"sd_deckb", "sd_deck", 1},
      {"label_decka", "label_deck", 0},
      {"label_loop_a", "label_loop", 0},
      {"label_brake_b", "label_brake", 1},
      {"fx_b_add", "fx_add", 1},
      {"dropdown_a_send_loop_to", "dropdown_send_loop_to", 0},
      // Not old names: passed through with deck -1.
      {"decka_bpmx", "decka_bpmx", -1},
      {"decka_bp", "decka_bp", -1},
      {"deckc_bpm", "deckc_bpm", -1},
      {"DECKA_BPM", "DECKA_BPM", -1},
      {"deck_play_pause", "deck_play_pause", -1},
      {"decka_loop_32", "decka_loop_32", -1},  // no first-generation form
      {"", "", -1},
  };
  for (const Case& c : cases) {
    // "junk" and 7 match no expected result, so a call that leaves an output unwritten is noticed.
    char out[100] = "junk";
    int deck = 7;
    MapLegacyControlName(c.in, out, sizeof out, &deck);
    EXPECT_STREQ(out, c.name) << c.in;
    EXPECT_EQ(deck, c.deck) << c.in;

    char same[100];  // the loader passes one buffer as both
    std::strcpy(same, c.in);
    deck = 7;
    // With one buffer for both, the name must be fully looked up before the output overwrites it.
    MapLegacyControlName(same, same, sizeof same, &deck);
    EXPECT_STREQ(same, c.name) << c.in;
    EXPECT_EQ(deck, c.deck) << c.in;
  }

  char out[100] = "junk";
  int deck = 7;
  MapLegacyControlName(nullptr, out, sizeof out, &deck);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(deck, -1);
}

TEST(LegacyControlNames, OutputIsBoundedByItsBuffer) {
  // Six bytes hold five characters and the terminator, so "deck_play_pause" is cut to "deck_". The
  // deck still comes from the whole input name.
  char small[6];
  int deck = 7;
  MapLegacyControlName("decka_play_pause", small, sizeof small, &deck);
  EXPECT_STREQ(small, "deck_");
  EXPECT_EQ(deck, 0);
  // Five bytes would fit, but the fifth is the first half of the second é, so the result stops
  // after four.
  MapLegacyControlName("ab\xC3\xA9\xC3\xA9", small, sizeof small, &deck);  // "abéé": 6 bytes
  EXPECT_STREQ(small, "ab\xC3\xA9");  // never cut inside a character
  EXPECT_EQ(deck, -1);
  MapLegacyControlName("decka_bpm", nullptr, 0, &deck);  // no buffer: the deck is still given
  EXPECT_EQ(deck, 0);
}

TEST(LegacyControlNames, EveryPairNamesAPerDeckAction) {
  std::set<std::string> oldNames;
  for (const TQVLegacyControlName& pair : g_legacyControlNames) {
    const int id = GetActionIdByName(pair.newName);
    // 0 is the answer for an unknown name, so a misspelt replacement fails here. It must also be a
    // per-deck action, or the deck number would have nothing to apply to.
    EXPECT_GT(id, 0) << pair.newName;
    EXPECT_FALSE(IsActionGlobal(id)) << pair.newName;
    // An old name that were also a current name would hide that action.
    EXPECT_EQ(GetActionIdByName(pair.oldNameA), 0) << pair.oldNameA;
    EXPECT_EQ(GetActionIdByName(pair.oldNameB), 0) << pair.oldNameB;
    EXPECT_TRUE(oldNames.insert(pair.oldNameA).second) << pair.oldNameA;
    EXPECT_TRUE(oldNames.insert(pair.oldNameB).second) << pair.oldNameB;
  }
  // Two old names for each of 130 pairs, all different.
  EXPECT_EQ(oldNames.size(), 260u);
}
