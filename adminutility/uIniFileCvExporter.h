#pragma once

#include "adminutility/uIniFileModel.h"

#include <string>

namespace adminutility {

// The [Automatic] switches of Exporter.ini.
struct TExporterSettings {
    bool AutomaticEnabled = false;
    bool AutomaticEnabledAlarms = false;
    bool AutomaticEnabledSiteLogs = false;
    bool AutomaticEnabledCommStats = false;
};

// The utility's model of the export service's settings file. Each key is
// read as the export service reads it, a missing one as its default.
class TIniFileCvExporter : public TIniFileModel {
public:
    // Nothing is read yet.
    explicit TIniFileCvExporter(std::string fileName);

    // Fills Settings() from the file; a missing file gives the defaults.
    void Read();

    TExporterSettings &Settings() { return FSettings; }
    const TExporterSettings &Settings() const { return FSettings; }

private:
    std::vector<TIniWrite> Writes() const override;
    void Saved() override { FRead = FSettings; }

    TExporterSettings FSettings;
    // The fields as Read gave them: a field that differs has been changed.
    TExporterSettings FRead;
};

} // namespace adminutility
