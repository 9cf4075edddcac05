/*
 * Shows a picture turned about its centre over a fixed background, and turns mouse drags into
 * frame counts. LoadFromXml prepares both pixel surfaces, SetPlayPosition sets angle and speed and
 * redraws, and Draw composes the two with cairo before copying the result to the control's bitmap.
 * A drag does not change the angle itself: it reports frames through OnAltPressCallback, and the
 * picture moves when SetPlayPosition is called again.
 */
#include "skin/controls/CSpecialWheel.h"

#include <cairo.h>

#include <cmath>

#include "common/MathHelpers.h"
#include "common/QVAttributeBag.h"
#include "skin/windows/SkinPicturePixels.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

struct CSpecialWheel::Pixels {
  SkinComposition composition;  // surface A over the background
  SkinPixelSurface platter;     // surface B, premultiplied
};

CSpecialWheel::CSpecialWheel(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY) {}

CSpecialWheel::~CSpecialWheel() = default;

void CSpecialWheel::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  const int size = bag->GetInt("size", -1);
  if (size >= 1 && (bag->GetInt("width", -1) == -1 || bag->GetInt("height", -1) == -1)) {
    // The skin's element keeps its own attributes; the size fills in a copy.
    QVAttributeBag sized(*bag);
    // Only the missing side is filled in: size 200 with width 150 gives 150 x 200.
    if (sized.GetInt("width", -1) == -1) sized.SetInt("width", size);
    if (sized.GetInt("height", -1) == -1) sized.SetInt("height", size);
    QVCustomControl::LoadFromXml(&sized);
  } else {
    QVCustomControl::LoadFromXml(bag);
  }
  FUpX = bag->GetInt("upx", bag->GetInt("posx", -1));
  FUpY = bag->GetInt("upy", bag->GetInt("posy", -1));
  FWheelX = bag->GetInt("transparentwheelx", FUpX);
  FWheelY = bag->GetInt("transparentwheely", FUpY);
  FPressed = 0;
  FHover = 0;

  // Surfaces of the former size are dropped first; a control without area keeps none, and Draw
  // then does nothing.
  FPixels.reset();
  if (FWidth >= 1 && FHeight >= 1) {
    auto pixels = std::make_unique<Pixels>();
    pixels->composition.Load(FUpX, FUpY, FWidth, FHeight);
    pixels->platter.Create(FWidth, FHeight);
    // The platter's transparency comes from the decoded picture: the back
    // buffer is a bitmap at screen depth and has no alpha channel.
    ReadSkinPictureWithAlpha(FWheelX, FWheelY, FWidth, FHeight, pixels->platter.Data());
    // Cairo has to be told of pixels written directly to its surface before it uses them as a
    // source.
    cairo_surface_mark_dirty(pixels->platter.Surface());
    FPixels = std::move(pixels);
  }
  FinishLoad();
}

void CSpecialWheel::Draw() {
  if (!FIsDrawable || !FPixels || !FBitmap.IsOk()) return;
  Pixels& p = *FPixels;
  cairo_t* cr = p.composition.Begin();
  const double cx = p.composition.Width() / 2.0;
  const double cy = p.composition.Height() / 2.0;
  cairo_identity_matrix(cr);
  // Moves the centre to the origin, rotates and moves back; without the two translations the
  // picture would turn about its top left corner.
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, FAngle * kPi / 180.0);
  cairo_translate(cr, -cx, -cy);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(cr, p.platter.Surface(), 0, 0);
  cairo_paint(cr);
  p.composition.CopyTo(FMemoryDC);
}

void CSpecialWheel::SetPlayPosition(double seconds, int turnsPerMinute) {
  // A speed of 33 stands for 33 1/3: 60 seconds give 33.33 turns, and 120 degrees remain after the
  // whole turns are taken off.
  const double turns = turnsPerMinute == 33 ? seconds / 60.0 * 100.0 / 3.0
                                            : seconds / 60.0 * turnsPerMinute;
  // Rounding turns - 0.5 acts as a floor, also below zero: -0.25 turns gives -1 and an angle of
  // 270. An exact whole turn may give 360 instead of 0, which looks the same.
  const float whole = std::nearbyint(static_cast<float>(turns - 0.5));
  FAngle = (turns - whole) * 360.0;
  FSpeed = turnsPerMinute;
  if (!FIsDrawable) return;
  Draw();
  Refresh(false);
}

int CSpecialWheel::FramesForTurn(double degrees) const {
  // A speed of 0 or less has no frames per degree; it turns as 33 1/3.
  const double frames = FSpeed == 33 || FSpeed <= 0 ? degrees / 6.0 * 3.0 / 100.0 * 44100.0
                                                    : degrees / 6.0 / FSpeed * 44100.0;
  return static_cast<int>(std::nearbyint(frames));
}

void CSpecialWheel::Release(int deck) {
  if (!FCaptureLost) ReleaseMouseSafely();
  FPressed = 0;
  FCaptureLost = 0;
  CallBack(OnReleaseCallback, 0, deck);
}

void CSpecialWheel::HandleInput(QVInputEvent event) {
  if (!FIsDrawable) return;
  const int x = event.x;
  const int y = event.y;
  switch (event.kind) {
    case 0:
      if (event.button != 1) break;
      CaptureMouseSafely();
      FPressed = 1;
      FCaptureLost = 0;  // a loss before this press says nothing about this capture
      FTouchAngle = GetAngle(FWidth * 0.5, FHeight * 0.5, x, y, 1);
      CallBack(OnPressCallback, 0, event.deck);
      break;
    case 5: {
      if (!FPressed) break;
      const double a = GetAngle(FWidth * 0.5, FHeight * 0.5, x, y, 1);
      double d = FTouchAngle - a;
      // Takes the short way round across the 0 mark: from 350 to 10 the difference 340 becomes
      // -20.
      if (d > 180.0) d -= 360.0;
      if (d < -180.0) d += 360.0;
      // Updated on every move, so each callback carries only the step since the last one.
      FTouchAngle = a;
      if (OnAltPressCallback)
        OnAltPressCallback(FramesForTurn(d), x, y, event.button, FUserData, event.deck);
      break;
    }
    case 1:
      if (event.button == 1 && FPressed) Release(event.deck);
      break;
    case 3:
    case 4:
      FHover = event.kind == 3 ? 1 : 0;
      Draw();
      Refresh(false);
      break;
    default:
      break;
  }
}

void CSpecialWheel::OnCaptureLost(wxMouseCaptureLostEvent&) {
  FCaptureLost = 1;
  // The event carries no deck, so the control's own is passed on; Release skips the mouse release
  // because the capture is already gone.
  if (FPressed) Release(FOwnDeck);
}
