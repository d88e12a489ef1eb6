#pragma once

#include "importexport/uImportExportNamespace.h"
#include "model/exports/uExporterFileFormat.h"

#include <string>

namespace importexport {

// The record XML form of exported data, which the import service reads back:
// measurements and the site structure as export-item XML files, alarms, site
// logs and communication statistics as item XML files. Alarms and site logs
// write no file when there are none; communication statistics always do.
//
// One thread uses an object.
class TExporterXMLFileFormat : public TExporterFileFormat {
public:
    // The item XML files take their numbers from the export number file at
    // `exportIDFilename`.
    TExporterXMLFileFormat(const TDeviceInputs &deviceInputs, std::string exportIDFilename);
    // The same with the program's export number file.
    explicit TExporterXMLFileFormat(const TDeviceInputs &deviceInputs);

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

private:
    // Constant after construction.
    const std::string FExportIDFilename;
};

} // namespace importexport
