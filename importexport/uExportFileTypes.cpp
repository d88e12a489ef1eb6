#include "importexport/uExportFileTypes.h"

#include "importexport/uExporterXMLFileFormat.h"
#include "KroShare/uKroStrings.h"
#include "model/exports/uExporterCSVFileFormat.h"

#include <algorithm>

namespace importexport {

std::vector<std::string> SplitExportFileTypes(std::string_view commaText)
{
    std::vector<std::string> types;
    while (!commaText.empty()) {
        const std::size_t comma = commaText.find(',');
        const std::string_view type = Trim(commaText.substr(0, comma));
        if (!type.empty())
            types.emplace_back(type);
        if (comma == std::string_view::npos)
            break;
        commaText.remove_prefix(comma + 1);
    }
    return types;
}

std::unique_ptr<TExporterFileFormat> CreateExporterFileFormat(std::string_view fileType,
                                                              const TDeviceInputs &deviceInputs,
                                                              const std::string &exportIDFilename)
{
    const std::string type = LowerCase(fileType);
    if (type == "xml" || type == "sim")
        return std::make_unique<TExporterXMLFileFormat>(deviceInputs, exportIDFilename);
    if (type == "csv")
        return std::make_unique<TExporterCSVFileFormat>(deviceInputs);
    return nullptr;
}

std::string ExportFileExtension(std::string_view fileType)
{
    const std::string type = LowerCase(fileType);
    if (type == "xml" || type == "sim" || type == "csv")
        return "." + type;
    return {};
}

std::string ExportFileSiteName(std::string_view siteName)
{
    std::string name(siteName);
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\0'; }, '_');
    return name;
}

std::string ExportBaseName(int memoryType, const std::string &folder, std::string_view siteName, int stringNumber,
                           TDateTime startTime)
{
    using namespace TExportMemoryType;
    const std::string site = folder + ExportFileSiteName(siteName);
    const std::string day = "[" + FormatDateTime("dd-mmm-yy", startTime) + "]";
    const std::string time = "[" + FormatDateTime("hh.nn.ss", startTime) + "]";
    const std::string string = "[String " + std::to_string(stringNumber) + "]";
    switch (memoryType) {
    case Summary:
        return site + " - [Summary]" + string + day;
    case Summaries:
        return site + " - [Summary]" + string + day + time;
    case Charge:
    case Charges:
        return site + " - [Charge]" + string + day + time;
    case Discharge:
    case Discharges:
        return site + " - [Discharge]" + string + day + time;
    case Alarm:
        return site + " - [Alarms]" + day;
    case Alarms:
        return site + " - [Alarms]";
    case CommStats:
        return site + " - [CommStats]" + day;
    case DeviceInputs:
        return folder + "SITE STRUCTURE";
    case SiteLog:
        return site + " - [SiteLogs]" + day + time;
    default:
        return {};
    }
}

std::string ExportEventFileName(const std::string &baseName, int durationSeconds, std::string_view fileType)
{
    return baseName + "[" + std::to_string(durationSeconds) + "s]" + ExportFileExtension(fileType);
}

std::string ExportFileName(const std::string &baseName, std::string_view fileType)
{
    return baseName + ExportFileExtension(fileType);
}

} // namespace importexport
