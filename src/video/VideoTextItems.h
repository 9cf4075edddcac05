#pragma once
// The overlay items shown over the mixed video (the karaoke singers' names):
// the hand-over of item arrays from their producer to the render thread, and
// their drawing after the composition.
//
// Threads: SetVideoTextItems on the producer's thread (the GUI thread): it
// hands over a freshly allocated array with its ownership, so the producer
// never writes an array the render thread may hold. The render thread adopts
// the latest hand-over once per composition (SwapVideoTextItems), releases
// the textures of the array it gives up and puts that array on a free queue,
// which the producer's next hand-over empties. The hand-over slot and the
// free queue are guarded by one lock; the current array is the render
// thread's own. SetVideoTextVisible from any thread (one atomic value).
#include <memory>
#include <vector>

#include "video/OverlayItems.h"

using OverlayItemArray = std::vector<TQVOverlayItem>;

// Producer: hands items over (null: none). A hand-over the render thread has
// not adopted yet is replaced and freed here (it never reached the render
// thread, so it holds no textures). changed is kept for the callers' form:
// every hand-over is a new array, so the render thread always adopts it.
// Returns how many given-back arrays it freed.
int SetVideoTextItems(std::unique_ptr<OverlayItemArray> items, int changed);
// Render thread: adopts a pending hand-over and returns the current array
// (null when none).
OverlayItemArray* SwapVideoTextItems();
// 1 while text items are drawn (start 1); the GUI tick decides it.
void SetVideoTextVisible(int visible);
int GetVideoTextVisible();
// Any thread: the size of the array the render thread adopted last.
int GetAdoptedVideoTextItemCount();
// Render thread: items to draw: the current count while visible, else 0.
int GetVideoTextItemCount();

// Render thread: draws count items in order (later over earlier). preview 1
// only draws: nothing is created, animated or advanced. width and height are
// the surface's pixels, frameTime the frame's seconds. openGL 0 draws through
// the Direct3D engine on device.
void DrawOverlayItems(TQVOverlayItem* items, int count, int preview, int width, int height, double frameTime,
                      int openGL = 1, void* device = nullptr);
// Where a page places its items: an item's left and top (top counted
// upwards) become scale * value + offset, its width and height are scaled
// and its opacity multiplied by the factor. The default is the whole output.
struct TQVOverlayPageRect {
  float xOffset = 0.0f, yOffset = 0.0f, xScale = 1.0f, yScale = 1.0f, opacity = 1.0f;
};
// Whether an item is left undrawn for the caller's hidden value: the music
// layer shows only where the caller hides the rest, the "all" layer always.
int OverlayItemHidden(const TQVOverlayItem& item, int hidden);
// Render thread: one text or image item (others are left to their owner)
// mapped through pageRect (null: the whole output), hidden as above;
// otherwise as DrawOverlayItems.
void DrawOverlayItem(TQVOverlayItem* item, const TQVOverlayPageRect* pageRect, int preview, int width, int height,
                     double frameTime, int hidden, int openGL = 1, void* device = nullptr);
// Render thread, after the composition pass of a surface: adopts and draws
// the current text items.
void DrawVideoTextItems(int preview, int width, int height, double frameTime, int openGL = 1,
                        void* device = nullptr);
// Render thread: deletes the frame textures of the current items (the
// context goes); they are made again on the next draw.
void ReleaseTextItemTextures();
// Once the render thread is gone (and in tests): frees every array, handing
// any texture left over for deletion.
void FreeVideoTextItems();
