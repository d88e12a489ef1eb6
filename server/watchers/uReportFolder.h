#pragma once

#include <filesystem>

#include "server/settings/uServerNamespace.h"

namespace server {

// What counts as a report of the report folder, for the monitoring server,
// which hands report files to clients, and the report server, which deletes
// and moves them. Any thread; no state.

// Whether the file name ends ".pdf" or ".csv", in any letter case.
bool HasReportExtension(const std::filesystem::path &file);

// Whether the path lies below the folder (the folder itself does not);
// both already resolved.
bool LiesInside(const std::filesystem::path &path, const std::filesystem::path &folder);

} // namespace server
