/*
 * Looks up the skin's actions, texts, control types and window kinds in fixed tables, from name to
 * index and back. Action names go through a hash table, the others through a linear scan. The
 * results for an unknown name differ: actions and control types give 0, texts and window kinds -1.
 * Lookups by index are range-checked and log an error before they fall back to 0 or an empty text.
 */
#include "skin/vocabulary/SkinActions.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "common/DebugLog.h"

namespace {

// First index whose name equals `name`; -1 when none does. Reserved rows have
// empty names, so an empty name never matches.
template <typename NameOf>
int FindName(const char* name, int count, NameOf nameOf) {
  if (name == nullptr || name[0] == '\0') return -1;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(nameOf(i), name) == 0) return i;
  }
  return -1;
}

// The log names the last valid index, so a count of 10 shows 0..9.
bool InRange(int value, int count, const char* what) {
  if (value >= 0 && value < count) return true;
  DebugLog("error: %s %d out of range 0..%d", what, value, count - 1);
  return false;
}

const TQVSkinAction* ActionOrNull(int id) {
  return InRange(id, kSkinActionCount, "skin action id") ? &g_skinActions[id] : nullptr;
}

}  // namespace

int GetActionIdByName(const char* name) {
  // The GUI tick finds its controls by action name dozens of times a tick:
  // a table built once (the first row of a name wins) instead of a scan.
  static const std::unordered_map<std::string_view, int> ids = [] {
    // The keys are views of the names in g_skinActions, not copies, so those texts must stay in
    // place and unchanged.
    std::unordered_map<std::string_view, int> table;
    for (int i = 0; i < kSkinActionCount; ++i)
      if (g_skinActions[i].name && g_skinActions[i].name[0] != '\0') table.emplace(g_skinActions[i].name, i);
    return table;
  }();
  if (name == nullptr || name[0] == '\0') return 0;
  // An unknown name gives 0, the same as a null or empty one, so callers cannot tell it from row
  // 0.
  const auto found = ids.find(name);
  return found == ids.end() ? 0 : found->second;
}

int GetActionControlTypeByName(const char* name) {
  // Needs no range check: the lookup returns a valid row or 0, so an unknown name reads the type
  // of row 0.
  return g_skinActions[GetActionIdByName(name)].controlType;
}

int IsActionLabelByName(const char* name) { return g_skinActions[GetActionIdByName(name)].isLabel; }

const char* GetActionName(int id) {
  const TQVSkinAction* action = ActionOrNull(id);
  return action ? action->name : "";
}

int GetActionControlType(int id) {
  const TQVSkinAction* action = ActionOrNull(id);
  return action ? action->controlType : 0;
}

int IsActionLabel(int id) {
  const TQVSkinAction* action = ActionOrNull(id);
  return action ? action->isLabel : 0;
}

int IsActionGlobal(int id) {
  const TQVSkinAction* action = ActionOrNull(id);
  return action ? action->isGlobal : 0;
}

int GetTextIdByName(const char* name) {
  return FindName(name, kTextIdCount, [](int i) { return g_textIdNames[i]; });
}

int GetControlTypeByName(const char* keyword) {
  const int type = FindName(keyword, kControlTypeCount, [](int i) { return g_controlTypeNames[i]; });
  // The scan's -1 becomes type 0, so the result can be used as an index.
  return type < 0 ? 0 : type;
}

int GetControlTypeByDisplayName(const char* displayName) {
  const int type =
      FindName(displayName, kControlTypeCount, [](int i) { return g_controlTypeDisplayNames[i]; });
  return type < 0 ? 0 : type;
}

const char* GetControlTypeName(int type) {
  return InRange(type, kControlTypeCount, "control type") ? g_controlTypeNames[type] : "";
}

const char* GetControlTypeDisplayName(int type) {
  return InRange(type, kControlTypeCount, "control type") ? g_controlTypeDisplayNames[type] : "";
}

int GetWindowKindByName(const char* name) {
  // Null gives kind 0, but an empty or unknown name gives -1, so callers must expect a negative
  // result.
  if (name == nullptr) return 0;
  return FindName(name, kWindowKindCount, [](int i) { return g_windowKindNames[i]; });
}

const char* GetWindowKindName(int kind) {
  return InRange(kind, kWindowKindCount, "window kind") ? g_windowKindNames[kind] : "";
}
