/*
 * Maps a site name to a folder directly below an export root in two stages. The name is first
 * rewritten byte by byte into one path component, so joining it to the root adds exactly one
 * level. The folder is then created and compared on disk with links resolved, because text alone
 * cannot show where an existing link leads.
 */
#include "server/watchers/uSiteExportFolder.h"

#include "KroShare/uKroExceptions.h"

#include <algorithm>
#include <system_error>

namespace server {

namespace fs = std::filesystem;

std::string SiteNameToPathComponent(std::string_view siteName)
{
    std::string component;
    component.reserve(siteName.size());
    for (std::size_t i = 0; i < siteName.size(); ++i) {
        const auto byte = static_cast<unsigned char>(siteName[i]);
        if (byte == 0xC2 && i + 1 < siteName.size() && static_cast<unsigned char>(siteName[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(siteName[i + 1]) <= 0x9F) {
            // A C1 control character in UTF-8.
            component += '_';
            // Both bytes of the pair give one underscore: C2 85 becomes "_", while C2 A9 is copied
            // unchanged.
            ++i;
        } else if (byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\') {
            component += '_';
        } else {
            component += siteName[i];
        }
    }
    if (component.empty() || component == "." || component == "..")
        component.assign(std::max<std::size_t>(component.size(), 1), '_');
    return component;
}

fs::path GetSiteExportDirectory(const fs::path &root, std::string_view siteName)
{
    const fs::path folder = root / SiteNameToPathComponent(siteName);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw EInOutError("Cannot create the folder " + folder.string() + ": " + error.message());
    // A link in the site's place could still lead elsewhere.
    const fs::path base = fs::canonical(root, error);
    // This follows the creation because canonical needs an existing path.
    const fs::path resolved = error ? fs::path() : fs::canonical(folder, error);
    if (error || resolved.parent_path() != base || !fs::is_directory(resolved, error))
        throw EInOutError("The folder " + folder.string() + " does not lie below " + root.string());
    return folder;
}

} // namespace server
