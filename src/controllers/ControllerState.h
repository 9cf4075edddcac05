#pragma once
// The controller state table: 174 named states (play, cue, loops, kill
// switches, sampler slots ...) that scripts are told about. Handlers set rows,
// the refresh on every second GUI tick reads the rest from the engine and the
// skin and sends each changed row to every scripted controller as
// `notificationReceived`. Also the value getter behind `getValue` and the
// scrolling window of long texts.
//
// GUI thread only: every row, the scrolling state and the services are
// written and read there.
#include <cstdint>

class CQVHardwareController;

constexpr int kControllerStateCount = 174;
constexpr int kControllerStateTextSize = 512;

struct TControllerStateEntry {
  const char* name;
  int deck;  // 0..3, -1 for a global row
  int intValue;
  int sentInt;
  double value;
  double sentValue;
  char text[kControllerStateTextSize];
  char sentText[kControllerStateTextSize];
  int pulse;  // 1: back to 0 after it was sent, without a second notification
};

// What the table reads of the layers above it (the application installs
// them; a missing one reads 0 or does nothing).
struct TControllerStateServices {
  // An integer setting, 0 when missing.
  int (*readSettingInt)(const char* name) = nullptr;
  // 1 while the browser has the navigation focus, 0 for the playlist.
  int (*browserFocus)() = nullptr;
  // Lights the deck's play or cue button for the rows "play" and "cue".
  void (*setDeckTransportLight)(const char* name, int deck, int state) = nullptr;
  // The bulk send's pause (default: the thread sleeps).
  void (*sleepMs)(int ms) = nullptr;
};
void SetControllerStateServices(const TControllerStateServices* services);

TControllerStateEntry* GetControllerStateTable();
int GetControllerStateCount();

// Sets the first row of that name and deck: intValue and value, and the text
// (cut to 511 bytes on a character boundary) when given. The microphone kill
// names with deck -1 set their four per-deck rows. Unknown rows: nothing.
void SetControllerState(const char* name, int deck, int intValue, double value, const char* text);
// The same on row 0..173; other indexes do nothing.
void SetControllerStateByIndex(int index, int intValue, double value, const char* text);
// Every row back to 0 and empty, sent and current (tests; the program never
// resets the table).
void ResetControllerStateTable();

// The refresh and change send (every second GUI tick).
void SendControllerStateChanges();
// Sends every row (useCurrentState 0: as 0 with an empty text) to one
// controller's script, or to all with none; pauses 10 ms after rows 1, 11,
// 21 ... 171.
void SendAllNotifications(int useCurrentState, CQVHardwareController* controller);

// The value getter: typeOut 0 (no such name), 1 (intOut), 2 (doubleOut) or
// 3 (textOut, kControllerStateTextSize bytes). width > 0 scrolls the texts
// "artist-title", "artist" and "title".
void GetControllerValue(const char* name, int deck, int* intOut, double* doubleOut, char* textOut,
                        int* typeOut, int width);

// One step of the scrolling window of a deck's slot (0 "artist-title",
// 1 "artist", 2 "title"): width characters (not bytes) of source into out
// (kControllerStateTextSize bytes), moving back and forth by one character
// per call.
void GetScrollingText(int deck, int slot, int width, const char* source, char* out);

// 1 when the play position is less than 441 frames (10 ms) from the cue.
int IsAtCuePoint(double position, int cue);

// GetControllerValue in the form the `getValue` natives call: the type, with
// the text copied into text (textSize bytes).
int GetControllerValueForScript(const char* name, int deck, int width, int* intValue, double* value, char* text,
                                int textSize);
