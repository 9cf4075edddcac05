#pragma once
// What the effect parameter panels ask of the three skin controls they are
// made of: value, range and change callback of a slider, state, label and
// callbacks of a button, text of a label. GUI thread only.
#include <wx/string.h>

#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVStaticText.h"

namespace effectpanel {

inline void SetSliderRange(CQVSlider* slider, int minimum, int maximum) {
  slider->SetMax(maximum);
  slider->SetMin(minimum);
}

// The callback user changes reach (the slider's second callback); a value
// set by the program (notify 0) does not call it.
inline void SetSliderChangeCallback(CQVSlider* slider, QVControlCallback callback) {
  slider->OnReleaseCallback = callback;
}

inline void SetSliderValue(CQVSlider* slider, int value, int notify) { slider->SetValue(value, notify); }

inline int GetSliderValue(CQVSlider* slider) { return slider->GetValue(); }

// onRelease 1: the release callback, else the press callback.
inline void SetButtonCallback(CQVButton* button, QVControlCallback callback, int onRelease) {
  if (onRelease)
    button->FReleaseCallback = callback;
  else
    button->FPressCallback = callback;
}

inline void SetButtonState(CQVButton* button, int state, int notify) { button->SetState(state, notify); }

inline int GetButtonState(CQVButton* button) { return button->GetState(); }

inline void SetButtonLabel(CQVButton* button, const char* label) { button->SetLabel(label); }

inline void SetLabelText(CQVStaticText* text, const char* utf8) { text->SetText(utf8); }

}  // namespace effectpanel
