/*
 * Judges report files by the text of their paths alone, without touching the disk, so links must
 * be resolved beforehand.
 */
#include "server/watchers/uReportFolder.h"

#include "KroShare/uKroStrings.h"

#include <string>

namespace server {

namespace fs = std::filesystem;

bool HasReportExtension(const fs::path &file)
{
    const std::string extension = LowerCase(file.extension().string());
    return extension == ".pdf" || extension == ".csv";
}

bool LiesInside(const fs::path &path, const fs::path &folder)
{
    const fs::path relative = path.lexically_relative(folder);
    // "/x/a.pdf" against "/r" gives "../x/a.pdf", whose first part shows that it lies outside.
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

} // namespace server
