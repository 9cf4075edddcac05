#pragma once
// A stack of up to ten panels over one rectangle of which one is shown at a
// time: the skin's tab pages. The group owns its pages, which are children
// of the group's parent window. GUI thread only.
#include <wx/object.h>

class QVAttributeBag;
class QVCustomPanel;
class wxWindow;

constexpr int kMaxGroupPages = 10;

class QVCustomGroup : public wxObject {
 public:
  QVCustomGroup(wxWindow* parent, int x, int y, int width, int height, int groupId);
  ~QVCustomGroup() override;
  QVCustomGroup(const QVCustomGroup&) = delete;
  QVCustomGroup& operator=(const QVCustomGroup&) = delete;

  void DestroyPages();
  // The new page count, 0 when the group is full; the first page is shown.
  int AddPanel();
  // -1: the current page; null outside the pages.
  QVCustomPanel* GetPanel(int index) const;
  int GetCurrentIndex() const { return FCount > 0 ? FCurrent : -1; }
  void ShowPanel(int index);
  void ShowNextPanel(int forward);
  void HideCurrent();
  void LoadFromXml(QVAttributeBag* bag);
  // Names longer than 63 characters are cut; null empties the name.
  void SetName(const char* name);

  int FGroupId;
  int FIsShown = 0;
  int FWidth;
  int FHeight;
  int FPosX;
  int FPosY;
  int FTransparent = 0;
  int FChildPosAbsolute = 0;
  char FName[64] = {};
  wxWindow* FParent;
  int FPageX;
  int FPageY;
  int FPageWidth;
  int FPageHeight;
  int FCurrent = -1;
  int FCount = 0;
  QVCustomPanel* FPanels[kMaxGroupPages] = {};

  wxDECLARE_ABSTRACT_CLASS(QVCustomGroup);
};
