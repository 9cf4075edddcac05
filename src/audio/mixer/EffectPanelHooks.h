#pragma once
// The seam between a mixer channel and the parameter panels of its added
// effects. The panels are skin controls, so the skin layer builds them and
// installs these hooks; the channel only holds each panel as an opaque
// pointer (CEffect::FParameterPanel). Without hooks no panel is built and
// the channel works the same. GUI thread only.
class CEffect;
class CQVMixerChannel;
class wxWindow;

struct TEffectPanelHooks {
  // Builds the panel of an effect the channel just added, in the channel's
  // panel parent window; null when no panel could be built.
  void* (*createPanel)(CEffect* effect, wxWindow* parent) = nullptr;
  // Destroys a panel's controls and frees it.
  void (*destroyPanel)(void* panel) = nullptr;
  // Places the panels of every added effect of the channel again.
  void (*layoutPanels)(CQVMixerChannel* channel) = nullptr;
};

// Installs the hooks (copied); null installs an empty table.
void SetEffectPanelHooks(const TEffectPanelHooks* hooks);
const TEffectPanelHooks& GetEffectPanelHooks();
