#pragma once
// Finds the skin control of an action for a deck (-1: the global control).
// Null when the action is unknown or the skin table has no such control, so
// every handler can test before it touches a control. GUI thread only.
class QVCustomControl;

QVCustomControl* FindSkinControl(const char* actionName, int deck);

template <class T>
T* FindSkinControlAs(const char* actionName, int deck) {
  return dynamic_cast<T*>(FindSkinControl(actionName, deck));
}

// Set a slider's value or a button's state without running the user-change
// or notification path; nothing when the control is missing.
void SetSliderQuietly(const char* actionName, int deck, int value);
void SetButtonStateQuietly(const char* actionName, int deck, int state);
