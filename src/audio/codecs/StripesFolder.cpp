/*
 * Keeps one process-wide folder path behind a mutex; readers get their own copy.
 */
#include "audio/codecs/StripesFolder.h"

#include <wx/string.h>

#include <mutex>

#include "common/PathSeparator.h"

namespace {

std::mutex g_stripesLock;

// The caller must hold g_stripesLock, since this hands out a reference to the shared string.
wxString& Folder() {
  static wxString folder;
  return folder;
}

}  // namespace

wxString GetStripesFolder() {
  const std::lock_guard<std::mutex> hold(g_stripesLock);
  return Folder();
}

void SetStripesFolder(const wxString& folder) {
  wxString value = folder;
  if (!value.empty() && !value.EndsWith(wxString(kPathSeparator))) value += kPathSeparator;
  const std::lock_guard<std::mutex> hold(g_stripesLock);
  Folder() = value;
}
