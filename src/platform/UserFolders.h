#pragma once
// Where the user's files live, asked of the system: the home folder, the
// Documents folder (XDG user directories), the login name and this
// executable's own path. Results carry no trailing separator.
#include <string>

namespace platform {

// $HOME, else the password database's home of the real user; "/" as a last resort.
std::string GetUserHomeFolder();
// XDG_DOCUMENTS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (only "$HOME/..." or
// absolute values); otherwise the home folder's "Documents" when it exists;
// otherwise the home folder itself.
std::string GetUserDocumentsFolder();
// XDG_<key>_DIR ("DESKTOP", "DOCUMENTS", "MUSIC") for the given home; without an
// entry home + "/Desktop", "/Music" or "/Documents".
std::string GetXdgUserFolder(const std::string& key, const std::string& home);
// The login name from the password database, else $USER / $LOGNAME; empty when
// none is known.
std::string GetUserLoginName();
// The absolute path of the running executable (/proc/self/exe); empty when
// the system does not tell.
std::string GetExecutablePath();
// Creates path as a folder private to the user (0700). An existing folder is
// left as it is (never widened). 1 when the folder exists afterwards.
int CreatePrivateFolder(const std::string& path);

}  // namespace platform
