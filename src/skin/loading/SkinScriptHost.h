#pragma once
// The seam between the skin and the script engine that runs a skin's script.
// The skin layer builds the script text from the handlers of the skin's named
// elements and calls its functions when those elements are pressed and
// released; the scripting layer above installs the host that evaluates them.
// Skins are downloaded by users, so every evaluation and call carries a time
// limit that the host must enforce: a handler that runs longer is stopped and
// counts as failed. GUI thread only.

// Limits of the calls the skin makes, in milliseconds.
constexpr int kSkinScriptLoadTimeLimitMs = 2000;
constexpr int kSkinScriptCallTimeLimitMs = 500;

class SkinScriptHost {
 public:
  virtual ~SkinScriptHost() = default;
  // Destroys the previous skin script context, makes a fresh one and
  // evaluates text in it (also an empty text). 1 when the text evaluated
  // within timeLimitMs; 0 otherwise, and then no context is left.
  virtual int LoadSkinScript(const char* text, int timeLimitMs) = 0;
  // Calls the global script function name with the three integers. Its
  // boolean or integer result; 0 without a context, when the call fails or
  // runs past timeLimitMs, or when the result is not a number.
  virtual int CallSkinScriptFunction(const char* name, int a, int b, int c, int timeLimitMs) = 0;
};

// Installs host (null: none); returns the one it replaces. The caller keeps
// ownership and uninstalls before destroying it.
SkinScriptHost* SetSkinScriptHost(SkinScriptHost* host);
SkinScriptHost* GetSkinScriptHost();

// The skin's two calls with their limits; 0 while no host is installed.
int EvaluateSkinScript(const char* text);
int CallSkinScript(const char* name, int a, int b, int c);
