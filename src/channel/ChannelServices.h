#pragma once
// What the venue edition needs of the application it runs in: the settings
// store, the main window's playlist views and the deck volume sliders. The
// application core sits above this library, so the program's entry installs
// these functions; an entry left null is skipped (no store, no window, no
// view). GUI thread only.
class CQVPlaylist;
class CSoundSource;
class QVPreferences;
class wxString;

struct TChannelServices {
  QVPreferences* (*preferences)() = nullptr;
  // 1 while the main window exists.
  int (*hasMainWindow)() = nullptr;
  // The main window's playlist view of this name ("playlist", "lh_playlist").
  CQVPlaylist* (*findPlaylistView)(const char* name) = nullptr;
  // The data folder's Playlists folder, with no trailing separator.
  wxString (*playlistsFolder)() = nullptr;
  // Sets a deck's `deck_volume` slider (0-127) as its user would, so its
  // change callback runs.
  void (*setDeckVolume)(int deck, int value) = nullptr;
  // The application's deck (0-3), null when it has none.
  CSoundSource* (*deck)(int index) = nullptr;
  // The `crossfader` slider's value (0-127).
  int (*crossfader)() = nullptr;
  // Opens the application's preferences dialog.
  void (*showPreferences)() = nullptr;
};

void SetChannelServices(const TChannelServices* services);
const TChannelServices& GetChannelServices();

// The pieces above, each safe when not installed.
QVPreferences* ChannelPreferences();
int ChannelHasMainWindow();
CQVPlaylist* FindChannelView(const char* name);
// Redraws the named view when the main window and the view exist.
void RedrawChannelView(const char* name);
