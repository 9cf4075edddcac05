#pragma once
// The overlay pages shown on the video output: at most one page scheduler,
// advanced and drawn by the render thread after the text items.
//
// Threads: StartOverlayPages and StopOverlayPages on the GUI thread; the
// render thread calls AdvanceOverlayPages and ReleaseOverlayVideos. One lock
// guards the scheduler pointer: the render thread holds it while it steps
// the pages, the GUI thread only to put a scheduler in or take it out.
class QVOverlayGraphics;

// Makes the page scheduler (replacing any) with image and clip files from
// clipsFolder and reads the pages of the document at documentPath. 1 when the
// document was read.
int StartOverlayPages(const char* documentPath, const char* clipsFolder);
// Stops and deletes the scheduler (its pages go with it).
void StopOverlayPages();
// Any thread: 1 while a page scheduler is in place.
int AreOverlayPagesRunning();
// Asks the page scheduler, when there is one, to read its schedule again at
// once (the scheduling service's "Schedule" command). 1 when asked.
int RequestOverlayPagesRead(int whatToRead, int clearExistingPages, int playAsSoonAsPossible);
// Render thread: one clock step and draw of the pages (preview only draws);
// openGL 0 draws through the Direct3D engine on device.
void AdvanceOverlayPages(int preview, int width, int height, double frameTime, int openGL = 1,
                         void* device = nullptr);
// Render thread: the current page's clip and picture textures go (the
// context goes); they are made again on the next draw.
void ReleaseOverlayVideos();
// Render thread: the current page's picture textures go (a device reset);
// its clips keep playing and refill their textures with the next picture.
void ReleaseOverlayPictures();
