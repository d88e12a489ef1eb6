#pragma once

#include "KroShare/uKroDateTime.h"
#include "reportserver/uReportServerNamespace.h"

#include <filesystem>
#include <string>
#include <vector>

namespace reportserver {

// The report server's rules for the files it deletes or hands on. Any
// thread; no state.

// Whether `fileName`, a report item's Filename (which clients can set), names
// a report of the report folder: an absolute path of a regular file that,
// with its links resolved, lies inside the folder and ends ".pdf" or ".csv"
// in any case. Only such files are deleted or moved.
bool IsReportFolderReport(const std::string &fileName, const std::filesystem::path &reportFolder);

// Whether a file name is one that report runs leave in the report folder:
// "Report<type>_<item>.tmp", "report<N>.raf", or one ending ".pdf" or ".csv"
// in any case.
bool IsReportRunFileName(const std::string &name);

// Deletes the regular files directly in the folder with run file names last
// changed before the cut-off (local time); answers their paths. Files that
// cannot be read or deleted are left.
std::vector<std::filesystem::path> SweepReportFolder(const std::filesystem::path &reportFolder, TDateTime cutOff);

} // namespace reportserver
