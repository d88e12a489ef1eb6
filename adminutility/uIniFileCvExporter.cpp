#include "adminutility/uIniFileCvExporter.h"

#include "KroShare/uIniFile.h"
#include "importexport/uExporterSettings.h"
#include "services/uSettingsValues.h"

using namespace kroshare;
using namespace importexport;

namespace adminutility {

namespace {

constexpr const char *Automatic = "Automatic";

using S = TExporterSettings;

constexpr struct {
    const char *Key;
    bool S::*Field;
    // The export service's own value of the key.
    bool ::TExporterSettings::*Service;
} Keys[] = {
    {"Enabled", &S::AutomaticEnabled, &::TExporterSettings::AutomaticEnabled},
    {"Alarms", &S::AutomaticEnabledAlarms, &::TExporterSettings::AutomaticAlarms},
    {"SiteLogs", &S::AutomaticEnabledSiteLogs, &::TExporterSettings::AutomaticSiteLogs},
    {"CommStats", &S::AutomaticEnabledCommStats, &::TExporterSettings::AutomaticCommStats},
};

} // namespace

TIniFileCvExporter::TIniFileCvExporter(std::string fileName) : TIniFileModel(std::move(fileName)) {}

// As the export service reads them: "1"/"0" or "true"/"false", anything else
// its default, which is on.
void TIniFileCvExporter::Read()
{
    const TMemIniFile file(FileName());
    FHeld.Read(file);
    const ::TExporterSettings defaults;
    for (const auto &key : Keys)
        FSettings.*key.Field = SettingsValues::BoolOr(file, Automatic, key.Key, defaults.*key.Service);
    FRead = FSettings;
}

// "1" or "0", the form the export service has always read.
std::vector<TIniWrite> TIniFileCvExporter::Writes() const
{
    TIniWriteList list(FHeld);
    for (const auto &key : Keys)
        list.Add(Automatic, key.Key, FSettings.*key.Field != FRead.*key.Field, FSettings.*key.Field ? "1" : "0");
    return list.Take();
}

} // namespace adminutility
