// Builds the preferences dialog as start-up does (over this machine's sound
// devices, the virtual one at least, and the shipped skins), shows each of its
// pages in turn and writes what the screen shows of the dialog as PNG images,
// for a person to look at.
//   hm_prefshot [FOLDER]     writes preferences-general.png, -audio.png and
//                            -control.png into FOLDER (default ".")
// Needs a display (run it under xvfb-run on a machine without one).
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>

#include "audio/devices/AudioDeviceIndex.h"
#include "common/LanguageTexts.h"
#include "common/QVPreferences.h"
#include "common/QVPreferencesDialog.h"
#include "dialogs/PreferencePages.h"
#include "dialogs/PreferencesSetup.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/windows/SkinProgramFolder.h"

namespace {

// Lets the toolkit map and paint what changed.
void Settle(wxEventLoopBase& loop) {
  for (int i = 0; i < 25; ++i) {
    wxTheApp->ProcessPendingEvents();
    while (loop.Pending()) loop.Dispatch();
    wxMilliSleep(20);
  }
}

// The toolkit's screen device cannot be read back here, so the dialog's
// rectangle is read from the X server itself.
bool Capture(wxWindow* window, const std::string& path) {
  const wxRect rect = window->GetScreenRect();
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XImage* pixels = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y,
                             static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height), AllPlanes,
                             ZPixmap);
  bool written = false;
  if (pixels) {
    wxImage image(rect.width, rect.height);
    for (int y = 0; y < rect.height; ++y)
      for (int x = 0; x < rect.width; ++x) {
        const unsigned long p = XGetPixel(pixels, x, y);
        image.SetRGB(x, y, (p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
      }
    XDestroyImage(pixels);
    written = image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
  }
  XCloseDisplay(display);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  wxApp::SetInstance(new wxApp());
  wxInitializer toolkit(argc, argv);
  if (!toolkit.IsOk()) {
    std::fprintf(stderr, "cannot start the toolkit (is a display set?)\n");
    return 1;
  }
  // Toolkit messages go to the terminal: no box waits for a user.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxImage::AddHandler(new wxPNGHandler);
  InstallSkinLanguageVocabulary();
  // The shipped skins beside the build's programs.
  wxFileName program(wxString::FromUTF8(argv[0]));
  program.MakeAbsolute();
  program.RemoveLastDir();
  SetProgramFolder(program.GetPath());
  LoadLanguageFile(program.GetPath() + "/languages/english.xml");
  InitAudioDevices();

  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  // A first run: no settings file yet.
  const wxString settings = wxFileName::CreateTempFileName("hmprefs");
  wxRemoveFile(settings);
  QVPreferences* store = InitPreferences(nullptr, settings.utf8_str(), nullptr);
  if (!store || !g_preferencesDialog) {
    std::fprintf(stderr, "cannot build the preferences dialog\n");
    return 1;
  }
  auto* notebook = wxDynamicCast(g_preferencesDialog->FindWindow(kPrefNotebookId), wxNotebook);
  g_preferencesDialog->Move(20, 20);
  ShowPreferencesDialog(-1, -1, -1);
  g_preferencesDialog->Move(20, 20);
  const char* const names[] = {"general", "audio", "control"};
  int failed = 0;
  for (int page = 0; page < 3; ++page) {
    notebook->SetSelection(static_cast<size_t>(page));
    Settle(loop);
    const std::string path = folder + "/preferences-" + names[page] + ".png";
    if (!Capture(g_preferencesDialog, path)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      failed = 1;
    }
  }
  DestroyPreferencesDialog();
  delete store;
  wxRemoveFile(settings);
  ExitAudioDevices();
  return failed;
}
