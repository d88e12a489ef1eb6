#include "testing/uEmailDispatcherDaemon.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"

#include <thread>

namespace fs = std::filesystem;

namespace {

void Raise(const std::string &message)
{
    throw EEmailDispatcherDaemonError(message);
}

} // namespace

TEmailDispatcherDaemon::TEmailDispatcherDaemon(TOptions options)
    : FOptions(std::move(options)),
      FHome(FOptions.Home.empty() ? FTemp / "home" : FOptions.Home),
      FMachineKey(FOptions.MachineKey.empty() ? FTemp / "machine.key" : FOptions.MachineKey),
      FProcess({.Name = "e-mail dispatcher",
                .Program = VELTO_EMAIL_DISPATCHER_PROGRAM,
                .Home = FHome,
                .MachineKey = FMachineKey,
                .ShareMachineKey = FOptions.MachineKey.empty(),
                .Throw = Raise})
{
    fs::create_directories(FHome);
    if (!FOptions.SmtpUser.empty()) {
        TVeltoSecurity store((FHome / "security.dat").string());
        if (fs::exists(FHome / "security.dat"))
            store.LoadFromFile();
        store.WriteData(VeltoSecuritySlot::MailUser, FOptions.SmtpUser);
        store.WriteData(VeltoSecuritySlot::MailPassword, FOptions.SmtpPassword);
        store.SaveToFile();
    }
    TIniFile settings(SettingsFile().string());
    for (const TSetting &setting : FOptions.Settings)
        settings.WriteString(setting.Section, setting.Key, setting.Value);
}

TEmailDispatcherDaemon::~TEmailDispatcherDaemon() = default;

std::string TEmailDispatcherDaemon::Log() const
{
    std::error_code error;
    const fs::path file = FHome / "LOG" / "CvEmailDispatcher.log";
    return fs::exists(file, error) ? ReadWholeFile(file) : std::string();
}

void TEmailDispatcherDaemon::Start(std::chrono::seconds timeout)
{
    const int before = FProcess.CountInErrors(": Service started.\n");
    Spawn();
    WaitForErrors(": Service started.\n", before + 1, timeout);
}
