/*
 * Keeps the one host that skin loading talks to. GetSkinLoaderHost hands out the installed host,
 * or the empty one while none is installed, so callers need no null check. The empty host accepts
 * each call without acting and answers null, 0 or, for the stored window position, -1.
 */
#include "skin/SkinLoaderHost.h"

namespace {

class EmptySkinLoaderHost final : public SkinLoaderHost {
 public:
  wxWindow* GetControlSlot(int) override { return nullptr; }
  int IsSkinControl(wxWindow*) override { return 0; }
  int IsReparentable(wxWindow*) override { return 0; }
  void ClearLoaded(wxWindow*) override {}
  int IsLoaded(wxWindow*) override { return 0; }
  void LoadControl(wxWindow*, const QVAttributeBag&) override {}
  wxWindow* GetSkinWindow(int) override { return nullptr; }
  int ApplySkinWindow(int, const TQVSkinWindowAttrs&) override { return 0; }
  int MainWindowStoredPosX() override { return -1; }
  int LoadSkinBitmap(const char*) override { return 0; }
  void DestroyNamedElements() override {}
  SkinLoaderGroup* CreateSkinElement(const char*, const char*, const QVAttributeBag&, wxWindow*,
                                     wxWindow*, std::string*) override {
    return nullptr;
  }
  void LoadMainGroup(const QVAttributeBag&) override {}
  void SetTemplate(SkinTemplateKind, const QVAttributeBag*) override {}
  void PlaceVideoPreviews(int, int, int, int, int, wxWindow*) override {}
  int IsVideoOutputOn() override { return 0; }
  void LoadSkinScript(const std::string&) override {}
  void RaisePreferencesDialog() override {}
};

EmptySkinLoaderHost g_emptyHost;
SkinLoaderHost* g_host = nullptr;

}  // namespace

SkinLoaderHost& GetSkinLoaderHost() { return g_host ? *g_host : g_emptyHost; }

// Stores the pointer without taking ownership, so the host must outlive its installation. Passing
// the returned pointer back restores the earlier situation, including null for the empty host.
SkinLoaderHost* SetSkinLoaderHost(SkinLoaderHost* host) {
  SkinLoaderHost* previous = g_host;
  g_host = host;
  return previous;
}
