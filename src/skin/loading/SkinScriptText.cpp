/*
 * Builds script functions from the handler texts of named controls and calls them when a button is
 * pressed or released. AttachSkinScript writes the functions and stores the control id in the
 * control; the callbacks later use that id to find the control and rebuild the function name from
 * its name and the event. Both sides must therefore form the name in the same way.
 */
#include "skin/loading/SkinScriptText.h"

#include <cstdio>
#include <cstring>

#include "common/DebugLog.h"
#include "common/QVAttributeBag.h"
#include "skin/controls/CQVButton.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/loading/SkinScriptHost.h"

namespace {

constexpr const char* kScriptEvents[] = {"onmousedown", "onmouseup"};
constexpr int kMaxFunctionNameChars = 63;

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

void CallHandler(int userData, const char* event) {
  if (userData < 0 || userData >= kControlTableSize) return;
  QVCustomControl* control = g_namedControls[userData];
  if (control == nullptr) return;
  char name[kQVControlNameSize];
  control->GetName(name, sizeof name);
  // The 16 extra bytes cover the longest suffix: 63 name bytes, "_", the 11 of "onmousedown" and
  // the end byte make 76 of 80.
  char function[kQVControlNameSize + 16];
  std::snprintf(function, sizeof function, "%s_%s", name, event);
  CallSkinScript(function, -1, -1, -1);
}

}  // namespace

int IsSkinScriptFunctionName(const char* action) {
  if (action == nullptr || action[0] != '_') return 0;
  const size_t length = std::strlen(action);
  // A longer action would be cut in the control's stored name, and CallHandler would then ask for
  // a function the script does not define.
  if (length < 2 || length > kMaxFunctionNameChars) return 0;
  for (size_t i = 1; i < length; ++i)
    if (!IsNameCharacter(action[i])) return 0;
  return 1;
}

int AppendSkinScriptHandler(std::string* script, const char* action, const char* event,
                            const char* body) {
  if (script == nullptr) return 0;
  std::string handler = "\nfunction ";
  handler += action;
  handler += "_";
  handler += event;
  handler += "(clientX,clientY,button,value)\n{\n  ";
  handler += body;
  handler += "\n}\n";
  // The handler is complete before the size check, so it is added whole or not at all; half a
  // function would spoil the entire script. With 65,500 characters present, a handler of 100 is
  // left out.
  if (script->size() + handler.size() > static_cast<size_t>(kSkinScriptMaxChars)) return 0;
  *script += handler;
  return 1;
}

void AttachSkinScript(QVCustomControl* control, int controlType, const char* action,
                      const QVAttributeBag& bag, std::string* script) {
  if (control == nullptr) return;
  const int usableName = IsSkinScriptFunctionName(action);
  for (const char* event : kScriptEvents) {
    char body[kSkinScriptHandlerMaxChars + 1];
    bag.GetString(event, body, sizeof body, "");
    if (body[0] == 0) continue;
    if (!usableName) {
      DebugLog("skin element '%.63s': the action is no script function name, handlers skipped",
               action ? action : "");
      return;
    }
    AppendSkinScriptHandler(script, action, event, body);
    control->SetUserData(control->GetControlId());
    if (controlType == 1) {
      // Both callbacks are set even when just one event has a text; a call that fails yields 0,
      // which CallHandler ignores.
      if (auto* button = dynamic_cast<CQVButton*>(control)) {
        button->FPressCallback = SkinScriptMouseDown;
        button->FReleaseCallback = SkinScriptMouseUp;
      }
    }
  }
}

void SkinScriptMouseDown(int, int userData, int) { CallHandler(userData, "onmousedown"); }

void SkinScriptMouseUp(int, int userData, int) { CallHandler(userData, "onmouseup"); }
