#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace platform {
class TServiceControl;
}

namespace adminutility {

// One file found by TCvSystemInformation::ListFiles.
struct TListedFile {
    std::string Filename;  // the full path
    std::uint64_t Filesize = 0;
    std::time_t Filemodified = 0;
};

// Writes what the support summary tells of this machine: its network
// interfaces, processes, services, special folders and the files of the
// installation, one plain text file each.
class TCvSystemInformation {
public:
    // `services` answers the unit list and states; it must outlive the object.
    explicit TCvSystemInformation(platform::TServiceControl &services);

    // Per interface an empty line, ten lines "<label padded to 27>: <value>"
    // and an empty line.
    void DumpNetworkInformation(const std::string &file) const;
    // The executable path of each running process.
    void DumpProcessInformation(const std::string &file) const;
    // "ServiceName","DisplayName","State" and a line per service unit in any
    // state; the header alone when the units cannot be listed.
    void DumpServiceInformation(const std::string &file) const;
    // An empty file: this system has no scheduled tasks of its own.
    void DumpTaskInformation(const std::string &file) const;
    // One line per special folder label, with its path where there is one.
    void DumpFolderInformation(const std::string &file) const;
    // One line "\"<path>\",\"<size>\",\"<short date> <long time>\"" per file
    // under `root`, a folder's files before its subfolders.
    void DumpFileSystem(const std::string &root, const std::string &file) const;
    // Copies the files directly in `source` changed after `threshold` into
    // `target` under their own names; a file already there is kept.
    void CopyRecentFiles(const std::string &source, const std::string &target, std::time_t threshold) const;

    // Appends every file of `folder` (ending with "/") matching `mask`
    // changed after `threshold`, in name order; with `recursive` then those
    // of each subfolder (symbolic links to folders are not followed), with
    // no threshold. Answers how many were added.
    static int ListFiles(const std::string &folder, const std::string &mask, std::time_t threshold,
                         std::vector<TListedFile> &list, bool recursive);

    // The service lines of DumpServiceInformation; false, adding nothing,
    // when the units cannot be listed.
    bool GetServiceInformation(std::vector<std::string> &lines) const;

private:
    platform::TServiceControl &FServices;
};

// A time as people read it here: the locale's short date and long time
// (LC_TIME of the environment).
std::string ShortDateLongTime(std::time_t time);

} // namespace adminutility
