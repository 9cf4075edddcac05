#pragma once
// The small frame shown while start-up loads and shutdown saves. One at a
// time: showing a new one closes the old. GUI thread only.
class wxString;
class wxFrame;

// image: a file name in the install folder's "images" (shown when present).
void ShowProgressFrame(const wxString& title, const wxString& text, const wxString& image);
void CloseProgressFrame();
// The frame on screen, or null.
wxFrame* GetProgressFrame();
