// Skin files (downloaded by users): the input is the skin's XML, loaded by the
// skin loader beside a picture file, with a host that has no windows: no
// control slot is filled, and named groups (up to ten, found again by name)
// take their position and "childposabsolute" from their element, as the
// program's groups do, so their children's positions are worked out. The
// handlers of named elements go into the skin script text.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "common/QVAttributeBag.h"
#include "skin/loading/SkinLoader.h"
#include "skin/loading/SkinLoaderHost.h"
#include "skin/loading/SkinScriptText.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/SkinControlTable.h"

namespace {

class Group final : public SkinLoaderGroup {
 public:
  std::string FName;
  int FX = -1, FY = -1, FAbsolute = 0;
  wxWindow* GetPanel(int) override { return nullptr; }
  int ChildPosAbsolute() override { return FAbsolute; }
  int PosX() override { return FX; }
  int PosY() override { return FY; }
};

class WindowlessHost final : public SkinLoaderHost {
 public:
  wxWindow* GetControlSlot(int) override { return nullptr; }
  int IsSkinControl(wxWindow*) override { return 0; }
  int IsReparentable(wxWindow*) override { return 0; }
  void ClearLoaded(wxWindow*) override {}
  int IsLoaded(wxWindow*) override { return 0; }
  void LoadControl(wxWindow*, const QVAttributeBag&) override {}
  wxWindow* GetSkinWindow(int) override { return nullptr; }
  int ApplySkinWindow(int, const TQVSkinWindowRecord& record) override { return record.dialog; }
  int MainWindowStoredPosX() override { return -1; }
  int LoadSkinBitmap(const char*) override { return 0; }
  void DestroyNamedElements() override { FGroups.clear(); }
  SkinLoaderGroup* CreateSkinElement(const char* elementName, const char* action, const QVAttributeBag& bag,
                                     wxWindow*, wxWindow*, std::string* script) override {
    const int type = GetControlTypeByName(elementName);
    if (type == 0) return nullptr;
    if (std::strcmp(elementName, "group") != 0) {
      if (!IsSkinScriptFunctionName(action)) return nullptr;
      for (const char* event : {"onmousedown", "onmouseup"}) {
        char body[kSkinScriptHandlerMaxChars + 1];
        bag.GetString(event, body, sizeof body, "");
        if (body[0]) AppendSkinScriptHandler(script, action, event, body);
      }
      return nullptr;
    }
    Group* group = nullptr;
    for (const auto& existing : FGroups)
      if (existing->FName == action) group = existing.get();
    if (!group) {
      if (FGroups.size() >= static_cast<size_t>(kMaxSkinGroups)) return nullptr;
      FGroups.push_back(std::make_unique<Group>());
      group = FGroups.back().get();
      group->FName = action;
    }
    group->FX = bag.GetInt("posx", -1);
    group->FY = bag.GetInt("posy", -1);
    group->FAbsolute = bag.GetBool("childposabsolute", 0);
    return group;
  }
  void LoadMainGroup(const QVAttributeBag&) override {}
  void SetTemplate(SkinTemplateKind, const QVAttributeBag*) override {}
  void PlaceVideoPreviews(int, int, int, int, int, wxWindow*) override {}
  int IsVideoOutputOn() override { return 1; }
  void LoadSkinScript(const std::string& script) override {
    // The script host gets at most the 65,536-byte buffer with its end byte.
    if (script.size() >= static_cast<size_t>(kSkinScriptBytes)) __builtin_trap();
  }
  void RaisePreferencesDialog() override {}

 private:
  std::vector<std::unique_ptr<Group>> FGroups;
};

WindowlessHost* g_host = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  g_host = new WindowlessHost;
  SetSkinLoaderHost(g_host);
  InitSkinLoader();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = hmfuzz::WriteInput(data, size, "skin.xml");
  hmfuzz::WriteInput(nullptr, 0, "skin.png");
  LoadSkin(path.c_str(), nullptr);
  hmfuzz::ClearScratch();
  return 0;
}
