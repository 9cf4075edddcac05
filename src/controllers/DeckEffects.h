#pragma once
// The seven effects of a deck's effect units and the three ways the program
// numbers them: the selection index of the scripts' effect units (0 flanger
// ... 6 phaser), the effect type code the effect buttons and sliders carry as
// user data, and the order of the controller state rows ("fxPan" first).
// One table ties them, so no numbering is kept by hand anywhere else.
// Constant; any thread may read it.

constexpr int kDeckEffectCount = 7;

struct TDeckEffect {
  int typeCode;           // user data of the effect's button and sliders
  int stateRow;           // 0..6 in the order of the state rows
  const char* stateName;  // the state row's name, "fxFlanger"
  const char* button;     // skin actions of its button and three sliders
  const char* dryWet;
  const char* param1;
  const char* param2;
};

// Indexed by selection index.
extern const TDeckEffect g_deckEffects[kDeckEffectCount];

// The selection index of an effect by its type code or its state row; -1 for
// one that is none of the seven.
int DeckEffectByTypeCode(int typeCode);
int DeckEffectByStateRow(int stateRow);

// A slider value on 0..maximum mapped onto the MIDI range 0..127, rounded to
// the nearest (ties to even). A maximum of 0 or below gives 0.
int SliderValueTo127(int value, int maximum);
