#include "emaildispatcher/uThreadHeartbeatEmails.h"

#include "services/uCvCSVLog.h"
#include "services/uEmailConfiguration.h"
#include "emaildispatcher/uEmailDispatcher.h"
#include "emaildispatcher/uHeartbeatSubject.h"
#include "emaildispatcher/uHeartbeatReport.h"
#include "emaildispatcher/uServiceSummary.h"
#include "KroShare/uArchive.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroStrings.h"
#include "platform/uCvServiceStatus.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace emaildispatcher {

namespace fs = std::filesystem;

namespace {

constexpr int HeartbeatPriority = 150;
constexpr int HeartbeatRetriesMax = 65535;
constexpr int HeartbeatRetryInterval = 43200;
constexpr double HoursPerDay = 24.0;
constexpr auto RecentLogAge = std::chrono::hours(48);
constexpr int PasswordDraws = 3;
constexpr int DrawShift = 8;

std::string Described(const std::exception &e, const char *separator)
{
    return ExceptionClassName(e) + separator + e.what();
}

bool IsRegularFile(const fs::directory_entry &entry)
{
    std::error_code error;
    return entry.is_regular_file(error);
}

// The paths of the files below the folder's subfolders (not the folder's own).
std::string FilesOfSubfolders(const std::string &folder)
{
    std::string list;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it.depth() > 0 && IsRegularFile(*it))
            list += it->path().string() + "\r";
    return list;
}

// The files directly in the folder with the extension (any letter case), in name order.
std::vector<fs::path> FilesWithExtension(const std::string &folder, std::string_view extension)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, error))
        if (IsRegularFile(entry) && LowerCase(entry.path().extension().string()) == extension)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string LinesOfFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::string list;
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with('\r'))
            line.pop_back();
        list += line + "\r";
    }
    return list;
}

} // namespace

TThreadHeartbeatEmails::TThreadHeartbeatEmails(THeartbeatEmailsOptions options, const TEmailConfiguration &configuration,
                                               TCvCSVLog &log)
    : FOptions(std::move(options)),
      FConfiguration(configuration),
      FLog(log),
      FEmailLogFolder((fs::path(configuration.Log) / "Emails").string()),
      FDownloadLogFolder((fs::path(configuration.Log) / "Downloads").string()),
      FTriggerFile((fs::path(FOptions.ProgramFolder) / "Heartbeat.Trigger").string()),
      FOutbox(FOptions.OutboxFolder, FOptions.CounterFile, FOptions.ObjectKey),
      FThread("TThreadHeartbeatEmails", [this](TKroThread &thread) { Execute(thread); })
{
    std::error_code error;
    fs::create_directories(FEmailLogFolder, error);
    fs::create_directories(FDownloadLogFolder, error);
    FThread.Start();
}

TThreadHeartbeatEmails::~TThreadHeartbeatEmails() = default;

void TThreadHeartbeatEmails::Stop()
{
    FThread.Stop();
}

std::string TThreadHeartbeatEmails::ArchivePassword(const std::vector<std::uint32_t> &draws)
{
    std::string password;
    for (const std::uint32_t draw : draws) {
        if (!password.empty())
            password += ":";
        password += std::to_string(draw >> DrawShift);
    }
    return password;
}

void TThreadHeartbeatEmails::Detailed(const std::string &message)
{
    if (FConfiguration.Detailed)
        FLog.Log(message);
}

void TThreadHeartbeatEmails::Execute(TKroThread &thread)
{
    FLog.Log("[Heartbeat]Schedule:" + FormatDateTime("hh:nn:ss", FConfiguration.HeartbeatSchedule));
    FLog.Log("[Heartbeat]Email Log Folder:" + FEmailLogFolder);
    FLog.Log("[Heartbeat]Download Log Folder:" + FDownloadLogFolder);
    FLog.Log("[Heartbeat]Testing/Trigger Filename:" + FTriggerFile);
    while (!thread.StopRequested()) {
        try {
            const TDateTime now = Now();
            const TDateTime due = StartOfTheDay(now) + FConfiguration.HeartbeatSchedule.Value;
            if (now > due && FLastHeartbeat < EndOfTheDay(now)) {
                FLastHeartbeat = EndOfTheDay(now);
                Detailed("[Heartbeat]Process Heartbeat Emails");
                ProcessHeartbeatEmails();
            }
            std::error_code error;
            if (fs::exists(FTriggerFile, error)) {
                try {
                    FLog.Log("[Heartbeat]Testing/Trigger Begin");
                    fs::remove(FTriggerFile);
                    ProcessHeartbeatEmails();
                    FLog.Log("[Heartbeat]Testing/Trigger Finished");
                } catch (const std::exception &e) {
                    FLog.Log("[Heartbeat]Exception:" + Described(e, "-"));
                }
            }
        } catch (const std::exception &e) {
            Detailed("Exception TThreadHeartbeatEmails.Execute:" + Described(e, ","));
        }
        thread.Sleep(FOptions.Pass);
    }
}

std::vector<std::string> TThreadHeartbeatEmails::BuildReport()
{
    THeartbeatReport report([this](const std::string &line) { Detailed(line); });
    report.AddHead();
    const auto section = [&](const char *announcement, auto add) {
        Detailed(announcement);
        try {
            add();
        } catch (const std::exception &e) {
            Detailed(std::string("[Heartbeat]Exception:") + e.what());
        }
    };
    section("[Heartbeat]Add Service Summary", [&] {
        std::shared_ptr<platform::TServiceControl> control = FOptions.ServiceControl;
        if (!control)
            control = std::make_shared<platform::TSystemctlServiceControl>();
        report.AddServices(TServiceSummary(FConfiguration.AdminUtilityIni, *control).Services());
    });
    section("[Heartbeat]Add Sites", [&] { report.AddSites((fs::path(FConfiguration.Interval) / "Sites.dat").string()); });
    section("[Heartbeat]Add Download Summary", [&] { report.AddDownloadSummary(FDownloadLogFolder); });
    section("[Heartbeat]Add Emails",
            [&] { report.AddEmails((fs::path(FEmailLogFolder) / "Logs").string(), FOptions.ObjectKey); });
    report.AddFoot();
    return report.Lines();
}

void TThreadHeartbeatEmails::BuildArchive(const std::string &archivePath)
{
    Detailed("[Heartbeat]Get Export Files");
    const std::string exportFiles = FilesOfSubfolders(FConfiguration.ExportsDrop);
    Detailed("[Heartbeat]Get Export Zips");
    std::string exportZips;
    for (const fs::path &zip : FilesWithExtension(FConfiguration.ExportsDrop, ".zip"))
        exportZips += zip.string() + "\r";
    Detailed("[Heartbeat]Get Export Outbox");
    const std::string exportOutbox = FilesOfSubfolders(FOptions.ExportOutboxFolder);
    Detailed("[Heartbeat]Load Site Information");
    const std::string siteList = LinesOfFile(fs::path(FOptions.ProgramFolder) / "Sites.txt");
    Detailed("[Heartbeat]List Recent Log Files");
    std::vector<fs::path> recentLogs;
    const auto now = KroClockNow();
    for (const fs::path &file : FilesWithExtension(FConfiguration.Log, ".log")) {
        std::error_code error;
        const auto changed = std::chrono::file_clock::to_sys(fs::last_write_time(file, error));
        if (!error && now - changed <= RecentLogAge)
            recentLogs.push_back(file);
    }
    Detailed("[Heartbeat]List Interval Files");
    const std::vector<fs::path> intervalFiles = FilesWithExtension(FConfiguration.Interval, ".dat");

    Detailed("[Heartbeat]Build Hearbeat Email");
    TZipArchiveWriter zip(archivePath, ArchivePassword(TEmailDispatcher::DrawRandom(PasswordDraws)));
    zip.AddData("DF.dat", exportFiles);
    zip.AddData("ZF.dat", exportZips);
    zip.AddData("OF.dat", exportOutbox);
    zip.AddData("SS.dat", siteList);
    const auto add = [&](const fs::path &file, const std::string &entry) {
        std::error_code error;
        if (!fs::exists(file, error))
            return;
        try {
            zip.AddFile(file.string(), entry);
        } catch (const std::exception &e) {
            Detailed("[Heartbeat]Add file to archive:" + file.string() + ". Exception:" + e.what());
        }
    };
    for (const fs::path &file : recentLogs)
        add(file, fs::path(file).replace_extension(".dat").filename().string());
    for (const fs::path &file : intervalFiles)
        add(file, file.filename().string());
    add(fs::path(FOptions.ProgramFolder) / "inicheckfile.txt", "inicheckfile.dat");
    Detailed("[Heartbeat]Zip.Save");
    zip.Save();
}

void TThreadHeartbeatEmails::ProcessHeartbeatEmails()
{
    const std::vector<std::string> report = BuildReport();
    std::error_code error;
    fs::create_directories(FConfiguration.Temp, error);
    const std::string archivePath =
        (fs::path(FConfiguration.Temp) / ("HB_" + std::to_string(TEmailDispatcher::GetUnixTimestamp()) + ".zip"))
            .string();
    try {
        BuildArchive(archivePath);
    } catch (const std::exception &e) {
        Detailed(std::string("[Heartbeat]Zip.Save Exception:") + e.what());
        return;
    }
    try {
        QueueHeartbeatEmails(archivePath, report);
    } catch (...) {
        fs::remove(archivePath, error);
        throw;
    }
    fs::remove(archivePath, error);
}

void TThreadHeartbeatEmails::QueueHeartbeatEmails(const std::string &archivePath, const std::vector<std::string> &report)
{
    const TDateTime now = Now();
    for (const std::string &address : FConfiguration.HeartbeatEmail) {
        TEmailParameters email;
        email.R3300ID = 0;
        email.Subject = HeartbeatSubject("Tock", FConfiguration, now);
        email.Address = address;
        email.AttachmentPaths = {archivePath};
        email.SenderAddress = FConfiguration.ExportSenderAddress;
        email.SenderDescription = FConfiguration.ExportSenderDescription;
        email.Expiry = now + FConfiguration.HeartbeatExpiry / HoursPerDay;
        email.Delete = true;
        email.RetryInterval = HeartbeatRetryInterval;
        email.RetriesMax = HeartbeatRetriesMax;
        email.RaiseVeltoAlarm = false;
        email.Schedule = now;
        email.MessageLines = report;
        email.Priority = HeartbeatPriority;
        if (!FOutbox.AddEmail(email))
            FLog.Log("[Heartbeat]Failed to queue the heartbeat to:" + address);
    }
}

} // namespace emaildispatcher
