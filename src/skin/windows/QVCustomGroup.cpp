/*
 * Keeps tab pages as child windows in a fixed array filled from the front, so entries below FCount
 * are live pages and the rest are null. FCurrent is the shown page's index, or -1 when none is
 * shown. Page switches run through ShowPanel, which AddPanel also calls for the first page.
 * LoadFromXml rebuilds the pages and then hands its bag to each in turn.
 */
#include "skin/windows/QVCustomGroup.h"

#include <cstdio>

#include "common/QVAttributeBag.h"
#include "skin/windows/QVCustomPanel.h"

wxIMPLEMENT_ABSTRACT_CLASS(QVCustomGroup, wxObject);

QVCustomGroup::QVCustomGroup(wxWindow* parent, int x, int y, int width, int height, int groupId)
    : FGroupId(groupId),
      FWidth(width),
      FHeight(height),
      FPosX(x),
      FPosY(y),
      FParent(parent),
      FPageX(x),
      FPageY(y),
      FPageWidth(width),
      FPageHeight(height) {}

QVCustomGroup::~QVCustomGroup() { DestroyPages(); }

// Pages are also wx children that die with their parent, so this has to run while the parent
// window still exists.
void QVCustomGroup::DestroyPages() {
  for (QVCustomPanel*& panel : FPanels) {
    if (panel) panel->Destroy();
    panel = nullptr;
  }
  FCount = 0;
  FCurrent = -1;
}

int QVCustomGroup::AddPanel() {
  if (FCount >= kMaxGroupPages) return 0;
  FPanels[FCount] = new QVCustomPanel(FParent, FPageX, FPageY, FPageWidth, FPageHeight, FCount, 0);
  ++FCount;
  // ShowPanel rejects an index not below FCount, so the count has to be raised first.
  if (FCount == 1) ShowPanel(0);
  return FCount;
}

QVCustomPanel* QVCustomGroup::GetPanel(int index) const {
  if (index == -1) return FCount > 0 && FCurrent >= 0 ? FPanels[FCurrent] : nullptr;
  if (index < 0 || index >= kMaxGroupPages) return nullptr;
  return FPanels[index];
}

void QVCustomGroup::ShowPanel(int index) {
  if (index < 0 || index >= FCount) return;
  if (FCurrent >= 0 && FPanels[FCurrent]) FPanels[FCurrent]->Hide();
  FIsShown = 1;
  FCurrent = index;
  QVCustomPanel* page = FPanels[index];
  page->Refresh(false);
  page->Show();
  page->SetFocus();
}

void QVCustomGroup::ShowNextPanel(int forward) {
  if (FCount <= 0) return;
  if (forward) {
    ShowPanel((FCurrent + 1) % FCount);
    return;
  }
  int i = FCurrent - 1;
  // From page 0 of 3, i is -1 and becomes 2, the last page.
  if (i < 0) i += FCount;
  ShowPanel(i % FCount);
}

void QVCustomGroup::HideCurrent() {
  if (FCurrent < 0) return;
  if (FPanels[FCurrent]) FPanels[FCurrent]->Hide();
  FCurrent = -1;
  FIsShown = 0;
}

void QVCustomGroup::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  FPosX = FPageX = bag->GetInt("posx", -1);
  FPosY = FPageY = bag->GetInt("posy", -1);
  FHeight = FPageHeight = bag->GetInt("height", -1);
  FWidth = FPageWidth = bag->GetInt("width", -1);
  FChildPosAbsolute = bag->GetBool("childposabsolute", 0);
  FTransparent = bag->GetBool("transparent", 0);
  const int panels = bag->GetInt("panels", -1);
  // Without a positive count the existing pages stay and only reread their settings.
  if (panels > 0) {
    DestroyPages();
    const int count = panels < kMaxGroupPages ? panels : kMaxGroupPages;
    for (int i = 0; i < count; ++i) AddPanel();
  }
  char name[16];
  for (int i = 0; i < kMaxGroupPages; ++i) {
    if (!FPanels[i]) continue;
    std::snprintf(name, sizeof(name), "up%dx", i);
    // A page reads only upx and upy, so its numbered pair, such as up2x and up2y for page 2, is
    // copied there. A missing one writes -1, which keeps the previous page's value from carrying
    // over.
    bag->SetInt("upx", bag->GetInt(name, -1));
    std::snprintf(name, sizeof(name), "up%dy", i);
    bag->SetInt("upy", bag->GetInt(name, -1));
    FPanels[i]->LoadFromXml(bag);
  }
  FIsShown = 1;
}

void QVCustomGroup::SetName(const char* name) {
  std::snprintf(FName, sizeof(FName), "%s", name ? name : "");
}
