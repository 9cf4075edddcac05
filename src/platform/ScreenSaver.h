#pragma once
// The X server's own screen saver, switched by its time-out (0 = off). libX11
// is loaded and the display connection opened when first needed, and kept;
// without them these report false and change nothing. Changes are not stored
// anywhere: they end with the X session.

namespace platform {

// Whether the screen saver is on (a non-zero time-out).
bool QueryScreenSaverActive(bool* active);
// Off: time-out 0, remembering the old one. On: the remembered time-out, or
// the server's default when none was remembered.
bool SetScreenSaverActive(bool active);

}  // namespace platform
