/*
 * Decides by resolved path or by name which files count as reports, and ages out old ones. The
 * path check guards single files named by an item, while the sweep goes by file name and time of
 * last change. Both share HasReportExtension.
 */
#include "reportserver/uReportFiles.h"

#include "server/watchers/uReportFolder.h"

#include <chrono>
#include <regex>

namespace reportserver {

namespace fs = std::filesystem;

bool IsReportFolderReport(const std::string &fileName, const fs::path &reportFolder)
{
    const fs::path path(fileName);
    if (fileName.empty() || !path.is_absolute())
        return false;
    // canonical follows links and fails on a missing path, so a link inside the folder that points
    // elsewhere is judged by its target.
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    if (error || !fs::is_regular_file(resolved, error))
        return false;
    const fs::path folder = fs::canonical(reportFolder, error);
    if (error)
        return false;
    return LiesInside(resolved, folder) && HasReportExtension(resolved);
}

bool IsReportRunFileName(const std::string &name)
{
    static const std::regex RunFile(R"(Report\d+_\d+\.tmp|report\d+\.raf)");
    return std::regex_match(name, RunFile) || HasReportExtension(fs::path(name));
}

std::vector<fs::path> SweepReportFolder(const fs::path &reportFolder, TDateTime cutOff)
{
    std::vector<fs::path> deleted;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(reportFolder, error)) {
        std::error_code entryError;
        // is_regular_file follows links, hence the separate symlink test.
        if (!entry.is_regular_file(entryError) || entry.is_symlink(entryError) ||
            !IsReportRunFileName(entry.path().filename().string()))
            continue;
        const fs::file_time_type written = entry.last_write_time(entryError);
        if (entryError)
            continue;
        const auto system = std::chrono::file_clock::to_sys(written);
        // A file changed exactly at the cut-off is kept.
        if (LocalDateTimeFromSystem(system) >= cutOff)
            continue;
        if (fs::remove(entry.path(), entryError))
            deleted.push_back(entry.path());
    }
    return deleted;
}

} // namespace reportserver
