#include "video/VideoWindow.h"

#include <wx/window.h>

wxWindow* CreateVideoWindow(wxWindow*) { return nullptr; }

void DestroyVideoWindow(wxWindow* videoWindow) {
  if (videoWindow) videoWindow->Destroy();
}
