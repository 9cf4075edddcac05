#pragma once
// The skin script text: every "onmousedown" and "onmouseup" handler of the
// skin's named controls becomes a function of one script, named after the
// element's action and the event ("_play_onmousedown"), with the parameters
// clientX, clientY, button and value and the handler text as its body. A
// named button's press and release call them through the script host.
// Skins come from users: only actions of the form "_" followed by 1 to 62
// letters, digits or "_" become function names, so an action cannot change
// the shape of the generated script. GUI thread only.
#include <string>

class QVAttributeBag;
class QVCustomControl;

constexpr int kSkinScriptMaxChars = 65535;  // the 65,536-byte buffer with its end byte
constexpr int kSkinScriptHandlerMaxChars = 4095;

// 1 for "_" followed by 1 to 62 characters of A-Z, a-z, 0-9 and "_".
int IsSkinScriptFunctionName(const char* action);
// Appends one handler function; not when it would pass kSkinScriptMaxChars.
// Returns 1 when appended.
int AppendSkinScriptHandler(std::string* script, const char* action, const char* event,
                            const char* body);
// Adds the control's handlers to the script. A control with a handler gets
// its control id as user data; a button (control type 1) also gets the press
// and release callbacks that call the handlers. An action that is no usable
// function name adds nothing (logged).
void AttachSkinScript(QVCustomControl* control, int controlType, const char* action,
                      const QVAttributeBag& bag, std::string* script);
// Control callbacks: the named control in slot userData runs its
// "<name>_onmousedown" / "<name>_onmouseup" with clientX, clientY and button -1.
void SkinScriptMouseDown(int value, int userData, int deck);
void SkinScriptMouseUp(int value, int userData, int deck);
