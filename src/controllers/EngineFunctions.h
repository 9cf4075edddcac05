#pragma once
// The engine functions: the vocabulary of the scripts' `call`. Most rows feed
// a simulated MIDI record into the skin control a user would operate, so a
// script's press takes the road of a click or a learned shortcut (the
// control's own input handling and callbacks); the rest act on the decks'
// jog wheels and loops, the sampler, the skin's panel groups, the deck
// effect units' selection, and, through TEngineFunctionServices, on what
// sits above this library (the list views, the settings, the tempo dialog,
// the line inputs).
//
// Threads: GUI thread only, like every script call. The selection arrays are
// written only by the Prev/Next functions; the services are set at start-up.

// A row's action: (value, extra, deck); deck -1 for a global function.
using TEngineHandler = void (*)(int value, int extra, int deck);

enum TEngineFunctionKind {
  kEngineButton,  // a button event to the row's target control
  kEngineSlider,  // a slider event to the row's target control
  kEngineOwn,     // the row's handler
};

struct TEngineFunction {
  const char* name;    // matched exactly (case-sensitive)
  int kind;            // TEngineFunctionKind
  const char* target;  // skin action of the target control (button, slider)
  TEngineHandler handler;  // kEngineOwn only
  int isGlobal;
  int paramCount;    // 1 global, 3 per deck (descriptive)
  int minParams;     // fewest arguments after the name that `call` takes
  int defaultValue;  // for each missing argument
};

constexpr int kEngineFunctionCount = 233;

const TEngineFunction* GetEngineFunctionTable();
int GetEngineFunctionCount();

// The `call` native's engine-function call (TScriptEngineFunctionCall): the
// first row of that name taking argCount arguments runs. 1 when one ran (or
// a per-deck call named a deck above 3, which does nothing), 0 when the name
// is known but wanted more arguments, -1 when no row bears it.
int CallEngineFunction(const char* name, int argCount, const int* values);

// Simulated input to the control of (action id, deck) when the main window
// exists: value -1 a note-on 127 then a note-off 0, otherwise one note-on
// with the value (0 releases).
void SendButtonEventToControl(int controlId, int deck, int value);
// One control change with the value (0..127, mapped onto the slider's range).
void SendSliderEventToControl(int controlId, int deck, int value);

// The jog slider `deck_jw` (user change): absolute positions 0..100 turned
// into relative jog moves sent to the deck's `sd_deck` display.
void OnDeckJogWheelSlider(int value, int userData, int deck);

// The selected effect (0..6, a selection index of g_deckEffects) of effect
// unit 1 or 2 of a deck; -1 for another unit or deck.
int GetDeckFxSelection(int unit, int deck);
// The selected effect's dry/wet (0), parameter-1 (1) or parameter-2 (2)
// slider value mapped onto 0..127; 0 without such a slider.
int GetDeckFxSliderValue127(int unit, int slider, int deck);
// Start state: flanger on every unit, and the jog sliders' last positions 0.
void ResetEngineFunctionState();

// What the engine functions need of the layers above this library. An
// entry left null makes its functions do nothing (sleepMs: a real sleep).
struct TEngineFunctionServices {
  // Moves the focused list view's cursor (browser: one row up or down).
  void (*moveListCursor)(int steps) = nullptr;
  // Navigation focus: 1 the browser, 0 the playlist, -1 the other one.
  void (*focusListView)(int browser) = nullptr;
  // Stores an integer setting (applied by the settings' change callback).
  void (*writeIntSetting)(const char* name, int value) = nullptr;
  // Opens the browser's selected node, or loads the playlist's cursor row.
  void (*loadListSelection)(int deck) = nullptr;
  // The tempo dialog.
  int (*isTempoDialogOpen)() = nullptr;
  void (*closeTempoDialog)() = nullptr;
  void (*pressTempoDialogOk)() = nullptr;
  void (*pressTempoDialogTap)() = nullptr;
  // Switches the deck's channel to its line input (on) or back to the deck,
  // as the `deck_analogin` button's press does.
  void (*switchDeckLineInput)(int on, int deck) = nullptr;
  // Blocks the GUI thread (tests replace it).
  void (*sleepMs)(int ms) = nullptr;
};
void SetEngineFunctionServices(const TEngineFunctionServices* services);
