#pragma once
// Drop-down list of the skin: a one-line label showing the selected item and,
// on a click, a popup menu of the items. Choosing an item changes the
// selection between a before and an after callback. Item i (separators
// counted) has the menu id 3000 + i. GUI thread only.
#include <memory>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

#include "skin/windows/QVCustomControl.h"

class wxCommandEvent;
class wxMenu;
struct SkinTextFont;
struct SkinTextGraphics;

constexpr int kDropDownFirstMenuId = 3000;
constexpr int kDropDownLastMenuId = 5000;

// Opens menu at (0, 0) of window. The toolkit's popup runs modally; tests
// install their own and send the menu commands themselves. Null restores the
// toolkit's popup.
using QVPopupMenuHook = void (*)(wxWindow* window, wxMenu* menu);
void SetPopupMenuHook(QVPopupMenuHook hook);

class CQVDropDownList : public QVCustomControl {
 public:
  CQVDropDownList(wxWindow* parent, int controlId, int deck);
  ~CQVDropDownList() override;

  void LoadFromXml(QVAttributeBag* bag) override;
  // A left or right button release opens the menu.
  void HandleInput(QVInputEvent event) override;
  void Draw() override;

  // An empty text appends a separator; both take an index.
  void AddItem(const wxString& text);
  // Removes every item; selection and label stay.
  void ClearItems();
  // Nothing for an index that is no item (or a separator). notify calls the
  // callbacks around the change.
  void SetSelection(int index, int notify);
  int GetSelection() const { return FSelection; }
  int GetItemCount() const { return FItemCount; }
  wxMenu* GetMenu() const { return FMenu.get(); }

  QVControlCallback FBeforeChangeCallback = nullptr;  // (old selection, user data, deck)
  QVControlCallback FAfterChangeCallback = nullptr;   // (new selection, user data, deck)
  int FPictureX = 0;
  int FPictureY = 0;
  int FTransparent = 0;
  int FBorderVisible = 0;
  int FFontSize = -1;
  std::unique_ptr<wxMenu> FMenu;
  int FItemCount = 0;
  int FSelection = -1;
  int FTextOffsetX = 0;
  int FTextOffsetY = 0;
  wxColour FBackColour;
  wxColour FFontColour;
  wxColour FBorderColour{255, 0, 0};
  wxFont FLabelFont;
  wxString FLabel;
  int FAlignment = 0;
  int FHideLabel = 0;
  SkinTextGraphics* FGdiGraphics = nullptr;
  SkinTextFont* FGdiFont = nullptr;

 private:
  // Selects the item of menu id, with or without the callbacks.
  void Select(int menuId, int notify);
  void OnMenu(wxCommandEvent& event);

  wxDECLARE_EVENT_TABLE();
};
