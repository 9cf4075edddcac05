/*
 * Stands in for the application while the skin loader runs in a test: it installs itself as the
 * loader's host, answers slot lookups from its own map and records what it is told to do. A test
 * first fills slots with AddControl or AddAllControls, then loads a skin and reads the recorded
 * bags, pictures, windows and scripts. Controls and group pages are real child windows, so sizes,
 * positions and visibility can be checked on them. The host has to be destroyed before the main
 * frame, because its destructor destroys windows that the frame would otherwise already have
 * deleted.
 */
#include "FakeSkinHost.h"

#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/loading/SkinLoader.h"

namespace hmtest {

FakeSkinGroup::FakeSkinGroup(wxWindow* parent, int x, int y, int pages, int absolute)
    : FX(x), FY(y), FAbsolute(absolute) {
  for (int i = 0; i < pages; ++i) FPages.push_back(new wxWindow(parent, wxID_ANY));
}

// Null for a negative page or one past the end.
wxWindow* FakeSkinGroup::GetPanel(int page) {
  return page >= 0 && page < static_cast<int>(FPages.size()) ? FPages[page] : nullptr;
}

FakeSkinHost::FakeSkinHost(wxFrame* main) : FMain(main) { FPrevious = SetSkinLoaderHost(this); }

FakeSkinHost::~FakeSkinHost() {
  // The earlier host is put back before the windows go, so hosts that overlap must end in reverse
  // order of creation.
  SetSkinLoaderHost(FPrevious);
  for (auto& [slot, control] : FSlots) control->Destroy();
  DestroyNamedElements();
}

wxWindow* FakeSkinHost::AddControl(const char* action, int deck, int reparentable) {
  const int slot = ControlSlot(GetActionIdByName(action), deck);
  wxWindow* control = new wxWindow(FMain, wxID_ANY, wxDefaultPosition, wxSize(10, 10));
  control->Hide();
  FSlots[slot] = control;
  if (reparentable) FReparentable.insert(control);
  return control;
}

wxWindow* FakeSkinHost::Control(const char* action, int deck) const {
  const auto found = FSlots.find(ControlSlot(GetActionIdByName(action), deck));
  return found == FSlots.end() ? nullptr : found->second;
}

void FakeSkinHost::AddAllControls() {
  // Ids run from 1 to 422 and decks lie 423 slots apart, so no two controls share a slot: a global
  // action with id 1 gets slot 1, and on deck 0 it would be 424.
  for (int id = 1; id <= 422; ++id) {
    const char* name = GetActionName(id);
    if (IsActionGlobal(id)) {
      AddControl(name, -1);
    } else {
      for (int deck = 0; deck < 4; ++deck) AddControl(name, deck);
    }
  }
}

wxWindow* FakeSkinHost::GetControlSlot(int slot) {
  const auto found = FSlots.find(slot);
  return found == FSlots.end() ? nullptr : found->second;
}

void FakeSkinHost::LoadControl(wxWindow* control, const QVAttributeBag& bag) {
  FBags[control] = bag;
  FLoaded.insert(control);
  const int width = bag.GetInt("width", -1);
  const int height = bag.GetInt("height", -1);
  if (width > 0 && height > 0) control->SetSize(width, height);
  const int x = bag.GetInt("posx", -1);
  const int y = bag.GetInt("posy", -1);
  // Zero is a valid position but not a valid size, hence >= here and > above. A missing attribute
  // reads as -1, and then the window keeps what it had.
  if (x >= 0 && y >= 0) control->Move(x, y);
  control->Show();
}

int FakeSkinHost::ApplySkinWindow(int, const TQVSkinWindowRecord& attrs) {
  FWindows.push_back(attrs);
  FMainPosX = attrs.posx;
  if (attrs.width > 0 && attrs.height > 0) FMain->SetClientSize(attrs.width, attrs.height);
  return attrs.dialog;
}

int FakeSkinHost::LoadSkinBitmap(const char* path) {
  // The file is not opened; reporting success lets a load go on with the path as its trace.
  FPictures.push_back(path);
  return 1;
}

void FakeSkinHost::DestroyNamedElements() {
  // The call made by the destructor is counted too.
  ++FDestroyed;
  for (auto& group : FGroups)
    for (wxWindow* page : group->FPages) page->Destroy();
  FGroups.clear();
}

SkinLoaderGroup* FakeSkinHost::CreateSkinElement(const char* elementName, const char* action,
                                                 const QVAttributeBag& bag, wxWindow* parent,
                                                 wxWindow*, std::string* script) {
  FNamedElements.push_back(std::string(elementName) + ":" + action);
  char handler[100];
  bag.GetString("onmousedown", handler, sizeof handler, "");
  // With action "play" and handler "go()" this appends "function play_down(){go()}" and a line
  // break.
  if (handler[0]) *script += std::string("function ") + action + "_down(){" + handler + "}\n";
  if (std::string(elementName) != "group") return nullptr;
  FGroups.push_back(std::make_unique<FakeSkinGroup>(parent, bag.GetInt("posx", 0),
                                                    bag.GetInt("posy", 0), 3,
                                                    bag.GetBool("childposabsolute", 0)));
  // The pointer stays valid while more groups are added, because the vector holds owning pointers
  // and not the groups themselves. It ends with DestroyNamedElements.
  return FGroups.back().get();
}

void FakeSkinHost::SetTemplate(SkinTemplateKind kind, const QVAttributeBag* bag) {
  // Keeps a copy, so the caller's bag may go; a second bag for the same kind replaces the first.
  // The pointer must not be null.
  FTemplates[kind] = *bag;
}

void FakeSkinHost::PlaceVideoPreviews(int show, int x, int y, int width, int height,
                                      wxWindow* parent) {
  FVideoCalls.push_back({show, x, y, width, height, parent});
}

}  // namespace hmtest
