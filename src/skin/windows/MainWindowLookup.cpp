/*
 * Keeps one function pointer and calls it afresh on every GetMainWindow.
 */
#include "skin/windows/MainWindowLookup.h"

namespace {
MainWindowLookup g_lookup = nullptr;
}

void SetMainWindowLookup(MainWindowLookup lookup) { g_lookup = lookup; }

wxWindow* GetMainWindow() { return g_lookup ? g_lookup() : nullptr; }
