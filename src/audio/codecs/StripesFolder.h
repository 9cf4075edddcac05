#pragma once
// The Stripes folder of the data folder: waveform files are named in it and
// karaoke archives are unpacked below it. Set once at start-up before any
// player opens a file (tests set their own); read from any thread.
class wxString;

// A copy of the folder, ending with the path separator; empty before it is set.
wxString GetStripesFolder();
// Adds the separator when it is missing; an empty text clears the folder.
void SetStripesFolder(const wxString& folder);
