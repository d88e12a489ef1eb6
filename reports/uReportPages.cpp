/*
 * Maps the paper choice to Qt's page size, Letter standing for whatever is not A4, and derives a
 * PDF path from an archive's path.
 */
#include "reports/uReportPages.h"

#include <filesystem>

namespace reports {

QPageSize PageSizeOf(TPaperSize paper)
{
    return QPageSize(paper == TPaperSize::A4 ? QPageSize::A4 : QPageSize::Letter);
}

std::string PdfNameOf(const std::string &archivePath)
{
    std::filesystem::path path(archivePath);
    path.replace_extension(".PDF");
    return path.string();
}

} // namespace reports
