#include "library/LibraryControls.h"

#include "library/CQVBrowser.h"
#include "library/CQVPlaylist.h"
#include "skin/SkinControlFactory.h"

namespace {
QVCustomControl* CreatePlaylist(wxWindow* parent, int controlId, int deck) {
  return new CQVPlaylist(parent, controlId, deck);
}

QVCustomControl* CreateBrowser(wxWindow* parent, int controlId, int deck, QVCustomControl* playlist) {
  return new CQVBrowser(parent, controlId, deck, dynamic_cast<CQVPlaylist*>(playlist), 0);
}

void RebuildBrowserTree(QVCustomControl* control) {
  if (auto* browser = dynamic_cast<CQVBrowser*>(control)) browser->RebuildTree();
}
}  // namespace

void RegisterLibraryControls() {
  TListControlCreators creators;
  creators.createPlaylist = CreatePlaylist;
  creators.createBrowser = CreateBrowser;
  creators.rebuildBrowserTree = RebuildBrowserTree;
  SetListControlCreators(creators);
}
