#include "adminutility/uVeltoAdminUtils.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fnmatch.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace adminutility {

namespace {

std::string Dotted(std::uint32_t networkOrder)
{
    in_addr address{networkOrder};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

std::uint32_t Address(const sockaddr *address)
{
    return address && address->sa_family == AF_INET ? reinterpret_cast<const sockaddr_in *>(address)->sin_addr.s_addr : 0;
}

} // namespace

bool FileMaskMatches(const std::string &mask, const std::string &name)
{
    return mask == "*.*" || fnmatch(mask.c_str(), name.c_str(), 0) == 0;
}

std::vector<fs::directory_entry> SortedFolderEntries(const fs::path &folder)
{
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.path().filename() < b.path().filename(); });
    return entries;
}

int ListFiles(const std::string &folder, const std::string &mask, bool recursive, std::vector<std::string> &list)
{
    int count = 0;
    const std::vector<fs::directory_entry> entries = SortedFolderEntries(folder);
    for (const fs::directory_entry &entry : entries) {
        std::error_code ec;
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ec) && FileMaskMatches(mask, name)) {
            list.push_back(folder + name);
            ++count;
        }
    }
    if (!recursive)
        return count;
    for (const fs::directory_entry &entry : entries) {
        std::error_code ec;
        const std::string name = entry.path().filename().string();
        // A hidden folder is one whose name begins with a dot.
        if (name.starts_with(".") || !entry.is_directory(ec) || entry.is_symlink(ec))
            continue;
        count += ListFiles(folder + name + "/", mask, true, list);
    }
    return count;
}

bool GiveFolderOwner(const std::string &path)
{
    const fs::path parent = fs::path(path).parent_path();
    struct stat folder {};
    if (::stat(parent.empty() ? "." : parent.c_str(), &folder) != 0)
        return false;
    return ::chown(path.c_str(), folder.st_uid, folder.st_gid) == 0 || errno == EPERM;
}

std::int64_t GetFileSize(const std::string &path)
{
    const fs::path target(path);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string mask = target.filename().string();
    for (const fs::directory_entry &entry : SortedFolderEntries(folder)) {
        std::error_code ec;
        if (!entry.is_directory(ec) && fnmatch(mask.c_str(), entry.path().filename().c_str(), 0) == 0) {
            const std::uintmax_t size = entry.file_size(ec);
            if (!ec)
                return static_cast<std::int64_t>(size);
        }
    }
    return -1;
}

bool GetNetworkInterfaces(std::vector<tNetworkInterface> &list)
{
    list.clear();
    ifaddrs *raw = nullptr;
    if (getifaddrs(&raw) != 0)
        return false;
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> interfaces(raw, &freeifaddrs);

    char host[256] = {};
    const std::string computerName = gethostname(host, sizeof host - 1) == 0 ? host : "";
    for (const ifaddrs *it = interfaces.get(); it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        const std::uint32_t address = Address(it->ifa_addr);
        const std::uint32_t mask = Address(it->ifa_netmask);
        const std::uint32_t network = address & mask;
        tNetworkInterface entry;
        entry.ComputerName = computerName;
        entry.AddrIP = Dotted(address);
        entry.SubnetMask = Dotted(mask);
        entry.AddrNet = Dotted(network);
        entry.AddrLimitedBroadcast = Dotted((it->ifa_flags & IFF_BROADCAST) ? Address(it->ifa_broadaddr) : 0);
        entry.AddrDirectedBroadcast = Dotted(~mask | network);
        entry.IsInterfaceUp = it->ifa_flags & IFF_UP;
        entry.BroadcastSupport = it->ifa_flags & IFF_BROADCAST;
        entry.IsLoopback = it->ifa_flags & IFF_LOOPBACK;
        list.push_back(std::move(entry));
    }
    return true;
}

} // namespace adminutility
