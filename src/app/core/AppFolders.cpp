/*
 * Works out where the program's shipped files and the user's data live, and creates the user's
 * folders. CreateApplicationFolders must run before the getters are of use, because they only
 * return the strings it fills. It finds the install folder first, builds the data paths, creates
 * what is missing, and finally adds the trailing separators and passes the Stripes folder on. An
 * install folder override has to be set before that call.
 */
#include "app/core/AppFolders.h"

#include <wx/filename.h>

#include "common/DebugLog.h"
#include "common/QVFileSystem.h"
#include "platform/UserFolders.h"
#include "skin/windows/StandardDialogs.h"

wxString g_installFolder;
wxString g_dataFolder;
wxString g_stripesFolder;
wxString g_databaseFolder;
wxString g_settingsFolder;
wxString g_playlistsFolder;
wxString g_controllersFolder;
wxString g_skinsFolder;
wxString g_samplesFolder;
wxString g_effectsFolder;
wxString g_homeFolder;

namespace {

wxString g_installOverride;

wxString WithSeparator(const wxString& folder) {
  // An empty folder becomes the separator alone.
  const wxChar separator = QVFileSystem::GetPathSeparator();
  if (!folder.empty() && folder.Last() == separator) return folder;
  return folder + separator;
}

wxString WithoutSeparator(wxString folder) {
  const wxChar separator = QVFileSystem::GetPathSeparator();
  // The length test keeps a root folder such as "/" from becoming empty.
  if (folder.length() > 1 && folder.Last() == separator) folder.RemoveLast();
  return folder;
}

bool HoldsShippedFiles(const wxString& folder) {
  return wxDirExists(folder + "/languages") || wxDirExists(folder + "/skins");
}

// Creates one folder; 1 when it had to be created.
int CreateWhenMissing(const wxString& folder) {
  if (wxDirExists(folder)) return 0;
  if (!platform::CreatePrivateFolder(folder.utf8_string())) {
    DebugLog("cannot create folder '%s'", folder.utf8_str().data());
    // A failure also returns 0, so 0 does not prove that the folder exists; 1 means it is new and
    // empty.
    return 0;
  }
  return 1;
}

}  // namespace

wxString GetInstallFolder() { return g_installFolder; }
wxString GetDataFolder() { return g_dataFolder; }
wxString GetDatabaseFolder() { return g_databaseFolder; }
wxString GetSettingsFolder() { return g_settingsFolder; }
wxString GetPlaylistsFolder() { return g_playlistsFolder; }
wxString GetControllersFolder() { return g_controllersFolder; }
wxString GetHomeFolder() { return g_homeFolder; }
// Plain joining: it relies on the separator that CreateApplicationFolders leaves at the end of the
// settings folder.
std::string SettingsPath(const char* name) { return (GetSettingsFolder() + name).utf8_string(); }

std::string GetExecutablePathA() {
  static const std::string path = platform::GetExecutablePath();
  return path;
}

void SetInstallFolderOverride(const wxString& folder) { g_installOverride = folder; }

wxString FindInstallFolder() {
  if (!g_installOverride.empty()) return WithoutSeparator(g_installOverride);
  const wxString executable = wxString::FromUTF8(GetExecutablePathA());
  if (executable.empty()) return wxString();
  const wxString folder = wxFileName(executable).GetPath();
  if (HoldsShippedFiles(folder)) return folder;
  wxFileName share(folder + "/../share/halvorsmere", "");
  // Resolves the ".." step: an executable in /usr/bin gives a candidate under /usr/share.
  share.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
  const wxString shared = WithoutSeparator(share.GetPath());
  if (HoldsShippedFiles(shared)) return shared;
  // Neither place holds shipped files, so the result is a fallback and callers must still check
  // for what they need.
  return folder;
}

void CreateApplicationFolders() {
  g_installFolder = FindInstallFolder();
  const wxString documents = WithSeparator(wxString::FromUTF8(platform::GetUserDocumentsFolder()));
  g_homeFolder = WithSeparator(wxString::FromUTF8(platform::GetUserHomeFolder()));
  // The separator is part of this string from the start, so the subfolder names below can simply
  // be appended.
  g_dataFolder = wxString::Format("%sVorlentix7%c", documents, QVFileSystem::GetPathSeparator());
  g_stripesFolder = g_dataFolder + "Stripes";
  g_databaseFolder = g_dataFolder + "Database";
  g_settingsFolder = g_dataFolder + "Settings";
  g_playlistsFolder = g_dataFolder + "Playlists";
  g_controllersFolder = g_dataFolder + "Controllers";
  g_skinsFolder = g_dataFolder + "Skins";
  g_samplesFolder = g_dataFolder + "Samples";
  g_effectsFolder = g_dataFolder + "Effects";

  CreateWhenMissing(WithoutSeparator(g_dataFolder));
  // Tests the folder itself, since the result above cannot tell a failure from a folder that was
  // already there. Start-up goes on after the message.
  if (!wxDirExists(g_dataFolder)) {
    ShowMessageBox(
        "Cannot create the application data folder. Please make sure you have write permissions.",
        "");
  }
  for (const wxString* folder : {&g_stripesFolder, &g_databaseFolder, &g_settingsFolder,
                                 &g_playlistsFolder, &g_controllersFolder, &g_skinsFolder})
    CreateWhenMissing(*folder);
  // Copying only into a newly created folder keeps samples the user has deleted from coming back
  // at the next start.
  if (CreateWhenMissing(g_samplesFolder) && wxDirExists(g_installFolder + "/samples"))
    QVFileSystem::CopyDirectory(g_installFolder + "/samples", g_samplesFolder, 1);

  // Done after the creation steps, which work on the bare paths. Effects gets its separator too,
  // though it is not in the creation list.
  for (wxString* folder : {&g_stripesFolder, &g_databaseFolder, &g_settingsFolder,
                           &g_playlistsFolder, &g_controllersFolder, &g_skinsFolder,
                           &g_samplesFolder, &g_effectsFolder})
    *folder = WithSeparator(*folder);
  // Must follow the loop above, so that the engine receives the path with its separator.
  SetStripesFolder(g_stripesFolder);
}
