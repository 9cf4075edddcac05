#pragma once
// What the effect parameter panels ask of the three skin controls they are
// made of: value, range and change callback of a slider, state, label and
// callbacks of a button, text of a label. The panels reach the controls only
// through these few functions; each forwards to the control's own operation
// and does nothing on a control class that does not offer it (yet), so the
// panels build, place and wire their controls whatever state the control
// classes are in. GUI thread only.
#include <wx/string.h>

#include "skin/CQVButton.h"
#include "skin/CQVSlider.h"
#include "skin/CQVStaticText.h"

namespace effectpanel {

// Templates, so that an operation a class lacks reads as "not offered".
template <class S>
constexpr bool kHasValue = requires(S* s) { s->GetValue(); };
template <class B>
constexpr bool kHasState = requires(B* b) { b->GetState(); };
// 1 when the slider class keeps a value (the panels' sliders then show it).
constexpr bool kSliderHasValue = kHasValue<CQVSlider>;
constexpr bool kButtonHasState = kHasState<CQVButton>;

template <class S = CQVSlider>
inline void SetSliderRange(S* slider, int minimum, int maximum) {
  if constexpr (requires { slider->SetMax(maximum); slider->SetMin(minimum); }) {
    slider->SetMax(maximum);
    slider->SetMin(minimum);
  }
}

// The callback user changes reach (the slider's second callback); a value
// set by the program (notify 0) does not call it.
template <class S = CQVSlider>
inline void SetSliderChangeCallback(S* slider, QVControlCallback callback) {
  if constexpr (requires { slider->OnReleaseCallback = callback; }) slider->OnReleaseCallback = callback;
}

template <class S = CQVSlider>
inline void SetSliderValue(S* slider, int value, int notify) {
  if constexpr (requires { slider->SetValue(value, notify); }) slider->SetValue(value, notify);
}

// -1 when the slider class keeps no value.
template <class S = CQVSlider>
inline int GetSliderValue(S* slider) {
  if constexpr (kHasValue<S>)
    return slider->GetValue();
  else
    return -1;
}

// onRelease 1: the release callback, else the press callback.
template <class B = CQVButton>
inline void SetButtonCallback(B* button, QVControlCallback callback, int onRelease) {
  if constexpr (requires { button->OnPressCallback = callback; button->OnReleaseCallback = callback; }) {
    if (onRelease)
      button->OnReleaseCallback = callback;
    else
      button->OnPressCallback = callback;
  }
}

template <class B = CQVButton>
inline void SetButtonState(B* button, int state, int notify) {
  if constexpr (requires { button->SetState(state, notify); }) button->SetState(state, notify);
}

template <class B = CQVButton>
inline int GetButtonState(B* button) {
  if constexpr (kHasState<B>)
    return button->GetState();
  else
    return -1;
}

template <class B = CQVButton>
inline void SetButtonLabel(B* button, const char* label) {
  if constexpr (requires { button->SetLabel(label); }) button->SetLabel(label);
}

template <class T = CQVStaticText>
inline void SetLabelText(T* text, const char* utf8) {
  if constexpr (requires { text->SetText(wxString()); })
    text->SetText(wxString::FromUTF8(utf8));
  else if constexpr (requires { text->SetText(utf8); })
    text->SetText(utf8);
}

}  // namespace effectpanel
