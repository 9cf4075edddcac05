/*
 * Turns toolkit mouse, key and focus events into input records, and repaints by copying a bitmap
 * drawn beforehand. State changes follow one pattern: Draw renews the bitmap, then Refresh asks
 * for a paint, and PaintInto adds the learn overlay before the copy. A subclass loads in order:
 * LoadFromXml sets the geometry and a new bitmap, the subclass reads its own attributes, and
 * FinishLoad makes the control visible. Learn mode turns presses into taking the focus, and the
 * focus handlers move the learn target, one (id, deck) pair shared by the controls.
 */
#include "skin/windows/QVCustomControl.h"

#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/pen.h>

#include <cstdio>
#include <cstring>

#include "common/QVAttributeBag.h"
#include "skin/vocabulary/KeyNames.h"
#include "skin/windows/QVBaseWindow.h"
#include "skin/windows/SkinCoreHooks.h"
#include "skin/drawing/SkinFonts.h"

wxIMPLEMENT_ABSTRACT_CLASS(QVCustomControl, wxControl);

// clang-format off
wxBEGIN_EVENT_TABLE(QVCustomControl, wxControl)
  EVT_PAINT(QVCustomControl::OnPaint)
  EVT_ERASE_BACKGROUND(QVCustomControl::OnEraseBackground)
  EVT_LEFT_DOWN(QVCustomControl::OnMouse)
  EVT_LEFT_UP(QVCustomControl::OnMouse)
  EVT_LEFT_DCLICK(QVCustomControl::OnMouse)
  EVT_MIDDLE_DOWN(QVCustomControl::OnMouse)
  EVT_MIDDLE_UP(QVCustomControl::OnMouse)
  EVT_MIDDLE_DCLICK(QVCustomControl::OnMouse)
  EVT_RIGHT_DOWN(QVCustomControl::OnMouse)
  EVT_RIGHT_UP(QVCustomControl::OnMouse)
  EVT_RIGHT_DCLICK(QVCustomControl::OnMouse)
  EVT_MOTION(QVCustomControl::OnMouse)
  EVT_ENTER_WINDOW(QVCustomControl::OnMouse)
  EVT_LEAVE_WINDOW(QVCustomControl::OnMouse)
  EVT_MOUSEWHEEL(QVCustomControl::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(QVCustomControl::OnMouseCaptureLost)
  EVT_CHAR(QVCustomControl::OnChar)
  EVT_SET_FOCUS(QVCustomControl::OnSetFocus)
  EVT_KILL_FOCUS(QVCustomControl::OnKillFocus)
wxEND_EVENT_TABLE()
// clang-format on

namespace {
// Id and deck together name a control, so both are compared before the target is cleared: the same
// id on two decks counts as two targets.
int g_learnTargetId = -1;
int g_learnTargetDeck = -1;

int ModifiersOf(const wxKeyboardState& state) {
  int modifiers = 0;
  if (state.ControlDown()) modifiers |= kQVModCtrl | kQVModCommand;
  if (state.AltDown()) modifiers |= kQVModAlt;
  if (state.ShiftDown()) modifiers |= kQVModShift;
  if (state.MetaDown()) modifiers |= kQVModMeta;
  return modifiers;
}
}  // namespace

void SetLearnTarget(int controlId, int deck) {
  const TSkinCoreHooks& hooks = GetSkinCoreHooks();
  // Runs while the old target is still stored, so the hook can read it through GetLearnTarget; the
  // key slot reset follows once the new one is in place.
  if (hooks.finishMidiLearnNote) hooks.finishMidiLearnNote();
  g_learnTargetId = controlId;
  g_learnTargetDeck = deck;
  if (hooks.resetLearnKeySlot) hooks.resetLearnKeySlot();
}

void GetLearnTarget(int* controlId, int* deck) {
  if (controlId) *controlId = g_learnTargetId;
  if (deck) *deck = g_learnTargetDeck;
}

void ConvertKeyEvent(const wxKeyEvent& event, int* code, int* modifiers, int upperCase,
                     int* character) {
  const int ch = static_cast<int>(static_cast<unsigned short>(event.GetUnicodeKey()));
  int keyCode = event.GetKeyCode();
  // Keys without a positive key code, and characters above 396, report the character itself:
  // U+0416 gives code 1046. The character was cut to 16 bits before.
  if (keyCode <= 0 || ch > 396) keyCode = ch;
  if (upperCase && keyCode > 26 && keyCode < 256 && keyCode >= 'a' && keyCode <= 'z')
    keyCode -= 'a' - 'A';
  if (code) *code = keyCode;
  if (modifiers) *modifiers = ModifiersOf(event);
  if (character) *character = ch;
}

QVCustomControl::QVCustomControl(wxWindow* parent, int x, int y, int width, int height,
                                 int controlId, int deck, long style, wxWindowID windowId)
    : FWidth(width), FHeight(height), FControlId(controlId), FOwnDeck(deck) {
  // Hidden before it exists, so it never flashes at its first geometry.
  Hide();
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, windowId, wxPoint(x, y), wxSize(width, height),
         style | wxCLIP_CHILDREN | wxBORDER_NONE, wxDefaultValidator, "control");
  char family[] = "small";
  FFont = NewSkinFont(family, 2, 0, 0, 0);
  CreateBitmap();
}

QVCustomControl::~QVCustomControl() {
  // The toolkit asserts when a window is destroyed while it holds the mouse capture.
  ReleaseMouseSafely();
  FMemoryDC.SelectObject(wxNullBitmap);
  delete FFont;
  FFont = nullptr;
}

void QVCustomControl::CreateBitmap() {
  // A bitmap must leave the device context before it is replaced. Until Create succeeds, FBitmap
  // is not IsOk, which PaintInto tests to skip the copy.
  FMemoryDC.SelectObject(wxNullBitmap);
  FBitmap = wxNullBitmap;
  // The toolkit asserts on a bitmap without a size: such a control has none
  // and shows nothing until a skin gives it one.
  if (FWidth < 1 || FHeight < 1) return;
  if (!FBitmap.Create(FWidth, FHeight, 32) || !FBitmap.IsOk()) {
    std::fputs("very big error \n\n", stdout);
    FBitmap = wxNullBitmap;
    return;
  }
  FMemoryDC.SelectObject(FBitmap);
  FMemoryDC.SetBackground(*wxBLACK_BRUSH);
  FMemoryDC.Clear();
}

void QVCustomControl::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  Freeze();
  // A missing attribute leaves -1 in the field, while the window below keeps its current size.
  // Without "width", a window 40 wide stays 40, but FWidth is -1 and CreateBitmap makes no bitmap.
  FWidth = bag->GetInt("width", -1);
  FHeight = bag->GetInt("height", -1);
  FGraphicsMode = bag->GetInt("graphics_mode", -1);
  const wxSize current = GetSize();
  SetSize(FWidth != -1 ? FWidth : current.x, FHeight != -1 ? FHeight : current.y);
  const int posX = bag->GetInt("posx", -1);
  const int posY = bag->GetInt("posy", -1);
  const wxPoint at = GetPosition();
  Move(posX != -1 ? posX : at.x, posY != -1 ? posY : at.y);
  CreateBitmap();
  FLoaded = 1;
  Thaw();
}

void QVCustomControl::HandleInput(QVInputEvent) {}

void QVCustomControl::Draw() {}

void QVCustomControl::OnCaptureLost(wxMouseCaptureLostEvent&) {}

wxVisualAttributes QVCustomControl::GetDefaultAttributes() const {
  static const wxVisualAttributes attributes = wxControl::GetDefaultAttributes();
  return attributes;
}

bool QVCustomControl::SendIdleEvents(wxIdleEvent& event) {
#ifdef __WXGTK__
  // Thousands of leaf controls with nothing owed: the whole pass would only
  // cost time.
  const bool wantsIdle = wxIdleEvent::GetMode() == wxIDLE_PROCESS_ALL || HasExtraStyle(wxWS_EX_PROCESS_IDLE);
  if (!m_showOnIdle && !m_dirtyTabOrder && GetChildren().empty() && !wantsIdle && !wxUpdateUIEvent::CanUpdate(this))
    return false;
#endif
  return wxControl::SendIdleEvents(event);
}

void QVCustomControl::FinishLoad() {
  // PaintInto copies nothing while this is 0. Drawing comes before Show so that the first paint
  // already finds the finished picture.
  FIsDrawable = 1;
  Draw();
  Refresh(false);
  Show();
}

void QVCustomControl::CaptureMouseSafely() {
  if (!HasCapture()) CaptureMouse();
}

void QVCustomControl::ReleaseMouseSafely() {
  if (HasCapture()) ReleaseMouse();
}

void QVCustomControl::SendInput(QVInputEvent event) {
  if (FLearnMode) {
    if (event.kind == 0 || event.kind == 2) SetFocus();
    return;
  }
  HandleInput(event);
}

void QVCustomControl::TriggerFromShortcut(int slot) {
  if (FLearnMode) return;
  // The slot travels in the key word: slot 3 arrives as kind 11, key 3, with the pointer fields at
  // -1.
  HandleInput(QVInputEvent{11, 0, -1, -1, -1, slot, 0, -1, -1, -1, 32, FOwnDeck});
}

void QVCustomControl::RedrawNow() {
  Draw();
  Refresh(false);
}

wxMemoryDC* QVCustomControl::GetSkinDC() { return GetSkinBackBufferDC(); }

void QVCustomControl::SetLearnMode(int on) {
  // A control with something to learn follows `on` either way. One without never enters learn mode
  // here; it only leaves it if it was still on, and then gives up the learn target if it holds it.
  if (FMidiLearnable || FKeySlotCount > 0) {
    FLearnMode = on;
    Draw();
    Refresh(true);
    return;
  }
  if (!FLearnMode) return;
  if (g_learnTargetId == FControlId && g_learnTargetDeck == FOwnDeck) SetLearnTarget(-1, -1);
  FLearnMode = 0;
  Draw();
  Refresh(true);
}

void QVCustomControl::SetKeySlotCount(int count) {
  if (count < 0) count = 0;
  // Keeps the loop and later slot indexes inside the arrays: 12 becomes 10. Slots above a lowered
  // count keep their old contents, but SetKeySlot and GetKeySlot no longer reach them.
  if (count > kQVMaxKeySlots) count = kQVMaxKeySlots;
  FKeySlotCount = count;
  for (int i = 0; i < count; ++i) {
    FKeyCode[i] = 0;
    FKeyModifiers[i] = 0;
    FKeyChar[i] = 32;
  }
}

void QVCustomControl::SetMidiMapping(int channel, int isNote, int number, int toggle) {
  FMidiChannel = channel;
  FMidiIsNote = isNote;
  FMidiNumber = number;
  FMidiToggle = toggle;
  if (FLearnMode) {
    Draw();
    Refresh(true);
  }
}

void QVCustomControl::GetMidiMapping(int* channel, int* isNote, int* number, int* toggle) const {
  if (channel) *channel = FMidiChannel;
  if (isNote) *isNote = FMidiIsNote;
  if (number) *number = FMidiNumber;
  if (toggle) *toggle = FMidiToggle;
}

void QVCustomControl::SetKeySlot(int index, int code, int modifiers, int character) {
  if (index < 0 || index >= FKeySlotCount) return;
  FKeyCode[index] = code;
  FKeyModifiers[index] = modifiers;
  FKeyChar[index] = static_cast<unsigned short>(character);
  if (FLearnMode) {
    Draw();
    Refresh(true);
  }
}

void QVCustomControl::GetKeySlot(int index, int* code, int* modifiers, int* character) const {
  // An index out of range reads as an empty slot, but `character` is not written, so a caller that
  // uses it must set it beforehand.
  if (index < 0 || index >= FKeySlotCount) {
    if (code) *code = 0;
    if (modifiers) *modifiers = 0;
    return;
  }
  if (code) *code = FKeyCode[index];
  if (modifiers) *modifiers = FKeyModifiers[index];
  if (character) *character = FKeyChar[index];
}

void QVCustomControl::SetName(const char* name) {
  if (!name) name = "";
  std::snprintf(FName, sizeof(FName), "%s", name);
}

void QVCustomControl::GetName(char* out, int size) const {
  if (!out || size < 1) return;
  std::snprintf(out, static_cast<size_t>(size), "%s", FName);
}

void QVCustomControl::DrawLearnOverlay() {
  wxMemoryDC& dc = FMemoryDC;
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  if (FLearnSelected == 1) {
    dc.SetPen(wxPen(*wxBLUE, 2, wxPENSTYLE_SOLID));
    dc.DrawRectangle(1, 1, FWidth - 1, FHeight - 1);
  } else {
    dc.SetPen(wxPen(*wxBLUE, 1, wxPENSTYLE_DOT));
    dc.DrawRectangle(0, 0, FWidth, FHeight);
  }
  dc.SetPen(wxNullPen);
  const wxColour oldFore = dc.GetTextForeground();
  const wxColour oldBack = dc.GetTextBackground();
  const int oldMode = dc.GetBackgroundMode();
  dc.SetTextForeground(*wxBLACK);
  dc.SetTextBackground(*wxWHITE);
  dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  if (FFont) dc.SetFont(*FFont);
  int x = 0;
  // x runs along the label row. If "K60" is 20 pixels wide, x becomes 22 and the first key name
  // starts at 23; 15 pixels of key text then move x to 38 and the next name to 39.
  if (FMidiNumber > -1) {
    const wxString text = wxString::Format(FMidiIsNote == 1 ? "K%d" : "C%d", FMidiNumber);
    dc.DrawText(text, 1, 1);
    x = dc.GetTextExtent(text).x + 2;
  }
  for (int i = 0; i < FKeySlotCount; ++i) {
    if (FKeyCode[i] <= 0) continue;
    wxString text;
    GetKeyName(FKeyChar[i], FKeyCode[i], FKeyModifiers[i], text);
    text += " ";
    dc.DrawText(text, x + 1, 1);
    x += dc.GetTextExtent(text).x + 1;
  }
  dc.SetTextForeground(oldFore);
  dc.SetTextBackground(oldBack);
  dc.SetBackgroundMode(oldMode);
}

int QVCustomControl::PaintInto(wxDC& dc, int width, int height) {
  if (!FIsDrawable || !FBitmap.IsOk() || !FMemoryDC.IsOk()) return 0;
  // The overlay goes into the control's own bitmap, not into dc, and stays there until a Draw
  // paints over it. That is why SetLearnMode draws again when the mode changes.
  if (FLearnMode) DrawLearnOverlay();
  dc.Blit(0, 0, width, height, &FMemoryDC, 0, 0, wxCOPY);
  return 1;
}

void QVCustomControl::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);  // the toolkit expects the paint surface opened in every case
  const wxSize size = dc.GetSize();
  PaintInto(dc, size.x, size.y);
}

void QVCustomControl::OnEraseBackground(wxEraseEvent&) {}

void QVCustomControl::OnMouse(wxMouseEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_MOUSEWHEEL) {
    // The main window chooses which control gets the wheel turn, and that control's OnWheel
    // receives it. Screen coordinates are used because the chosen control may not be this one.
    const wxPoint screen = ClientToScreen(event.GetPosition());
    event.SetPosition(screen);
    if (QVBaseWindow* main = GetSkinWindow(0)) main->RouteMouseWheel(event, screen.x, screen.y);
    return;
  }
  const int x = event.GetX();
  const int y = event.GetY();
  const int modifiers = ModifiersOf(event);
  int button = 0;
  switch (event.GetButton()) {
    case wxMOUSE_BTN_LEFT: button = 1; break;
    case wxMOUSE_BTN_MIDDLE: button = 2; break;
    case wxMOUSE_BTN_RIGHT: button = 3; break;
    default: break;
  }
  int kind = -1;
  if (button != 0) {
    if (event.ButtonDClick()) {
      if (FLearnMode) {
        SetFocus();
        return;
      }
      // Without double-click reporting the second press counts as an ordinary one, so fast
      // clicking gives kinds 0, 1, 0, 1 instead of 0, 1, 2, 1.
      kind = FReportDoubleClick == 1 ? 2 : 0;
    } else if (event.ButtonDown()) {
      if (FLearnMode) {
        SetFocus();
        return;
      }
      kind = 0;
    } else if (event.ButtonUp()) {
      if (FLearnMode) return;
      kind = 1;
    }
  } else if (!FLearnMode) {
    // A drag names no changed button, so it arrives as kind 5 with button 0; a subclass must
    // remember the press to know that a button is held.
    if (event.Entering()) kind = 3;
    else if (event.Leaving()) kind = 4;
    else if (event.Moving() || event.Dragging()) kind = 5;
  }
  if (kind < 0) return;
  if (kind >= 3) button = 0;
  HandleInput(QVInputEvent{kind, 0, x, y, button, -1, modifiers, -1, -1, -1, 32, FOwnDeck});
}

void QVCustomControl::OnWheel(wxMouseEvent& event) {
  if (FLearnMode) return;
  int button = 0;
  switch (event.GetButton()) {
    case wxMOUSE_BTN_LEFT: button = 1; break;
    case wxMOUSE_BTN_MIDDLE: button = 2; break;
    case wxMOUSE_BTN_RIGHT: button = 3; break;
    default: break;
  }
  // The signed rotation goes in the status word. Modifiers are reported as 0 even when keys are
  // held, and the position is whatever the event holds after routing.
  HandleInput(QVInputEvent{6, event.GetWheelRotation(), event.GetX(), event.GetY(), button, -1, 0,
                           -1, -1, -1, 32, FOwnDeck});
}

void QVCustomControl::OnMouseCaptureLost(wxMouseCaptureLostEvent& event) { OnCaptureLost(event); }

void QVCustomControl::OnChar(wxKeyEvent& event) {
  // SkinIsLearnMode is asked apart from this control's FLearnMode; either one keeps the key from
  // HandleInput. The event is skipped in every case, so later handlers still get it.
  if (SkinIsLearnMode()) {
    event.Skip();
    return;
  }
  int code = 0;
  int modifiers = 0;
  int character = 32;
  ConvertKeyEvent(event, &code, &modifiers, 0, &character);
  if (!FLearnMode)
    HandleInput(QVInputEvent{9, 0, -1, -1, -1, code, modifiers, -1, -1, -1, character & 0xFFFF,
                             FOwnDeck});
  event.Skip();
}

void QVCustomControl::OnSetFocus(wxFocusEvent& event) {
  if (FLearnMode) SetLearnTarget(FControlId, FOwnDeck);
  // Follows the focus even outside learn mode, so switching learn mode on finds the focused
  // control already marked for the thicker frame.
  FLearnSelected = 1;
  Draw();
  Refresh(true);
  event.Skip();
}

void QVCustomControl::OnKillFocus(wxFocusEvent& event) {
  FLearnSelected = 0;
  // Only the current holder clears the target. If another control has already taken it, losing the
  // focus here leaves that choice alone.
  if (g_learnTargetId == FControlId && g_learnTargetDeck == FOwnDeck) SetLearnTarget(-1, -1);
  Draw();
  Refresh(true);
  event.Skip();
}
