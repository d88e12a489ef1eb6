#include "importexport/uImporterSiteConfigurator.h"

#include "KroShare/uKroExceptions.h"
#include "importexport/uImportXmlCipher.h"
#include "importexport/uSiteConfigurationControl.h"
#include "importexport/uSiteConfigurationFromJSON.h"
#include "importexport/uSiteLimitsFromJSON.h"
#include "server/engine/uDeviceInputsUpgrader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr const char *SiteStructureXml = "site structure.xml";
constexpr const char *SiteStructureJson = "site structure.json";
constexpr const char *ConfigurationJson = "configuration.json";
constexpr const char *LimitsJson = "limits.json";

// The R3302's monitor type, and where a new site of each kind is reached.
constexpr int R3302MonitorType = 2;
constexpr int R3302Port = 80;
constexpr int R3300MonitorType = 1;
constexpr int R3300Port = 10001;
constexpr const char *R3300Host = "127.0.0.1";

// The suffixes the data export gives its file names, in this order.
constexpr std::array ExportSuffixes = {" - [Alarms]", " - [Charge]",   " - [Discharge]", " - [Summary]",
                                       " - [Impedance]", " - [CommStats]", " - [SiteLog]"};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string BaseName(const std::string &entryName)
{
    return fs::path(entryName).filename().string();
}

// A configuration document is read whole into memory: no such document comes
// near this size, and no archive makes the reader hold more.
TArchiveLimits DocumentLimits(TArchiveLimits limits)
{
    limits.MaxExpandedBytes = std::min<std::uint64_t>(limits.MaxExpandedBytes, MaxSiteDocumentSize);
    return limits;
}

void ReadConfigurationText(const std::string &entryName, const std::string &text, const TSiteXmlFileCipher &cipher,
                           TSiteConfigurationDetails &details)
{
    if (Lower(entryName) == SiteStructureXml)
        ReadImportXml(text, cipher,
                      [&] { TSiteConfigurationFromXML(cipher).LoadConfigurationFromString(text, details); });
    else
        TSiteConfigurationFromJSON().LoadConfigurationFromString(text, details);
}

} // namespace

TImporterSiteConfigurator::TImporterSiteConfigurator(TVeltoServerEngine &engine, std::string /*workingFolder*/,
                                                     std::string zipPassword, TArchiveLimits limits,
                                                     TSiteXmlFileCipher xmlCipher)
    : FEngine(engine), FZipPassword(std::move(zipPassword)), FLimits(DocumentLimits(limits)),
      FXmlCipher(std::move(xmlCipher))
{
}

bool TImporterSiteConfigurator::LoadConfiguration(const std::string &file, TSiteConfigurationDetails &details) const
{
    const std::string extension = fs::path(file).extension().string();
    const std::string kind = Lower(extension);
    if (kind == ".xml")
        ReadImportXml(FileHead(file), FXmlCipher,
                      [&] { TSiteConfigurationFromXML(FXmlCipher).LoadConfiguration(file, details); });
    else if (kind == ".zip")
        LoadZip(file, details);
    else if (kind == ".7z")
        Load7z(file, details);
    else
        throw Exception("Unknown file format:" + extension);

    if (details.DeviceInputs().IsEmpty())
        throw Exception("Configuration not found");
    return true;
}

void TImporterSiteConfigurator::LoadZip(const std::string &file, TSiteConfigurationDetails &details) const
{
    TArchiveReader archive(file, TArchiveFormat::Zip, FZipPassword, FLimits);

    bool found = false;
    for (const char *name : {SiteStructureXml, SiteStructureJson, ConfigurationJson})
        if (const std::optional<std::string> text = archive.ReadEntry(name)) {
            ReadConfigurationText(name, *text, FXmlCipher, details);
            found = true;
            break;
        }
    if (!found)
        throw Exception("Site configuration file not found");

    if (const std::optional<std::string> limits = archive.ReadEntry(LimitsJson))
        TSiteLimitsFromJSON().LoadLimitsFromString(*limits, details);

    for (const TArchiveEntryInfo &entry : archive.Entries()) {
        if (!details.SiteName().empty())
            break;
        details.SetSiteName(GetSitenameFromFilename(BaseName(entry.Name)));
    }
}

void TImporterSiteConfigurator::Load7z(const std::string &file, TSiteConfigurationDetails &details) const
{
    TArchiveReader archive(file, TArchiveFormat::SevenZip, {}, FLimits);

    std::string configuration;
    std::string limits;
    for (const TArchiveEntryInfo &entry : archive.Entries()) {
        if (entry.Kind != TArchiveEntryKind::File)
            continue;
        const std::string name = BaseName(entry.Name);
        const std::string lower = Lower(name);
        if (lower == SiteStructureXml || lower == SiteStructureJson || lower == ConfigurationJson)
            configuration = name;
        else if (lower == LimitsJson)
            limits = name;
    }
    if (configuration.empty())
        throw Exception("Site configuration file not found");

    // Read into memory: nothing of the archive reaches the working folder
    // before the worker unpacks it under its own checks.
    if (const std::optional<std::string> text = archive.ReadEntry(configuration))
        ReadConfigurationText(configuration, *text, FXmlCipher, details);
    if (!limits.empty())
        if (const std::optional<std::string> text = archive.ReadEntry(limits))
            TSiteLimitsFromJSON().LoadLimitsFromString(*text, details);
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
