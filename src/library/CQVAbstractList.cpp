/*
 * Keeps a song list as vectors of row pointers and layers two filters over them: criteria first,
 * then a text search on what the criteria leave. FVisible is what the view shows, while
 * FCriteriaCopy and FSearchCopy hold the rows as they were before each filter, so taking a filter
 * off is a swap. Indices, cursors, the selected count and the total refer to FVisible, and an edit
 * has to keep them and the active copies in step. Rows come from direct inserts or from the
 * loader, whose finished rows join the list when CollectLoaderResults is called. A search across
 * lists may show rows that belong to other lists, so rows are unlinked everywhere before they are
 * deleted.
 */
#include "library/CQVAbstractList.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <numeric>
#include <string>
#include <string_view>

#include "common/LanguageTexts.h"
#include "common/QVFileSystem.h"
#include "common/SongDatabase.h"
#include "common/WxText.h"
#include "library/BuildListElement.h"
#include "library/CQVListLoader.h"
#include "library/ListRandom.h"
#include "library/SongTagInfo.h"
#include "library/Utf8Text.h"
#include "platform/Locale.h"

namespace {

// Language text of the caption of column 0; the other columns follow.
constexpr int kFirstCaptionText = 27;

using RowSet = std::unordered_set<const TQVListElement*>;

// Every list alive, so that a list deleting rows can take them out of the
// searches across lists that show them. GUI thread only, like the lists.
std::vector<CQVAbstractList*>& LiveLists() {
  // Created on first use. A list with static storage calls this from its constructor, so the
  // vector is complete before that list is and is destroyed after it.
  static std::vector<CQVAbstractList*> lists;
  return lists;
}

// An unknown length, zero or negative, counts as nothing in the total.
int Length(const TQVListElement& element) { return element.FLengthMs > 0 ? element.FLengthMs : 0; }

// A decimal integer at the start of the text (as atoi reads it); -1 when
// there is none.
int ReadInteger(const wxString& text) {
  // wcstol leaves end at start when it finds no digits, which tells "no number" from a real 0:
  // "2004-05-01" gives 2004, "abc" gives -1.
  const wchar_t* start = text.wc_str();
  wchar_t* end = nullptr;
  const long value = std::wcstol(start, &end, 10);
  return end == start ? -1 : static_cast<int>(value);
}

// A decimal number at the start of the text, read the same in every locale;
// -1 when there is none.
double ReadDecimal(const wxString& text) {
  // from_chars ignores the locale, so the decimal point is always a full stop. It stops at the
  // first character that does not fit ("128.5 x" gives 128.5) and does not skip leading blanks.
  const std::string utf8 = ToUtf8(text);
  double value = -1.0;
  const auto result = std::from_chars(utf8.data(), utf8.data() + utf8.size(), value);
  return result.ec == std::errc() ? value : -1.0;
}

// An index past the end falls back to the last row (7 of 5 rows gives 4); a negative index or an
// empty list gives -1.
int Clamp(int index, int count) {
  if (index < 0 || count == 0) return -1;
  return std::min(index, count - 1);
}

void EraseRows(std::vector<TQVListElement*>& rows, const RowSet& gone) {
  std::erase_if(rows, [&](const TQVListElement* e) { return gone.count(e) != 0; });
}

}  // namespace

namespace {

// Appends the lower-cased text to out.
void AppendLower(std::wstring& out, const wxString& text) {
  const wchar_t* source = text.wc_str();
  const size_t n = text.length();
  // Lower-casing uses this fixed locale rather than the process's current one, so search texts and
  // sort keys do not change with the user's settings. ASCII letters skip the locale call.
  const locale_t locale = platform::Utf8CLocale();
  for (size_t i = 0; i < n; ++i) {
    const wchar_t c = source[i];
    if (c < 0x80)
      out.push_back((c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c);
    else
      out.push_back(static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), locale)));
  }
}

// setlocale with a null locale only asks for the current name and changes nothing.
bool CollationIsPlain() {
  const char* name = std::setlocale(LC_COLLATE, nullptr);
  return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

// A number for the current collation, new whenever it changed since the last
// call, so that cached sort keys of another collation are not used.
int CollationGeneration() {
  static std::string last;
  static int generation = 0;
  const char* name = std::setlocale(LC_COLLATE, nullptr);
  // The name is copied because a later setlocale call may overwrite the string it returned.
  const std::string current = name ? name : "";
  if (current != last) {
    last = current;
    ++generation;
  }
  return generation;
}

std::wstring SortKey(const wxString& text, bool plain) {
  std::wstring lower;
  lower.reserve(text.length());
  AppendLower(lower, text);
  if (plain) return lower;  // the "C" collation is code-point order
  // A guess at the transformed length, to get by with one wcsxfrm call. The call returns the
  // length it needs without the terminator, so a result of at least the buffer size means the key
  // did not fit and is made again with n + 1 characters.
  std::wstring key(lower.size() * 4 + 16, L'\0');
  size_t n = std::wcsxfrm(key.data(), lower.c_str(), key.size());
  if (n >= key.size()) {
    key.assign(n + 1, L'\0');
    n = std::wcsxfrm(key.data(), lower.c_str(), key.size());
  }
  // Drops the terminator and the unused tail, which would otherwise take part in comparisons.
  key.resize(n);
  return key;
}

}  // namespace

// Folds case exactly as ListSearchText does for the rows, so a plain substring search is enough to
// match.
std::wstring LowerForSearch(const wxString& text) {
  std::wstring out;
  out.reserve(text.length());
  AppendLower(out, text);
  return out;
}

std::wstring ListSortKey(const wxString& text) { return SortKey(text, CollationIsPlain()); }

void AddUniqueName(QVNameList& list, const wxString& name, int number) {
  // Only the right end is trimmed. Names of one character or none are left out, and of equal
  // names, compared with case, the first keeps its number.
  wxString trimmed = name;
  trimmed.Trim(true);
  if (trimmed.length() <= 1) return;
  for (const TQVNamedNumber& entry : list)
    if (entry.FName == trimmed) return;
  list.push_back({trimmed, number});
}

CQVAbstractList::CQVAbstractList() : FTagReader(std::make_unique<SongTagInfo>()) {
  static const int kWidths[kListColumnCount] = {60, 150, 110, 42, 42, 73, 60, 100, 100, 42, 42, 200};
  for (int i = 0; i < kListColumnCount; ++i) {
    TQVListColumn& column = FColumns[i];
    column.FCaption = GetLanguageText(kFirstCaptionText + i);
    column.FWidth = kWidths[i];
    if (i == kColumnNumber) column.FMinWidth = 60;
    // The columns up to and including the artist cannot be hidden, so a row can always be
    // recognised.
    if (i <= kColumnArtist) column.FMayBeHidden = 0;
    if (i == kColumnNumber || i == kColumnBPM || i == kColumnTime || i == kColumnTrack || i == kColumnYear)
      column.FAlignment = 2;
  }
  LiveLists().push_back(this);
}

CQVAbstractList::~CQVAbstractList() {
  // Raised before the loader is torn down, so that work still running can see it.
  FAbort = 1;
  // The loader goes first: it uses the tag reader and its rows are ours.
  FLoader.reset();
  Clear();
  std::erase(LiveLists(), this);
}

// The full set of rows this list owns, whatever the filters show. The criteria copy is the widest:
// with 100 rows, criteria that leave 40 and a search that leaves 5, FCriteriaCopy holds 100,
// FSearchCopy 40 and FVisible 5. Without a filter the visible rows are the full set.
std::vector<TQVListElement*>& CQVAbstractList::Content() {
  return FCriteriaActive ? FCriteriaCopy : FSearchActive ? FSearchCopy : FVisible;
}

const std::vector<TQVListElement*>& CQVAbstractList::Content() const {
  return FCriteriaActive ? FCriteriaCopy : FSearchActive ? FSearchCopy : FVisible;
}

// Maps -1 to the main cursor and returns -1 for whatever is not a visible row, so callers need a
// single test.
int CQVAbstractList::Resolve(int index) const {
  if (index == -1) index = FMainCursor;
  return index >= 0 && index < GetCount() ? index : -1;
}

// Uses the length stored in the row. A caller that changes the length subtracts before the change
// and adds after it.
void CQVAbstractList::AddToTotal(const TQVListElement& element, int sign) { FTotal += sign * Length(element); }

void CQVAbstractList::RecountSelected() {
  FSelectedCount = static_cast<int>(
      std::count_if(FVisible.begin(), FVisible.end(), [](const TQVListElement* e) { return e->FSelected != 0; }));
}

// The caller has already taken the rows out of this list's own vectors; here only the other lists
// are told. Deletion comes last because ForgetForeignRows still reads the rows' selected flags.
void CQVAbstractList::DeleteOwned(const std::vector<TQVListElement*>& rows) {
  if (rows.empty()) return;
  const auto showsForeignRows = [this](const CQVAbstractList* list) {
    return list != this && list->FSearchActive && list->FSearchAcrossLists;
  };
  // The set is built only when some list shows other lists' rows: a large
  // list is emptied at every shutdown.
  if (std::any_of(LiveLists().begin(), LiveLists().end(), showsForeignRows)) {
    const RowSet gone(rows.begin(), rows.end());
    for (CQVAbstractList* list : LiveLists())
      if (showsForeignRows(list)) list->ForgetForeignRows(gone);
  }
  for (TQVListElement* row : rows) delete row;
}

void CQVAbstractList::ForgetForeignRows(const RowSet& gone) {
  // Most deletions do not touch this view, so the rebuild and the full recount of the total are
  // skipped when none of the rows is shown.
  const bool shown = std::any_of(FVisible.begin(), FVisible.end(),
                                 [&](const TQVListElement* e) { return gone.count(e) != 0; });
  if (!shown) return;
  UnlinkVisible(gone);
  RecomputeTotal();
}

// Takes rows out of the view while the cursors follow their rows, not their indices: with A B C D
// and the cursor on C, removing A moves it from 2 to 1, and removing C sets it to -1. The selected
// count is adjusted here; the total is left to the caller. The rows must still be alive.
void CQVAbstractList::UnlinkVisible(const RowSet& gone) {
  const TQVListElement* main = Resolve(FMainCursor) >= 0 ? FVisible[FMainCursor] : nullptr;
  const TQVListElement* next = FNextCursor >= 0 && FNextCursor < GetCount() ? FVisible[FNextCursor] : nullptr;
  std::vector<TQVListElement*> kept;
  kept.reserve(FVisible.size());
  int newMain = -1, newNext = -1;
  for (TQVListElement* e : FVisible) {
    if (gone.count(e)) {
      if (e->FSelected && FSelectedCount > 0) --FSelectedCount;
      continue;
    }
    if (e == main) newMain = static_cast<int>(kept.size());
    if (e == next) newNext = static_cast<int>(kept.size());
    kept.push_back(e);
  }
  FVisible.swap(kept);
  FMainCursor = newMain;
  FNextCursor = newNext;
}

void CQVAbstractList::RemoveFromFilterCopies(const RowSet& gone) {
  if (gone.empty()) return;
  if (FSearchActive) EraseRows(FSearchCopy, gone);
  if (FCriteriaActive) EraseRows(FCriteriaCopy, gone);
}

// A new row has to enter every active copy, since clearing a filter replaces FVisible with its
// copy and the row would vanish.
void CQVAbstractList::AddToFilterCopies(TQVListElement* element) {
  if (FSearchActive) FSearchCopy.push_back(element);
  if (FCriteriaActive) FCriteriaCopy.push_back(element);
}

void CQVAbstractList::AfterShrink() {
  // The index stays put, so the cursor lands on the row after the removed one; if the last row
  // went, it moves to the new last row.
  FMainCursor = FMainCursor < 0 ? -1 : Clamp(FMainCursor, GetCount());
  if (FVisible.empty()) {
    FMainCursor = FNextCursor = -1;
    ClearSortIndicator();
  }
}

int CQVAbstractList::SetUserTags(int a, int b) {
  FUserTags[0] = a;
  FUserTags[1] = b;
  return 1;
}

// -1 clears the cursor. Any other negative index means the first row, one past the end means the
// last, and an empty list gives -1.
void CQVAbstractList::SetMainCursor(int index) { FMainCursor = index == -1 ? -1 : Clamp(std::max(index, 0), GetCount()); }

void CQVAbstractList::SetNextCursor(int index) { FNextCursor = index == -1 ? -1 : Clamp(std::max(index, 0), GetCount()); }

TQVListElement* CQVAbstractList::GetElement(int index) const {
  return index >= 0 && index < GetCount() ? FVisible[index] : nullptr;
}

// With a bad index or column, out keeps what it held.
void CQVAbstractList::GetElementText(int index, int column, wxString& out) const {
  const TQVListElement* e = GetElement(index);
  if (e && column >= 0 && column < kListColumnCount) out = e->GetText(column);
}

void CQVAbstractList::GetElementCopy(int index, TQVListElement& out) const {
  if (const TQVListElement* e = GetElement(index)) out = *e;
}

// Overwrites the row object in place, so filter copies and cursors that refer to it stay valid.
// The filters and the sort are not applied again.
void CQVAbstractList::SetElement(int index, const TQVListElement& element) {
  TQVListElement* e = GetElement(index);
  if (!e || e == &element) return;
  // The selected count and the total follow the row's new flag and length.
  FSelectedCount += (element.FSelected != 0) - (e->FSelected != 0);
  AddToTotal(*e, -1);
  *e = element;
  AddToTotal(*e, +1);
}

void CQVAbstractList::SwapElements(int a, int b) {
  if (GetElement(a) && GetElement(b)) std::swap(FVisible[a], FVisible[b]);
}

int CQVAbstractList::FindElementByPath(const wxString& path) const {
  // Compared in the rows' stored form, without a toolkit string per row.
  std::string wanted;
  // The comparison is exact, case included, and the first of several equal paths wins.
  AppendRowTextBytes(wanted, path);
  for (int i = 0; i < GetCount(); ++i)
    if (FVisible[i]->GetTextUtf8(kColumnFileName) == wanted) return i;
  return -1;
}

void CQVAbstractList::ResetIterator(int selectedOnly) {
  FIterSelectedOnly = selectedOnly;
  FIterPosition = 0;
}

// Walks the visible rows from the position set by ResetIterator. The bound is checked on each
// call, so a list that shrank in between simply ends the walk; at the end out is null.
int CQVAbstractList::GetNextElement(TQVListElement*& out) {
  while (FIterPosition < FVisible.size()) {
    TQVListElement* e = FVisible[FIterPosition++];
    if (!FIterSelectedOnly || e->FSelected) {
      out = e;
      return 1;
    }
  }
  out = nullptr;
  return 0;
}

void CQVAbstractList::SelectElement(int index, int mode) {
  const int i = Resolve(index);
  if (i < 0) return;
  TQVListElement* e = FVisible[i];
  // Mode -1 toggles, 1 selects, anything else unselects. Leaving early when nothing changes keeps
  // the selected count exact.
  const int selected = mode == -1 ? !e->FSelected : mode == 1;
  if (selected == (e->FSelected != 0)) return;
  e->FSelected = selected;
  FSelectedCount += selected ? 1 : -1;
}

void CQVAbstractList::SelectRange(int first, int last, int mode) {
  // Needed because SelectElement takes -1 as the main cursor. A last of -1 means the end of the
  // list.
  if (first < 0) first = 0;
  if (last == -1) last = GetCount() - 1;
  for (int i = first; i <= last && i < GetCount(); ++i) SelectElement(i, mode);
}

// The argument is inverted: 0 selects, non-zero unselects. Rows hidden by a filter keep their
// flag.
void CQVAbstractList::SelectAll(int unselect) {
  for (TQVListElement* e : FVisible) e->FSelected = unselect ? 0 : 1;
  FSelectedCount = unselect ? 0 : GetCount();
}

int CQVAbstractList::GetFirstSelected() const {
  for (int i = 0; i < GetCount(); ++i)
    if (FVisible[i]->FSelected) return i;
  return -1;
}

int CQVAbstractList::GetLastSelected() const {
  for (int i = GetCount() - 1; i >= 0; --i)
    if (FVisible[i]->FSelected) return i;
  return -1;
}

void CQVAbstractList::SetHighlight(int value, int index) {
  // A selection takes precedence: index is used only when no row is selected.
  if (FSelectedCount > 0) {
    for (TQVListElement* e : FVisible)
      if (e->FSelected) e->FHighlight = value;
    return;
  }
  const int i = Resolve(index);
  if (i >= 0) FVisible[i]->FHighlight = value;
}

int CQVAbstractList::GetHighlight(int index) const {
  const int i = Resolve(index);
  return i >= 0 ? FVisible[i]->FHighlight : -1;
}

// Takes ownership of the row. A negative position or one at or past the end appends. The next
// cursor stays on its row (5 becomes 6 for an insert at 3). The row is shown without asking the
// filters, unlike in AppendBuiltElement, and the selected count is the caller's task.
void CQVAbstractList::InsertAt(TQVListElement* element, int position) {
  if (position < 0 || position >= GetCount()) {
    FVisible.push_back(element);
  } else {
    FVisible.insert(FVisible.begin() + position, element);
    if (FNextCursor >= position) ++FNextCursor;
  }
  AddToFilterCopies(element);
  AddToTotal(*element, +1);
  ClearSortIndicator();
}

void CQVAbstractList::InsertElement(const TQVListElement& element, int position, const wxString& singer) {
  auto* copy = new TQVListElement(element);
  copy->SetSinger(singer);
  if (copy->FSelected) ++FSelectedCount;
  InsertAt(copy, position);
}

void CQVAbstractList::InsertElementFromFields(const wxString columns[kListColumnCount], int genre1, int genre2,
                                              int genre3, int position, int isExplicit, int isNew,
                                              const wxString& editionText, int fade, const TQVClipDisplay* clip,
                                              const wxString& singer) {
  auto* e = new TQVListElement;
  // Starts at 1: the text of the number column is not taken from the caller.
  for (int i = 1; i < kListColumnCount; ++i) e->SetText(i, columns[i]);
  e->FGenreIds[0] = genre1;
  e->FGenreIds[1] = genre2;
  e->FGenreIds[2] = genre3;
  e->FMediaType = GetMediaType(e->GetPath());
  e->FIsNew = isNew;
  e->FExplicit = isExplicit;
  e->FFade = fade;
  e->SetEditionText(editionText);
  e->SetSinger(singer);
  e->FHighlight = -1;
  if (clip) {
    e->FClipValues = clip->FValues;
    e->FRowColour = clip->FColour;
  }
  wxString name;
  GetFullFileName(e->GetPath(), name);
  TQVSongRecord record;
  // The song database is looked up by file name, not by full path, and its tempo and duration
  // replace the caller's texts. Without a record the given texts stay.
  if (GetSongRecord(name, record)) {
    e->SetText(kColumnBPM, FormatBPMText(record.FBpm));
    e->FLengthMs = record.FDurationMs;
    e->SetTimeText(record.FDurationMs);
  }
  InsertAt(e, position);
}

// Takes ownership of the row and passes it through the filters in the order they were applied. The
// outer copy always receives it, or it would be lost when the filter is cleared; the search copy
// receives it only if the criteria accept it, because that copy is the criteria's result.
void CQVAbstractList::AppendBuiltElement(TQVListElement* element, const wxString& singer) {
  if (!element) return;
  element->SetSinger(singer);
  bool shown = true;
  if (FCriteriaActive) {
    FCriteriaCopy.push_back(element);
    shown = MatchesCriteria(*element);
    if (shown && FSearchActive) {
      FSearchCopy.push_back(element);
      shown = MatchesSearch(*element);
    }
  } else if (FSearchActive) {
    FSearchCopy.push_back(element);
    shown = MatchesSearch(*element);
  }
  if (shown) {
    FVisible.push_back(element);
    AddToTotal(*element, +1);
    // The selected count covers visible rows only, so a row hidden by a filter is not counted.
    if (element->FSelected) ++FSelectedCount;
  }
  ClearSortIndicator();
}

void CQVAbstractList::RemoveElement(int index, int deleteFile) {
  // While a search across lists shows other lists' rows, those rows are only
  // taken out of this view: their lists own them (and their files).
  const bool across = FSearchActive && FSearchAcrossLists;
  RowSet mine;
  // Content() holds exactly this list's own rows, so membership in the set tells them from rows of
  // other lists.
  if (across) mine.insert(Content().begin(), Content().end());
  auto owned = [&](const TQVListElement* e) { return !across || mine.count(e) != 0; };

  // Any selection is removed as a whole and index is ignored; only without one does index (-1 for
  // the main cursor) decide.
  if (FSelectedCount > 0) {
    RowSet gone;
    std::vector<TQVListElement*> doomed;
    for (TQVListElement* e : FVisible) {
      if (!e->FSelected) continue;
      gone.insert(e);
      AddToTotal(*e, -1);
      // A row of another list leaves the view and the total, but neither its object nor its file
      // is touched.
      if (!owned(e)) continue;
      if (deleteFile) QVFileSystem::RemoveFile(e->GetPath());
      doomed.push_back(e);
    }
    // The pointers leave the view and the copies before DeleteOwned frees the rows, so no vector
    // is left with a dangling pointer.
    EraseRows(FVisible, gone);
    RemoveFromFilterCopies(RowSet(doomed.begin(), doomed.end()));
    FSelectedCount = 0;
    DeleteOwned(doomed);
    FMainCursor = FNextCursor = -1;
    if (FVisible.empty()) ClearSortIndicator();
    return;
  }

  const int i = Resolve(index);
  if (i < 0) return;
  TQVListElement* e = FVisible[i];
  const int count = GetCount();
  // The next cursor moves down if it lay after the removed row, or on it when it was the last: of
  // 5 rows, 4 becomes 3. Otherwise it keeps its index and so points at the following row. Removing
  // the only row gives -1.
  if (FNextCursor > i || (FNextCursor == i && i == count - 1)) --FNextCursor;
  const bool own = owned(e);
  if (own) RemoveFromFilterCopies(RowSet{e});
  AddToTotal(*e, -1);
  if (deleteFile && own) QVFileSystem::RemoveFile(e->GetPath());
  FVisible.erase(FVisible.begin() + i);
  if (own) DeleteOwned({e});
  AfterShrink();
}

int CQVAbstractList::RemoveMissingFiles() {
  const bool across = FSearchActive && FSearchAcrossLists;
  RowSet mine;
  if (across) mine.insert(Content().begin(), Content().end());
  RowSet gone;
  std::vector<TQVListElement*> doomed;
  for (TQVListElement* e : FVisible) {
    const wxString& path = e->GetPath();
    // Paths ending in "$" are audio-CD tracks, not files on disk, and are never taken as missing.
    if (path.EndsWith("$") || QVFileSystem::IsRegularFile(ToUtf8(path).c_str())) continue;
    gone.insert(e);
    AddToTotal(*e, -1);
    if (!across || mine.count(e)) doomed.push_back(e);
  }
  if (gone.empty()) return 0;
  // Has to run before DeleteOwned, because it reads the selected flags of the rows that go.
  UnlinkVisible(gone);
  RemoveFromFilterCopies(RowSet(doomed.begin(), doomed.end()));
  DeleteOwned(doomed);
  AfterShrink();
  // Counts the rows taken out of the view, including those of other lists that were not deleted.
  return static_cast<int>(gone.size());
}

void CQVAbstractList::Clear() {
  std::vector<TQVListElement*> doomed;
  // Content() is the one vector that holds each owned row exactly once. The others repeat its rows
  // or hold rows of other lists, so they are emptied without deleting. The filters stay active and
  // apply to rows that arrive later.
  doomed.swap(Content());
  FVisible.clear();
  FSearchCopy.clear();
  FCriteriaCopy.clear();
  DeleteOwned(doomed);
  FTotal = 0.0;
  FMainCursor = FNextCursor = -1;
  FSelectedCount = 0;
  FIterPosition = 0;
  ClearSortIndicator();
}

void CQVAbstractList::MoveElementUp() {
  const int m = FMainCursor;
  if (m < 1 || m >= GetCount()) return;
  // Only the view's order changes; the copy behind an active filter keeps its own, which returns
  // when the filter is cleared. The next cursor follows its row if it is one of the two exchanged.
  std::swap(FVisible[m], FVisible[m - 1]);
  FMainCursor = m - 1;
  if (FNextCursor == m)
    FNextCursor = m - 1;
  else if (FNextCursor == m - 1)
    FNextCursor = m;
  ClearSortIndicator();
}

void CQVAbstractList::MoveElementDown() {
  const int m = FMainCursor;
  if (m < 0 || m + 1 >= GetCount()) return;
  std::swap(FVisible[m], FVisible[m + 1]);
  FMainCursor = m + 1;
  if (FNextCursor == m + 1)
    FNextCursor = m;
  else if (FNextCursor == m)
    FNextCursor = m + 1;
  ClearSortIndicator();
}

void CQVAbstractList::MoveElementToTop() {
  const int m = FMainCursor;
  if (m < 1 || m >= GetCount()) return;
  // Brings row m to the front and shifts the rows before it down by one: A B C D with m = 2
  // becomes C A B D, so a next cursor on A goes from 0 to 1.
  std::rotate(FVisible.begin(), FVisible.begin() + m, FVisible.begin() + m + 1);
  FMainCursor = 0;
  if (FNextCursor == m)
    FNextCursor = 0;
  else if (FNextCursor >= 0 && FNextCursor < m)
    ++FNextCursor;
  ClearSortIndicator();
}

void CQVAbstractList::MoveElementToBottom() {
  const int m = FMainCursor;
  const int count = GetCount();
  if (m < 0 || m + 1 >= count) return;
  // The mirror case: A B C D with m = 1 becomes A C D B, and a next cursor on D goes from 3 to 2.
  std::rotate(FVisible.begin() + m, FVisible.begin() + m + 1, FVisible.end());
  FMainCursor = count - 1;
  if (FNextCursor == m)
    FNextCursor = count - 1;
  else if (FNextCursor > m)
    --FNextCursor;
  ClearSortIndicator();
}

// Builds the row's lower-cased search text once and keeps it in the row's cache; code that changes
// a row's texts has to invalidate it. The letters put before tempo, key and year let a search word
// aim at one of them: "y1999" finds the year, "b12" a tempo that begins with 12.
const std::wstring& ListSearchText(const TQVListElement& element) {
  TQVTextCache::Texts& cache = element.FTextCache.Use();
  if (!cache.FSearchValid) {
    std::wstring& text = cache.FSearchText;
    text.clear();
    for (int column : {kColumnArtist, kColumnTitle, kColumnAlbum, kColumnComment, kColumnGenre})
      AppendLower(text, element.GetText(column));
    text += L" b";
    AppendLower(text, element.GetText(kColumnBPM));
    text += L" k";
    AppendLower(text, element.GetText(kColumnKey));
    text += L" y";
    AppendLower(text, element.GetText(kColumnYear));
    cache.FSearchValid = true;
  }
  return cache.FSearchText;
}

int CQVAbstractList::MatchesSearch(const TQVListElement& element) const {
  // A search text that is empty or just blanks lets every row through.
  if (!FSearchActive || FSearchWords.empty() || FSearchLower.empty()) return 1;
  // The search "new" accepts rows flagged as new at once; other rows can still match it by their
  // text.
  if (FSearchNew && element.FIsNew) return 1;
  const std::wstring& text = ListSearchText(element);
  for (const std::wstring& word : FSearchWords)
    if (text.find(word) == std::wstring::npos) return 0;
  return 1;
}

int CQVAbstractList::MatchesCriteria(const TQVListElement& element) const {
  if (!FCriteriaActive) return 1;
  if (FCriteriaMediaType >= 0 && FCriteriaMediaType != element.FMediaType) return 0;
  if (FCriteriaNewOnly && !element.FIsNew) return 0;
  // A limit of 0 or less is off. A row without a readable year has -1 here, so it fails a lower
  // limit but passes when only an upper one is set. The tempo below works the same way.
  if (FCriteriaYearFrom > 0 || FCriteriaYearTo > 0) {
    const int year = ReadInteger(element.GetText(kColumnYear));
    if (FCriteriaYearFrom > 0 && year < FCriteriaYearFrom) return 0;
    if (FCriteriaYearTo > 0 && year > FCriteriaYearTo) return 0;
  }
  if (FCriteriaBpmFrom > 0 || FCriteriaBpmTo > 0) {
    const double bpm = ReadDecimal(element.GetText(kColumnBPM));
    if (FCriteriaBpmFrom > 0 && bpm < FCriteriaBpmFrom) return 0;
    if (FCriteriaBpmTo > 0 && bpm > FCriteriaBpmTo) return 0;
  }
  if (!FCriteriaArtist.empty() && FCriteriaArtist != element.GetText(kColumnArtist)) return 0;
  if (!FCriteriaAlbum.empty() && FCriteriaAlbum != element.GetText(kColumnAlbum)) return 0;
  if (FCriteriaGenres.empty()) return 1;
  // One of the row's three genres in the wanted set is enough.
  for (int id : element.FGenreIds)
    if (std::find(FCriteriaGenres.begin(), FCriteriaGenres.end(), id) != FCriteriaGenres.end()) return 1;
  return 0;
}

void CQVAbstractList::SetSearchFilter(const wxString& text, int acrossLists, const TQVListSlot* slots,
                                      int slotCount, int leftOutSlot) {
  FSearchParamText = text;
  FSearchAcrossLists = acrossLists;
  // Only the pointer is kept, so the slots must outlive the search: the criteria filter functions
  // apply it again from these stored parameters.
  FSearchSlots = slots;
  FSearchSlotCount = slotCount;
  FSearchLeftOutSlot = leftOutSlot;
  // Copy and cursors are saved only when the search starts. A changed search text therefore
  // filters the whole set again and not the previous result.
  if (!FSearchActive) {
    FSavedMainCursor = FMainCursor;
    FSavedNextCursor = FNextCursor;
    FSearchCopy = FVisible;
  }
  FVisible.clear();
  FSearchActive = 1;
  ApplySearch();
}

void CQVAbstractList::ApplySearch() {
  wxString trimmed = FSearchParamText;
  trimmed.Trim(true).Trim(false);
  FSearchLower = LowerForSearch(trimmed);
  FSearchWords.clear();
  size_t at = 0;
  while (at < FSearchLower.size() && static_cast<int>(FSearchWords.size()) < kSearchWordLimit) {
    const size_t start = FSearchLower.find_first_not_of(L' ', at);
    if (start == std::wstring::npos) break;
    // Without a further blank find returns npos, which min turns into the end of the text. "abba
    // live" gives the words at 0 to 4 and 6 to 10; runs of blanks make no empty words.
    const size_t end = std::min(FSearchLower.find(L' ', start), FSearchLower.size());
    FSearchWords.push_back(FSearchLower.substr(start, end - start));
    at = end;
  }
  // The whole text has to be "new"; "new order" is an ordinary search for two words.
  FSearchNew = FSearchLower == L"new";

  if (!FSearchAcrossLists) {
    for (TQVListElement* e : FSearchCopy)
      if (MatchesSearch(*e)) FVisible.push_back(e);
  } else if (FSearchSlots) {
    for (int slot = 0; slot < FSearchSlotCount; ++slot) {
      const CQVAbstractList* list = FSearchSlots[slot].FList;
      if (slot == FSearchLeftOutSlot || !list) continue;
      // Other lists contribute all the rows they own, even those their own filters hide. For this
      // list the copy is read, since FVisible is the vector being filled. This list's criteria are
      // applied to foreign rows too.
      const auto& content = list == this ? FSearchCopy : list->Content();
      for (TQVListElement* e : content)
        if (MatchesSearch(*e) && MatchesCriteria(*e)) FVisible.push_back(e);
    }
  }
  // The old indices mean nothing in the new result; ClearSearchFilter brings back the saved ones.
  FMainCursor = FNextCursor = -1;
  FIterPosition = 0;
  RecountSelected();
  RecomputeTotal();
}

// Returns 1 if a search was active. The search parameters stay stored, so a caller can start the
// same search again.
int CQVAbstractList::ClearSearchFilter() {
  if (!FSearchActive) return 0;
  FSearchActive = 0;
  FVisible.swap(FSearchCopy);
  FSearchCopy.clear();
  // Rows may have been removed during the search, so the saved cursors are limited to the present
  // count.
  FMainCursor = FSavedMainCursor == -1 ? -1 : Clamp(std::max(FSavedMainCursor, 0), GetCount());
  FNextCursor = FSavedNextCursor == -1 ? -1 : Clamp(std::max(FSavedNextCursor, 0), GetCount());
  FIterPosition = 0;
  RecountSelected();
  RecomputeTotal();
  return 1;
}

void CQVAbstractList::SetCriteriaFilter(const int* genres, int mediaType, int yearFrom, int yearTo, int bpmFrom,
                                        int bpmTo, const wxString& artist, const wxString& album, int newOnly) {
  // The search has to come off first: FVisible is then free of search results and of other lists'
  // rows, and may be copied below as the full set.
  const bool hadSearch = ClearSearchFilter() != 0;
  FCriteriaGenres.clear();
  // The genre ids end at the first negative one or at the limit; a null pointer means no genre
  // condition.
  for (int i = 0; genres && i < kCriteriaGenreLimit && genres[i] >= 0; ++i) FCriteriaGenres.push_back(genres[i]);
  FCriteriaMediaType = mediaType;
  FCriteriaYearFrom = yearFrom;
  FCriteriaYearTo = yearTo;
  FCriteriaBpmFrom = bpmFrom;
  FCriteriaBpmTo = bpmTo;
  FCriteriaArtist = artist;
  FCriteriaAlbum = album;
  FCriteriaNewOnly = newOnly;

  // Copied only when no criteria are active yet. Otherwise the copy already holds the full set and
  // FVisible just a part of it.
  if (!FCriteriaActive) FCriteriaCopy = FVisible;
  FVisible.clear();
  FCriteriaActive = 1;
  for (TQVListElement* e : FCriteriaCopy)
    if (MatchesCriteria(*e)) FVisible.push_back(e);
  FMainCursor = FNextCursor = -1;
  FIterPosition = 0;
  // The text is passed as a copy because SetSearchFilter assigns to the very member it came from.
  if (hadSearch) SetSearchFilter(wxString(FSearchParamText), FSearchAcrossLists, FSearchSlots, FSearchSlotCount,
                                 FSearchLeftOutSlot);
  RecountSelected();
  RecomputeTotal();
}

void CQVAbstractList::ClearCriteriaFilter() {
  if (!FCriteriaActive) return;
  // Same order as when setting: the search lies on top of the criteria, so it is lifted first and
  // applied afresh to the full list.
  const bool hadSearch = ClearSearchFilter() != 0;
  FCriteriaActive = 0;
  FVisible.swap(FCriteriaCopy);
  FCriteriaCopy.clear();
  FIterPosition = 0;
  if (hadSearch) SetSearchFilter(wxString(FSearchParamText), FSearchAcrossLists, FSearchSlots, FSearchSlotCount,
                                 FSearchLeftOutSlot);
  RecountSelected();
  RecomputeTotal();
}

void CQVAbstractList::SortByColumn(int column, int ascending) {
  if (FVisible.empty() || column < 0 || column >= FColumnCount) return;
  if (FSortColumn >= 0) FColumns[FSortColumn].FSortIndicator = 0;
  // The cursors are remembered as bits on the rows, which survive the reordering. A row under both
  // cursors carries 3.
  if (Resolve(FMainCursor) >= 0) FVisible[FMainCursor]->FSortMarks |= 1;
  if (FNextCursor >= 0 && FNextCursor < GetCount()) FVisible[FNextCursor]->FSortMarks |= 2;
  FMainCursor = FNextCursor = -1;
  FSortColumn = column;
  FSortDirection = ascending ? 1 : -1;

  // One key per row, kept with the row until its texts change: a sort
  // compares ready keys, and equal keys keep their order both ways. The
  // number column is not kept: the view rewrites it as it paints.
  const size_t n = FVisible.size();
  const bool plain = CollationIsPlain();
  const int collation = CollationGeneration();
  std::vector<const std::wstring*> keys(n);
  // Sized in advance and never grown, so the pointers taken into it stay valid.
  std::vector<std::wstring> ownKeys(column == kColumnNumber ? n : 0);
  for (size_t i = 0; i < n; ++i) {
    const TQVListElement& e = *FVisible[i];
    if (column == kColumnNumber) {
      ownKeys[i] = SortKey(e.GetText(column), plain);
      keys[i] = &ownKeys[i];
      continue;
    }
    TQVTextCache::Texts& cache = e.FTextCache.Use();
    if (cache.FSortColumn != column || cache.FSortCollation != collation) {
      cache.FSortKey = SortKey(e.GetText(column), plain);
      cache.FSortColumn = column;
      cache.FSortCollation = collation;
    }
    keys[i] = &cache.FSortKey;
  }
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  const int direction = FSortDirection;
  // Sorts indices and not rows. Descending flips the sign of the comparison instead of reversing
  // the result, which is what keeps equal keys in their order.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return keys[a]->compare(*keys[b]) * direction < 0; });
  std::vector<TQVListElement*> sorted(n);
  for (size_t i = 0; i < n; ++i) sorted[i] = FVisible[order[i]];
  FVisible.swap(sorted);
  FColumns[column].FSortIndicator = ascending ? 1 : 2;

  // Finds the cursors again by their marks and clears the marks for the next sort.
  for (size_t i = 0; i < n; ++i) {
    TQVListElement* e = FVisible[i];
    if (e->FSortMarks & 1) FMainCursor = static_cast<int>(i);
    if (e->FSortMarks & 2) FNextCursor = static_cast<int>(i);
    e->FSortMarks = 0;
  }
  FIterPosition = 0;
}

void CQVAbstractList::ClearSortIndicator() {
  if (FSortColumn < 0) return;
  FColumns[FSortColumn].FSortIndicator = 0;
  FSortColumn = -1;
}

void CQVAbstractList::Shuffle() {
  const size_t n = FVisible.size();
  // The shared list engine, so a test's seed fixes the order.
  for (size_t i = 1; i < n; ++i) std::swap(FVisible[i], FVisible[PickListIndex(static_cast<int>(i) + 1)]);
  FIterPosition = 0;
}

void CQVAbstractList::CopyFrom(const CQVAbstractList* source, int deleteOwn) {
  // Must precede ClearCriteriaFilter, which would otherwise apply a still active search again.
  // Both filters go even if source is null.
  ClearSearchFilter();
  ClearCriteriaFilter();
  if (!source) return;
  // Copies are made before anything of ours goes, so copying a list onto
  // itself loses nothing.
  std::vector<TQVListElement*> copies;
  copies.reserve(source->Content().size());
  for (const TQVListElement* e : source->Content()) copies.push_back(new TQVListElement(*e));
  const int overrideDuration = source->FOverrideDuration;
  const int shuffleOnLoad = source->FShuffleOnLoad;
  if (deleteOwn) {
    std::vector<TQVListElement*> doomed;
    doomed.swap(FVisible);
    DeleteOwned(doomed);
  }
  // Without deleteOwn the copies are appended to the present rows; copying a list onto itself then
  // doubles it.
  FVisible.insert(FVisible.end(), copies.begin(), copies.end());
  FOverrideDuration = overrideDuration;
  FShuffleOnLoad = shuffleOnLoad;
  FMainCursor = FNextCursor = -1;
  FIterPosition = 0;
  RecountSelected();
  RecomputeTotal();
  ClearSortIndicator();
}

// Falls back on the database when the row has no length. The value found is not stored in the row.
int CQVAbstractList::GetElementDuration(const TQVListElement& element) const {
  if (element.FLengthMs > 0) return element.FLengthMs;
  wxString name;
  GetFullFileName(element.GetPath(), name);
  TQVSongRecord record;
  if (GetSongRecord(name, record) && record.FDurationMs > 0) return record.FDurationMs;
  return 0;
}

void CQVAbstractList::RecomputeTotal() {
  FTotal = 0.0;
  for (const TQVListElement* e : FVisible) FTotal += GetElementDuration(*e);
}

void CQVAbstractList::UpdateSongInfo(const wxString& fileName, float bpm, int durationMs, int loaded,
                                     const char* keyName) {
  // A scratch row that formats the time and tempo texts once for all matching rows.
  TQVListElement texts;
  texts.SetTimeText(durationMs);
  texts.SetBPMText(bpm > 1.0f ? bpm : 0.0f);
  // An empty key name, or one starting with a blank or "-", counts as no key and leaves the rows'
  // key texts alone.
  const bool setKey = keyName && keyName[0] != '\0' && keyName[0] != ' ' && keyName[0] != '-';
  wxString key;
  if (setKey) WxFromUTF8(key, keyName);
  // Every row's file name would be a costly split: rows whose path does not
  // even contain the name (without a trailing dot) cannot match.
  wxString stem = fileName;
  if (stem.EndsWith(".")) stem.RemoveLast();
  // Looked for in the rows' stored bytes: each character has one byte form.
  std::string stemBytes;
  AppendRowTextBytes(stemBytes, stem);

  // Updates one row if its file name is exactly the given one. A tempo of 1 or less, a duration of
  // 0 or less and a loaded of -1 each leave their field unchanged; the key is written only along
  // with a duration.
  auto update = [&](TQVListElement* e) -> bool {
    if (e->GetTextUtf8(kColumnFileName).find(stemBytes) == std::string_view::npos) return false;
    wxString name;
    GetFullFileName(e->GetPath(), name);
    if (name != fileName) return false;
    if (bpm > 1.0f) e->SetText(kColumnBPM, texts.GetText(kColumnBPM));
    if (durationMs > 0) {
      e->FLengthMs = durationMs;
      e->SetText(kColumnTime, texts.GetText(kColumnTime));
      if (setKey) e->SetText(kColumnKey, key);
    }
    if (loaded != -1) e->FLoaded = loaded;
    e->InvalidateTextCache();
    return true;
  };
  for (TQVListElement* e : FVisible) {
    // Read before update overwrites the length, so the total moves by the difference. Only visible
    // rows count towards it.
    const int previous = Length(*e);
    if (update(e) && durationMs > 0) FTotal += durationMs - previous;
  }
  // Rows hidden by a filter need the new values too. A row that is also visible is updated twice,
  // to the same values.
  if (FSearchActive)
    for (TQVListElement* e : FSearchCopy) update(e);
  if (FCriteriaActive)
    for (TQVListElement* e : FCriteriaCopy) update(e);
}

void CQVAbstractList::SetScheduleTexts(int overlapMs, int startOffsetMs) {
  const time_t now = std::time(nullptr);
  long long offset = startOffsetMs;
  for (TQVListElement* e : FVisible) {
    const time_t at = now + static_cast<time_t>(std::llround(offset / 1000.0));
    struct tm local;
    localtime_r(&at, &local);
    e->SetAuxText(wxString::Format(" [sched. %.2d:%.2d]", local.tm_hour, local.tm_min));
    // Each song starts overlapMs before the previous one ends: after a song of 180000 ms with an
    // overlap of 10000, the next is set 170 seconds later.
    offset += GetElementDuration(*e) - overlapMs;
  }
}

// The loader is made on first use, so a list that never loads in the background has none. It
// shares the tag reader's lock with AddFile.
CQVListLoader& CQVAbstractList::Loader() {
  if (!FLoader) FLoader = std::make_unique<CQVListLoader>(FAbort, *FTagReader, FTagReaderLock);
  return *FLoader;
}

void CQVAbstractList::StartLoader() { Loader().Start(); }

int CQVAbstractList::IsScanningFolders(int* songs) const {
  // Set first, so the caller gets a valid 0 even when there is no loader.
  if (songs) *songs = 0;
  return FLoader ? FLoader->IsScanning(songs) : 0;
}

void CQVAbstractList::StopFolderScans() {
  if (FLoader) FLoader->StopScans();
}

void CQVAbstractList::AddFile(const wxString& path, int readTags, const wxString& singer) {
  // Reading tags is left to the loader, and the row appears only after CollectLoaderResults.
  // Without tags the row is built here and is in the list on return.
  if (readTags) {
    auto request = std::make_unique<TQVListRequest>();
    request->FKind = kListRequestFile;
    request->FReadTags = readTags;
    request->FPath = path;
    Loader().Queue(std::move(request));  // a full ring drops it
    StartLoader();
    return;
  }
  auto element = std::make_unique<TQVListElement>();
  int built;
  {
    // The loader may be using the same tag reader. The lock covers only the building of the row,
    // not its insertion.
    const std::lock_guard<std::mutex> hold(FTagReaderLock);
    built = BuildListElement(path, element.get(), 0, FTagReader.get());
  }
  // release hands the row to the list; if building failed, the unique_ptr frees it.
  if (built) AppendBuiltElement(element.release(), singer);
}

void CQVAbstractList::AddFolder(const wxString& path, int recursive, int readTags) {
  // Only a single folder without tag reading is handled at once; anything else goes to the loader.
  if (recursive || readTags) {
    auto request = std::make_unique<TQVListRequest>();
    request->FKind = recursive ? kListRequestFolderTree : kListRequestFolder;
    request->FReadTags = readTags;
    request->FPath = path;
    Loader().Queue(std::move(request));
    StartLoader();
    return;
  }
  std::vector<wxString> files, copies;
  if (!ListFolderForScan(path, &files, nullptr, &copies)) return;
  RemoveStaleTagEditCopies(copies);
  for (const wxString& file : files) AddFile(file, 0, wxString());
}

void CQVAbstractList::ScanFolder(const wxString& path, int recursive, int readTags) {
  Loader().ScanFolder(path, recursive, readTags);
}

// Drains the finished rows and takes ownership of each. Returns 1 if any arrived, but 0 once the
// abort flag is set, even though rows taken before that stay in the list.
int CQVAbstractList::CollectLoaderResults() {
  if (!FLoader) return 0;
  int arrived = 0;
  while (!FAbort.load()) {
    TQVListElement* element = FLoader->TakeResult();
    if (!element) break;
    AppendBuiltElement(element, wxString());
    arrived = 1;
  }
  return FAbort.load() ? 0 : arrived;
}
