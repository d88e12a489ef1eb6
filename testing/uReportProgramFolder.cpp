#include "testing/uReportProgramFolder.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroUtils.h"
#include "KroShare/uVeltoSecurity.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

using namespace kroshare;

namespace fs = std::filesystem;

TReportProgramFolder::TReportProgramFolder(const TScratchDatabase &database, const fs::path &conversionLibrary,
                                           const std::vector<TReportSetting> &settings)
    : FMachineKey(FKeyFolder / "machine.key")
{
    if (const char *previous = std::getenv("VELTO_MACHINE_KEY"))
        FPreviousMachineKey = previous;
    ::setenv("VELTO_MACHINE_KEY", FMachineKey.c_str(), 1);
    try {
        TVeltoSecurity store(CredentialsFile().string());
        store.WriteData(VeltoSecuritySlot::DatabaseUser, database.Params().User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, database.Params().Password);
        store.SaveToFile();
        fs::copy_file(conversionLibrary, ConversionLibrary());
        // A program finds the file even when the test gives no keys.
        std::ofstream(SettingsFile(), std::ios::app).close();
        WriteSettings(settings);
    } catch (...) {
        if (FPreviousMachineKey)
            ::setenv("VELTO_MACHINE_KEY", FPreviousMachineKey->c_str(), 1);
        else
            ::unsetenv("VELTO_MACHINE_KEY");
        throw;
    }
}

TReportProgramFolder::~TReportProgramFolder()
{
    if (FPreviousMachineKey)
        ::setenv("VELTO_MACHINE_KEY", FPreviousMachineKey->c_str(), 1);
    else
        ::unsetenv("VELTO_MACHINE_KEY");
}

void TReportProgramFolder::WriteSettings(const std::vector<TReportSetting> &settings) const
{
    TIniFile file(SettingsFile().string());
    for (const TReportSetting &setting : settings)
        file.WriteString(setting.Section, setting.Key, setting.Value);
}

std::vector<std::string> TReportProgramFolder::Environment() const
{
    return {"VELTO_HOME=" + Path().string(), "VELTO_MACHINE_KEY=" + FMachineKey.string()};
}

fs::path TReportProgramFolder::DataFolder() const
{
    std::string value = TIniFile(SettingsFile().string()).ReadString("Main", "DataPath", "ReportData");
    std::replace(value.begin(), value.end(), '\\', '/');
    const fs::path folder = fs::path(value).is_absolute() ? fs::path(value) : Path() / value;
    fs::create_directories(folder);
    return folder.lexically_normal();
}

fs::path TReportProgramFolder::WritePreDischargeFile(const std::string &fileName,
                                                     const std::vector<TReportPreDischargeRow> &rows) const
{
    const fs::path file = DataFolder() / fileName;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "StringNumber,Monoblock,Impedance,Voltage,Temp\r\n";
    for (const TReportPreDischargeRow &row : rows)
        out << row.StringNumber << ',' << row.Monoblock << ',' << KroFloatToStr(row.Impedance) << ','
            << KroFloatToStr(row.Voltage) << ',' << KroFloatToStr(row.Temp) << "\r\n";
    out.close();
    if (!out)
        throw std::runtime_error("Cannot write " + file.string());
    return file;
}
