#pragma once

#include "model/exports/uExporterFileFormat.h"
#include "model/uModelNamespace.h"

namespace model {

// The CSV form of exported measurements (uExporterCSVItems.h). Alarms, site
// logs, communication statistics and inputs have no CSV form: those Saves
// write nothing and create no file.
class TExporterCSVFileFormat : public TExporterFileFormat {
public:
    using TExporterFileFormat::TExporterFileFormat;

    void SaveSummaries(const TDeviceInputSummarys &summaries, const std::string &path) const override;
    void SaveCharges(const TDeviceInputDataHeaders &headers, const TDeviceInputDataDetails &details,
                     const std::string &path) const override;
    void SaveDischarges(const TDeviceInputDataHeaders &headers, const TDeviceInputDataDetails &details,
                        const std::string &path) const override;
    void SaveAlarms(const TCvEvents &alarms, const std::string &path) const override;
    void SaveSiteLogs(const TSiteLogs &siteLogs, const std::string &path) const override;
    void SaveCommStats(const TSiteCommStatses &commStats, const std::string &path) const override;
    void SaveDeviceInputs(const TCvR3300s &r3300s, const TSiteInfoes &siteInfoes,
                          const std::string &path) const override;
};

} // namespace model
