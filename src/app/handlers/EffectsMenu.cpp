#include "app/handlers/EffectsMenu.h"

#include <wx/menu.h>

#include <memory>

#include "app/core/AppGlobals.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/handlers/MixerHandlers.h"
#include "app/handlers/PluginScanWindow.h"
#include "app/core/SkinControlAccess.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "common/LanguageTexts.h"
#include "effects/Effect.h"
#include "effects/ExtEffects.h"
#include "effects/VSTEffect.h"
#include "effects/VSTLoadGuard.h"
#include "skin/controls/CQVButton.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/SkinCoreHooks.h"
#include "skin/windows/StandardDialogs.h"

int g_effectsMenuTarget = 0;

namespace {

// Ids above this are never effect entries.
constexpr int kLastEffectId = 2999;
constexpr int kTargetMic = 4;
constexpr int kTargetMaster = 5;

std::unique_ptr<wxMenu> g_effectsMenu;
// The menu replaced by the last build. A rescan chosen from the menu rebuilds
// it while the toolkit's popup still uses it, so it lives one build longer.
std::unique_ptr<wxMenu> g_retiredMenu;

void ToolkitPopup(wxWindow* window, wxMenu* menu) { window->PopupMenu(menu); }

EffectsMenuPopup g_popup = &ToolkitPopup;


CQVMixerChannel* TargetChannel(int target) {
  if (target >= 0 && target < kDeckCount) return g_deckChannels[target];
  if (target == kTargetMic) return g_micChannel;
  if (target == kTargetMaster) return g_masterChannel;
  return nullptr;
}

// Shows the target's effect panel (its select button on) and pops the menu up.
void OpenMenuFor(const char* selectName, int deck, QVControlCallback showPanel, int target) {
  if (!g_mainWindow) return;
  if (CQVButton* select = FindSkinControlAs<CQVButton>(selectName, deck); select && select->GetState() == 0) {
    select->SetState(1, 0);
    showPanel(1, select->GetUserData(), deck);
  }
  g_effectsMenuTarget = target;
  if (g_effectsMenu) g_popup(g_mainWindow, g_effectsMenu.get());
}

void OnMenuCommand(int id, int, int) { OnEffectsMenuCommand(id); }

// The main window routes command ids 1500 to 2500 through the skin layer's
// hook table; the entry is added to whatever is installed.
void InstallMenuCommandRoute() {
  TSkinCoreHooks hooks = GetSkinCoreHooks();
  hooks.onEffectsMenuCommand = &OnMenuCommand;
  SetSkinCoreHooks(&hooks);
}

void WireRelease(const char* name, int deck, QVControlCallback release) {
  if (CQVButton* button = FindSkinControlAs<CQVButton>(name, deck)) button->FReleaseCallback = release;
}

}  // namespace

void WireEffectsMenuRows(int pass) {
  if (pass != kWiringFirstPass) return;
  for (int deck = 0; deck < kDeckCount; ++deck) WireRelease("fx_add", deck, &OnFxAddClick);
  WireRelease("fx_mic_add", -1, &OnFxMicAddClick);
  WireRelease("fx_master_add", -1, &OnFxMasterAddClick);
  InstallMenuCommandRoute();
}

void BuildEffectsMenu() {
  g_retiredMenu = std::move(g_effectsMenu);
  g_effectsMenu = std::make_unique<wxMenu>();
  g_effectsMenu->Append(kEffectsMenuRescanId, GetLanguageTextByName("txt_scan_external_plugins"));
  if (GetExtEffectCount(-1) <= 0) return;
  g_effectsMenu->AppendSeparator();
  const int count = GetExtEffectCount(kEffectTypeVST);
  if (count <= 0) return;
  auto* plugins = new wxMenu();
  for (int n = 0; n < count; ++n) {
    const ExtEffectEntry* entry = GetExtEffect(n, kEffectTypeVST);
    if (!entry) break;
    plugins->Append(kEffectsMenuFirstEffectId + n, wxString::FromUTF8(entry->name));
  }
  g_effectsMenu->Append(kEffectsMenuPluginsId, "VST", plugins);
}

wxMenu* GetEffectsMenu() { return g_effectsMenu.get(); }

void DestroyEffectsMenu() {
  g_effectsMenu.reset();
  g_retiredMenu.reset();
}

void OnEffectsMenuCommand(int id) {
  if (id == kEffectsMenuRescanId) {
    RescanExternalEffects();
    return;
  }
  const int n = id - kEffectsMenuFirstEffectId;
  // A stale entry (the registry shrank since the menu was built) is refused.
  if (id > kLastEffectId || n < 0 || n >= GetExtEffectCount(kEffectTypeVST)) return;
  CQVMixerChannel* channel = TargetChannel(g_effectsMenuTarget);
  if (!channel) return;
  // Chosen by the user: a plug-in that stopped an earlier run is tried again.
  if (const ExtEffectEntry* entry = GetExtEffect(n, kEffectTypeVST)) CVSTLoadGuard::Forgive(entry->filename);
  channel->AddEffect(kEffectTypeVST, n, std::string(), std::string(), -1, 1, 1.0f, 1, 100, 100, nullptr);
}

void OnFxAddClick(int, int, int deck) {
  if (deck >= 0 && deck < kDeckCount) OpenMenuFor("fx_sel", deck, &OnFxSelPress, deck);
}

void OnFxMicAddClick(int, int, int) { OpenMenuFor("fx_mic_sel", -1, &OnFxMicSelPress, kTargetMic); }

void OnFxMasterAddClick(int, int, int) { OpenMenuFor("fx_master_sel", -1, &OnFxMasterSelPress, kTargetMaster); }

void RescanExternalEffects() {
  if (!ShowConfirmDialog(GetLanguageTextByName("txt_scan_external_plugins_warn_crash"), GetLanguageTextByName("txt_continue_question"))) return;
  // On a worker: the program goes on while the plug-ins are probed.
  StartPluginScan(1);
}

void SetEffectsMenuPopup(EffectsMenuPopup popup) { g_popup = popup ? popup : &ToolkitPopup; }
