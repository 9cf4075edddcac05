#pragma once
// The video output window as the rest of the program reaches it: building
// and removing it, its placement, the previews in the main window, the video
// crossfader and the video switch. Every function does nothing while there is
// no window (except the switch and the rectangle's defaults).
//
// Threads: GUI thread only. The switches these write are read by the render
// thread (VideoState.h).
class wxWindow;
class QVVideoPreviewFrame;

// Builds the window once (use-OpenGL 1: the OpenGL engine) and returns it.
// Shown; the caller hides it when video is off. Its canvas, preview and
// render thread are made at once while video is on, else when video or a
// preview is first switched on (EnableVideoOutput, SetVideoEnabled,
// ShowVideoPreviews, PlaceVideoPreviews with show): a display without
// OpenGL is found and logged then. Placements of the preview before that
// are kept and applied to it when it is made.
wxWindow* CreateVideoWindow(wxWindow* parent, int useOpenGL);
// Closes the window for good: stops and joins the render thread first.
void DestroyVideoWindow(wxWindow* videoWindow);
// The window, or null.
QVVideoPreviewFrame* GetVideoFrame();
// The window forgets itself as it goes (its own close and destruction).
void ForgetVideoWindow(QVVideoPreviewFrame* frame);

// Screen position, outer size and full-screen state; without a window 16,
// 100, 400, 295 and not full screen.
void GetVideoWindowRect(int* x, int* y, int* width, int* height, int* fullScreen);
// Moves the window when x and y are 0 or more (the size stays) and sets its
// full-screen state to fullScreen.
void SetVideoWindowRect(int x, int y, int width, int height, int fullScreen);

void SetVideoPreviewEnabled(int flag);
// Switches the skin's enable-video buttons to the opposite of flag and shows
// or hides the preview.
void ShowVideoPreviews(int flag);
// Gives the preview to parent, moves it (x, y 0 or more), sizes it (width,
// height above 0) and shows or hides it.
void PlaceVideoPreviews(int show, int x, int y, int width, int height, wxWindow* parent);
// Slider and crossfader at value (0 deck A, 1 deck B).
void SetVideoCrossfader(float value);
void RedrawVideoWindow(QVVideoPreviewFrame* frame);

// The enable-video control: video on, the previews shown when the skin
// placed them (showPreviews), the window shown.
void EnableVideoOutput(int showPreviews);
// The video switch (the `VideoEnabled` setting) as it stands.
void SetVideoEnabled(int enabled);
int IsVideoEnabled();

// The application's switch of its enable-video buttons (show 1 / hide 0),
// installed by the program's entry; null switches nothing.
void SetVideoButtonsSwitch(void (*showVideoButtons)(int show));
