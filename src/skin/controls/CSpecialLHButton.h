#pragma once
// The deck's play button with a progress ring: the skin picture with a ring
// of 64 radial ticks that turns one tick clockwise per GUI tick, its first
// half in a colour trail while the deck plays; a press cross-fades to the
// pressed picture, which fades out over 15 ticks after the release.
// GUI thread only.
#include <wx/colour.h>

#include "skin/windows/QVCustomControl.h"

class wxGraphicsContext;

constexpr int kRingTickCount = 64;
constexpr int kRingTrailLength = 32;
constexpr int kRingFadeSteps = 15;
constexpr double kRingStepDegrees = 360.0 / kRingTickCount;

// Rotation and fade of the ring, one Advance per GUI tick.
struct TQVRingState {
  int lastState = 1;
  int fade = 0;
  double rotation = 0.0;  // degrees, within [-360, 0]

  // Fade held at 15 while pressed, else counts down; a new state starts the
  // rotation again from 0; then one tick clockwise.
  void Advance(int state, int pressed);
};

// The segment of one tick at angle (degrees, counter-clockwise) of a ring of
// outer radius r and tick length c centred on a width x height control.
struct TQVRingTick {
  double outerX;
  double outerY;
  double innerX;
  double innerY;
};
TQVRingTick GetRingTick(double angle, int radius, int cursorSize, int width, int height);

class CSpecialLHButton : public QVCustomControl {
 public:
  CSpecialLHButton(wxWindow* parent, int controlId, int deck);
  ~CSpecialLHButton() override;

  void LoadFromXml(QVAttributeBag* bag) override;
  void HandleInput(QVInputEvent event) override;
  void Draw() override;
  void OnCaptureLost(wxMouseCaptureLostEvent& event) override;

  // One GUI tick with the deck's playing flag as state.
  void AdvanceRing(int state);
  void DrawRingTick(double angle, int radius, int cursorSize, const wxColour& colour);
  const TQVRingState& GetRing() const { return FRing; }

  QVControlCallback FPressCallback = nullptr;
  QVControlCallback FReleaseCallback = nullptr;
  int FCaptureLost = 0;
  int FCursorSize = -1;
  int FRadius = -1;
  wxColour FCursorColour;
  wxColour FTrailColour;
  wxColour FTrail[kRingTrailLength];
  int FUpX = 0;
  int FUpY = 0;
  int FOverX = 0;
  int FOverY = 0;
  int FPressedX = 0;
  int FPressedY = 0;
  int FPressed = 0;
  int FHover = 0;

 private:
  void DeleteGraphics();

  TQVRingState FRing;
  wxGraphicsContext* FGraphics = nullptr;
};
