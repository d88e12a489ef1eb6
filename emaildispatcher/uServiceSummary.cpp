#include "emaildispatcher/uServiceSummary.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroCodePage.h"
#include "platform/uCvServiceStatus.h"
#include "platform/uFileVersion.h"
#include "platform/uSystemInformation.h"

#include <filesystem>

namespace emaildispatcher {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view UnitSuffix = ".service";

std::string WithoutUnitSuffix(std::string unit)
{
    if (unit.ends_with(UnitSuffix))
        unit.resize(unit.size() - UnitSuffix.size());
    return unit;
}

void Measure(TServiceSummaryItem &service, platform::TServiceControl &control, const TServiceProcesses &processes)
{
    service.State = platform::GetServiceStatus("", service.ServiceName + std::string(UnitSuffix), control);
    service.Memory = processes.MemorySize(service.ExeName);
    try {
        service.Version = platform::GetExternalExeVersion((fs::path(service.Folder) / service.ExeName).string());
    } catch (const std::exception &) {
        service.Version = "?";
    }
}

} // namespace

TServiceProcesses TServiceProcesses::Machine()
{
    return {.MemorySize = [](std::string_view exeName) { return platform::GetServiceMemorySize(exeName); },
            .ExePath = [](std::string_view text) { return platform::GetProcessExeName(text); }};
}

TServiceSummary::TServiceSummary(const std::string &adminUtilityIni, platform::TServiceControl &control,
                                 const TServiceProcesses &processes)
{
    constexpr std::string_view Section = "Services";
    const TMemIniFile ini(adminUtilityIni);
    for (int n = 0; n < MaxServices; ++n) {
        const std::string key = "Service" + std::to_string(n) + ".";
        if (!ini.ValueExists(Section, key + "Process") || !ini.ValueExists(Section, key + "Path") ||
            !ini.ValueExists(Section, key + "Exename"))
            continue;
        TServiceSummaryItem service;
        service.ServiceName = WithoutUnitSuffix(AnsiToUtf8(ini.ReadString(Section, key + "Process", "")));
        service.Folder = AnsiToUtf8(ini.ReadString(Section, key + "Path", ""));
        service.ExeName = AnsiToUtf8(ini.ReadString(Section, key + "Exename", ""));
        FServices.push_back(std::move(service));
    }

    TServiceSummaryItem database;
    database.ServiceName = DatabaseUnit;
    database.Folder = fs::path(processes.ExePath(DatabaseProcess)).parent_path().string();
    database.ExeName = DatabaseProcess;
    FServices.push_back(std::move(database));

    for (TServiceSummaryItem &service : FServices)
        Measure(service, control, processes);
}

} // namespace emaildispatcher
