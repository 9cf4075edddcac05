#include "platform/ScreenSaver.h"

#include <dlfcn.h>

#include <mutex>

namespace platform {

namespace {

// The few libX11 entry points used here; the display stays opaque.
struct ScreenSaverXLib {
  void* (*OpenDisplay)(const char*) = nullptr;
  int (*Flush)(void*) = nullptr;
  int (*GetScreenSaver)(void*, int*, int*, int*, int*) = nullptr;
  int (*SetScreenSaver)(void*, int, int, int, int) = nullptr;
  bool loaded = false;
};

const ScreenSaverXLib& LoadScreenSaverXLib() {
  static ScreenSaverXLib lib;
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    lib.OpenDisplay = reinterpret_cast<void* (*)(const char*)>(dlsym(handle, "XOpenDisplay"));
    lib.Flush = reinterpret_cast<int (*)(void*)>(dlsym(handle, "XFlush"));
    lib.GetScreenSaver =
        reinterpret_cast<int (*)(void*, int*, int*, int*, int*)>(dlsym(handle, "XGetScreenSaver"));
    lib.SetScreenSaver =
        reinterpret_cast<int (*)(void*, int, int, int, int)>(dlsym(handle, "XSetScreenSaver"));
    lib.loaded = lib.OpenDisplay && lib.Flush && lib.GetScreenSaver && lib.SetScreenSaver;
  });
  return lib;
}

struct Settings {
  int timeout, interval, preferBlanking, allowExposures;
};

std::mutex g_mutex;
void* g_display = nullptr;
int g_savedTimeout = -1;  // -1 asks the server for its default

// The display named by DISPLAY, opened once and kept: a server resets its
// settings when its last client leaves. Null without libX11 or a display.
void* KeptDisplay(const ScreenSaverXLib& x) {
  if (!g_display && x.loaded) g_display = x.OpenDisplay(nullptr);
  return g_display;
}

// Reads the current settings; under g_mutex.
void* ReadSettings(const ScreenSaverXLib& x, Settings* s) {
  void* display = KeptDisplay(x);
  if (display) x.GetScreenSaver(display, &s->timeout, &s->interval, &s->preferBlanking, &s->allowExposures);
  return display;
}

}  // namespace

bool QueryScreenSaverActive(bool* active) {
  const ScreenSaverXLib& x = LoadScreenSaverXLib();
  std::lock_guard<std::mutex> guard(g_mutex);
  Settings s{};
  if (!ReadSettings(x, &s)) return false;
  if (active) *active = s.timeout != 0;
  return true;
}

bool SetScreenSaverActive(bool active) {
  const ScreenSaverXLib& x = LoadScreenSaverXLib();
  std::lock_guard<std::mutex> guard(g_mutex);
  Settings s{};
  void* display = ReadSettings(x, &s);
  if (!display) return false;
  if (active) {
    if (s.timeout == 0) s.timeout = g_savedTimeout;
  } else if (s.timeout != 0) {
    g_savedTimeout = s.timeout;
    s.timeout = 0;
  }
  x.SetScreenSaver(display, s.timeout, s.interval, s.preferBlanking, s.allowExposures);
  x.Flush(display);
  return true;
}

}  // namespace platform
