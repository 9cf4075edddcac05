/*
 * Hosts a native text field inside a skin control and forwards to it. The constructor creates the
 * field hidden; LoadFromXml then sizes it, gives it the skin's font and colours and shows it.
 * Text, limits and callbacks are kept by the field, not here, so the setters write straight into
 * it and do nothing when there is no field. Input and drawing are left empty because the field
 * handles both.
 */
#include "skin/controls/CQVEditText.h"

#include "common/QVAttributeBag.h"
#include "skin/drawing/SkinTextAttributes.h"

CQVEditText::CQVEditText(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, wxWANTS_CHARS, wxID_ANY) {
  // The process flags have the toolkit deliver Enter and Tab to the field as keys; without them
  // they could go to a default button or to focus navigation instead.
  FTextField = new MyTextCtrl(
      this, wxID_ANY, wxEmptyString, wxPoint(0, 0), wxSize(10, 10),
      wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB | wxWANTS_CHARS | wxBORDER_NONE | wxCLIP_CHILDREN,
      deck);
  FTextField->Hide();
  FTextField->SetValue("string");
  FTextField->SetHasFocus(0);
}

CQVEditText::~CQVEditText() = default;

void CQVEditText::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  QVCustomControl::LoadFromXml(bag);
  FBorderVisible = bag->GetBool("bordervisible", 0);
  const SkinTextLook look = ReadSkinTextLook(*bag);
  FAlignment = look.alignment;
  FBackColour = look.back;
  FFontColour = look.fore;
  FFontSize = look.fontSize;
  FLabelFont = look.font;
  FIsDrawable = 1;
  Draw();
  if (!FTextField) {
    Refresh();
    Show();
    return;
  }
  // Frozen so that the resize and the move show as one step.
  FTextField->Freeze();
  const wxSize current = FTextField->GetSize();
  // A size that is not given reads as -1 and keeps the field's present one on that axis: width 200
  // alone changes the width and leaves the height.
  const int width = bag->GetInt("width", -1);
  const int height = bag->GetInt("height", -1);
  FTextField->SetSize(width != -1 ? width : current.x, height != -1 ? height : current.y);
  FTextField->Move(0, 0);
  FTextField->Thaw();
  // Unset colours leave the toolkit's own.
  FTextField->SetDefaultStyle(wxTextAttr(FFontColour, FBackColour, FLabelFont));
  // The native theme could otherwise paint over the skin's colours.
  FTextField->SetThemeEnabled(false);
  if (FLabelFont.IsOk()) FTextField->SetFont(FLabelFont);
  if (FBackColour.IsOk()) {
    FTextField->SetBackgroundStyle(wxBG_STYLE_COLOUR);
    FTextField->SetBackgroundColour(FBackColour);
  }
  if (FFontColour.IsOk()) FTextField->SetForegroundColour(FFontColour);
  Refresh();
  Show();
  FTextField->Refresh();
  FTextField->Show();
}

void CQVEditText::HandleInput(QVInputEvent) {}

void CQVEditText::Draw() {}

void CQVEditText::SetFocus() {
  if (FTextField) FTextField->SetFocus();
  else QVCustomControl::SetFocus();
}

// Asks the flag the field keeps about itself, not the toolkit; without a field the answer is
// false.
bool CQVEditText::HasFocus() const { return FTextField && FTextField->GetHasFocus() == 1; }

wxString CQVEditText::GetText() const { return FTextField ? FTextField->GetValue() : wxString(); }

void CQVEditText::SetText(const wxString& text) {
  // This toolkit's SetValue raises the text event, so the callback hears it.
  if (FTextField) FTextField->SetValue(text);
}

void CQVEditText::SetTextCallback(QVTextCallback callback) {
  if (FTextField) FTextField->FTextCallback = callback;
}

void CQVEditText::SetFocusCallback(QVControlCallback callback) {
  if (FTextField) FTextField->FFocusCallback = callback;
}

void CQVEditText::SetKeyCallback(QVKeyCallback callback) {
  if (FTextField) FTextField->FKeyCallback = callback;
}

void CQVEditText::SetSpecialKeyCallbacks(QVControlCallback enter, QVControlCallback escape,
                                         QVControlCallback tab) {
  if (!FTextField) return;
  FTextField->FEnterCallback = enter;
  FTextField->FEscapeCallback = escape;
  FTextField->FTabCallback = tab;
}

void CQVEditText::SetDigitsOnly(int flag) {
  if (FTextField) FTextField->SetDigitsOnly(flag);
}

void CQVEditText::SetMaxLength(int n) {
  if (FTextField) FTextField->SetMaxLength(n);
}
