#pragma once
// Slider and knob of the skin: every fader, knob, position bar and parameter
// control. A linear slider moves a cursor along its longer side over a
// background, with an optional "selected" fill, level overlay (vertical),
// markers and track overview (horizontal); a knob draws a pointer at an angle
// or one frame of a strip. Value, geometry and input live in SliderModel; this
// class reads the skin, draws and calls the callbacks. GUI thread only.
#include <memory>
#include <vector>

#include "skin/windows/QVCustomControl.h"
#include "skin/controls/SliderDrawing.h"
#include "skin/controls/SliderModel.h"

class wxGraphicsContext;

class CQVSlider : public QVCustomControl {
 public:
  CQVSlider(wxWindow* parent, int controlId, int deck);
  ~CQVSlider() override;

  void LoadFromXml(QVAttributeBag* bag) override;
  void HandleInput(QVInputEvent event) override;
  void Draw() override;
  void OnCaptureLost(wxMouseCaptureLostEvent& event) override;
  // Linear sliders: places the cursor for a stored value, draws, refreshes
  // and calls the callbacks.
  virtual void UpdateCursorFromValue(int value, int notify);

  int GetValue() const { return FModel.GetValue(); }
  void SetValue(int value, int notify);
  void SetMin(int minimum);
  void SetMax(int maximum);
  int GetMin() const { return FModel.GetMin(); }
  int GetMax() const { return FModel.GetMax(); }
  // Channel levels in dB; redrawn when the level overlay is on.
  void SetVULevels(float leftDb, float rightDb);
  // Copies the markers; a count of 0 or less, or none, removes them. No redraw.
  void SetMarkers(const QVSliderMarker* markers, int count);
  // Draws the track overview from the deck's stripes (read during the call
  // only), then the control (no refresh).
  void SetWaveform(const float* values, int count);

  const SliderModel& Model() const { return FModel; }
  const SliderLook& Look() const { return FLook; }
  int MarkerCount() const { return static_cast<int>(FMarkers.size()); }
  bool HasOverview() const { return FOverviewBitmap != nullptr; }

  // Callbacks, installed by the application core.
  QVControlCallback OnPressCallback = nullptr;    // after every change of the value
  QVControlCallback OnReleaseCallback = nullptr;  // after a change by the user
  QVControlCallback OnAltPressCallback = nullptr; // a left-button drag ended

 private:
  void Apply(const SliderEffects& effects);

  SliderModel FModel;
  SliderLook FLook;
  SliderOverlayState FOverlay;
  std::vector<QVSliderMarker> FMarkers;
  std::unique_ptr<wxFont> FMarkerFont;
  std::unique_ptr<wxGraphicsContext> FVectorContext;
  std::unique_ptr<wxBitmap> FOverviewBitmap;
  std::unique_ptr<wxMemoryDC> FOverviewDC;
};
