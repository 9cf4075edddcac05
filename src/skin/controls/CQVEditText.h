#pragma once
// Text entry control of the skin: hosts a native one-line field (MyTextCtrl)
// covering the whole control, styled by the skin; the field does the editing
// and reports text, focus and keys to the callbacks the application core
// installs. The control itself draws nothing. GUI thread only.
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

#include "skin/controls/MyTextCtrl.h"
#include "skin/windows/QVCustomControl.h"

class CQVEditText : public QVCustomControl {
 public:
  CQVEditText(wxWindow* parent, int controlId, int deck);
  ~CQVEditText() override;

  void LoadFromXml(QVAttributeBag* bag) override;
  void HandleInput(QVInputEvent event) override;
  void Draw() override;
  // The keyboard focus goes to the field.
  void SetFocus() override;
  // Whether the field has the keyboard focus (shortcuts are off meanwhile).
  bool HasFocus() const override;

  wxString GetText() const;
  // Sets the field's text; the text callback hears of it.
  void SetText(const wxString& text);
  void SetTextCallback(QVTextCallback callback);
  void SetFocusCallback(QVControlCallback callback);
  void SetKeyCallback(QVKeyCallback callback);
  void SetSpecialKeyCallbacks(QVControlCallback enter, QVControlCallback escape,
                              QVControlCallback tab);
  void SetDigitsOnly(int flag);
  // n <= 0: no limit.
  void SetMaxLength(int n);
  MyTextCtrl* GetTextField() const { return FTextField; }

  MyTextCtrl* FTextField = nullptr;  // a child window: the toolkit deletes it
  int FBorderVisible = 0;            // kept; the control draws no border
  int FFontSize = -1;
  wxColour FBackColour;
  wxColour FFontColour;
  wxFont FLabelFont;
  int FAlignment = 0;  // kept; the field is always left-aligned
};
