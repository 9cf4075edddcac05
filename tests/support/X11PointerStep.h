#pragma once
// Waits until the X server has taken a pointer step that was sent on another
// connection (the toolkit's input simulator has one of its own) and the
// program has handled what the step made. The server's pointer is asked for
// on the toolkit's own connection: once the answer shows the step, every
// event the step made for the toolkit's windows came before it and has been
// read, and a yield dispatches them. No fixed time passes. Main (toolkit)
// thread only.
#include <chrono>

namespace hmtest {

// True once the server's pointer is at (x, y) on the screen (clamped to the
// screen, as the server clamps it) with its first button down or up as asked,
// and the program has dispatched the events up to then; false when `limit`
// passed first.
bool AwaitX11PointerStep(int x, int y, bool firstButtonDown, std::chrono::milliseconds limit);

}  // namespace hmtest
