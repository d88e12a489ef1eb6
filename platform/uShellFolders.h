#pragma once

#include <string>

namespace platform {

// The standard folders of the freedesktop (XDG) layout, each without a
// trailing "/". A folder that cannot be determined (no home folder, say)
// gives empty text. Relative paths in the XDG variables are ignored, as the
// XDG rules say.

// $HOME, else the account's home folder.
std::string HomeFolder();
// $XDG_DATA_HOME, else ~/.local/share.
std::string LocalAppDataFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::string RoamingAppDataFolder();
// XDG_DOCUMENTS_DIR of user-dirs.dirs in the config folder, else ~/Documents.
std::string DocumentsFolder();
// $TMPDIR, else /tmp.
std::string TempFolder();
std::string ProgramFilesFolder();    // /opt
std::string PublicAppDataFolder();   // /var/lib
std::string PublicUserDataFolder();  // /srv

} // namespace platform
