/*
 * Lets a surface skip repeated black frames: a first black frame answers 0, the next 1, until a
 * picture or Forget intervenes.
 */
#include "video/VideoStillFrame.h"

#include "video/OverlayPagesOutput.h"
#include "video/VideoFrameDrawer.h"
#include "video/VideoTextItems.h"

int QVVideoStillFrame::MayLeaveOut(int blank) {
  if (blank && FShowsBlank) return 1;
  FShowsBlank = blank ? 1 : 0;
  return 0;
}

int IsVideoFrameBlank() {
  if (!GetVideoFrameDrawer()->IsFrameBlank()) return 0;
  SwapVideoTextItems();
  if (GetVideoTextItemCount() > 0) return 0;
  return AreOverlayPagesRunning() ? 0 : 1;
}
