/*
 * Forwards each HID page call from a script to the controller in the slot that uniqueId names.
 * Each function looks the slot up afresh and keeps no pointer; when the lookup gives null the call
 * ends there, with no result or log line to tell the script.
 */
#include "controllers/HidControllerActions.h"

#include "controllers/CQVHardwareController.h"
#include "controllers/HardwareControllers.h"

void DefineHidPageOnController(int uniqueId, const char* pageName, int isInputPage) {
  if (CQVHardwareController* c = GetHardwareController(uniqueId)) c->DefineHidPage(pageName, isInputPage);
}

void DefineHidPageDetectOnController(int uniqueId, const char* pageName, const char* typeName, int offset,
                                    int size, int value) {
  if (CQVHardwareController* c = GetHardwareController(uniqueId))
    c->DefineHidPageDetectByName(pageName, typeName, offset, size, value);
}

void DefineHidPageActionOnController(int uniqueId, const char* pageName, const char* actionName, int deck,
                                    const char* typeName, int offset, int size, int min, int max,
                                    const char* specialTypeName) {
  // The casts keep -1 exact, so the marker for a default bound survives the change to float.
  if (CQVHardwareController* c = GetHardwareController(uniqueId))
    c->DefineHidPageActionByName(pageName, actionName, deck, typeName, offset, size, static_cast<float>(min),
                                 static_cast<float>(max), specialTypeName);
}

void CallHidPageActionOnController(int uniqueId, const char* actionName, int deck, float value) {
  if (CQVHardwareController* c = GetHardwareController(uniqueId)) c->CallHidPageAction(actionName, deck, value);
}
