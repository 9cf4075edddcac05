#include "app/core/AppLanguage.h"

#include <wx/arrstr.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "app/core/AppFolders.h"
#include "common/LanguageTexts.h"
#include "common/QVDialogGateway.h"
#include "common/QVFileSystem.h"
#include "skin/windows/StandardDialogs.h"

namespace {

// Asks which shipped language to use; the chosen file's path, or empty when
// the question was cancelled. Through the gateway, so a run nobody watches
// ends here instead of waiting on a box.
wxString AskForLanguage(const wxString& languagesFolder) {
  ScanLanguageFiles(languagesFolder, nullptr);
  wxArrayString entries;
  for (int i = 0; i < kMaxLanguageFiles; ++i) {
    const wxString path = GetLanguageFilePath(i);
    if (path.empty()) break;
    entries.Add(wxFileName(path).GetName());
  }
  if (entries.empty()) return wxString();
  const int chosen = GetDialogGateway().Choice(kProductName, entries, 0);
  if (chosen < 0 || chosen >= static_cast<int>(entries.size())) return wxString();
  return GetLanguageFilePath(chosen);
}

}  // namespace

int SelectAndLoadLanguage() {
  const wxString target = GetSettingsFolder() + "language.xml";
  // A folder in the copy's place would stop every start: it goes aside (and
  // the user is told), and a fresh copy is made. A damaged copy is simply
  // made again.
  const wxScopedCharBuffer utf8 = target.utf8_str();
  if (QVFileSystem::FileExists(utf8.data()) && !QVFileSystem::IsRegularFile(utf8.data()))
    QVFileSystem::SetAsideBadFile(utf8.data());
  CheckLanguageFile(target, 1);
  if (!wxFileExists(target)) {
    const wxString languages = GetInstallFolder() + QVFileSystem::GetPathSeparator() + "languages";
    const wxString shipped = languages + QVFileSystem::GetPathSeparator() + "language.xml";
    wxString source = shipped;
    if (!wxFileExists(shipped)) {
      source = AskForLanguage(languages);
      if (source.empty()) return 0;
    }
    wxCopyFile(source, target, true);
  }
  if (LoadLanguageFile(target)) return 1;
  ShowMessageBox("Can not load language file '" + target + "'", "Message");
  return 0;
}
