#pragma once
// Base class of every skin control. A control paints its whole picture into
// a bitmap of its own (Draw) and a repaint is one copy of that bitmap; toolkit
// mouse, wheel and character events become QVInputEvent records handed to
// HandleInput, the same records the controller layer sends for MIDI messages
// and keyboard shortcuts. The class also carries the learn-mode fields and
// draws the learn overlay. GUI thread only.
#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/dcmemory.h>

class QVAttributeBag;
class wxFont;
class wxDC;

// One input record of twelve words; what each word means depends on kind.
// Kinds: 0 down, 1 up, 2 double click, 3 enter, 4 leave, 5 move or drag,
// 6 wheel, 9 key character, 10 MIDI, 11 keyboard shortcut.
struct QVInputEvent {
  int kind;
  int status;     // wheel rotation (6), MIDI status (10), else 0
  int x;          // pointer x; -1 for keys and shortcuts
  int y;          // pointer y
  int button;     // 1 left, 2 middle, 3 right; 0 without a button
  int key;        // key code (9) or shortcut slot (11), else -1
  int modifiers;  // modifier bits (kQVMod*), MIDI time stamp (10)
  int channel;    // MIDI channel, else -1
  int data1;      // MIDI note or controller number, else -1
  int data2;      // MIDI value 0 to 127, else -1
  int character;  // the key's 16-bit character, else 32
  int deck;       // deck the event acts on
};

// Modifier bits of QVInputEvent::modifiers. Ctrl sets kQVModCtrl | kQVModCommand.
constexpr int kQVModCtrl = 1;
constexpr int kQVModAlt = 2;
constexpr int kQVModShift = 4;
constexpr int kQVModMeta = 8;
constexpr int kQVModCommand = 0x10;

// Every control callback: (value, user data, deck).
using QVControlCallback = void (*)(int value, int userData, int deck);
using QVExtraCallback = void (*)(int controlId, int userData, int deck);

constexpr int kQVMaxKeySlots = 10;
constexpr int kQVControlNameSize = 64;

class QVCustomControl : public wxControl {
 public:
  // Created hidden on parent. A width or height below 1 gives no bitmap.
  QVCustomControl(wxWindow* parent, int x, int y, int width, int height, int controlId, int deck,
                  long style, wxWindowID windowId);
  ~QVCustomControl() override;
  QVCustomControl(const QVCustomControl&) = delete;
  QVCustomControl& operator=(const QVCustomControl&) = delete;

  // Reads "width", "height", "graphics_mode", "posx" and "posy" and recreates
  // the bitmap at the new size. Subclasses call it first, then read their
  // own attributes and end with FinishLoad. A null bag does nothing.
  virtual void LoadFromXml(QVAttributeBag* bag);
  virtual void HandleInput(QVInputEvent event);
  // Paints the current state into FMemoryDC; the base draws nothing.
  virtual void Draw();
  virtual void OnCaptureLost(wxMouseCaptureLostEvent& event);

  // Events from outside the control (MIDI, simulated). In learn mode a
  // press or double click only takes the focus and the rest is dropped.
  void SendInput(QVInputEvent event);
  // Keyboard shortcut of slot fired: kind 11 unless learn mode is on.
  void TriggerFromShortcut(int slot);
  // Draw, then refresh without erasing.
  void RedrawNow();
  // The toolkit's idle pass visits every window after each burst of events;
  // a skin control is visited only while the toolkit still owes it work
  // (a deferred show, its focus order, UI updates) or it has children.
  bool SendIdleEvents(wxIdleEvent& event) override;
  // The theme's colours and font for a control without its own. The
  // toolkit asks the native widget's style anew on every paint and font
  // query; every skin control has the same kind of widget, so the answer
  // is taken once.
  wxVisualAttributes GetDefaultAttributes() const override;
  // Wheel turn that RouteMouseWheel chose this control for.
  void OnWheel(wxMouseEvent& event);

  // The surface holding the skin picture; null before a skin window exists.
  static wxMemoryDC* GetSkinDC();

  void SetUserData(int userData) { FUserData = userData; }
  int GetUserData() const { return FUserData; }
  void SetDoubleClickMode(int report) { FReportDoubleClick = report; }
  void SetLearnMode(int on);
  void SetMidiLearnable(int learnable) { FMidiLearnable = learnable > 0 ? 1 : 0; }
  int GetMidiLearnable() const { return FMidiLearnable; }
  // Counts above 10 are held at 10; the used slots are emptied.
  void SetKeySlotCount(int count);
  int GetKeySlotCount() const { return FKeySlotCount; }
  void SetMidiMapping(int channel, int isNote, int number, int toggle);
  void GetMidiMapping(int* channel, int* isNote, int* number, int* toggle) const;
  void SetKeySlot(int index, int code, int modifiers, int character);
  void GetKeySlot(int index, int* code, int* modifiers, int* character) const;
  void SetExtraCallback(QVExtraCallback callback) { FExtraCallback = callback; }
  // The skin element name. Names longer than 63 characters are cut; null
  // empties the name. GetName copies it into out (size bytes, cut to fit).
  using wxControl::GetName;
  using wxControl::SetName;
  void SetName(const char* name);
  void GetName(char* out, int size) const;
  int IsLoaded() const { return FLoaded; }
  void ClearLoaded() { FLoaded = 0; }
  int GetControlId() const { return FControlId; }
  int GetOwnDeck() const { return FOwnDeck; }

  // Copies the picture (with the learn overlay in learn mode) to dc at
  // (0, 0), width x height; nothing while FIsDrawable is 0 or without a
  // bitmap. Returns 1 when it copied. The paint handler's whole work.
  int PaintInto(wxDC& dc, int width, int height);

  bool AcceptsFocus() const override { return true; }

  // Fields, public like the plain records the owning code reads.
  int FIsDrawable = 0;
  int FWidth;
  int FHeight;
  int FUserData = -1;
  int FReportDoubleClick = 0;
  int FReparentable = 1;
  int FTag[5] = {-1, -1, -1, -1, -1};
  int FControlId;
  int FOwnDeck;
  int FLearnMode = 0;
  int FMidiLearnable = 0;
  int FKeySlotCount = 0;
  int FLearnSelected = 0;
  int FMidiChannel = 0;
  int FMidiIsNote = 0;
  int FMidiNumber = -1;
  int FMidiToggle = 0;
  int FKeyCode[kQVMaxKeySlots] = {};
  int FKeyModifiers[kQVMaxKeySlots] = {};
  unsigned short FKeyChar[kQVMaxKeySlots] = {32, 32, 32, 32, 32, 32, 32, 32, 32, 32};
  wxFont* FFont = nullptr;
  wxDropTarget* FOwnDropTarget = nullptr;  // owned by the window once set
  QVExtraCallback FExtraCallback = nullptr;
  int FGraphicsMode = -1;
  int FLoaded = 0;
  char FName[kQVControlNameSize] = {};
  wxBitmap FBitmap;  // !IsOk() when the control has no usable size
  wxMemoryDC FMemoryDC;

 protected:
  // The end of every subclass's LoadFromXml: drawable, drawn, refreshed, shown.
  void FinishLoad();
  // The (value, user data, deck) call every callback gets; null is skipped.
  void CallBack(QVControlCallback callback, int value, int deck) const {
    if (callback) callback(value, FUserData, deck);
  }
  // Capture and release guarded against the toolkit's mismatch asserts.
  void CaptureMouseSafely();
  void ReleaseMouseSafely();

 private:
  void CreateBitmap();
  void DrawLearnOverlay();
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
  void OnChar(wxKeyEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);

  wxDECLARE_ABSTRACT_CLASS(QVCustomControl);
  wxDECLARE_EVENT_TABLE();
};

// The learn target: the control (id, deck) that the next learned MIDI
// message or key goes to; (-1, -1) when none.
void SetLearnTarget(int controlId, int deck);
void GetLearnTarget(int* controlId, int* deck);

// Key code, modifier bits and character of a toolkit key event. With
// upperCase set, codes of a to z become A to Z.
void ConvertKeyEvent(const wxKeyEvent& event, int* code, int* modifiers, int upperCase,
                     int* character);
