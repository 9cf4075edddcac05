#include "app/LibraryHandlers.h"

#include "app/ControlWiringRows.h"

void WireLibraryRows(int) {}
void OnFilesDropped(const wxArrayString&) {}
void OnPreviewPlayerEvent(int) {}
CSoundSource* GetLeadingDeck() { return nullptr; }
int PlayFileNowInDeck(const wxString&) { return 1; }
int PlayLoadedDeckNow() { return 1; }
void ScriptDeckLBLoad(int, int, int) {}
