#pragma once
// The settings as the program keeps them: the preferences dialog with its
// pages and bindings, the store with every key and default, and the one
// change callback, OnPreferenceChanged, which applies each change at once
// (from the dialog, a skin control, the file or a default).
//
// GUI thread only. g_preferencesDialog and the router and store pointers are
// written by InitPreferences and DestroyPreferencesDialog alone.
class wxWindow;
class CQVAudioRouter;
class QVPreferences;
class QVPreferencesDialog;

extern QVPreferencesDialog* g_preferencesDialog;

// Creates the dialog once (pages, lists, 33 bindings), then a store over path
// (UTF-8), reads the file, registers every default where the file gave no
// value and applies every value (this opens the sound devices through
// router). The caller owns the store; null when it cannot be made.
QVPreferences* InitPreferences(wxWindow* mainWindow, const char* path, CQVAudioRouter* router);
// Destroys the dialog and forgets the store and router (shutdown, before the
// store is saved and deleted).
void DestroyPreferencesDialog();

int OnPreferenceChanged(QVPreferences* store, const char* name, int type, int intValue,
                        float floatValue, const char* text, int fromDialog);

// The release handler of `cfg` and `cfg2`: refreshes the controllers list and
// shows the dialog (centred over its parent the first time).
void ShowPreferencesDialog(int value, int userData, int deck);
// The dialog's callback: 10006 opens the ASIO driver's panel, 10112 clears
// the controllers list's selection.
int OnPreferencesDialogButton(QVPreferencesDialog* dialog, int controlId);
// Keeps a shown dialog above the main window (after a skin load).
void RaisePreferencesDialog();
// The driver asked for a reset: reopen both devices as they are and show the
// new latency.
void OnAudioDevicesChanged(long first, long second);

// The range of a deck's pitch slider from "PitchRange", of every deck's
// cutoff control from "CutoffFilter".
void ApplyPitchRange(int deck);
void ApplyCutoffFilterMode();

// The int setting, or fallback without a store or an int entry of that name.
int GetSettingInt(const char* name, int fallback);

// The device buffer for a latency in milliseconds: ms x 44.1 rounded, cut to
// a multiple of 32.
int LatencyToBufferFrames(int milliseconds);
