#pragma once
// Drag and drop of tracks: the private format that carries a dragged list
// element, the data objects, and the two drop targets that turn a drop of
// files or of list elements into plain callbacks. GUI thread only (the
// toolkit's modal drag loop).
//
// The payload of the private format holds no address. It carries a random
// 64-bit token that names the drag this process is running; the token is
// registered only while that drag runs, and the receiving side takes the
// element and its source view from the registration. A payload from another
// process, from a finished drag or of the wrong length gives no drop.
#include <wx/dataobj.h>
#include <wx/dnd.h>

#include <cstdint>

class CQVPlaylist;
class wxArrayString;
class wxWindow;
struct TQVListElement;

// The format's id string and the payload's size in bytes: token (8, little
// endian), multi (4) and deck (4).
inline constexpr const char* kListElementFormatId = "pexla/listelement";
constexpr int kDragPayloadSize = 16;

struct TQVDragPayload {
  uint64_t token = 0;
  int32_t multi = 0;
  int32_t deck = -1;
};
void WriteDragPayload(const TQVDragPayload& payload, unsigned char out[kDragPayloadSize]);
TQVDragPayload ReadDragPayload(const unsigned char in[kDragPayloadSize]);

// The data object of a dragged element. The dragging side builds it with the
// element (copied); the receiving side's copy is filled by SetData.
class CQVDndObject_TQVListElement : public wxDataObjectSimple {
 public:
  CQVDndObject_TQVListElement(const TQVListElement* element, int multi, CQVPlaylist* source, int deck);
  ~CQVDndObject_TQVListElement() override;
  CQVDndObject_TQVListElement(const CQVDndObject_TQVListElement&) = delete;
  CQVDndObject_TQVListElement& operator=(const CQVDndObject_TQVListElement&) = delete;

  size_t GetDataSize() const override { return kDragPayloadSize; }
  // False without an element or outside this object's running drag.
  bool GetDataHere(void* buffer) const override;
  // False for a null buffer, a length other than 16 or a token that is not
  // the running drag of this process; then nothing is taken.
  bool SetData(size_t length, const void* buffer) override;

  // Draws a fresh token and registers this object as the running drag;
  // EndDrag withdraws it. Registering again replaces an older drag.
  void BeginDrag();
  void EndDrag();
  uint64_t GetToken() const { return FToken; }

  TQVListElement* FElement = nullptr;  // owned copy
  int FMulti = 0;
  CQVPlaylist* FSource = nullptr;
  int FDeck = -1;

 private:
  uint64_t FToken = 0;
};

// File names (preferred) or a list element: the data object of every
// CQVDropTarget.
class CQVDndObject : public wxDataObjectComposite {
 public:
  CQVDndObject();
  wxFileDataObject* FFiles;                // owned by the composite
  CQVDndObject_TQVListElement* FElement;  // owned by the composite
};

// Callbacks; the last two arguments are the target's window and id.
using QVElementDropCallback = void (*)(TQVListElement* element, void* window, int id, int x, int y,
                                       int multi, CQVPlaylist* source);
using QVFilesDropCallback = void (*)(const wxArrayString& names, void* window, int id);
using QVDragCallback = wxDragResult (*)(int x, int y, wxDragResult proposed, void* window, int id);
using QVLeaveCallback = void (*)(int x, int y, void* window, int id);

class CQVDropTarget : public wxDropTarget {
 public:
  CQVDropTarget(void* window, int id);

  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult proposed) override;
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult proposed) override;
  void OnLeave() override;
  bool OnDrop(wxCoord, wxCoord) override { return true; }
  // Fetches the data, then Deliver; a failed fetch is logged and gives no drop.
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult proposed) override;
  // Hands what the data object received to the files or element callback.
  wxDragResult Deliver(int x, int y, wxDragResult proposed);
  CQVDndObject* Data() { return static_cast<CQVDndObject*>(GetDataObject()); }

  QVElementDropCallback FElementCallback = nullptr;
  QVFilesDropCallback FFilesCallback = nullptr;
  QVDragCallback FEnterCallback = nullptr;
  QVDragCallback FDragOverCallback = nullptr;
  QVLeaveCallback FLeaveCallback = nullptr;
  void* FWindow;
  int FId;
};

// Files only: the main window's target.
class MyFileDropTarget : public wxFileDropTarget {
 public:
  MyFileDropTarget(void* window, int id = -1) : FWindow(window), FId(id) {}

  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult proposed) override;
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult proposed) override;
  void OnLeave() override;
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override;

  QVFilesDropCallback FFilesCallback = nullptr;
  QVDragCallback FDragOverCallback = nullptr;
  QVDragCallback FEnterCallback = nullptr;
  QVLeaveCallback FLeaveCallback = nullptr;
  void* FWindow;
  int FId;
};

// Runs a drag of object from window with moving allowed, registered for the
// time of the drag. Returns the toolkit's result (no drop on any failure).
wxDragResult RunListElementDrag(wxWindow* window, CQVDndObject_TQVListElement& object);
