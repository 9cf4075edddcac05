#pragma once
// Installs the playlist and browser controls into the skin's control factory.
// Called once before the main window builds its controls.
void RegisterLibraryControls();
