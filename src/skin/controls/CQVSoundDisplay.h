#pragma once
// Waveform display of a deck (skin control "sounddisplay"): the deck's
// stripes scrolling around the play position over a rectangle of the skin
// picture, with cue line, loop brackets, cursor, zoom boxes, a text line and
// an optional beat-difference bar with beat counter. Mouse input becomes
// scratch and zoom callbacks. Everything it paints per tick goes into pixel
// memory made when the skin loads, and reaches the control's bitmap as one
// copy. GUI thread only.
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>

#include "skin/windows/QVControlCallback6.h"
#include "skin/windows/QVCustomControl.h"
#include "skin/controls/WaveformPainter.h"

typedef struct _cairo_surface cairo_surface_t;


class CQVSoundDisplay : public QVCustomControl {
 public:
  CQVSoundDisplay(wxWindow* parent, int controlId, int deck);
  ~CQVSoundDisplay() override;

  void LoadFromXml(QVAttributeBag* bag) override;
  void HandleInput(QVInputEvent event) override;
  void Draw() override;
  void OnCaptureLost(wxMouseCaptureLostEvent& event) override;

  // Replaces the text line; shown from the next SetDeckState.
  void SetText(const wxString& text);
  // Stored for the beat bar and counter; no redraw.
  void SetBeatInfo(float beatDifference, float phase, int songLength, int position, int beatLength,
                   int beatIndex);
  // Positions in stripes (frames / 100); stripes are read only during this
  // call. stripesGeneration moves whenever their values changed: a state
  // handed over again with the same generation is not drawn again. Draws and
  // refreshes when something shown changed.
  void SetDeckState(const float* stripes, uint32_t stripesGeneration, int position, int count, double speed,
                    int cue, int loopActive, int loopOpen, int loopStart, int loopEnd);

  void SetZoomFactor(int zoom) { FView.zoomFactor = zoom; }
  int GetZoomFactor() const { return FView.zoomFactor; }
  const TQVWaveformView& GetView() const { return FView; }

  QVControlCallback OnPressCallback = nullptr;
  QVControlCallback OnReleaseCallback = nullptr;
  QVControlCallback FUnusedCallback1 = nullptr;
  QVControlCallback FUnusedCallback2 = nullptr;
  QVControlCallback6 OnMouseMoveCallback = nullptr;
  QVControlCallback6 OnMidiControlCallback = nullptr;
  QVControlCallback OnZoomCallback = nullptr;

  wxColour FDataColour, FLoopColour, FCueColour, FCursorColour;
  wxColour FFontColour;
  int FPreviousMidiValue = -1;
  int FPressState = 0;  // 0 none, 1 minus box, 2 plus box, 5 right button
  int FUpX = -1, FUpY = -1;
  int FBeatBarVisible = 0, FBeatBarX = 0, FBeatBarY = 0;
  float FBeatDifference = 0.0f;
  float FBeatPhase = 0.0f;
  int FSongLength = 0, FPlayPosition = 0, FBeatLength = 0;
  int FBeatIndex = 0;
  int FDrawMode = -1;
  int FFontSize = -1;
  int FHideText = 0;
  wxString FText;

 private:
  struct Pixels;  // surfaces, contexts and pixel memory of one load
  void FreePixels();
  // Paints background, waveform, marks, text, beat bar and counter.
  void Compose();
  void RenderTextLayers();

  TQVWaveformView FView;
  wxFont FTextFont;
  std::unique_ptr<Pixels> FPixels;
};
