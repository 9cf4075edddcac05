/*
 * Routes the events of the native field to optional callbacks. A key goes first to the callback
 * for Tab, Enter or Escape, then through the digit filter, then to the general key callback; if
 * none of them takes it, Skip hands it to wxTextCtrl.
 */
#include "skin/controls/MyTextCtrl.h"

// clang-format off
wxBEGIN_EVENT_TABLE(MyTextCtrl, wxTextCtrl)
  EVT_CHAR(MyTextCtrl::OnChar)
  EVT_TEXT(wxID_ANY, MyTextCtrl::OnTextChanged)
  EVT_SET_FOCUS(MyTextCtrl::OnSetFocus)
  EVT_KILL_FOCUS(MyTextCtrl::OnKillFocus)
wxEND_EVENT_TABLE()
// clang-format on

bool IsTextEditingKey(int keyCode) {
  switch (keyCode) {
    case WXK_BACK:
    case WXK_DELETE:
    case WXK_SHIFT:
    case WXK_ALT:
    case WXK_CONTROL:
    case WXK_CAPITAL:
    case WXK_END:
    case WXK_HOME:
    case WXK_LEFT:
    case WXK_UP:
    case WXK_RIGHT:
    case WXK_DOWN:
    case WXK_SELECT:
    case WXK_INSERT:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
      return true;
    default:
      return false;
  }
}

MyTextCtrl::MyTextCtrl(wxWindow* parent, wxWindowID id, const wxString& text,
                       const wxPoint& position, const wxSize& size, long style, int userValue)
    : wxTextCtrl(parent, id, text, position, size, style, wxDefaultValidator, "text"),
      FUserValue(userValue) {}

void MyTextCtrl::SetMaxLength(int n) {
  wxTextCtrl::SetMaxLength(n > 0 ? static_cast<unsigned long>(n) : 0);
  FMaxLength = n;
}

void MyTextCtrl::OnChar(wxKeyEvent& event) {
  const int code = event.GetKeyCode();
  QVControlCallback special = nullptr;
  if (code == WXK_TAB) special = FTabCallback;
  else if (code == WXK_RETURN) special = FEnterCallback;
  else if (code == WXK_ESCAPE) special = FEscapeCallback;
  if (special) {
    special(-1, -1, -1);
    return;
  }
  // Tab, Enter and Escape get here when they have no callback; counted as editing keys, they pass
  // the digit filter.
  const bool editing =
      code == WXK_TAB || code == WXK_RETURN || code == WXK_ESCAPE || IsTextEditingKey(code);
  if (FOnlyDigits == 1 && !editing) {
    const wxChar character = event.GetUnicodeKey();
    if (character < '0' || character > '9') return;
  }
  if (FKeyCallback) {
    FKeyCallback(event);
    return;
  }
  event.Skip();
}

void MyTextCtrl::OnTextChanged(wxCommandEvent&) {
  // The UTF-8 buffer is a temporary that dies when this statement ends, so the callback must copy
  // text it wants to keep.
  if (FTextCallback) FTextCallback(GetValue().utf8_str().data(), 0, FUserValue);
}

void MyTextCtrl::OnSetFocus(wxFocusEvent& event) {
  // FHasFocus changes after the callback, so GetHasFocus still gives the old state inside it.
  if (FFocusCallback) FFocusCallback(1, 0, -1);
  FHasFocus = 1;
  event.Skip();
}

void MyTextCtrl::OnKillFocus(wxFocusEvent& event) {
  if (FFocusCallback) FFocusCallback(0, 0, -1);
  FHasFocus = 0;
  event.Skip();
}
