/*
 * Draws a button picture with a turning ring of ticks on top, using a wxDC for the pictures and a
 * graphics context on the same bitmap for the lines. AdvanceRing is the clock: it steps the
 * rotation and the fade, then redraws. HandleInput only sets flags and reports the press and the
 * release; the fade follows the press flag at the next ring step. The context belongs to this
 * class and has to be rebuilt whenever the base loads a new bitmap.
 */
#include "skin/controls/CSpecialLHButton.h"

#include <wx/graphics.h>
#include <wx/pen.h>

#include <cmath>
#include <string>

#include "common/QVAttributeBag.h"
#include "skin/drawing/SkinColours.h"
#include "skin/drawing/SkinControlStyle.h"
#include "skin/drawing/SkinCopies.h"

void TQVRingState::Advance(int state, int pressed) {
  if (pressed) {
    if (fade < kRingFadeSteps) fade = kRingFadeSteps;
  } else if (fade > 0) {
    --fade;
  }
  if (state != lastState) {
    lastState = state;
    rotation = 0.0;
  }
  // Steps of 5.625 degrees: 64 of them reach -360, which is kept; the next gives -365.625 and
  // wraps to -5.625.
  rotation -= kRingStepDegrees;
  if (rotation < -360.0) rotation += 360.0;
}

TQVRingTick GetRingTick(double angle, int radius, int cursorSize, int width, int height) {
  const double theta = angle * M_PI / 180.0;
  const double cx = width * 0.5;
  const double cy = height * 0.5;
  const double inner = radius - cursorSize;
  // Screen y grows downwards, so the sine is subtracted and 90 degrees points up. With a 100 x 100
  // control, radius 40 and cursor size 10, angle 0 runs from (90.5, 50) to (80.5, 50).
  return {cx + radius * std::cos(theta) + 0.5, cy - radius * std::sin(theta),
          cx + inner * std::cos(theta) + 0.5, cy - inner * std::sin(theta)};
}

CSpecialLHButton::CSpecialLHButton(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY) {}

// The context goes before the base class destroys the memory DC it was created from.
CSpecialLHButton::~CSpecialLHButton() { DeleteGraphics(); }

void CSpecialLHButton::DeleteGraphics() {
  delete FGraphics;
  FGraphics = nullptr;
}

void CSpecialLHButton::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  const int size = bag->GetInt("size", -1);
  if (size > 0) {
    // Appended: the element's own width or height is found first.
    const std::string text = std::to_string(size);
    bag->Add("width", text.c_str());
    bag->Add("height", text.c_str());
  }
  // The graphics context draws on the bitmap the base replaces.
  DeleteGraphics();
  QVCustomControl::LoadFromXml(bag);
  // Without a usable bitmap the context stays null, and Draw and DrawRingTick then return early.
  if (FBitmap.IsOk()) FGraphics = wxGraphicsRenderer::GetDefaultRenderer()->CreateContext(FMemoryDC);

  const int posX = bag->GetInt("posx", -1);
  const int posY = bag->GetInt("posy", -1);
  // A value of -1 counts as absent, so positions fall back in a chain: pressed to over, over to
  // up, up to posx or posy. The order of the reads below matters.
  auto read = [bag](const char* name, int fallback) {
    const int value = bag->GetInt(name, -1);
    return value == -1 ? fallback : value;
  };
  FUpX = read("upx", posX);
  FUpY = read("upy", posY);
  FOverX = read("overx", FUpX);
  FOverY = read("overy", FUpY);
  FPressedX = read("pressedx", FOverX);
  FPressedY = read("pressedy", FOverY);
  FPressed = 0;
  FHover = 0;
  FRadius = bag->GetInt("radius", -1);
  FCursorSize = bag->GetInt("cursorsize", -1);
  FCursorColour = ReadSkinColour(*bag, "cursorcolor");
  FTrailColour = ReadSkinColour(*bag, "trailcursorcolor");
  for (int i = 0; i < kRingTrailLength; ++i)
    FTrail[i] = BlendSkinColours(SkinColourOrBlack(FTrailColour), SkinColourOrBlack(FCursorColour),
                                 kRingTrailLength, i);
  // First drawn by the next ring step, enter or leave.
  FIsDrawable = 1;
  Show();
}

void CSpecialLHButton::AdvanceRing(int state) {
  FRing.Advance(state, FPressed);
  RedrawNow();
}

void CSpecialLHButton::Draw() {
  if (!FIsDrawable || FGraphics == nullptr) return;
  wxMemoryDC* skin = GetSkinDC();
  if (skin == nullptr || !skin->IsOk()) return;
  if (FPressed || FRing.fade > 0) {
    // Fade 15 gives alpha 255, the pressed picture alone; fade 8 gives 136 for the pressed and 119
    // for the up picture. The hover picture is used only once the fade has reached 0.
    const int alpha = static_cast<int>(std::rint(FRing.fade * 255.0 / kRingFadeSteps));
    AlphaBlit(FMemoryDC, 0, 0, FWidth, FHeight, *skin, FUpX, FUpY, 255 - alpha);
    AlphaBlit(FMemoryDC, 0, 0, FWidth, FHeight, *skin, FPressedX, FPressedY, alpha);
  } else {
    FMemoryDC.Blit(0, 0, FWidth, FHeight, skin, FHover ? FOverX : FUpX, FHover ? FOverY : FUpY,
                   wxCOPY);
  }
  const wxColour cursor = SkinColourOrBlack(FCursorColour);
  for (int i = 0; i < kRingTickCount; ++i) {
    // Tick 0 sits at the current rotation and the trail covers ticks 0 to 31 from there, so it
    // turns with the ring. State 0 draws all ticks in the cursor colour.
    const wxColour& colour = FRing.lastState != 0 && i < kRingTrailLength ? FTrail[i] : cursor;
    DrawRingTick(i * 360.0 / kRingTickCount + FRing.rotation, FRadius, FCursorSize, colour);
  }
  FGraphics->Flush();
}

void CSpecialLHButton::DrawRingTick(double angle, int radius, int cursorSize,
                                    const wxColour& colour) {
  if (FGraphics == nullptr) return;
  const TQVRingTick tick = GetRingTick(angle, radius, cursorSize, FWidth, FHeight);
  FGraphics->SetPen(wxPen(colour, 2, wxPENSTYLE_SOLID));
  FGraphics->StrokeLine(tick.outerX, tick.outerY, tick.innerX, tick.innerY);
}

void CSpecialLHButton::HandleInput(QVInputEvent event) {
  if (!FIsDrawable) return;
  switch (event.kind) {
    case 0:
      if (event.button != 1) return;
      CaptureMouseSafely();
      FPressed = 1;
      CallBack(FPressCallback, 0, FOwnDeck);
      break;
    case 1:
      // A button-up without an accepted press is ignored, so each release callback has its press.
      if (event.button != 1 || !FPressed) return;
      if (!FCaptureLost) ReleaseMouseSafely();
      FPressed = 0;
      FCaptureLost = 0;
      CallBack(FReleaseCallback, 0, FOwnDeck);
      break;
    case 3:
    case 4:
      FHover = event.kind == 3 ? 1 : 0;
      RedrawNow();
      break;
    default:
      break;
  }
}

void CSpecialLHButton::OnCaptureLost(wxMouseCaptureLostEvent&) {
  FCaptureLost = 1;
  // No button-up can be relied on after a lost capture, so the press ends here with the same
  // callback; clearing FPressed keeps a late button-up from reporting twice.
  if (FIsDrawable && FPressed) {
    FPressed = 0;
    FCaptureLost = 0;
    CallBack(FReleaseCallback, 0, FOwnDeck);
  }
}
