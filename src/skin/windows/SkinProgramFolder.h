#pragma once
// The program folder: the one the application sets (its install folder),
// else the working directory at start-up. Skin pictures and thumbnails are
// found below it. GUI thread only.
#include <wx/string.h>

wxString GetProgramFolder();
void SetProgramFolder(const wxString& folder);
