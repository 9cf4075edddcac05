/*
 * Carries a dragged list element through the toolkit as 16 bytes and hands the result of a drop to
 * callbacks. The sending object registers itself in g_running under a fresh token, and SetData on
 * the receiving object copies the element from that registration once the token matches. BeginDrag
 * must therefore come before the toolkit asks for data, and EndDrag after the drop has been
 * handled. On the receiving side OnData fetches the data and Deliver picks the files or the
 * element callback.
 */
#include "library/CQVDropTarget.h"

#include <random>

#include "common/DebugLog.h"
#include "library/TQVListElement.h"

namespace {

// The drag this process runs; token 0 when none.
struct RunningDrag {
  uint64_t token = 0;
  const CQVDndObject_TQVListElement* object = nullptr;
};
RunningDrag g_running;

// Draws again while the result is zero, because zero means no drag both in g_running and in
// FToken.
uint64_t NewToken() {
  static std::random_device device;
  uint64_t token = 0;
  while (token == 0) token = (static_cast<uint64_t>(device()) << 32) ^ device();
  return token;
}

}  // namespace

void WriteDragPayload(const TQVDragPayload& payload, unsigned char out[kDragPayloadSize]) {
  // Shifting fixes the byte order whatever the machine's own: multi 1 is written as 1, 0, 0, 0 and
  // deck -1 as four bytes of 255.
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(payload.token >> (8 * i));
  const auto multi = static_cast<uint32_t>(payload.multi);
  const auto deck = static_cast<uint32_t>(payload.deck);
  for (int i = 0; i < 4; ++i) {
    out[8 + i] = static_cast<unsigned char>(multi >> (8 * i));
    out[12 + i] = static_cast<unsigned char>(deck >> (8 * i));
  }
}

TQVDragPayload ReadDragPayload(const unsigned char in[kDragPayloadSize]) {
  TQVDragPayload payload;
  uint32_t multi = 0, deck = 0;
  for (int i = 0; i < 8; ++i) payload.token |= static_cast<uint64_t>(in[i]) << (8 * i);
  for (int i = 0; i < 4; ++i) {
    multi |= static_cast<uint32_t>(in[8 + i]) << (8 * i);
    deck |= static_cast<uint32_t>(in[12 + i]) << (8 * i);
  }
  payload.multi = static_cast<int32_t>(multi);
  payload.deck = static_cast<int32_t>(deck);
  return payload;
}

CQVDndObject_TQVListElement::CQVDndObject_TQVListElement(const TQVListElement* element, int multi,
                                                         CQVPlaylist* source, int deck)
    : wxDataObjectSimple(wxDataFormat(kListElementFormatId)), FMulti(multi), FSource(source), FDeck(deck) {
  if (element) FElement = new TQVListElement(*element);
}

CQVDndObject_TQVListElement::~CQVDndObject_TQVListElement() {
  // Withdrawn before the element is freed, so g_running is not left pointing at a destroyed
  // object.
  EndDrag();
  delete FElement;
  FElement = nullptr;
  FMulti = 0;
  FSource = nullptr;
  FDeck = -1;
}

void CQVDndObject_TQVListElement::BeginDrag() {
  FToken = NewToken();
  g_running = {FToken, this};
}

void CQVDndObject_TQVListElement::EndDrag() {
  // Compares tokens first, so an object whose registration a newer drag has replaced does not
  // withdraw that newer drag.
  if (FToken != 0 && g_running.token == FToken) g_running = {};
  FToken = 0;
}

bool CQVDndObject_TQVListElement::GetDataHere(void* buffer) const {
  if (!buffer || !FElement || FToken == 0) return false;
  WriteDragPayload({FToken, FMulti, FDeck}, static_cast<unsigned char*>(buffer));
  return true;
}

bool CQVDndObject_TQVListElement::SetData(size_t length, const void* buffer) {
  if (!buffer || length != kDragPayloadSize) return false;
  const TQVDragPayload payload = ReadDragPayload(static_cast<const unsigned char*>(buffer));
  const CQVDndObject_TQVListElement* running = g_running.object;
  // A zero token is refused on its own, since it would equal the token of g_running while no drag
  // runs.
  if (payload.token == 0 || payload.token != g_running.token || !running || !running->FElement) {
    DebugLog("CQVDndObject_TQVListElement::SetData -- refused a list element not dragged by this program");
    return false;
  }
  if (!FElement) FElement = new TQVListElement();
  if (running != this) *FElement = *running->FElement;
  FMulti = payload.multi;
  FSource = running->FSource;
  FDeck = payload.deck;
  return true;
}

CQVDndObject::CQVDndObject() {
  FFiles = new wxFileDataObject();
  FElement = new CQVDndObject_TQVListElement(nullptr, 0, nullptr, -1);
  Add(FFiles, true);
  Add(FElement);
}

CQVDropTarget::CQVDropTarget(void* window, int id) : wxDropTarget(new CQVDndObject()), FWindow(window), FId(id) {}

wxDragResult CQVDropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult proposed) {
  if (FEnterCallback) return FEnterCallback(x, y, proposed, FWindow, FId);
  return OnDragOver(x, y, proposed);
}

wxDragResult CQVDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult proposed) {
  return FDragOverCallback ? FDragOverCallback(x, y, proposed, FWindow, FId) : proposed;
}

void CQVDropTarget::OnLeave() {
  if (FLeaveCallback) FLeaveCallback(-1, -1, FWindow, FId);
}

wxDragResult CQVDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult proposed) {
  if (!GetData()) {
    DebugLog("CQVDropTarget::OnData - failed to get drag and drop data");
    return wxDragNone;
  }
  return Deliver(x, y, proposed);
}

wxDragResult CQVDropTarget::Deliver(int x, int y, wxDragResult proposed) {
  CQVDndObject* data = Data();
  if (data->GetReceivedFormat() == wxDataFormat(wxDF_FILENAME)) {
    const wxArrayString names = data->FFiles->GetFilenames();
    if (FFilesCallback) FFilesCallback(names, FWindow, FId);
    return proposed;
  }
  CQVDndObject_TQVListElement* part = data->FElement;
  // Null until a SetData has succeeded, so an empty element part counts as no drop.
  if (!part->FElement) return wxDragNone;
  // The callback borrows the element; it stays owned by the data object and the next accepted drop
  // overwrites it, so a receiver has to copy what it keeps.
  if (FElementCallback) FElementCallback(part->FElement, FWindow, FId, x, y, part->FMulti, part->FSource);
  return proposed;
}

wxDragResult MyFileDropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult proposed) {
  return FEnterCallback ? FEnterCallback(x, y, proposed, FWindow, FId) : proposed;
}

wxDragResult MyFileDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult proposed) {
  return FDragOverCallback ? FDragOverCallback(x, y, proposed, FWindow, FId) : proposed;
}

void MyFileDropTarget::OnLeave() {
  if (FLeaveCallback) FLeaveCallback(-1, -1, FWindow, FId);
}

bool MyFileDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) {
  if (FFilesCallback) FFilesCallback(names, FWindow, FId);
  return true;
}

wxDragResult RunListElementDrag(wxWindow* window, CQVDndObject_TQVListElement& object) {
  wxDragResult result = wxDragNone;
  // The object must be registered before DoDragDrop, because GetDataHere refuses while FToken is
  // 0. EndDrag stands after the catch, so a thrown failure also withdraws the registration.
  object.BeginDrag();
  try {
    wxDropSource source(object, window);
    result = source.DoDragDrop(wxDrag_AllowMove);
  } catch (...) {
    // A failure inside the toolkit's drag loop ends the drag as dropped nowhere.
    DebugLog("RunListElementDrag -- the drag failed");
    result = wxDragNone;
  }
  object.EndDrag();
  return result;
}
