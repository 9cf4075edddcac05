/*
 * Paints the control from its unlit picture, then copies one element of the lit picture over it.
 * LoadFromXml reads both picture origins and the element geometry, SetBeatPosition stores a beat
 * and repaints when it changes, and Draw turns the stored beat into an offset. Mouse input only
 * keeps the press and hover flags, which Draw does not read.
 */
#include "skin/controls/CSpecialBeatPos.h"

#include "common/QVAttributeBag.h"
#include "skin/windows/SkinPicturePixels.h"

CSpecialBeatPos::CSpecialBeatPos(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY) {}

void CSpecialBeatPos::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  QVCustomControl::LoadFromXml(bag);
  FUpX = bag->GetInt("upx", bag->GetInt("posx", -1));
  FUpY = bag->GetInt("upy", bag->GetInt("posy", -1));
  FOnX = bag->GetInt("onx", FUpX);
  FOnY = bag->GetInt("ony", FUpY);
  FElementWidth = bag->GetInt("elementwidth", -1);
  if (FElementWidth <= 0) FElementWidth = 1;
  FFirstElementOffset = bag->GetInt("firstelementoffset", -1);
  if (FFirstElementOffset < 0) FFirstElementOffset = 0;
  FHover = 0;
  FPressed = 0;
  FinishLoad();
}

void CSpecialBeatPos::SetBeatPosition(int beat) {
  if (beat == FBeat) return;
  FBeat = beat;
  if (!FIsDrawable) return;
  Draw();
  Refresh(false);
}

void CSpecialBeatPos::Draw() {
  wxMemoryDC* skin = GetLoadedSkinDC();
  if (!FIsDrawable || !skin || !FBitmap.IsOk()) return;
  FMemoryDC.Blit(0, 0, FWidth, FHeight, skin, FUpX, FUpY, wxCOPY);
  if (FBeat < 0 || FBeat > 3) return;
  // The offset moves source and target together, so the element lands on its own place: width 20,
  // offset 4 and beat 2 give p = 44.
  const int p = FElementWidth * FBeat + FFirstElementOffset;
  // Elements run along the longer side; a square control counts as vertical.
  if (FHeight < FWidth)
    FMemoryDC.Blit(p, 0, FElementWidth, FHeight, skin, FOnX + p, FOnY, wxCOPY);
  else
    FMemoryDC.Blit(0, p, FWidth, FElementWidth, skin, FOnX, FOnY + p, wxCOPY);
}

void CSpecialBeatPos::HandleInput(QVInputEvent event) {
  switch (event.kind) {
    case 0:
      if (event.button == 1) {
        CaptureMouseSafely();
        FPressed = 1;
      }
      break;
    case 1:
      if (event.button == 1) {
        ReleaseMouseSafely();
        FPressed = 0;
      }
      break;
    case 3: FHover = 1; break;
    case 4: FHover = 0; break;
    default: break;
  }
}

void CSpecialBeatPos::OnCaptureLost(wxMouseCaptureLostEvent&) {
  FCaptureLost = 1;
  FPressed = 0;
}
