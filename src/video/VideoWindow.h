#pragma once
// The video output window as start-up and shutdown reach it. Video output is
// not built yet: there is no window, and removing none does nothing.
class wxWindow;

// The output window for the main window, or null when there is none.
wxWindow* CreateVideoWindow(wxWindow* mainWindow);
void DestroyVideoWindow(wxWindow* videoWindow);
