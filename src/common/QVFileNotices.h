#pragma once
// What the user must hear about their files: a damaged file set aside, what
// was recovered in its place, a save that failed. Readers and writers note
// it wherever they run (start-up loaders, shutdown saves, worker threads);
// the application shows everything noted in one message at a point where a
// box may be shown (end of start-up, after a GUI tick, end of shutdown).
//
// Threads: NoteFileProblem, HasFileProblems and the Take calls from any
// thread; the list is guarded by its own lock. ShowFileProblems on the GUI
// thread only, outside a GUI tick (it goes through the dialog gateway).
#include <vector>

#include <wx/string.h>

// Appends one line; empty texts are ignored.
void NoteFileProblem(const wxString& text);
// The lines noted so far, oldest first; the list is left empty.
std::vector<wxString> TakeFileProblems();
// 1 when a line waits; cheap enough for every GUI tick.
int HasFileProblems();
// The noted lines after heading as one text, and the list left empty;
// repeated lines appear once, and after the first dozen only their number.
// Empty when nothing was noted.
wxString TakeFileProblemsText(const wxString& heading);
// That text shown as one message through the dialog gateway. 1 when there
// was something to show.
int ShowFileProblems(const wxString& heading, const wxString& caption);
