#pragma once
// The small frame shown while start-up loads and shutdown saves. One at a
// time: showing a new one closes the old. GUI thread only.
class wxString;
class wxFrame;

// image: a file name in the install folder's "images". When that picture
// loads, the frame shows it alone; otherwise it shows the text. Not modal,
// on top, without a task-bar entry. Returns the frame (owned here: close it
// with CloseProgressFrame).
wxFrame* ShowProgressFrame(const wxString& title, const wxString& text, const wxString& image);
void CloseProgressFrame();
// The frame on screen, or null.
wxFrame* GetProgressFrame();
