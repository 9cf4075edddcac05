#pragma once
// The effects menu of the main window: the registered external effects
// (plug-ins) and a rescan of the plug-in folders. The `fx_add`,
// `fx_mic_add` and `fx_master_add` buttons pop it up for a deck channel, the
// microphone or the master channel; a chosen entry is added to that channel.
// Command ids: 1501 rescan, 1510 the plug-in submenu, 1550 + n the n-th
// plug-in. GUI thread.
class wxMenu;
class wxWindow;

constexpr int kEffectsMenuRescanId = 1501;
constexpr int kEffectsMenuPluginsId = 1510;
constexpr int kEffectsMenuFirstEffectId = 1550;

// Builds the menu from the scanned-effect registry (the previous one is
// deleted).
void BuildEffectsMenu();
// Command events 1500 to 2500 of the main window.
void OnEffectsMenuCommand(int id);
// The current menu; null before the first build.
wxMenu* GetEffectsMenu();
// Deletes the menu (shutdown).
void DestroyEffectsMenu();
// The channel the next menu command acts on: 0 to 3 the decks, 4 the
// microphone, 5 the master channel.
extern int g_effectsMenuTarget;

// Release callbacks of the add buttons.
void OnFxAddClick(int value, int userData, int deck);
void OnFxMicAddClick(int value, int userData, int deck);
void OnFxMasterAddClick(int value, int userData, int deck);
// Asks, then scans the plug-in folders on a worker (StartPluginScan): once
// the scan ends the registry holds what it found, the user is told how many
// and the menu is rebuilt.
void RescanExternalEffects();

// Shows the menu over window at the mouse pointer. The toolkit's popup runs
// modally; tests install their own. Null restores the toolkit's.
using EffectsMenuPopup = void (*)(wxWindow* window, wxMenu* menu);
void SetEffectsMenuPopup(EffectsMenuPopup popup);
