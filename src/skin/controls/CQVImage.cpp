/*
 * Shows one frame of a picture strip and turns mouse events into callbacks. Two pressed flags pair
 * a press with its release: a release is reported only after a press on the image, and the pointer
 * leaving ends both.
 */
#include "skin/controls/CQVImage.h"

#include "common/QVAttributeBag.h"
#include "skin/windows/SkinPictureCopy.h"

CQVImage::CQVImage(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY) {}

CQVImage::~CQVImage() = default;

void CQVImage::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  QVCustomControl::LoadFromXml(bag);
  // Without a frames attribute the count is -1: the image stays on frame 0 and SetFrame accepts no
  // index.
  FFrameCount = bag->GetInt("frames", -1);
  if (FFrame >= FFrameCount) FFrame = 0;
  FUpX = ReadPicturePosition(*bag, "upx", bag->GetInt("posx", -1));
  FUpY = ReadPicturePosition(*bag, "upy", bag->GetInt("posy", -1));
  FLeftPressed = 0;
  FRightPressed = 0;
  FinishLoad();
}

void CQVImage::SetFrame(int frame) {
  // A negative frame would copy from left of the strip.
  if (frame < 0 || frame >= FFrameCount) return;
  FFrame = frame;
  if (FIsDrawable) RedrawNow();
}

void CQVImage::Draw() {
  if (!FIsDrawable || !FBitmap.IsOk()) return;
  // Frame n starts n control widths to the right: with FUpX 100, width 32 and frame 2 the copy
  // starts at 164.
  CopyFromSkinPicture(FMemoryDC, 0, 0, FWidth, FHeight, FUpX + FFrame * FWidth, FUpY);
}

void CQVImage::HandleInput(QVInputEvent event) {
  switch (event.kind) {
    case 0:
      if (event.button == 1) {
        FLeftPressed = 1;
        CallBack(FPressCallback, -1, event.deck);
      } else if (event.button == 3) {
        FRightPressed = 1;
        CallBack(FRightPressCallback, -1, event.deck);
      }
      return;
    case 1:
      if (event.button == 1 && FLeftPressed) {
        FLeftPressed = 0;
        CallBack(FReleaseCallback, -1, event.deck);
      } else if (event.button == 3 && FRightPressed) {
        FRightPressed = 0;
        CallBack(FRightReleaseCallback, -1, event.deck);
      }
      return;
    case 3:
      CallBack(FEnterCallback, -1, event.deck);
      return;
    case 4:
      // Leaving with a button held counts as its release, reported before the leave; the cleared
      // flags keep a later button-up from reporting it again.
      if (FLeftPressed) CallBack(FReleaseCallback, -1, event.deck);
      if (FRightPressed) CallBack(FRightReleaseCallback, -1, event.deck);
      FLeftPressed = 0;
      FRightPressed = 0;
      CallBack(FLeaveCallback, -1, event.deck);
      return;
    default:
      return;
  }
}
