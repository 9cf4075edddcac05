/*
 * Sends one request to the login manager and reduces the outcome to 1 or 0, dropping the D-Bus
 * error text. CallSessionPower loads the installed bus once per call and uses SystemBus when it is
 * null.
 */
#include "platform/SessionPower.h"

#include <gio/gio.h>

#include <atomic>

namespace platform {

namespace {

constexpr int kBusTimeoutMs = 5000;

int SystemBus(const TSessionPowerCall& call) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (!bus) {
    if (error) g_error_free(error);
    return 0;
  }
  // The call below takes over this floating argument tuple, even when it fails, so it is not
  // released here; bus, reply and error are.
  GVariant* arguments = call.method == "TerminateSession"
                            ? g_variant_new("(s)", call.sessionId.c_str())
                            : g_variant_new("(b)", FALSE);
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
      call.method.c_str(), arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr,
      &error);
  g_object_unref(bus);
  if (!reply) {
    if (error) g_error_free(error);
    return 0;
  }
  g_variant_unref(reply);
  return 1;
}

std::atomic<SessionPowerBus> g_bus{nullptr};

}  // namespace

void SetSessionPowerBus(SessionPowerBus bus) { g_bus.store(bus); }

int CallSessionPower(const TSessionPowerCall& call) {
  const SessionPowerBus bus = g_bus.load();
  return bus ? bus(call) : SystemBus(call);
}

}  // namespace platform
