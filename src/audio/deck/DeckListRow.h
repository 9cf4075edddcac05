#pragma once
// The list row a deck keeps of its loaded song. The row type belongs to the
// track library, which sits above the engine; the library installs these
// hooks at start-up, and until it does a deck keeps no row and a load without
// a row counts as not in the database.
class wxString;

struct TDeckListRowHooks {
  void* (*Create)();                           // a new empty row
  void (*Copy)(void* target, const void* source);  // the row type's copy assignment
  void (*Free)(void* row);
  // Fills row for the media file at path; 1 when the file is playable and the
  // row was built, else 0.
  int (*Build)(const wxString& path, void* row);
};

// Installs the hooks (null removes them). Install before any deck takes a
// load request; the table must outlive every deck.
void SetDeckListRowHooks(const TDeckListRowHooks* hooks);
const TDeckListRowHooks* GetDeckListRowHooks();

// One owned row, created on first use through the hooks.
class TDeckListRow {
 public:
  TDeckListRow() = default;
  ~TDeckListRow();
  TDeckListRow(const TDeckListRow&) = delete;
  TDeckListRow& operator=(const TDeckListRow&) = delete;

  // Copies source into the row: 1, or 0 without hooks.
  int CopyFrom(const void* source);
  // Builds the row from the file: the hook's result, 0 without hooks.
  int BuildFrom(const wxString& path);
  // The row, null when none was made.
  const void* Get() const { return FRow; }

 private:
  void* Ensure();

  const TDeckListRowHooks* FHooks = nullptr;  // the hooks that made FRow
  void* FRow = nullptr;
};
