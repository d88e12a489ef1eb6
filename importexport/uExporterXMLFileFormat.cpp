#include "importexport/uExporterXMLFileFormat.h"

#include "model/exports/uExportXMLWriter.h"
#include "model/exports/uItemXmlWriter.h"

namespace importexport {

TExporterXMLFileFormat::TExporterXMLFileFormat(const TDeviceInputs &deviceInputs, std::string exportIDFilename)
    : TExporterFileFormat(deviceInputs), FExportIDFilename(std::move(exportIDFilename))
{
}

TExporterXMLFileFormat::TExporterXMLFileFormat(const TDeviceInputs &deviceInputs)
    : TExporterXMLFileFormat(deviceInputs, TItemXmlWriter::ExportIDFilename())
{
}

void TExporterXMLFileFormat::SaveSummaries(const TDeviceInputSummarys &summaries, const std::string &path) const
{
    TExportXMLWriter writer;
    writer.AddDeviceInputs(DeviceInputs());
    writer.AddDataSummaries(summaries);
    writer.SaveToFile(path);
}

void TExporterXMLFileFormat::SaveCharges(const TDeviceInputDataHeaders &headers,
                                         const TDeviceInputDataDetails &details, const std::string &path) const
{
    TExportXMLWriter writer;
    writer.AddDeviceInputs(DeviceInputs());
    writer.AddDataHeaders(headers);
    writer.AddDataDetails(details);
    writer.SaveToFile(path);
}

void TExporterXMLFileFormat::SaveDischarges(const TDeviceInputDataHeaders &headers,
                                            const TDeviceInputDataDetails &details, const std::string &path) const
{
    SaveCharges(headers, details, path);
}

void TExporterXMLFileFormat::SaveAlarms(const TCvEvents &alarms, const std::string &path) const
{
    if (alarms.Count() == 0)
        return;
    // The file holds events and inputs but no measurements: it is written
    // without the check for data.
    TItemXmlWriter writer(false, FExportIDFilename);
    writer.AddDeviceInputs(DeviceInputs());
    writer.AddAlarms(alarms);
    writer.SaveToFile(path, false);
}

void TExporterXMLFileFormat::SaveSiteLogs(const TSiteLogs &siteLogs, const std::string &path) const
{
    if (siteLogs.Count() == 0)
        return;
    TItemXmlWriter writer(false, FExportIDFilename);
    writer.AddSiteLogs(siteLogs);
    writer.SaveToFile(path, false);
}

void TExporterXMLFileFormat::SaveCommStats(const TSiteCommStatses &commStats, const std::string &path) const
{
    TItemXmlWriter writer(false, FExportIDFilename);
    writer.AddSiteCommStatses(commStats);
    writer.SaveToFile(path, false);
}

void TExporterXMLFileFormat::SaveDeviceInputs(const TCvR3300s &r3300s, const TSiteInfoes &siteInfoes,
                                              const std::string &path) const
{
    TExportXMLWriter writer;
    writer.AddSiteInfoes(siteInfoes);
    writer.AddR3300s(r3300s);
    writer.AddDeviceInputs(DeviceInputs());
    writer.SaveToFile(path);
}

} // namespace importexport
