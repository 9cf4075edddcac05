#pragma once
// The controller script table and its loader, and the one script engine that
// the controller scripts and the skin script share. GUI thread only: the
// table and the engine are written by loading and unloading, read by the
// controller code.
#include <string>

#include "controllers/CQVControllerScript.h"

constexpr int kMaxControllerScripts = 128;
// A script file is read whole up to this size; a larger one is refused.
constexpr long kMaxControllerScriptBytes = 1024 * 1024;
// The engine's heap limit. 128 small scripts plus a skin script, each global
// with the standard built-ins, measured about 18 MB after a full collection
// (the loader test prints the figure); the rest is room for the scripts' own
// data.
constexpr unsigned kScriptHeapLimitBytes = 32u * 1024u * 1024u;
// The bound of each script's own memory (its cells and what they own, array
// buffer contents included). A small script holds about 140 KB, one of
// 1 MiB of source a few MB; two scripts at the bound still leave room in
// the shared heap for the 128 others.
constexpr unsigned kScriptMemoryLimitBytes = 8u * 1024u * 1024u;

extern CQVControllerScript* g_controllerScripts[kMaxControllerScripts];
extern int g_controllerScriptCount;

// The shared engine, created on first use; null when it cannot be made
// (logged).
QVScriptEngine* GetScriptEngine();
// True inside a script call whose time budget has run out: a native working
// for it (a bulk of notifications) stops early.
bool ScriptBudgetSpent();

// Empties the table, then loads every "*.js" of the user's folder and then of
// the program's (both ending with the path separator, UTF-8).
void LoadControllerScripts(const std::string& userFolder, const std::string& programFolder);
void LoadControllerScriptsFromFolder(const std::string& folder);
// A new record, or null (logged) when the script cannot be used.
CQVControllerScript* LoadControllerScript(const std::string& path);
// The same from text in memory (fileName names it in error lines).
CQVControllerScript* LoadControllerScriptText(const std::string& text, const std::string& fileName);
// Frees every script, the skin script and the engine.
void UnloadControllerScripts();

// Reads a script file whole into *text; false (logged) when it cannot be read
// or is larger than kMaxControllerScriptBytes.
bool ReadControllerScriptFile(const std::string& path, std::string* text);
// 0 for "midi", 1 for "hid" (as the contract spells them), else -1.
int ControllerTypeFromText(const char* text);
