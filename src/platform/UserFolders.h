#pragma once
// The user's Desktop and Documents folders as the XDG user-dirs file names
// them ($XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs);
// without an entry, home + "/Desktop" and home + "/Documents".
#include <string>

namespace platform {

// key: "DESKTOP" or "DOCUMENTS". home without its final '/'.
std::string GetXdgUserFolder(const std::string& key, const std::string& home);

}  // namespace platform
