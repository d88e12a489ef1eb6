#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace adminutility {

// Appends `folder` + name for every regular file in `folder` whose name
// matches the wildcard `mask` ("*" and "?"), and with `recursive` does the
// same in every subfolder that is not hidden. `folder` ends with "/".
// Returns how many files were added.
int ListFiles(const std::string &folder, const std::string &mask, bool recursive, std::vector<std::string> &list);

// Whether a file name matches the wildcard `mask` ("*" and "?"); "*.*" is
// the old spelling of every file, names without a dot too.
bool FileMaskMatches(const std::string &mask, const std::string &name);

// The entries of a folder sorted by name, so lists come out the same on
// every run; an unreadable folder has none.
std::vector<std::filesystem::directory_entry> SortedFolderEntries(const std::filesystem::path &folder);

// Gives a file or folder the utility has just created the owner of the
// folder it lies in, so that under the base folder it belongs to the
// services' user, who reads and replaces it (folders made one below the
// other are given away from the top down). Only root may give it away;
// others leave it their own. False when it cannot be reached or given.
bool GiveFolderOwner(const std::string &path);

// The size in bytes of the first file matching `path` (its file-name part
// may hold wildcards), or -1 when nothing matches.
std::int64_t GetFileSize(const std::string &path);

// One IPv4 interface of this machine, addresses in dotted decimal.
struct tNetworkInterface {
    std::string ComputerName;
    std::string AddrIP;
    std::string SubnetMask;
    std::string AddrNet;                // address AND mask
    std::string AddrLimitedBroadcast;   // the broadcast address the system reports
    std::string AddrDirectedBroadcast;  // (NOT mask) OR network address
    bool IsInterfaceUp = false;
    bool BroadcastSupport = false;
    bool IsLoopback = false;
};

// Fills `list` with every IPv4 interface; false only when the system gives
// no interface list at all.
bool GetNetworkInterfaces(std::vector<tNetworkInterface> &list);

} // namespace adminutility
