#include "platform/uShellFolders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// user-dirs.dirs is a few lines; more than this is not that file.
constexpr std::streamsize MaxUserDirsSize = 64 * 1024;

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string AbsoluteEnvironment(const char *name)
{
    std::string value = Environment(name);
    return value.starts_with('/') ? WithoutTrailingSlash(std::move(value)) : std::string();
}

std::string BelowHome(std::string_view relative)
{
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : WithoutTrailingSlash(home + "/" + std::string(relative));
}

// The folder a user-dirs.dirs line such as XDG_DOCUMENTS_DIR="$HOME/Documents"
// names; empty when the file does not name it in one of the two forms that
// file allows ("$HOME/..." or an absolute path).
std::string UserDirFromFile(const std::string &file, std::string_view key)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::string content(static_cast<std::size_t>(MaxUserDirsSize), '\0');
    in.read(content.data(), MaxUserDirsSize);
    content.resize(static_cast<std::size_t>(in.gcount()));

    std::string_view rest = content;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (!line.starts_with(key) || line.substr(key.size(), 1) != "=")
            continue;
        std::string_view value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.starts_with("$HOME")) {
            const std::string home = HomeFolder();
            return home.empty() ? std::string() : WithoutTrailingSlash(home + std::string(value.substr(5)));
        }
        if (value.starts_with('/'))
            return WithoutTrailingSlash(std::string(value));
        return {};
    }
    return {};
}

} // namespace

std::string HomeFolder()
{
    if (std::string home = AbsoluteEnvironment("HOME"); !home.empty())
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/')
        return {};
    return WithoutTrailingSlash(found->pw_dir);
}

std::string LocalAppDataFolder()
{
    const std::string folder = AbsoluteEnvironment("XDG_DATA_HOME");
    return folder.empty() ? BelowHome(".local/share") : folder;
}

std::string RoamingAppDataFolder()
{
    const std::string folder = AbsoluteEnvironment("XDG_CONFIG_HOME");
    return folder.empty() ? BelowHome(".config") : folder;
}

std::string DocumentsFolder()
{
    if (const std::string config = RoamingAppDataFolder(); !config.empty())
        if (std::string folder = UserDirFromFile(config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR"); !folder.empty())
            return folder;
    return BelowHome("Documents");
}

std::string TempFolder()
{
    const std::string folder = Environment("TMPDIR");
    return folder.empty() ? std::string("/tmp") : WithoutTrailingSlash(folder);
}

std::string ProgramFilesFolder()
{
    return "/opt";
}

std::string PublicAppDataFolder()
{
    return "/var/lib";
}

std::string PublicUserDataFolder()
{
    return "/srv";
}

} // namespace platform
