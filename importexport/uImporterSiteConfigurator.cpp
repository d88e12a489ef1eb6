#include "importexport/uImporterSiteConfigurator.h"

#include "importexport/uSiteConfigurationControl.h"
#include "server/engine/uDeviceInputsUpgrader.h"

#include <array>

namespace importexport {

namespace {

// The R3302's monitor type, and where a new site of each kind is reached.
constexpr int R3302MonitorType = 2;
constexpr int R3302Port = 80;
constexpr int R3300MonitorType = 1;
constexpr int R3300Port = 10001;
constexpr const char *R3300Host = "127.0.0.1";

// The suffixes the data export gives its file names, in this order.
constexpr std::array ExportSuffixes = {" - [Alarms]", " - [Charge]",   " - [Discharge]", " - [Summary]",
                                       " - [Impedance]", " - [CommStats]", " - [SiteLog]"};

} // namespace

TImporterSiteConfigurator::TImporterSiteConfigurator(TVeltoServerEngine &engine, std::string /*workingFolder*/,
                                                     std::string zipPassword, TArchiveLimits limits,
                                                     TSiteXmlFileCipher xmlCipher)
    : FEngine(engine), FReader(std::move(zipPassword), limits, std::move(xmlCipher))
{
}

bool TImporterSiteConfigurator::LoadConfiguration(const std::string &file, TSiteConfigurationDetails &details) const
{
    FReader.LoadConfiguration(file, details);
    return true;
}

int TImporterSiteConfigurator::GetImportSiteId(const std::string &file)
{
    TSiteConfigurationDetails details;
    LoadConfiguration(file, details);

    TSiteConfigurationControl control(FEngine);
    const int found = control.FindMonitorId(details.SiteName());
    if (found != -1)
        return found;
    if (details.R3300().GetMonitorType() == R3302MonitorType)
        return control.AddNetworkSite(details.SiteName(), R3302MonitorType, R3302Port, details.DefaultIPAddress());
    return control.AddNetworkSite(details.SiteName(), R3300MonitorType, R3300Port, R3300Host);
}

void TImporterSiteConfigurator::UpdateSiteConfiguration(const std::string &file, int siteId)
{
    TSiteConfigurationDetails details;
    LoadConfiguration(file, details);
    TDeviceInputsUpgrader::UpgradeDeviceInputs(details.DeviceInputs(), false);
    TSiteConfigurationControl(FEngine).UpdateConfiguration(siteId, details.DeviceInputs());
}

std::string TImporterSiteConfigurator::GetSitenameFromFilename(std::string_view name)
{
    std::string siteName;
    for (const std::string_view suffix : ExportSuffixes)
        if (const std::size_t at = name.find(suffix); at != std::string_view::npos)
            siteName = std::string(name.substr(0, at));
    return siteName;
}

} // namespace importexport
