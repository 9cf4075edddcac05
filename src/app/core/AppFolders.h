#pragma once
// The application's folders: the install folder (what the program ships:
// languages, skins, samples, controller scripts) and the per-user data folder
// "Vorlentix7" in the user's Documents folder with its subfolders. Filled once
// by CreateApplicationFolders and read for the rest of the run. Every folder
// but the install folder ends with the path separator.
#include <wx/string.h>

#include <string>

// The Stripes folder's getter is the engine's (it names waveform files in
// it); start-up sets it from here.
#include "audio/codecs/StripesFolder.h"

extern wxString g_installFolder;
extern wxString g_dataFolder;
extern wxString g_stripesFolder;
extern wxString g_databaseFolder;
extern wxString g_settingsFolder;
extern wxString g_playlistsFolder;
extern wxString g_controllersFolder;
extern wxString g_skinsFolder;
extern wxString g_samplesFolder;
extern wxString g_effectsFolder;
extern wxString g_homeFolder;

wxString GetInstallFolder();
wxString GetDataFolder();
wxString GetDatabaseFolder();
wxString GetSettingsFolder();
wxString GetPlaylistsFolder();
wxString GetControllersFolder();
wxString GetHomeFolder();
// The UTF-8 path of the file name in the settings folder.
std::string SettingsPath(const char* name);

// The executable's full path, asked once and cached.
std::string GetExecutablePathA();

// Tests (and packagers) name the install folder explicitly; empty: found from
// the executable's location. Never the working directory, which would decide
// which shipped scripts and skins run.
void SetInstallFolderOverride(const wxString& folder);
// The install folder as CreateApplicationFolders determines it: the override;
// else the executable's folder when it holds "languages" or "skins"; else its
// "../share/halvorsmere" when that holds them; else the executable's folder.
wxString FindInstallFolder();

// Builds the folder strings and creates the data folder and its subfolders
// (private to the user, 0700) when missing; a newly created Samples folder
// receives a copy of the install folder's "samples". The Effects folder is not
// created here.
void CreateApplicationFolders();
