#pragma once
// The skinned main window as the application holds it. The application layer
// sits above this one, so it installs the look-up once its window exists.
class wxWindow;

using MainWindowLookup = wxWindow* (*)();
void SetMainWindowLookup(MainWindowLookup lookup);
// The main window, or null before it exists (or when no look-up is set).
wxWindow* GetMainWindow();
