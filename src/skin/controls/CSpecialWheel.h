#pragma once
// Jog wheel of a deck (skin control "sg_wheel"): a platter cut from the skin
// picture with its transparency turns over the background, 33 1/3 turns per
// minute of play position; turning it by hand reports the audio frames the
// turn holds. Pixel memory and surfaces are made when the skin loads; each
// redraw is one copy, one turned paint and one copy into the bitmap. GUI
// thread only.
#include <cstdint>
#include <memory>

#include "skin/windows/QVControlCallback6.h"
#include "skin/windows/QVCustomControl.h"

class CSpecialWheel : public QVCustomControl {
 public:
  CSpecialWheel(wxWindow* parent, int controlId, int deck);
  ~CSpecialWheel() override;

  void LoadFromXml(QVAttributeBag* bag) override;
  void HandleInput(QVInputEvent event) override;
  void Draw() override;
  void OnCaptureLost(wxMouseCaptureLostEvent& event) override;

  // Angle from the play position: turnsPerMinute 33 stands for 33 1/3.
  void SetPlayPosition(double seconds, int turnsPerMinute);
  // Frames of audio that a hand turn of degrees (clockwise positive) holds
  // at the wheel's speed.
  int FramesForTurn(double degrees) const;

  QVControlCallback OnPressCallback = nullptr;
  QVControlCallback OnReleaseCallback = nullptr;
  QVControlCallback6 OnAltPressCallback = nullptr;  // (frames, x, y, button, user data, deck)
  int FCaptureLost = 0;
  int FUpX = -1, FUpY = -1;
  int FWheelX = -1, FWheelY = -1;
  int FPressed = 0;
  int FHover = 0;
  double FAngle = 0.0;
  double FTouchAngle = 0.0;
  int FSpeed = 33;

 private:
  struct Pixels;
  void Release(int deck);

  std::unique_ptr<Pixels> FPixels;
};
