#pragma once
// A skin-loader host over plain toolkit windows: every control slot the test
// fills holds a child window of the main frame; loading a control records its
// attribute bag, places it and shows it, as a skin control does.
#include <wx/frame.h>
#include <wx/window.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/QVAttributeBag.h"
#include "skin/loading/SkinLoaderHost.h"

namespace hmtest {

class FakeSkinGroup final : public SkinLoaderGroup {
 public:
  FakeSkinGroup(wxWindow* parent, int x, int y, int pages, int absolute);
  wxWindow* GetPanel(int page) override;
  int ChildPosAbsolute() override { return FAbsolute; }
  int PosX() override { return FX; }
  int PosY() override { return FY; }
  std::vector<wxWindow*> FPages;
  int FX, FY, FAbsolute;
};

class FakeSkinHost final : public SkinLoaderHost {
 public:
  explicit FakeSkinHost(wxFrame* main);
  ~FakeSkinHost() override;

  // Fills slot (deck + 1) * 423 + action id with a new control.
  wxWindow* AddControl(const char* action, int deck, int reparentable = 1);
  wxWindow* Control(const char* action, int deck) const;
  // Fills every slot of every action, as the control factory does.
  void AddAllControls();

  wxWindow* GetControlSlot(int slot) override;
  int IsSkinControl(wxWindow* control) override { return control != FForeign; }
  int IsReparentable(wxWindow* control) override { return FReparentable.count(control) != 0; }
  void ClearLoaded(wxWindow* control) override { FLoaded.erase(control); }
  int IsLoaded(wxWindow* control) override { return FLoaded.count(control) != 0; }
  void LoadControl(wxWindow* control, const QVAttributeBag& bag) override;
  wxWindow* GetSkinWindow(int kind) override { return kind == 0 ? FMain : nullptr; }
  int ApplySkinWindow(int kind, const TQVSkinWindowRecord& attrs) override;
  int MainWindowStoredPosX() override { return FMainPosX; }
  int LoadSkinBitmap(const char* path) override;
  void DestroyNamedElements() override;
  SkinLoaderGroup* CreateSkinElement(const char* elementName, const char* action,
                                     const QVAttributeBag& bag, wxWindow* parent,
                                     wxWindow* window, std::string* script) override;
  void LoadMainGroup(const QVAttributeBag& bag) override { FMainGroupBags.push_back(bag); }
  void SetTemplate(SkinTemplateKind kind, const QVAttributeBag* bag) override;
  void PlaceVideoPreviews(int show, int x, int y, int width, int height,
                          wxWindow* parent) override;
  int IsVideoOutputOn() override { return FVideoOn; }
  void LoadSkinScript(const std::string& script) override { FScripts.push_back(script); }
  void RaisePreferencesDialog() override { ++FRaised; }

  struct VideoCall {
    int show, x, y, width, height;
    wxWindow* parent;
  };

  wxFrame* FMain;
  wxWindow* FForeign = nullptr;  // a slot window that is no skin control
  std::map<int, wxWindow*> FSlots;
  std::set<wxWindow*> FReparentable;
  std::set<wxWindow*> FLoaded;
  std::map<wxWindow*, QVAttributeBag> FBags;
  std::vector<std::string> FPictures;
  std::vector<TQVSkinWindowRecord> FWindows;
  int FMainPosX = -1;
  std::vector<std::string> FNamedElements;
  std::vector<std::unique_ptr<FakeSkinGroup>> FGroups;
  int FDestroyed = 0;
  std::vector<QVAttributeBag> FMainGroupBags;
  std::map<SkinTemplateKind, QVAttributeBag> FTemplates;
  std::vector<VideoCall> FVideoCalls;
  int FVideoOn = 0;
  std::vector<std::string> FScripts;
  int FRaised = 0;

 private:
  SkinLoaderHost* FPrevious;
};

}  // namespace hmtest
