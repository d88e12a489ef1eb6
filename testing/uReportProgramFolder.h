#pragma once

#include "testing/uScratchDatabase.h"
#include "testing/uTestSupport.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One key of reports.ini.
struct TReportSetting {
    std::string Section;
    std::string Key;
    std::string Value;
};

// One row of a pre-discharge block file.
struct TReportPreDischargeRow {
    int StringNumber = 0;
    int Monoblock = 0;
    double Impedance = 0.0;  // microohms
    double Voltage = 0.0;
    double Temp = 0.0;       // degrees Celsius
};

// The folder a report program started as a child process takes for its own
// (VELTO_HOME): reports.ini with the test's keys, the credentials store with
// the database's user and password under a machine key of the test's own,
// and a copy of the PDF conversion library. The process's VELTO_MACHINE_KEY
// names that key while the object lives, so the test reads the store as the
// program does; the previous value comes back when it goes.
//
// The test's thread only; one object at a time (it sets the process's
// machine key).
class TReportProgramFolder {
public:
    // The database need only live through the constructor; conversionLibrary
    // is the built libTobrelle.so.
    TReportProgramFolder(const TScratchDatabase &database, const std::filesystem::path &conversionLibrary,
                         const std::vector<TReportSetting> &settings = {});
    ~TReportProgramFolder();
    TReportProgramFolder(const TReportProgramFolder &) = delete;
    TReportProgramFolder &operator=(const TReportProgramFolder &) = delete;

    const std::filesystem::path &Path() const { return FFolder.Path(); }
    std::filesystem::path SettingsFile() const { return Path() / "reports.ini"; }
    std::filesystem::path CredentialsFile() const { return Path() / "security.dat"; }
    std::filesystem::path ConversionLibrary() const { return Path() / "libTobrelle.so"; }
    const std::filesystem::path &MachineKey() const { return FMachineKey; }

    // Adds or replaces keys of reports.ini.
    void WriteSettings(const std::vector<TReportSetting> &settings) const;
    // The entries a child program's environment needs: VELTO_HOME and
    // VELTO_MACHINE_KEY.
    std::vector<std::string> Environment() const;

    // The folder reports.ini's DataPath names (a relative one inside this
    // folder, "ReportData" when none is set), made when missing.
    std::filesystem::path DataFolder() const;
    // Writes the pre-discharge block file of the name into the data folder
    // as the record-list CSV holds it (the header line of the field names
    // StringNumber, Monoblock, Impedance, Voltage, Temp, then one line per
    // row; CR LF); answers its path.
    std::filesystem::path WritePreDischargeFile(const std::string &fileName,
                                                const std::vector<TReportPreDischargeRow> &rows) const;

private:
    TTempFolder FFolder;
    TTempFolder FKeyFolder;  // the machine key lies outside the program folder
    const std::filesystem::path FMachineKey;
    std::optional<std::string> FPreviousMachineKey;
};
