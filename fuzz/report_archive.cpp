// Report archives as the conversion library reads them: whatever the bytes,
// the reader gives a report or raises its archive error, and a report it
// gives writes back into an archive that reads the same.

#include "fuzz/FuzzSupport.h"
#include "reports/uReportArchive.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // Small caps, so that inputs near them are cheap to reach.
    const reports::TArchiveLimits limits{64, 1u << 20};
    try {
        const reports::TRecordedReport report = reports::ReportOfArchiveBytes(input, limits);
        Require(report.Pages.size() <= limits.MaxPages, "no more pages than the cap");
        const QByteArray written = reports::ArchiveBytesOf(report);
        Require(reports::ArchiveBytesOf(reports::ReportOfArchiveBytes(written, limits)) == written,
                "a report read writes back into an archive that reads the same");
    } catch (const reports::EReportArchiveError &) {
    }
    return 0;
}
