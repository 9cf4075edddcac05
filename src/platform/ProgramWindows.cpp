/*
 * Lists other programs' windows, brings one forward and starts programs, each through an installed
 * function or, where none is set, through the X server or posix_spawn. The X calls go through a
 * table of libX11 functions loaded on first use, and each listing or activation opens and closes
 * its own display connection. Process ids from the built-in launch go into a list that is swept
 * before the next launch and whenever the sweep is called. One mutex guards that list, another the
 * installed functions.
 */
#include "platform/ProgramWindows.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

extern char** environ;

namespace platform {

namespace {

// The few libX11 entry points used here, with X's own types spelled out.
using Display = void;
using Window = unsigned long;
using Atom = unsigned long;

struct XClientMessage {
  int type;
  unsigned long serial;
  int sendEvent;
  Display* display;
  Window window;
  Atom messageType;
  int format;
  long data[5];
};
// The padding gives the union the 24 longs of Xlib's own event type, so the library never reads
// past the end of a lone client message.
union XEventBytes {
  XClientMessage client;
  long pad[24];
};

struct XLib {
  Display* (*OpenDisplay)(const char*) = nullptr;
  int (*CloseDisplay)(Display*) = nullptr;
  Window (*DefaultRootWindow)(Display*) = nullptr;
  Atom (*InternAtom)(Display*, const char*, int) = nullptr;
  int (*GetWindowProperty)(Display*, Window, Atom, long, long, int, Atom, Atom*, int*,
                           unsigned long*, unsigned long*, unsigned char**) = nullptr;
  int (*Free)(void*) = nullptr;
  int (*SendEvent)(Display*, Window, int, long, XEventBytes*) = nullptr;
  int (*MapRaised)(Display*, Window) = nullptr;
  int (*Flush)(Display*) = nullptr;
  bool loaded = false;
};

template <class F>
void Load(void* handle, F& slot, const char* name) {
  slot = reinterpret_cast<F>(dlsym(handle, name));
}

const XLib& LoadXLib() {
  static XLib lib;
  static std::once_flag once;
  // Loading is tried once and its outcome kept: after a failure loaded stays false for the life of
  // the process. The handle is never closed, because the pointers in the table need the library to
  // stay mapped.
  std::call_once(once, [] {
    void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    Load(handle, lib.OpenDisplay, "XOpenDisplay");
    Load(handle, lib.CloseDisplay, "XCloseDisplay");
    Load(handle, lib.DefaultRootWindow, "XDefaultRootWindow");
    Load(handle, lib.InternAtom, "XInternAtom");
    Load(handle, lib.GetWindowProperty, "XGetWindowProperty");
    Load(handle, lib.Free, "XFree");
    Load(handle, lib.SendEvent, "XSendEvent");
    Load(handle, lib.MapRaised, "XMapRaised");
    Load(handle, lib.Flush, "XFlush");
    // One missing function makes the whole table unusable, so callers test this flag alone and not
    // each pointer.
    lib.loaded = lib.OpenDisplay && lib.CloseDisplay && lib.DefaultRootWindow && lib.InternAtom &&
                 lib.GetWindowProperty && lib.Free && lib.SendEvent && lib.MapRaised && lib.Flush;
  });
  return lib;
}

constexpr Atom kAnyPropertyType = 0;
constexpr int kClientMessage = 33;
constexpr long kSubstructureMasks = (1L << 19) | (1L << 20);

// The property's items (format 32 as longs, format 8 as bytes).
std::vector<unsigned char> Property(const XLib& x, Display* d, Window w, const char* name,
                                    int* format, unsigned long* count) {
  Atom type = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  *count = 0;
  // The length limit counts 4-byte units, so at most 256 KiB are fetched. A property the window
  // lacks leaves data null and gives an empty result.
  if (x.GetWindowProperty(d, w, x.InternAtom(d, name, 0), 0, 65536, 0, kAnyPropertyType, &type,
                          format, count, &after, &data) != 0 ||
      !data)
    return {};
  // Xlib hands 32-bit items over as longs: where a long has 8 bytes, 3 items take 24 bytes, not
  // 12, while 5 items of format 8 take 5.
  const std::size_t bytes = *format == 32 ? *count * sizeof(long) : *count * (*format / 8);
  std::vector<unsigned char> out(data, data + bytes);
  x.Free(data);
  return out;
}

std::string ModuleOf(int pid) {
  if (pid <= 0) return "(None)";
  char path[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  // readlink writes no terminator, so the string is built from the length it returns. A process
  // that has ended, or whose link may not be read, gives "(None)".
  const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0) return "(None)";
  return std::string(path, static_cast<std::size_t>(n));
}

std::vector<TTopWindow> XList() {
  std::vector<TTopWindow> out;
  const XLib& x = LoadXLib();
  if (!x.loaded) return out;
  Display* d = x.OpenDisplay(nullptr);
  if (!d) return out;
  int format = 0;
  unsigned long count = 0;
  const std::vector<unsigned char> clients =
      Property(x, d, x.DefaultRootWindow(d), "_NET_CLIENT_LIST", &format, &count);
  // Without a window list in the expected format the loop does not run and the result is empty.
  for (unsigned long i = 0; format == 32 && i < count; ++i) {
    TTopWindow w;
    std::memcpy(&w.id, clients.data() + i * sizeof(long), sizeof(long));
    unsigned long n = 0;
    int f = 0;
    std::vector<unsigned char> title = Property(x, d, w.id, "_NET_WM_NAME", &f, &n);
    // The older property serves windows that do not set the first one; a window with neither is
    // left out below.
    if (title.empty()) title = Property(x, d, w.id, "WM_NAME", &f, &n);
    w.title.assign(title.begin(), title.end());
    if (w.title.empty()) continue;
    const std::vector<unsigned char> pid = Property(x, d, w.id, "_NET_WM_PID", &f, &n);
    // The count is reset on every fetch, so a failed one cannot pass here on an old format. The
    // process id then stays 0 and the module becomes "(None)".
    if (f == 32 && n >= 1) {
      long value = 0;
      std::memcpy(&value, pid.data(), sizeof(long));
      w.processId = static_cast<int>(value);
    }
    w.module = ModuleOf(w.processId);
    out.push_back(std::move(w));
  }
  x.CloseDisplay(d);
  return out;
}

// Returns 1 once the request has been sent, which does not tell whether the window manager
// followed it; 0 means no libX11 or no display.
int XActivate(unsigned long id) {
  const XLib& x = LoadXLib();
  if (!x.loaded) return 0;
  Display* d = x.OpenDisplay(nullptr);
  if (!d) return 0;
  XEventBytes event;
  std::memset(&event, 0, sizeof event);
  event.client.type = kClientMessage;
  event.client.sendEvent = 1;
  event.client.window = id;
  event.client.messageType = x.InternAtom(d, "_NET_ACTIVE_WINDOW", 0);
  event.client.format = 32;
  event.client.data[0] = 2;  // a request from a pager-like tool: honoured as asked
  x.MapRaised(d, id);
  // The message names the window but goes to the root window, where the window manager listens for
  // such requests.
  x.SendEvent(d, x.DefaultRootWindow(d), 0, kSubstructureMasks, &event);
  x.Flush(d);
  x.CloseDisplay(d);
  return 1;
}

// Programs started here and not yet waited for; GUI thread, locked all the
// same because a test's thread may start one too.
std::mutex g_childLock;
std::vector<pid_t> g_children;

// argv[0] must be a path, as posix_spawn does not search PATH. The pointer array borrows the
// strings of argv, which outlive the call, and ends with the null that the call requires.
int SpawnLaunch(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0].c_str(), nullptr, nullptr, args.data(), environ) != 0) return -1;
  std::lock_guard<std::mutex> hold(g_childLock);
  g_children.push_back(pid);
  return static_cast<int>(pid);
}

std::mutex g_lock;
TProgramWindowsBackend g_backend;

// Hands out a copy so that the installed functions run with the lock released and may themselves
// install another set.
TProgramWindowsBackend Backend() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_backend;
}

}  // namespace

void SetProgramWindowsBackend(const TProgramWindowsBackend* backend) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_backend = backend ? *backend : TProgramWindowsBackend();
}

std::vector<TTopWindow> ListTopLevelWindows() {
  const TProgramWindowsBackend b = Backend();
  return b.list ? b.list() : XList();
}

int ActivateTopLevelWindow(unsigned long id) {
  const TProgramWindowsBackend b = Backend();
  return b.activate ? b.activate(id) : XActivate(id);
}

int LaunchProgram(const std::vector<std::string>& argv) {
  // Sweeping first keeps ended programs from piling up between launches, even when an installed
  // function does the launching.
  ReapLaunchedPrograms();
  const TProgramWindowsBackend b = Backend();
  return b.launch ? b.launch(argv) : SpawnLaunch(argv);
}

int ReapLaunchedPrograms() {
  std::lock_guard<std::mutex> hold(g_childLock);
  // Only our own children by id: waiting for any child would take the exit
  // status that other parts of the program wait for.
  for (auto it = g_children.begin(); it != g_children.end();) {
    int status = 0;
    pid_t done;
    do {
      // WNOHANG returns 0 for a child still running, which stays listed. ECHILD means its status
      // was already collected elsewhere, so the entry goes too. With three children of which one
      // has ended, the result is 2.
      done = waitpid(*it, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == *it || (done < 0 && errno == ECHILD))
      it = g_children.erase(it);
    else
      ++it;
  }
  return static_cast<int>(g_children.size());
}

}  // namespace platform
