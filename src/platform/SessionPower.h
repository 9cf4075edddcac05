#pragma once
// Power and session requests to the login manager (logind) over the system
// bus: the Linux side of the shutdown-privilege and power-state calls. Any
// thread; each call blocks for at most the bus time-out.
#include <string>

namespace platform {

// One method of org.freedesktop.login1.Manager: a power method (PowerOff,
// Reboot, Suspend, Hibernate) takes interactive = false; TerminateSession
// takes the session id. 1 when the login manager accepted it.
struct TSessionPowerCall {
  std::string method;
  std::string sessionId;  // TerminateSession only
};
using SessionPowerBus = int (*)(const TSessionPowerCall& call);

// The system bus, or the bus a test installs (null restores the system bus).
void SetSessionPowerBus(SessionPowerBus bus);
int CallSessionPower(const TSessionPowerCall& call);

}  // namespace platform
