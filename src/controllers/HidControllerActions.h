#pragma once
// What the HID page natives do to a controller slot: uniqueId names the
// slot (0..15); a free slot does nothing. The natives (ScriptNatives.h)
// convert the script's arguments and call these; `sendHid` is in
// HardwareControllers.h beside the other device actions.
// GUI thread only, inside a script call.

void DefineHidPageOnController(int uniqueId, const char* pageName, int isInputPage);
void DefineHidPageDetectOnController(int uniqueId, const char* pageName, const char* typeName, int offset,
                                    int size, int value);
// min and max of -1 take the type's defaults; specialTypeName may be null.
void DefineHidPageActionOnController(int uniqueId, const char* pageName, const char* actionName, int deck,
                                    const char* typeName, int offset, int size, int min, int max,
                                    const char* specialTypeName);
void CallHidPageActionOnController(int uniqueId, const char* actionName, int deck, float value);
