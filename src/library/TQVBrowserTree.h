#pragma once
// The browser's node tree: items with a record each, children in insertion
// order, ids from a counter that never reuses one. Pure data, no drawing and
// no toolkit windows, so it is tested on its own. GUI thread only.
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Node types (stored in favs.zrx).
constexpr int kNodeRoot = 0;
constexpr int kNodeExplorer = 10;
constexpr int kNodeFavorites = 11;
constexpr int kNodeDrive = 100;
constexpr int kNodeCdDrive = 101;
constexpr int kNodeFolderLeaf = 110;
constexpr int kNodeFavoriteLeaf = 111;
constexpr int kNodeFolder = 120;
constexpr int kNodeFavoriteFolder = 121;
constexpr int kNodeDatabase = 200;
constexpr int kNodeHistory = 202;
constexpr int kNodeLists = 205;
constexpr int kNodePlaylist = 210;
constexpr int kNodeAutomix = 212;
constexpr int kNodeITunes = 220;
constexpr int kNodeITunesPlaylist = 222;

// The record of one node (the tree item and each flat entry hold a copy).
struct TQVTreeRow {
  wxString FCaption;
  wxString FPath;
  int32_t FType = kNodeRoot;
  int32_t FExpanded = 0;
  int32_t FChildrenRead = 0;
  int32_t FTextWidth = 0;
  int32_t FTextHeight = 0;
  int32_t FSlot = -1;
};

struct TQVBrowserTreeItem {
  int32_t FId = -1;
  TQVTreeRow FRow;
  TQVBrowserTreeItem* FParent = nullptr;
  std::vector<std::unique_ptr<TQVBrowserTreeItem>> FChildren;
};

class TQVBrowserTree {
 public:
  // A parent id below 0 makes the record the root while there is none;
  // otherwise the record goes after the parent's last child. -1 when the
  // parent is not found (or a second root is asked for).
  int Add(const TQVTreeRow& row, int parentId);
  // Removes the item with its subtree; the root empties the tree.
  void Remove(int id);
  void RemoveChildren(int id);
  void Update(int id, const TQVTreeRow& row);
  TQVBrowserTreeItem* Find(int id) const;
  TQVBrowserTreeItem* Root() const { return FRoot.get(); }
  // Visits every item in pre-order with its depth (the root at 0).
  void Walk(const std::function<void(const TQVBrowserTreeItem&, int depth)>& visit) const;
  int NextId() const { return FNextId; }

 private:
  int32_t FNextId = 0;
  std::unique_ptr<TQVBrowserTreeItem> FRoot;
};
