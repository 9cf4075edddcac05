#pragma once
// What the playlist view calls of the layers above it: the application
// core's handlers behind the context menu and the search stop, the dialogs,
// and the browser's search-across-lists setting and font adjustment. Those
// layers install the table at start-up; a null entry is skipped (a query
// reads as "off"). GUI thread only.
#include "skin/windows/QVCustomControl.h"

struct TQVListSlot;

struct TPlaylistCoreHooks {
  QVControlCallback onPreviewSongPress = nullptr;        // (-1, 10, deck)
  QVControlCallback loadSelectedItemIntoDeck = nullptr;  // (-1, user data, target deck)
  QVControlCallback queueSelectedForAnalysis = nullptr;
  QVControlCallback queueAllForAnalysis = nullptr;
  QVControlCallback runTagEditorDialog = nullptr;
  QVControlCallback runAddFilesDialog = nullptr;
  QVControlCallback onClearClick = nullptr;
  QVControlCallback onSearchStopPress = nullptr;
  // 1 when the browser searches across every list: then its slot table, the
  // slot count and the slot to leave out are stored.
  int (*getSearchAcrossLists)(const TQVListSlot** slots, int* count, int* leftOut) = nullptr;
  void (*setBrowserFontSizeAdjust)(int value, int relative) = nullptr;
};

// Installs hooks (copied); null installs an empty table.
void SetPlaylistCoreHooks(const TPlaylistCoreHooks* hooks);
const TPlaylistCoreHooks& GetPlaylistCoreHooks();
