/*
 * Holds the folder in one global string; while that is empty, each call asks for the working
 * directory afresh.
 */
#include "skin/windows/SkinProgramFolder.h"

#include <wx/filefn.h>

namespace {
wxString g_programFolder;
}

wxString GetProgramFolder() { return g_programFolder.empty() ? wxGetCwd() : g_programFolder; }

void SetProgramFolder(const wxString& folder) { g_programFolder = folder; }
