/*
 * Carries out the loader's requests on the program's own control, window and group tables, and
 * hands work of the layers above to a set of function pointers. Controls arrive as plain windows
 * and are cast at run time, so a window that is no skin control gets a default answer or is left
 * alone. An unset hook is skipped, except that the script then goes to the installed script host.
 */
#include "skin/loading/SkinTableHost.h"

#include <wx/window.h>

#include "common/QVAttributeBag.h"
#include "skin/windows/QVCustomControl.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/loading/SkinNamedElements.h"
#include "skin/loading/SkinScriptHost.h"

namespace {

TSkinLoaderHooks g_hooks;

QVCustomControl* AsControl(wxWindow* window) { return dynamic_cast<QVCustomControl*>(window); }

}  // namespace

// The set is copied, so the caller's struct need not outlive the call; null puts a default set
// back.
void SetSkinLoaderHooks(const TSkinLoaderHooks* hooks) { g_hooks = hooks ? *hooks : TSkinLoaderHooks(); }

wxWindow* SkinTableHost::GetControlSlot(int slot) {
  return slot >= 0 && slot < kControlTableSize ? g_controls[slot] : nullptr;
}

int SkinTableHost::IsSkinControl(wxWindow* control) { return AsControl(control) != nullptr; }

int SkinTableHost::IsReparentable(wxWindow* control) {
  QVCustomControl* skinControl = AsControl(control);
  // A window that is no skin control counts as reparentable, though IsLoaded reports 0 for it.
  return skinControl ? skinControl->FReparentable : 1;
}

void SkinTableHost::ClearLoaded(wxWindow* control) {
  if (QVCustomControl* skinControl = AsControl(control)) skinControl->ClearLoaded();
}

int SkinTableHost::IsLoaded(wxWindow* control) {
  QVCustomControl* skinControl = AsControl(control);
  return skinControl ? skinControl->IsLoaded() : 0;
}

void SkinTableHost::LoadControl(wxWindow* control, const QVAttributeBag& bag) {
  QVCustomControl* skinControl = AsControl(control);
  if (skinControl == nullptr) return;
  // Controls may add pairs to the bag they read; they get their own copy.
  QVAttributeBag copy(bag);
  skinControl->LoadFromXml(&copy);
}

wxWindow* SkinTableHost::GetSkinWindow(int kind) {
  // The leading :: picks the free function; the bare name would call this method again without
  // end. A null window passes through the cast as null.
  return dynamic_cast<wxWindow*>(::GetSkinWindow(kind));
}

int SkinTableHost::ApplySkinWindow(int kind, const TQVSkinWindowRecord& record) {
  QVBaseWindow* window = ::GetSkinWindow(kind);
  if (window == nullptr) return 0;
  window->ApplySkinWindow(record);
  return window->FIsDialog;
}

int SkinTableHost::MainWindowStoredPosX() {
  QVBaseWindow* main = ::GetSkinWindow(0);
  return main ? main->FPosX : -1;
}

int SkinTableHost::LoadSkinBitmap(const char* path) {
  // FromUTF8 gives an empty string for bytes that are not valid UTF-8, so such a path arrives
  // empty.
  return ::LoadSkinBitmap(wxString::FromUTF8(path));
}

void SkinTableHost::DestroyNamedElements() {
  // Controls go before groups, since wxWidgets deletes child windows with their parent and a
  // control on a group's page would leave a dangling entry. The loop variable is a reference, so
  // the null lands in the table itself.
  for (QVCustomControl*& control : g_namedControls) {
    if (control) control->Destroy();
    control = nullptr;
  }
  // Backwards, because slots fill upwards during a load: a group nested in the one in slot 0 has a
  // higher index and is deleted before its outer group.
  for (int i = kMaxSkinGroups - 1; i >= 0; --i) {
    delete g_skinGroups[i];
    g_skinGroups[i] = nullptr;
  }
}

SkinLoaderGroup* SkinTableHost::CreateSkinElement(const char* elementName, const char* action,
                                                  const QVAttributeBag& bag, wxWindow* parent,
                                                  wxWindow* window, std::string* script) {
  QVAttributeBag copy(bag);
  // A control comes back as null and stays null here, so the loader gets a view just for groups.
  return GetSkinLoaderGroup(::CreateSkinElement(elementName, action, &copy, parent, window, script));
}

void SkinTableHost::LoadMainGroup(const QVAttributeBag& bag) {
  if (g_mainGroup == nullptr) return;
  QVAttributeBag copy(bag);
  g_mainGroup->LoadFromXml(&copy);
}

void SkinTableHost::SetTemplate(SkinTemplateKind kind, const QVAttributeBag* bag) {
  // Both hooks receive the caller's own bag, not a copy as in the loading calls.
  if (g_hooks.setEffectPanelTemplate) g_hooks.setEffectPanelTemplate(kind, bag);
  if (g_hooks.setSamplerPanelTemplate) g_hooks.setSamplerPanelTemplate(kind, bag);
}

void SkinTableHost::PlaceVideoPreviews(int show, int x, int y, int width, int height,
                                       wxWindow* parent) {
  if (g_hooks.placeVideoPreviews) g_hooks.placeVideoPreviews(show, x, y, width, height, parent);
}

int SkinTableHost::IsVideoOutputOn() { return g_hooks.isVideoOutputOn ? g_hooks.isVideoOutputOn() : 0; }

void SkinTableHost::LoadSkinScript(const std::string& script) {
  if (g_hooks.loadSkinScript) g_hooks.loadSkinScript(script.c_str());
  else EvaluateSkinScript(script.c_str());
}

void SkinTableHost::RaisePreferencesDialog() {
  if (g_hooks.raisePreferencesDialog) g_hooks.raisePreferencesDialog();
}
