/*
 * Turns the elements a skin adds itself into groups or controls and finds them again by name in
 * two fixed tables. CreateSkinElement maps the element name to a type and sends groups to
 * CreateGroup and the rest to the control factory. On both paths a name already in its table is
 * loaded again instead of created twice, and a new object gets its slot and name before it reads
 * its attributes.
 */
#include "skin/loading/SkinNamedElements.h"

#include <cstdio>
#include <cstring>

#include "common/QVAttributeBag.h"
#include "skin/windows/QVCustomControl.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/windows/QVCustomPanel.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/loading/SkinControlFactory.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/loading/SkinLoaderHost.h"
#include "skin/loading/SkinScriptText.h"

namespace {

constexpr int kGroupType = 24;

// A name as the tables keep it: at most 63 bytes.
struct StoredName {
  // Lookups must cut the wanted name as the tables do: a 70-character action compared uncut would
  // never match its stored 63, and each repeat would take another slot. Null becomes the empty
  // name.
  explicit StoredName(const char* name) { std::snprintf(text, sizeof text, "%s", name ? name : ""); }
  char text[kQVControlNameSize];
};

class NamedGroupView final : public SkinLoaderGroup {
 public:
  QVCustomGroup* FGroup = nullptr;
  wxWindow* GetPanel(int page) override { return FGroup->GetPanel(page); }
  int ChildPosAbsolute() override { return FGroup->FChildPosAbsolute; }
  int PosX() override { return FGroup->FPosX; }
  int PosY() override { return FGroup->FPosY; }
};

// One static view per group slot, at the same index, so the loader borrows views and must not
// delete them.
NamedGroupView g_groupViews[kMaxSkinGroups];

QVCustomGroup* CreateGroup(const char* action, QVAttributeBag* bag, wxWindow* parent) {
  const int existing = FindSkinGroupByName(action);
  if (existing >= 0) {
    g_skinGroups[existing]->LoadFromXml(bag);
    return g_skinGroups[existing];
  }
  // Takes the first free slot, whose index the group also receives; when all are taken the element
  // is dropped with null.
  for (int i = 0; i < kMaxSkinGroups; ++i) {
    if (g_skinGroups[i]) continue;
    auto* group = new QVCustomGroup(parent, 10, 10, 100, 100, i);
    g_skinGroups[i] = group;
    group->SetName(action);
    group->LoadFromXml(bag);
    return group;
  }
  return nullptr;
}

}  // namespace

QVCustomGroup* CreateSkinElement(const char* elementName, const char* action,
                                 QVAttributeBag* bag, wxWindow* parent, wxWindow* window,
                                 std::string* script) {
  // Without a window (a skin read before the main window exists) there is
  // nothing to create the element in.
  if (bag == nullptr || action == nullptr || parent == nullptr) return nullptr;
  const int type = GetControlTypeByName(elementName);
  if (type == 0) return nullptr;
  if (type == kGroupType) return CreateGroup(action, bag, parent);

  QVCustomControl* control = nullptr;
  const int existing = FindSkinControlByName(action);
  // A known action keeps its first control whatever type this element names; only the attributes
  // are read anew.
  if (existing >= 0) {
    control = g_namedControls[existing];
  } else {
    int slot = 0;
    while (slot < kControlTableSize && g_namedControls[slot]) ++slot;
    if (slot == kControlTableSize) return nullptr;
    control = CreateSkinControl(type, parent, slot, -1, window);
    if (control == nullptr) return nullptr;
    // Written only after the factory succeeded, so a type without a class leaves the slot free for
    // the next element.
    g_namedControls[slot] = control;
    control->SetName(action);
  }
  control->LoadFromXml(bag);
  AttachSkinScript(control, type, action, *bag, script);
  return nullptr;
}

int FindSkinGroupByName(const char* name) {
  const StoredName wanted(name);
  for (int i = 0; i < kMaxSkinGroups; ++i)
    if (g_skinGroups[i] && std::strcmp(g_skinGroups[i]->FName, wanted.text) == 0) return i;
  return -1;
}

int FindSkinControlByName(const char* name) {
  const StoredName wanted(name);
  for (int i = 0; i < kControlTableSize; ++i)
    if (g_namedControls[i] && std::strcmp(g_namedControls[i]->FName, wanted.text) == 0) return i;
  return -1;
}

int FindSkinGroupId(const char* name) { return FindSkinGroupByName(name); }

int FindSkinControlId(const char* name) { return FindSkinControlByName(name); }

SkinLoaderGroup* GetSkinLoaderGroup(QVCustomGroup* group) {
  if (group == nullptr) return nullptr;
  for (int i = 0; i < kMaxSkinGroups; ++i) {
    if (g_skinGroups[i] != group) continue;
    // Set again on each request, because after another skin load the same slot can hold a
    // different group.
    g_groupViews[i].FGroup = group;
    return &g_groupViews[i];
  }
  return nullptr;
}
