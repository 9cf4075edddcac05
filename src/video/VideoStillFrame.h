#pragma once
// Whether a surface may leave a frame out. While no deck shows a picture and
// nothing is drawn over the output, every frame is the same plain black;
// drawing and swapping it again costs a software renderer a good share of a
// core for nothing. A surface leaves such a frame out once it shows plain
// black already and nothing asked it to draw again (a size change, a paint
// of its window, a new window). The effect pass still runs every frame, so
// the effect clock and the pictures' upload go on unchanged.
//
// Threads: render thread only; each surface keeps its own QVVideoStillFrame.
class QVVideoStillFrame {
 public:
  // blank: the frame about to be drawn is plain black. 1 when the frame may
  // be left out; 0 when the caller draws and presents it (which is then what
  // the surface shows).
  int MayLeaveOut(int blank);
  // What the surface shows is unknown again (a resize, a paint of its
  // window, a new window, its context gone): the next frame is drawn.
  void Forget() { FShowsBlank = 0; }

 private:
  int FShowsBlank = 0;
};

// Render thread, with a surface's context current: 1 when the frame would be
// plain black: the installed drawer says so, no text item is to be drawn
// (the latest hand-over is adopted first) and no overlay pages run.
int IsVideoFrameBlank();
