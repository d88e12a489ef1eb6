/*
 * Wakes at a fixed interval on a worker thread and, once the day's scheduled time has passed,
 * walks the list of controllers. Execute decides when, CheckSites goes through the lines, and
 * BackupLine takes one controller through asking its name, downloading what the folder lacks,
 * validating the month's file and pruning old ones. The files on disk are the record of what has
 * been fetched: an existing name means no download. Errors are caught per source, per line and per
 * run, so that one failing controller does not end the pass. Settings and credentials are filled
 * in before the worker starts.
 */
#include "tools/controllerbackup/uControllerBackup.h"

#include "KroShare/uArchive.h"
#include "KroShare/uKrLoggingThread.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroVersion.h"
#include "services/uDatabaseCredentials.h"
#include "services/uMaintenanceDatabaseConnection.h"

#include <cmath>
#include <fstream>

using namespace kroshare;

namespace fs = std::filesystem;

namespace {

constexpr const char *BackupPath = "api-v1.0/backup";
// A controller list line without a port is the HTTPS API's.
constexpr int DefaultPort = 443;
// What validation may expand of a backup's first entry.
constexpr TArchiveLimits ValidationLimits{.MaxEntries = 100000, .MaxExpandedBytes = std::uint64_t(256) << 20};

// A TDateTime counts days, with the time of day as the fraction, so the floor is that day's
// midnight: 46000.9375 (22:30) becomes 46000.
TDateTime DateOf(TDateTime value)
{
    return TDateTime(std::floor(value.Value));
}

} // namespace

// A replaced character adds a blank only after a kept one, which drops leading blanks and joins
// runs; at most one trailing blank is then left to pop. " A / B:" becomes "A B ", then "A B".
std::string CleanFileName(std::string_view name)
{
    constexpr std::string_view Replaced = "\t\n\r \"*/:<>?\\|";
    std::string cleaned;
    for (const char c : name) {
        if (Replaced.find(c) == std::string_view::npos)
            cleaned += c;
        else if (!cleaned.empty() && cleaned.back() != ' ')
            cleaned += ' ';
    }
    if (!cleaned.empty() && cleaned.back() == ' ')
        cleaned.pop_back();
    if (cleaned.empty())
        throw EControllerBackup("Resulting FileName was empty Input string was: " + std::string(name));
    return cleaned;
}

std::string InitialBackupName(const std::string &site)
{
    return site + " initial.bak";
}

std::string MonthlyBackupName(const std::string &site, TDateTime month)
{
    const TDateTimeParts parts = DecodeDateTime(month);
    return site + " " + std::to_string(parts.Month) + "-" + std::to_string(parts.Year) + ".bak";
}

// The worker is set up in the initializer list but runs only from FThread.Start() at the end, when
// everything it reads is in place. An exception on the way leaves it unstarted.
TControllerBackup::TControllerBackup(TControllerBackupOptions options)
    : FOptions(std::move(options)), FThread("ControllerBackup", [this](TKroThread &thread) { Execute(thread); })
{
    // The log folder first, so that what follows reaches the log; the
    // settings file's absence is raised after.
    const fs::path logFolder = [&] {
        try {
            return ReadControllerBackupSettings(FOptions.BaseFolder).LogFolder;
        } catch (const EControllerBackupSettings &) {
            return FOptions.BaseFolder / "LOG";
        }
    }();
    std::error_code error;
    fs::create_directories(logFolder, error);
    FLogWriter = StartDailyLogWriter(logFolder.string(), "ControllerBackup");

    FSettings = ReadControllerBackupSettings(FOptions.BaseFolder);
    // As the server: a store that cannot be read fails the start.
    const services::TDatabaseCredentials credentials =
        services::LoadDatabaseCredentials((FOptions.BaseFolder / "security.dat").string());
    FDatabaseUsername = credentials.User;
    FDatabasePassword = credentials.Password;
    fs::create_directories(FSettings.BackupPath, error);
    // create_directories reports through the error code, which is not looked at; this check covers
    // its failure and also a plain file of that name.
    if (!fs::is_directory(FSettings.BackupPath, error))
        throw EControllerBackupSettings("Failed to create backup path:" + FSettings.BackupPath.string());
    if (!FSettings.ValidateCertificate)
        KroLog("TLS certificates of the controllers are not checked (TLS_VALIDATE_CONTROLLER_CERTIFICATE is off)",
               kltError);

    // Holds the moment with its time of day, which differs from the midnight value Execute
    // compares it with. A start at 23:00 with a 22:00 schedule therefore runs at once.
    FLastExecute = Current();
    KroLog("Starting Controller Backup Version " + ProgramVersion(), kltVerbose);
    FThread.Start();
}

TControllerBackup::~TControllerBackup()
{
    FThread.Stop();
    KroLog("Stopped Controller Backup", kltVerbose);
}

TDateTime TControllerBackup::Current() const
{
    return FOptions.Clock ? LocalDateTimeFromSystem(FOptions.Clock->Current()) : Now();
}

void TControllerBackup::Execute(TKroThread &thread)
{
    while (!thread.StopRequested()) {
        try {
            if (!FPaused) {
                const TDateTime now = Current();
                const TDateTime today = DateOf(now);
                // With the schedule at 22:00 (0.9167), 22:30 gives 0.9375 and passes. The fraction
                // starts again at midnight, so a pause from 21:00 to 01:00 skips that day's run
                // and the next one comes after 22:00.
                if (now - today > FSettings.Schedule.Value && today != FLastExecute) {
                    try {
                        CheckSites(FSettings.BackupPath);
                    } catch (const std::exception &e) {
                        KroLog(std::string("Backup run failed. Exception:") + e.what(), kltError);
                    }
                    // One run a day, also after a failed one.
                    FLastExecute = today;
                    ++FRuns;
                }
            }
        } catch (const std::exception &e) {
            // The loop goes on whatever one look did.
            KroLog(std::string("[ControllerBackup]") + e.what(), kltException);
        }
        // Outside the try, so that a look that failed also waits and a lasting error cannot turn
        // the loop into a busy one.
        thread.Sleep(FOptions.LoopInterval);
    }
}

std::vector<std::string> TControllerBackup::ControllerLines()
{
    // The two sources fail separately: lines already gathered are kept when the other source
    // cannot be read.
    std::vector<std::string> lines;
    const fs::path listFile = FOptions.BaseFolder / "BackupControllers.txt";
    std::error_code error;
    if (fs::exists(listFile, error)) {
        try {
            std::ifstream in(listFile);
            if (!in)
                throw EControllerBackup("Cannot open " + listFile.string());
            for (std::string line; std::getline(in, line);) {
                // A file with CRLF line ends leaves the '\r' on each line. It goes before the test
                // for emptiness, or a blank line would count as a controller.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (!line.empty())
                    lines.push_back(line);
            }
        } catch (const std::exception &e) {
            KroLog(std::string("Failed to open manual list of sites for backup. Exception:") + e.what(), kltError);
        }
    }
    try {
        services::TMaintenanceDatabaseConnection database;
        database.SetParameters(FSettings.Database, FDatabaseUsername, FSettings.DatabaseDLL, FDatabasePassword);
        database.Connect();
        database.ListConnections(lines);
        database.Disconnect();
    } catch (const std::exception &e) {
        const std::string message = std::string("Failed to load list of sites for backup from database. Exception:") +
                                    e.what();
        KroLog(message, kltError);
        // An empty std::function would throw when called, and from inside this handler that would
        // lose the lines read from the file.
        if (FOptions.ShowError)
            FOptions.ShowError(message);
    }
    return lines;
}

void TControllerBackup::CheckSites(const fs::path &folder)
{
    // The whole list is read first, so the database is disconnected before the downloads begin. A
    // stop is looked for after each line, which lets the current site finish.
    for (const std::string &line : ControllerLines()) {
        BackupLine(line, folder);
        if (FThread.StopRequested())
            return;
    }
}

void TControllerBackup::BackupLine(const std::string &line, const fs::path &folder)
{
    std::string name;
    // Starts as the whole line, so that a line that cannot be split still appears in the error
    // below.
    TControllerAddress address{line, DefaultPort};
    try {
        address = SplitControllerLine(line, DefaultPort);
        TControllerAPI api(address.Host, address.Port,
                           {.Tls = {FSettings.ValidateCertificate, FOptions.CaFile}, .Timeout = FOptions.RequestTimeout});
        const TMonitorInfo info = api.GetMonitorInfo();
        name = info.Name;
        // The files are named after what the controller reports, not after the list's text. A name
        // that cleans to nothing raises here, before any download.
        const std::string site = CleanFileName(name);
        const fs::path initial = folder / InitialBackupName(site);
        if (!fs::exists(initial))
            BackupSite(name, address.Host, initial, info.SoftwareVersion, address.Port);
        // Read once for both the file name and the clean-up, so the two agree on the month even if
        // the download runs past midnight.
        const TDateTime now = Current();
        const fs::path monthly = folder / MonthlyBackupName(site, now);
        if (!fs::exists(monthly))
            BackupSite(name, address.Host, monthly, info.SoftwareVersion, address.Port);
        // Runs on every pass, also for a file from an earlier day. Old months are deleted only
        // once the current one has passed.
        if (ValidateBackup(monthly)) {
            CleanMonthlyBackups(folder, site, IncMonth(now, -1));
        } else {
            // An unusable month is set aside, so the next daily run fetches it again.
            fs::path invalid = monthly;
            invalid += ".invalid";
            // Frees the monthly name, which is what makes the next run download again. A rename
            // replaces an existing target, so a month keeps at most one ".invalid" file.
            fs::rename(monthly, invalid);
            KroLog("Invalid backup set aside as " + invalid.string() + "; it is downloaded again at the next run",
                   kltError);
        }
    } catch (const std::exception &e) {
        KroLog("Failed to backup site:" + name + "@" + address.Host + ":" + std::to_string(address.Port) +
                   " Exception:" + e.what(),
               kltError);
    }
}

void TControllerBackup::BackupSite(const std::string &name, const std::string &host, const fs::path &file,
                                   const std::string &softwareVersion, int port)
{
    KroLog("Backup site:" + name, kltDebug);
    // The closing dot is part of the prefix: "2.8.5" is refused, "2.81.0" is not.
    if (softwareVersion.starts_with("2.8."))
        throw EControllerBackup("Firmware version 2.8.x");
    TControllerAPI api(host, port, {.Tls = {FSettings.ValidateCertificate, FOptions.CaFile}, .Timeout = FOptions.RequestTimeout});
    api.Download(BackupPath, file);
}

// Reads the first file entry only to see whether that raises and drops the content; directories
// are passed over. An archive that opens but holds no file entry also answers true.
bool TControllerBackup::ValidateBackup(const fs::path &file)
{
    try {
        TArchiveReader archive(file.string(), TArchiveFormat::Zip, {}, ValidationLimits);
        for (const TArchiveEntryInfo &entry : archive.Entries()) {
            if (entry.Kind != TArchiveEntryKind::File)
                continue;
            const std::string baseName = fs::path(entry.Name).filename().string();
            archive.ReadEntry(baseName);
            break;
        }
    } catch (const std::exception &e) {
        KroLog("Invalid zip file:" + file.string() + ". Error:" + e.what(), kltError);
        return false;
    }
    return true;
}

void TControllerBackup::CleanMonthlyBackups(const fs::path &folder, const std::string &name, TDateTime reference)
{
    // BackupLine passes last month as the reference. In March 2026 that is February, so the loop
    // runs from 2-2024 to 1-2026 and leaves 2-2026 and 3-2026.
    for (int monthsBack = 24; monthsBack >= 1; --monthsBack) {
        const fs::path file = folder / MonthlyBackupName(name, IncMonth(reference, -monthsBack));
        // Caught per file, so that one that cannot be deleted does not keep the older or newer
        // ones.
        try {
            if (fs::exists(file))
                fs::remove(file);
        } catch (const std::exception &e) {
            KroLog("Failed to delete old backup file:" + file.string() + " with error:" + e.what(), kltError);
        }
    }
}
