#pragma once
// Draws an overlay text item's text into its one picture with a drawing
// canvas: white text on black, then the font colour with the text's
// luminance as alpha, so the output blends the glyphs' edges smoothly.
//
// Threads: the GUI thread (the canvases' font cache is the GUI thread's).
// Each call draws on a canvas of its own, and the calls are serialised by
// one lock, so no text canvas is ever used by two threads at once.
struct TQVOverlayItem;

// Fills item->pictures with one 32-bit picture the text's size; 0 (and no
// picture) when the text is empty or cannot be drawn.
int RenderOverlayTextOnCanvas(TQVOverlayItem* item);
