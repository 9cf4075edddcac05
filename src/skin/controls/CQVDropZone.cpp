/*
 * Paints one fixed rectangle of the skin picture over the control's whole area and lets input
 * events pass without effect.
 */
#include "skin/controls/CQVDropZone.h"

#include "common/QVAttributeBag.h"
#include "skin/windows/SkinPictureCopy.h"

CQVDropZone::CQVDropZone(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY) {}

CQVDropZone::~CQVDropZone() = default;

void CQVDropZone::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  QVCustomControl::LoadFromXml(bag);
  // posx and posy are handed over as the fallbacks for upx and upy.
  FPictureX = ReadPicturePosition(*bag, "upx", bag->GetInt("posx", -1));
  FPictureY = ReadPicturePosition(*bag, "upy", bag->GetInt("posy", -1));
  FinishLoad();
}

void CQVDropZone::HandleInput(QVInputEvent) {}

void CQVDropZone::Draw() {
  if (!FIsDrawable || !FBitmap.IsOk()) return;
  CopyFromSkinPicture(FMemoryDC, 0, 0, FWidth, FHeight, FPictureX, FPictureY);
}
