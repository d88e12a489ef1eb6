/*
 * Routes measurements to TExporterCSVItems, pairing the caller's records with the base class's
 * copy of the inputs, and leaves the other kinds of export without effect. A file is created,
 * filled and closed within one call.
 */
#include "model/exports/uExporterCSVFileFormat.h"

#include "model/exports/uExporterCSVItems.h"

namespace model {

void TExporterCSVFileFormat::SaveSummaries(const TDeviceInputSummarys &summaries, const std::string &path) const
{
    TExporterCSVItems::WriteSummaries(DeviceInputs(), summaries, path);
}

void TExporterCSVFileFormat::SaveCharges(const TDeviceInputDataHeaders &headers,
                                         const TDeviceInputDataDetails &details, const std::string &path) const
{
    TExporterCSVItems::WriteEvents(DeviceInputs(), headers, path, details);
}

// Charges and discharges share one layout and one routine; only the recordings and the path passed
// in tell the two files apart.
void TExporterCSVFileFormat::SaveDischarges(const TDeviceInputDataHeaders &headers,
                                            const TDeviceInputDataDetails &details, const std::string &path) const
{
    TExporterCSVItems::WriteEvents(DeviceInputs(), headers, path, details);
}

void TExporterCSVFileFormat::SaveAlarms(const TCvEvents &, const std::string &) const {}

void TExporterCSVFileFormat::SaveSiteLogs(const TSiteLogs &, const std::string &) const {}

void TExporterCSVFileFormat::SaveCommStats(const TSiteCommStatses &, const std::string &) const {}

void TExporterCSVFileFormat::SaveDeviceInputs(const TCvR3300s &, const TSiteInfoes &, const std::string &) const {}

} // namespace model
