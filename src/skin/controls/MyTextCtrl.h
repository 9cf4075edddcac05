#pragma once
// The native one-line text field a CQVEditText hosts. It reports each change
// of the text, the focus, the Enter, Tab and Escape keys and every other key
// to plain callbacks, and can accept digits only. GUI thread only.
#include <wx/textctrl.h>

#include "skin/windows/QVCustomControl.h"

// (the whole text as UTF-8, 0, the field's user value).
using QVTextCallback = void (*)(const char* text, int value, int userValue);
// Receives a key event instead of the field; it decides whether the field
// sees it (event.Skip()).
using QVKeyCallback = void (*)(wxKeyEvent& event);

class MyTextCtrl : public wxTextCtrl {
 public:
  MyTextCtrl(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& position,
             const wxSize& size, long style, int userValue);

  // n <= 0: no limit.
  void SetMaxLength(int n);
  int GetMaxLength() const { return FMaxLength; }
  void SetDigitsOnly(int flag) { FOnlyDigits = flag; }
  void SetHasFocus(int flag) { FHasFocus = flag; }
  int GetHasFocus() const { return FHasFocus; }

  // The field's key handling, public so the key path can be driven directly.
  void OnChar(wxKeyEvent& event);

  QVTextCallback FTextCallback = nullptr;
  QVControlCallback FFocusCallback = nullptr;   // (1 or 0, 0, -1)
  QVControlCallback FEnterCallback = nullptr;   // (-1, -1, -1)
  QVControlCallback FTabCallback = nullptr;     // (-1, -1, -1)
  QVControlCallback FEscapeCallback = nullptr;  // (-1, -1, -1)
  QVKeyCallback FKeyCallback = nullptr;
  int FUserValue;
  int FHasFocus = 0;
  int FOnlyDigits = 0;
  int FMaxLength = -1;

 private:
  void OnTextChanged(wxCommandEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);

  wxDECLARE_EVENT_TABLE();
};

// Keys that edit or move rather than type: Back, Delete, Shift, Alt, Control,
// Capital, End, Home, the arrows, Select, Insert, PageUp and PageDown.
bool IsTextEditingKey(int keyCode);
