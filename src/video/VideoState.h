#pragma once
// Switches of the video output shared by the GUI thread (writer) and the
// render thread (reader). Each is one atomic value: a late update only takes
// effect on the next pass of the render loop.
#include <atomic>

// 1 while video output is on: the enable-video control and the `VideoEnabled`
// setting write it, closing the output window clears it.
extern std::atomic<int> g_videoEnabled;
// 1 while the preview in the main window is drawn (SetVideoPreviewEnabled).
extern std::atomic<int> g_videoPreviewEnabled;
// Video crossfader: 0 deck A only, 1 deck B only (SetVideoCrossfader and the
// output window's slider).
extern std::atomic<double> g_videoCrossfader;

// The counter the GUI tick places the output window by: the render loop and
// the redraw add 1 to it while it is 0 or more. The program's entry hands
// the application core's counter over before the window is built; null
// (the start value) counts nothing.
void SetVideoPlacementCounter(std::atomic<int>* counter);
void CountVideoPlacementPass();
