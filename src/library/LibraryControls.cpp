/*
 * Supplies the functions through which the skin layer creates the playlist and browser controls,
 * and the two calls by which a browser drives its playlist view. The creators hand out plain
 * QVCustomControl pointers, so the concrete types are recovered here with dynamic_cast.
 */
#include "library/LibraryControls.h"

#include "library/CQVBrowser.h"
#include "library/CQVPlaylist.h"
#include "skin/loading/SkinControlFactory.h"

namespace {
QVCustomControl* CreatePlaylist(wxWindow* parent, int controlId, int deck) {
  return new CQVPlaylist(parent, controlId, deck);
}

QVCustomControl* CreateBrowser(wxWindow* parent, int controlId, int deck, QVCustomControl* playlist) {
  // A null control, or one that is not a CQVPlaylist, reaches the browser as a null playlist view.
  return new CQVBrowser(parent, controlId, deck, dynamic_cast<CQVPlaylist*>(playlist), 0);
}

void RebuildBrowserTree(QVCustomControl* control) {
  if (auto* browser = dynamic_cast<CQVBrowser*>(control)) browser->RebuildTree();
}

void ShowListInPlaylist(CQVPlaylist* view, CQVAbstractList* list, int force) { view->SetList(list, force); }

void RepaintPlaylist(CQVPlaylist* view) { view->RedrawNow(); }
}  // namespace

void RegisterLibraryControls() {
  TListControlCreators creators;
  creators.createPlaylist = CreatePlaylist;
  creators.createBrowser = CreateBrowser;
  creators.rebuildBrowserTree = RebuildBrowserTree;
  SetListControlCreators(creators);
  // The browser shows its lists in the playlist view it was made with.
  TQVBrowserPlaylistHooks playlistHooks;
  playlistHooks.FSetList = ShowListInPlaylist;
  playlistHooks.FRepaint = RepaintPlaylist;
  SetBrowserPlaylistHooks(playlistHooks);
}
