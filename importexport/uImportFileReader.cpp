#include "importexport/uImportFileReader.h"

#include "KroShare/uKroExceptions.h"
#include "importexport/uImportXmlCipher.h"
#include "importexport/uImporterSiteConfigurator.h"
#include "importexport/uSiteConfigurationFromJSON.h"
#include "importexport/uSiteLimitsFromJSON.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

namespace importexport {

namespace fs = std::filesystem;

namespace {

constexpr const char *SiteStructureXml = "site structure.xml";
constexpr const char *SiteStructureJson = "site structure.json";
constexpr const char *ConfigurationJson = "configuration.json";
constexpr const char *LimitsJson = "limits.json";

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

int EntryCount(const TArchiveReader &archive)
{
    return static_cast<int>(archive.Entries().size());
}

} // namespace

TImportFileReader::TImportFileReader(std::string zipPassword, TArchiveLimits limits, TSiteXmlFileCipher xmlCipher)
    : FZipPassword(std::move(zipPassword)), FLimits(DocumentLimits(limits)), FXmlCipher(std::move(xmlCipher))
{
}

int TImportFileReader::LoadConfiguration(const std::string &file, TSiteConfigurationDetails &details) const
{
    const std::string extension = fs::path(file).extension().string();
    const std::string kind = Lower(extension);
    int count = 1;
    if (kind == ".xml")
        ReadImportXml(FileHead(file), FXmlCipher,
                      [&] { TSiteConfigurationFromXML(FXmlCipher).LoadConfiguration(file, details); });
    else if (kind == ".zip")
        count = LoadZip(file, details);
    else if (kind == ".7z")
        count = Load7z(file, details);
    else
        throw Exception("Unknown file format:" + extension);

    if (details.DeviceInputs().IsEmpty())
        throw Exception("Configuration not found");
    return count;
}

int TImportFileReader::LoadZip(const std::string &file, TSiteConfigurationDetails &details) const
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
        details.SetSiteName(TImporterSiteConfigurator::GetSitenameFromFilename(BaseName(entry.Name)));
    }
    return EntryCount(archive);
}

int TImportFileReader::Load7z(const std::string &file, TSiteConfigurationDetails &details) const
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

    // Read into memory: nothing of the archive is written beside it, so a
    // file of the entry's name there is never touched.
    if (const std::optional<std::string> text = archive.ReadEntry(configuration))
        ReadConfigurationText(configuration, *text, FXmlCipher, details);
    if (!limits.empty())
        if (const std::optional<std::string> text = archive.ReadEntry(limits))
            TSiteLimitsFromJSON().LoadLimitsFromString(*text, details);
    return EntryCount(archive);
}

} // namespace importexport
