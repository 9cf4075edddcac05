#pragma once
// The preferences store as start-up creates it: the file is read, the
// defaults are registered where a value is missing, and every change runs
// OnPreferenceChanged, which applies it at once. Only the least is built so
// far: the sound-device, routing, skin and crossfader-curve settings take
// effect; the preferences dialog itself does not exist yet.
class wxWindow;
class CQVAudioRouter;
class QVPreferences;

// Reads path (UTF-8) into a new store, registers the defaults and applies
// every value (this opens the sound devices through router and loads the
// skin). The caller owns the store. Null when the store cannot be made.
QVPreferences* InitPreferences(wxWindow* mainWindow, const char* path, CQVAudioRouter* router);
// Forgets the store and the router (shutdown, before the store is deleted).
void DestroyPreferencesDialog();

int OnPreferenceChanged(QVPreferences* store, const char* name, int type, int intValue,
                        float floatValue, const char* text, int notifyArg);

// The device buffer for a latency in milliseconds: ms x 44.1 rounded, cut to
// a multiple of 32.
int LatencyToBufferFrames(int milliseconds);
