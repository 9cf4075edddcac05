#pragma once
// The X11 window id of a toolkit (GTK 3) widget, for plug-ins that draw into
// a window of ours through their own X connection.
#include <cstdint>

namespace platform {

// widget is a GtkWidget*, realized here when it is not yet. The id of its
// window, or 0 when the widget is null or the display is not an X11 one. The
// toolkit's connection is synchronised first, so the X server knows the
// window when another connection uses the id.
std::uintptr_t X11WindowIdOf(void* widget);

}  // namespace platform
