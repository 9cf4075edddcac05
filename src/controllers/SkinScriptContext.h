#pragma once
// The skin script's context: its own global on the shared script engine,
// replaced by every skin load, with the skin's five natives. The skin reaches
// it through the SkinScriptHost seam, which InstallSkinScriptContext fills.
// GUI thread only.
#include "skin/loading/SkinScriptHost.h"

class SkinScriptContext : public SkinScriptHost {
 public:
  int LoadSkinScript(const char* text, int timeLimitMs) override;
  int CallSkinScriptFunction(const char* name, int a, int b, int c, int timeLimitMs) override;
};

// Installs the one skin script context as the skin's script host.
void InstallSkinScriptContext();
// Destroys the skin script's global (before the engine goes).
void DestroySkinScriptContext();
// True while a skin script is loaded.
bool HasSkinScriptContext();
