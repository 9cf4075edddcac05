#pragma once
// The skin loader's host over the program's own tables: the control table,
// the skin windows and their back buffer, the named controls and groups, the
// main group. What lies above the skin layer (video previews, the skin script,
// the effect panels' templates, the preferences dialog) is reached through
// hooks the owning layers install; a hook left null is skipped (or reads 0).
// GUI thread only.
#include "skin/loading/SkinLoaderHost.h"

struct TSkinLoaderHooks {
  // The video subsystem's two preview windows (show, x, y, width, height,
  // parent).
  void (*placeVideoPreviews)(int, int, int, int, int, wxWindow*) = nullptr;
  int (*isVideoOutputOn)() = nullptr;
  // Evaluates the skin script in a fresh script context. When null, the
  // installed skin script host does it (with its time limit).
  void (*loadSkinScript)(const char*) = nullptr;
  // Raises the preferences dialog above the main window when it is shown.
  void (*raisePreferencesDialog)() = nullptr;
  // The effect parameter panels' templates (switch, slider, text), and the
  // sampler slot panels' (button, slider, text). The bag lives with the skin.
  void (*setEffectPanelTemplate)(SkinTemplateKind, const QVAttributeBag*) = nullptr;
  void (*setSamplerPanelTemplate)(SkinTemplateKind, const QVAttributeBag*) = nullptr;
};

// Installs hooks (copied); null installs an empty table.
void SetSkinLoaderHooks(const TSkinLoaderHooks* hooks);

class SkinTableHost final : public SkinLoaderHost {
 public:
  wxWindow* GetControlSlot(int slot) override;
  int IsSkinControl(wxWindow* control) override;
  int IsReparentable(wxWindow* control) override;
  void ClearLoaded(wxWindow* control) override;
  int IsLoaded(wxWindow* control) override;
  void LoadControl(wxWindow* control, const QVAttributeBag& bag) override;
  wxWindow* GetSkinWindow(int kind) override;
  int ApplySkinWindow(int kind, const TQVSkinWindowRecord& record) override;
  int MainWindowStoredPosX() override;
  int LoadSkinBitmap(const char* path) override;
  void DestroyNamedElements() override;
  SkinLoaderGroup* CreateSkinElement(const char* elementName, const char* action,
                                     const QVAttributeBag& bag, wxWindow* parent,
                                     wxWindow* window, std::string* script) override;
  void LoadMainGroup(const QVAttributeBag& bag) override;
  void SetTemplate(SkinTemplateKind kind, const QVAttributeBag* bag) override;
  void PlaceVideoPreviews(int show, int x, int y, int width, int height,
                          wxWindow* parent) override;
  int IsVideoOutputOn() override;
  void LoadSkinScript(const std::string& script) override;
  void RaisePreferencesDialog() override;
};
