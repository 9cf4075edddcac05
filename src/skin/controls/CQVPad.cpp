/*
 * Maps a pointer position to a cursor place and two fractions, and reports those through callbacks
 * during a drag. A press takes the mouse capture and starts the drag, moves update it, and Release
 * ends it for both a button-up and a lost capture. Each of these steps moves the cursor first,
 * redraws next and reports last, so a callback finds the pad already up to date.
 */
#include "skin/controls/CQVPad.h"

#include <algorithm>
#include <cmath>

#include "common/QVAttributeBag.h"
#include "skin/windows/SkinPictureCopy.h"

namespace {

// One axis: the cursor's leading edge and its fraction of the travel.
void PlaceOnAxis(int point, int size, int cursorSize, int& lead, float& fraction) {
  // The pointer marks the cursor's centre, held half a cursor away from both edges. With size 100
  // and cursor 20, point 50 gives lead 40 and fraction 0.5; point 95 is held at 90, giving lead 80
  // and fraction 1.
  const int half = cursorSize / 2;
  // The upper limit wins when the cursor does not fit.
  const int centre = std::min(std::max(point, half), size - half);
  lead = centre - half;
  // With size 100 and cursor 21 the lead can reach 80 while the travel is 79, hence the clamp
  // below.
  const int travel = size - cursorSize;
  // An odd cursor reaches one pixel past its travel and a cursor as large as
  // the pad has none: the fraction stays within 0..1 and is 0 without travel.
  fraction = travel > 0 ? std::clamp(static_cast<float>(lead) / static_cast<float>(travel),
                                     0.0f, 1.0f)
                        : 0.0f;
}

}  // namespace

PadCursorPlace PlacePadCursor(int x, int y, int width, int height, int cursorWidth,
                              int cursorHeight) {
  PadCursorPlace place{};
  PlaceOnAxis(x, width, cursorWidth, place.left, place.xFraction);
  PlaceOnAxis(y, height, cursorHeight, place.top, place.yFraction);
  return place;
}

int PadReportValue(float fraction) {
  return static_cast<int>(std::lround(static_cast<double>(fraction) * 1000.0));
}

CQVPad::CQVPad(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY) {}

CQVPad::~CQVPad() = default;

void CQVPad::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  QVCustomControl::LoadFromXml(bag);
  FUpX = ReadPicturePosition(*bag, "upx", bag->GetInt("posx", -1));
  FUpY = ReadPicturePosition(*bag, "upy", bag->GetInt("posy", -1));
  // A skin without over pictures reuses the up ones.
  FOverX = ReadPicturePosition(*bag, "overx", FUpX);
  FOverY = ReadPicturePosition(*bag, "overy", FUpY);
  FCursorWidth = bag->GetInt("cursorwidth", -1);
  FCursorHeight = bag->GetInt("cursorheight", -1);
  FCursorUpX = bag->GetInt("cursorupx", -1);
  FCursorUpY = bag->GetInt("cursorupy", -1);
  FCursorOverX = ReadPicturePosition(*bag, "cursoroverx", FCursorUpX);
  FCursorOverY = ReadPicturePosition(*bag, "cursorovery", FCursorUpY);
  FDragging = 0;
  FHover = 0;
  // Puts a cursor that fits into the top left corner with both fractions 0. It needs the control
  // size and cursor size read above.
  MoveCursor(-1, -1);
  FinishLoad();
}

void CQVPad::MoveCursor(int x, int y) {
  const PadCursorPlace place = PlacePadCursor(x, y, FWidth, FHeight, FCursorWidth, FCursorHeight);
  FCursorLeft = place.left;
  FCursorTop = place.top;
  FXFraction = place.xFraction;
  FYFraction = place.yFraction;
}

void CQVPad::Report(QVPadCallback callback, int phase, int button) const {
  if (callback)
    callback(phase, PadReportValue(FXFraction), PadReportValue(FYFraction), button, FUserData,
             FOwnDeck);
}

void CQVPad::Release(int x, int y, int button) {
  // Ending a drag twice is harmless: the second call finds FDragging at 0 and reports nothing.
  if (!FIsDrawable || !FDragging) return;
  // After a loss the toolkit has already taken the capture away, so there is none to give back.
  if (!FCaptureLost) ReleaseMouseSafely();
  FDragging = 0;
  FCaptureLost = 0;
  MoveCursor(x, y);
  RedrawNow();
  Report(FUpCallback, 0, button);
}

void CQVPad::HandleInput(QVInputEvent event) {
  if (!FIsDrawable) return;
  switch (event.kind) {
    case 0:
      if (event.button != 1) return;
      // A loss reported while idle must not keep this drag's capture.
      FCaptureLost = 0;
      CaptureMouseSafely();
      FDragging = 1;
      MoveCursor(event.x, event.y);
      RedrawNow();
      Report(FDownCallback, 1, 1);
      return;
    case 1:
      if (event.button == 1) Release(event.x, event.y, 1);
      return;
    case 5:
      if (!FDragging) return;
      MoveCursor(event.x, event.y);
      RedrawNow();
      Report(FDragCallback, -1, event.button);
      return;
    case 3:
    case 4:
      FHover = event.kind == 3 ? 1 : 0;
      RedrawNow();
      return;
    default:
      return;
  }
}

void CQVPad::OnCaptureLost(wxMouseCaptureLostEvent&) {
  FCaptureLost = 1;
  // A loss brings no pointer position, so a running drag ends at the top left corner and the up
  // callback gets button 0.
  Release(0, 0, 0);
}

void CQVPad::Draw() {
  if (!FIsDrawable || !FBitmap.IsOk()) return;
  // A drag keeps the over look even when the pointer has left the pad. The cursor is drawn in this
  // branch only; at rest the background stands alone.
  if (FHover || FDragging) {
    if (!CopyFromSkinPicture(FMemoryDC, 0, 0, FWidth, FHeight, FOverX, FOverY)) return;
    CopyFromSkinPicture(FMemoryDC, FCursorLeft, FCursorTop, FCursorWidth, FCursorHeight,
                        FCursorOverX, FCursorOverY);
    return;
  }
  CopyFromSkinPicture(FMemoryDC, 0, 0, FWidth, FHeight, FUpX, FUpY);
}
