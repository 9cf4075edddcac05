#include "platform/NativeWindow.h"

#include <dlfcn.h>

namespace platform {

namespace {

// GTK and GDK are already in the process through the toolkit; looking the
// two functions up there spares a build dependency on their headers.
using WidgetWindowFn = void* (*)(void* widget);
using WidgetRealizeFn = void (*)(void* widget);
using WindowXidFn = unsigned long (*)(void* window);
using WindowDisplayFn = void* (*)(void* window);
using DisplaySyncFn = void (*)(void* display);
using TypeCheckFn = int (*)(void* instance, unsigned long type);
using GetTypeFn = unsigned long (*)();

template <typename Fn>
Fn Lookup(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

std::uintptr_t X11WindowIdOf(void* widget) {
  if (!widget) return 0;
  static const auto widgetWindow = Lookup<WidgetWindowFn>("gtk_widget_get_window");
  static const auto realize = Lookup<WidgetRealizeFn>("gtk_widget_realize");
  static const auto windowXid = Lookup<WindowXidFn>("gdk_x11_window_get_xid");
  static const auto x11WindowType = Lookup<GetTypeFn>("gdk_x11_window_get_type");
  static const auto isA = Lookup<TypeCheckFn>("g_type_check_instance_is_a");
  static const auto windowDisplay = Lookup<WindowDisplayFn>("gdk_window_get_display");
  static const auto displaySync = Lookup<DisplaySyncFn>("gdk_display_sync");
  if (!widgetWindow || !realize || !windowXid || !x11WindowType || !isA || !windowDisplay || !displaySync)
    return 0;
  void* window = widgetWindow(widget);
  if (!window) {
    // A hidden window gets its native window without being shown.
    realize(widget);
    window = widgetWindow(widget);
  }
  // Under another display server the window is not an X11 one.
  if (!window || !isA(window, x11WindowType())) return 0;
  // The id goes to other X connections (a plug-in's own): the server must
  // have the window before they name it, and the toolkit's connection may
  // still hold the request that creates it.
  displaySync(windowDisplay(window));
  return static_cast<std::uintptr_t>(windowXid(window));
}

}  // namespace platform
