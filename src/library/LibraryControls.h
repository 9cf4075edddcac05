#pragma once
// Installs the playlist and browser controls into the skin's control factory
// and joins the browser to the playlist view it shows its lists in. Called
// once before the main window builds its controls.
void RegisterLibraryControls();
