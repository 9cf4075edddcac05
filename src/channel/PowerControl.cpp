/*
 * Turns a mode number into a method name for the login manager and returns whether the call was
 * accepted.
 */
#include "channel/PowerControl.h"

#include <cstdlib>

#include "common/DebugLog.h"
#include "platform/SessionPower.h"

int SetSystemPowerMode(int mode) {
  static const char* const kMethods[] = {"PowerOff", "Reboot", "TerminateSession", "Suspend",
                                         "Hibernate"};
  if (mode < 0 || mode > 4) return 0;
  platform::TSessionPowerCall call;
  call.method = kMethods[mode];
  // Only ending a session needs a session id; without one in the environment the request stops
  // before the call is made.
  if (mode == 2) {
    const char* session = std::getenv("XDG_SESSION_ID");
    if (!session || !*session) {
      DebugLog("SetSystemPowerMode: no login session to end");
      return 0;
    }
    call.sessionId = session;
  }
  const int ok = platform::CallSessionPower(call);
  if (!ok) DebugLog("SetSystemPowerMode: the login manager refused %s", call.method.c_str());
  return ok;
}
