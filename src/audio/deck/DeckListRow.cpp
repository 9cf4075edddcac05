/*
 * Keeps one row of a type known here only through a table of function pointers. The table pointer
 * is stored with release and loaded with acquire, so a thread that sees the table also sees its
 * contents.
 */
#include "audio/deck/DeckListRow.h"

#include <atomic>

namespace {
std::atomic<const TDeckListRowHooks*> s_hooks{nullptr};
}

void SetDeckListRowHooks(const TDeckListRowHooks* hooks) { s_hooks.store(hooks, std::memory_order_release); }

const TDeckListRowHooks* GetDeckListRowHooks() { return s_hooks.load(std::memory_order_acquire); }

TDeckListRow::~TDeckListRow() {
  if (FRow && FHooks) FHooks->Free(FRow);
}

void* TDeckListRow::Ensure() {
  const TDeckListRowHooks* hooks = GetDeckListRowHooks();
  if (!hooks) return nullptr;
  // A row goes back to the table that made it before another table makes its replacement.
  if (FRow && FHooks != hooks) {
    FHooks->Free(FRow);
    FRow = nullptr;
  }
  if (!FRow) {
    FRow = hooks->Create();
    FHooks = hooks;
  }
  return FRow;
}

int TDeckListRow::CopyFrom(const void* source) {
  void* row = Ensure();
  if (!row || !source) return 0;
  FHooks->Copy(row, source);
  return 1;
}

int TDeckListRow::BuildFrom(const wxString& path) {
  void* row = Ensure();
  if (!row) return 0;
  return FHooks->Build(path, row) ? 1 : 0;
}
