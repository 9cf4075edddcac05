#pragma once
// The model behind every track list: an ordered sequence of rows with two
// cursors, a multi-selection, highlights, a text search and a criteria filter
// that hide rows without losing them, sorting by one column, shuffling,
// moves, the total duration of the shown rows and the column layout the
// playlist view draws. GUI thread only.
//
// Three sequences of row pointers: the visible one (what is shown, addressed
// by index), the search copy (the content before the search, while it is
// active) and the criteria copy (the content before the criteria filter). The
// list owns each row once, in its unfiltered content: the criteria copy while
// that filter is active, else the search copy while a search is active, else
// the visible sequence. A search across lists also shows rows other lists
// own; a list that deletes rows first takes them out of every such search.
#include <wx/colour.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "library/TQVListElement.h"
#include "library/TQVListSlot.h"

class CQVListLoader;
class SongTagInfo;

constexpr int kListColumnSlots = 50;
constexpr int kSearchWordLimit = 8;
constexpr int kCriteriaGenreLimit = 256;
// Longest column text a list file holds, in characters.
constexpr int kListFileTextLimit = 4096;

// One column of the view's layout.
struct TQVListColumn {
  wxString FCaption;
  int32_t FVisible = 1;
  int32_t FMayBeHidden = 1;
  int32_t FNotInMenu = 0;
  int32_t FWidth = 100;
  int32_t FMinWidth = 30;
  int32_t FMaxWidth = 300;
  int32_t FLeft = 0;           // set by each paint of the view
  int32_t FSortIndicator = 0;  // 0 none, 1 ascending, 2 descending
  int32_t FAlignment = 0;      // 0 left, 1 centred, 2 right
};

// The venue edition's values of a row, with its colour.
struct TQVClipDisplay {
  TQVClipValues FValues;
  wxColour FColour;
};

// When a list file was last known to hold a list's document (saved without
// the auxiliary texts): its path and size and time of change, a fingerprint
// of every field the rows write and the root's values. Equal states mean
// the file needs no writing.
struct TQVListFileState {
  wxString FPath;
  uintmax_t FSize = 0;
  int64_t FChangedNs = 0;
  uint64_t FRowsFingerprint = 0;
  std::size_t FRowCount = 0;
  wxString FName;
  wxString FImageFile;
  int32_t FOverrideDuration = 0;
  int32_t FShuffleOnLoad = 0;
  bool operator==(const TQVListFileState&) const = default;
};

class CQVAbstractList {
 public:
  CQVAbstractList();
  ~CQVAbstractList();
  CQVAbstractList(const CQVAbstractList&) = delete;
  CQVAbstractList& operator=(const CQVAbstractList&) = delete;

  void SetName(const wxString& name) { FName = name; }
  const wxString& GetName() const { return FName; }
  void SetImageFile(const wxString& name) { FImageFile = name; }
  const wxString& GetImageFile() const { return FImageFile; }
  int SetUserTags(int a, int b);
  int GetUserTag(int which) const { return FUserTags[which & 1]; }
  // The list's tag reader, shared with its loader: whoever uses it holds
  // GetTagReaderLock from Open to Close.
  SongTagInfo& GetTagReader() { return *FTagReader; }
  std::mutex& GetTagReaderLock() { return FTagReaderLock; }

  int GetCount() const { return static_cast<int>(FVisible.size()); }
  int GetMainCursor() const { return FMainCursor; }
  int GetNextCursor() const { return FNextCursor; }
  // -1 clears the cursor; anything else is clamped to the rows (-1 when empty).
  void SetMainCursor(int index);
  void SetNextCursor(int index);
  int GetSelectedCount() const { return FSelectedCount; }
  double GetTotal() const { return FTotal; }
  int IsSearchActive() const { return FSearchActive; }
  int IsCriteriaActive() const { return FCriteriaActive; }
  int IsSearchAcrossLists() const { return FSearchActive && FSearchAcrossLists; }
  int GetSortColumn() const { return FSortColumn; }
  int GetSortDirection() const { return FSortDirection; }
  // Stores the sort column and direction (1 ascending, -1 descending) as a
  // settings file gives them, without sorting; a column outside the
  // layout becomes -1 (none).
  void SetSortState(int column, int direction) {
    FSortColumn = column >= 0 && column < FColumnCount ? column : -1;
    FSortDirection = direction;
  }
  TQVListColumn& GetColumn(int index) { return FColumns[index]; }
  int GetColumnCount() const { return FColumnCount; }

  // Settings the browser, the list files and the venue edition keep here.
  int32_t FOverrideDuration = 3600;
  int32_t FShuffleOnLoad = 0;
  int32_t FColumnSortingLocked = 0;
  int32_t FColumnSizesLocked = 0;
  int32_t FViewPositions[4] = {-1, -1, -1, -1};
  // Set by the destructor; the loader reads it.
  std::atomic<int> FAbort{0};

  // Rows by index in the visible sequence; out of range: null or nothing.
  TQVListElement* GetElement(int index) const;
  void GetElementText(int index, int column, wxString& out) const;
  void GetElementCopy(int index, TQVListElement& out) const;
  void SetElement(int index, const TQVListElement& element);
  void SwapElements(int a, int b);
  int FindElementByPath(const wxString& path) const;

  void ResetIterator(int selectedOnly);
  int GetNextElement(TQVListElement*& out);

  // index -1: the main cursor; mode 1 select, 0 unselect, -1 toggle.
  void SelectElement(int index, int mode);
  void SelectRange(int first, int last, int mode);
  void SelectAll(int unselect);
  int GetFirstSelected() const;
  int GetLastSelected() const;
  void SetHighlight(int value, int index);
  int GetHighlight(int index) const;

  // A copy of element goes in before position (appended when position is
  // out of range), with its singer text set.
  void InsertElement(const TQVListElement& element, int position, const wxString& singer);
  void InsertElementFromFields(const wxString columns[kListColumnCount], int genre1, int genre2, int genre3,
                               int position, int isExplicit, int isNew, const wxString& editionText, int fade,
                               const TQVClipDisplay* clip, const wxString& singer);
  // Takes ownership of a built row; shown only when it passes the filters.
  void AppendBuiltElement(TQVListElement* element, const wxString& singer);

  // With a selection every selected row goes and the index is ignored.
  void RemoveElement(int index, int deleteFile);
  void RemoveElementAndFile(int index) { RemoveElement(index, 1); }
  int RemoveMissingFiles();
  void Clear();

  void MoveElementUp();
  void MoveElementDown();
  void MoveElementToTop();
  void MoveElementToBottom();

  void SetSearchFilter(const wxString& text, int acrossLists, const TQVListSlot* slots, int slotCount,
                       int leftOutSlot);
  int ClearSearchFilter();
  // genres: up to 256 numbers ended by a negative one; null means any genre.
  void SetCriteriaFilter(const int* genres, int mediaType, int yearFrom, int yearTo, int bpmFrom, int bpmTo,
                         const wxString& artist, const wxString& album, int newOnly);
  void ClearCriteriaFilter();
  int MatchesSearch(const TQVListElement& element) const;
  int MatchesCriteria(const TQVListElement& element) const;

  void SortByColumn(int column, int ascending);
  void ClearSortIndicator();
  void Shuffle();
  void CopyFrom(const CQVAbstractList* source, int deleteOwn);

  void RecomputeTotal();
  int GetElementDuration(const TQVListElement& element) const;
  // keyName: UTF-8 or null.
  void UpdateSongInfo(const wxString& fileName, float bpm, int durationMs, int loaded, const char* keyName);
  void SetScheduleTexts(int overlapMs, int startOffsetMs);

  // Adding files. With readTags a file is built by the list's loader and
  // shows up after a later CollectLoaderResults; without, it is built and
  // appended at once (texts from the file name). A folder with either flag
  // goes to the loader; without, its own files are added at once. Either
  // way the working copies a tag save left behind there are removed.
  void AddFile(const wxString& path, int readTags, const wxString& singer);
  void AddFolder(const wxString& path, int recursive, int readTags);
  // Moves the loader's finished rows into the list (honouring the filters).
  // 1 when at least one arrived; 0 also once the list is being deleted.
  int CollectLoaderResults();
  // Creates and starts the loader once (it is woken on later calls).
  void StartLoader();
  // 1 while folders are queued for or being added by the loader; songs
  // receives the rows their scans have built so far.
  int IsScanningFolders(int* songs) const;
  // Ends the folder scans at their next file and drops the adds queued so
  // far; rows already built still arrive.
  void StopFolderScans();
  // The loader's work on one folder, run on the calling thread (GUI thread:
  // it makes the loader's rings when there are none); the rows still arrive
  // through CollectLoaderResults.
  void ScanFolder(const wxString& path, int recursive, int readTags);

  // List files. The document holds every row of the unfiltered content;
  // texts longer than kListFileTextLimit characters are written cut (the
  // rows keep their whole texts). Saving replaces the file only by a
  // complete new one; 1 when written, else 0 (logged). Without the
  // auxiliary texts, a save to the file the list was read from (laid out as
  // this writer lays it out) or last saved to is skipped while neither the
  // list nor the file changed since: 1 then too.
  int SaveListContents(const wxString& path, int includeAuxText) const;
  // The same document (always with the auxiliary texts) as UTF-8.
  std::string SaveListContentsToMemory() const;

  // Reads a list file, or an M3U playlist (a path ending in ".m3u" or
  // ".m3u8" in any case, read as UTF-8), whose entries go to the loader. 1
  // when the file was read. A list file that cannot be read is set aside only
  // inside the data folder; elsewhere it is left as it is and the user told.
  int LoadListContents(const wxString& path, int clearFirst);

  // The search words in use (lower-cased), for the view and the tests.
  int GetSearchWordCount() const { return static_cast<int>(FSearchWords.size()); }
  const std::wstring& GetSearchWord(int index) const { return FSearchWords[index]; }

 private:
  std::vector<TQVListElement*>& Content();
  const std::vector<TQVListElement*>& Content() const;
  void AddToTotal(const TQVListElement& element, int sign);
  void AddToFilterCopies(TQVListElement* element);
  void RemoveFromFilterCopies(const std::unordered_set<const TQVListElement*>& gone);
  void InsertAt(TQVListElement* element, int position);
  // Takes rows out of the visible sequence; each cursor stays on its row or
  // becomes -1 when its row goes. Selected rows leaving lower the count.
  void UnlinkVisible(const std::unordered_set<const TQVListElement*>& gone);
  // Deletes rows this list owns, after every search across lists has let go
  // of them.
  void DeleteOwned(const std::vector<TQVListElement*>& rows);
  void ForgetForeignRows(const std::unordered_set<const TQVListElement*>& gone);
  void AfterShrink();
  int LoadListFile(const wxString& path, int clearFirst);
  // What the list file at path holds when it is this list's document: the
  // rows' fingerprint and the root's values as they are now.
  TQVListFileState CurrentFileState(const wxString& path) const;
  int LoadM3uFile(const wxString& path);
  CQVListLoader& Loader();
  void ApplySearch();
  void RecountSelected();
  int Resolve(int index) const;

  int32_t FUserTags[2] = {0, 0};
  wxString FName = "list";
  wxString FImageFile = "img";
  std::unique_ptr<SongTagInfo> FTagReader;
  // Held from the opening to the closing of each file read through
  // FTagReader: the loader thread and immediate adds share the reader.
  std::mutex FTagReaderLock;
  // Made by the first queued add.
  std::unique_ptr<CQVListLoader> FLoader;
  int32_t FMainCursor = -1;
  int32_t FNextCursor = 0;
  int32_t FColumnCount = kListColumnCount;
  int32_t FSelectedCount = 0;
  TQVListColumn FColumns[kListColumnSlots];
  std::vector<TQVListElement*> FVisible;
  std::vector<TQVListElement*> FSearchCopy;
  std::vector<TQVListElement*> FCriteriaCopy;
  int32_t FSortColumn = -1;
  int32_t FSortDirection = 1;
  int32_t FSearchActive = 0;
  int32_t FCriteriaActive = 0;
  int32_t FSavedMainCursor = -1;
  int32_t FSavedNextCursor = -1;
  // The last search, kept for applying it again.
  wxString FSearchParamText;
  const TQVListSlot* FSearchSlots = nullptr;
  int32_t FSearchAcrossLists = 0;
  int32_t FSearchSlotCount = 0;
  int32_t FSearchLeftOutSlot = -1;
  double FTotal = 0.0;
  // The last criteria.
  std::vector<int> FCriteriaGenres;
  int32_t FCriteriaMediaType = -1;
  int32_t FCriteriaYearFrom = 0;
  int32_t FCriteriaYearTo = 0;
  int32_t FCriteriaBpmFrom = 0;
  int32_t FCriteriaBpmTo = 0;
  wxString FCriteriaArtist;
  wxString FCriteriaAlbum;
  int32_t FCriteriaNewOnly = 0;
  // The parsed search.
  std::wstring FSearchLower;
  std::vector<std::wstring> FSearchWords;
  int32_t FSearchNew = 0;
  int32_t FIterSelectedOnly = 0;
  size_t FIterPosition = 0;
  // The list file known to hold this list's document; set by a load and by
  // a save, which only a fully equal state lets skip.
  mutable std::optional<TQVListFileState> FFileState;
};

// A ".zrl" list file as read, before any list takes it: the root's
// attributes and the song rows. Made by ReadListFile on any thread; handed
// whole to the thread that loads the list.
struct TQVListFileContents {
  bool parsed = false;  // the file opened and parsed to its end
  bool sawRoot = false;
  bool rootIsList = false;
  wxString imageFile;
  int overrideDurationFound = 0;
  int overrideDuration = -1;
  int shuffleOnLoad = -1;
  std::vector<std::unique_ptr<TQVListElement>> rows;
  // Laid out as this program writes a list (version, root attributes and
  // each song's attributes in the writer's order, no auxiliary texts), so
  // that writing the rows read gives the same document; with the root's
  // name and the file's size and time of change before the read.
  bool asWritten = true;
  wxString name;
  long long declaredRows = -1;
  uintmax_t size = 0;
  int64_t changedNs = 0;
};
// Reads the list file at utf8Path; touches nothing but the file.
std::unique_ptr<TQVListFileContents> ReadListFile(const std::string& utf8Path);

// A small ordered list of (name, number) pairs.
struct TQVNamedNumber {
  wxString FName;
  int FNumber = 0;
};
using QVNameList = std::vector<TQVNamedNumber>;
// Appends (name trimmed at the right, number) unless the name has one
// character or less or is already in the list (exact comparison).
void AddUniqueName(QVNameList& list, const wxString& name, int number);

// The lower-cased form the search uses: simple case mapping, independent of
// the user's locale.
std::wstring LowerForSearch(const wxString& text);
// The text a search looks in: artist, title, album, comment and genre
// joined, then " b" BPM, " k" key and " y" year, lower-cased; kept with the
// row until its texts change.
const std::wstring& ListSearchText(const TQVListElement& element);
// The sort key of a text: lower-cased as for the search, then transformed
// for the collation of the current C library locale (LC_COLLATE), so that
// comparing keys is a case-insensitive, locale-aware comparison of the texts.
// In the "C" locale that is code-point order.
std::wstring ListSortKey(const wxString& text);
