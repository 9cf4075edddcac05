/*
 * Holds the table that links each effect's selection index, type code, state row and skin action
 * names, with two searches that turn a code or a row into the index. It also scales slider values
 * to the MIDI range.
 */
#include "controllers/DeckEffects.h"

#include <cmath>

const TDeckEffect g_deckEffects[kDeckEffectCount] = {
    {4, 1, "fxFlanger", "deck_fx_flanger", "deck_fx_flanger_drywet", "deck_fx_flanger_param1",
     "deck_fx_flanger_param2"},
    {9, 4, "fxEcho", "deck_fx_echo", "deck_fx_echo_drywet", "deck_fx_echo_param1",
     "deck_fx_echo_param2"},
    {0, 6, "fxBeatwaw", "deck_fx_beatwaw", "deck_fx_beatwaw_drywet", "deck_fx_beatwaw_param1",
     "deck_fx_beatwaw_param2"},
    {8, 3, "fxReverb", "deck_fx_reverb", "deck_fx_reverb_drywet", "deck_fx_reverb_param1",
     "deck_fx_reverb_param2"},
    {7, 5, "fxDelay", "deck_fx_delay", "deck_fx_delay_drywet", "deck_fx_delay_param1",
     "deck_fx_delay_param2"},
    {1, 0, "fxPan", "deck_fx_pan", "deck_fx_pan_drywet", "deck_fx_pan_param1",
     "deck_fx_pan_param2"},
    {10, 2, "fxPhaser", "deck_fx_phaser", "deck_fx_phaser_drywet", "deck_fx_phaser_param1",
     "deck_fx_phaser_param2"},
};

int DeckEffectByTypeCode(int typeCode) {
  for (int i = 0; i < kDeckEffectCount; ++i)
    if (g_deckEffects[i].typeCode == typeCode) return i;
  return -1;
}

// "fxPan" has state row 0 but stands at index 5, so the result for 0 is 5.
int DeckEffectByStateRow(int stateRow) {
  for (int i = 0; i < kDeckEffectCount; ++i)
    if (g_deckEffects[i].stateRow == stateRow) return i;
  return -1;
}

// 50 of 100 gives 63.5 and so 64. Values outside 0..maximum aren't clamped.
int SliderValueTo127(int value, int maximum) {
  if (maximum <= 0) return 0;
  return static_cast<int>(std::nearbyint(static_cast<double>(value) / maximum * 127.0));
}
