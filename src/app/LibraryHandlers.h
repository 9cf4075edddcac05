#pragma once
// Library handlers, drops and search, and the helpers scripts and remote
// commands call. GUI thread.
#include <wx/arrstr.h>
#include <wx/string.h>

class CSoundSource;
struct TQVListElement;

// File-drop callback of the main window and the playlist.
void OnFilesDropped(const wxArrayString& paths);
// A track-list element dropped on a deck control: loads its file.
void OnDeckElementDropped(const TQVListElement* element, int deck);
// Files dropped on a deck control: the first one that exists as a regular
// file is loaded; nothing when none does.
void OnDeckFilesDropped(const wxArrayString& paths, int deck);
// The pre-listen player's event callback.
void OnPreviewPlayerEvent(int event);
// The deck (A or B) the audience hears; null unless both decks exist.
CSoundSource* GetLeadingDeck();
// Remote helpers: load into the idle side and play / start the loaded side.
int PlayFileNowInDeck(const wxString& path);
int PlayLoadedDeckNow();
// Script engine function: load the browser's or playlist's selection.
void ScriptDeckLBLoad(int value, int extra, int deck);
