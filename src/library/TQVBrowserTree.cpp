/*
 * Keeps a tree of owned nodes and reaches them by id through a depth-first search from the root.
 * Adding under a parent, updating and removing all go through that search, so an unknown id
 * changes nothing. Each parent owns its children, while a child points back with a plain pointer;
 * removing a node therefore frees its whole subtree, and pointers into it dangle.
 */
#include "library/TQVBrowserTree.h"

#include <algorithm>

namespace {

TQVBrowserTreeItem* FindIn(TQVBrowserTreeItem* item, int id) {
  if (!item) return nullptr;
  if (item->FId == id) return item;
  for (auto& child : item->FChildren)
    if (TQVBrowserTreeItem* found = FindIn(child.get(), id)) return found;
  return nullptr;
}

void WalkFrom(const TQVBrowserTreeItem& item, int depth,
              const std::function<void(const TQVBrowserTreeItem&, int)>& visit) {
  visit(item, depth);
  for (const auto& child : item.FChildren) WalkFrom(*child, depth + 1, visit);
}

}  // namespace

int TQVBrowserTree::Add(const TQVTreeRow& row, int parentId) {
  auto item = std::make_unique<TQVBrowserTreeItem>();
  item->FRow = row;
  if (parentId < 0) {
    if (FRoot) return -1;
    item->FId = FNextId++;
    FRoot = std::move(item);
    return FRoot->FId;
  }
  TQVBrowserTreeItem* parent = Find(parentId);
  if (!parent) return -1;
  // The number is taken only after the parent is found, so a refused call uses up no id.
  item->FId = FNextId++;
  item->FParent = parent;
  parent->FChildren.push_back(std::move(item));
  return parent->FChildren.back()->FId;
}

void TQVBrowserTree::Remove(int id) {
  TQVBrowserTreeItem* item = Find(id);
  if (!item) return;
  if (!item->FParent) {
    // FNextId keeps counting, so a later root gets a fresh id, not 0.
    FRoot.reset();
    return;
  }
  auto& siblings = item->FParent->FChildren;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                [item](const auto& child) { return child.get() == item; }),
                 siblings.end());
}

void TQVBrowserTree::RemoveChildren(int id) {
  if (TQVBrowserTreeItem* item = Find(id)) item->FChildren.clear();
}

void TQVBrowserTree::Update(int id, const TQVTreeRow& row) {
  if (TQVBrowserTreeItem* item = Find(id)) item->FRow = row;
}

TQVBrowserTreeItem* TQVBrowserTree::Find(int id) const { return FindIn(FRoot.get(), id); }

void TQVBrowserTree::Walk(const std::function<void(const TQVBrowserTreeItem&, int)>& visit) const {
  if (FRoot) WalkFrom(*FRoot, 0, visit);
}
