/*
 * Runs one backup or restore of the database through the engine's service and turns the outcome
 * into the process's exit code. RunConsole builds the core, whose constructor settles the settings
 * file, and hands over to Execute, which loads the account first, then works out the paths, starts
 * the service and saves the log. FLog carries the run's text between these steps: the engine's
 * lines and the failure reports are appended to it, and SaveLog writes it out after success and
 * failure alike.
 */
#include "tools/dbconsoles/uVeltoBackup.h"

#include "services/uBackupMetaData.h"
#include "services/uDatabaseCredentials.h"

#include "KroShare/uFbClient.h"
#include "KroShare/uFbServices.h"
#include "KroShare/uKroSystem.h"
#include "platform/uProgramFolder.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

using namespace kroshare;

namespace dbconsoles {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

TDateTime Now()
{
    return LocalDateTimeFromSystem(std::chrono::system_clock::now());
}

// Splits at line feeds. Empty text gives no lines and a final line feed adds no empty one, while
// "a\n\nb" gives three lines with an empty one in the middle.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "hh:nn:ss,zzz" of an elapsed time.
std::string DurationText(Clock::duration elapsed)
{
    // 3723045 ms becomes "01:02:03,045". The hours are not wrapped at a day, so 100 hours print as
    // "100:00:00,000".
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

// A free function, because the path is needed in the constructor's initialisers and again in
// RunConsole when no core could be built.
std::string SettingsFileOf(const std::vector<std::string> &arguments)
{
    const fs::path folder = arguments.empty() ? fs::path(platform::ProgramFolder()) : fs::path(arguments.front());
    return (folder / "CvMonitorServer.ini").string();
}

} // namespace

// FIniFilename must stay declared before FIniFile: members are initialised in the order of their
// declaration, and the TIniFile is opened on that name.
TdmVeltoBackup::TdmVeltoBackup(const std::vector<std::string> &arguments)
    : FIniFilename(SettingsFileOf(arguments)), FIniFile(std::make_unique<TIniFile>(FIniFilename)),
      FOutputVerbose(CommandLineParameterSet("-v"))
{
    std::cout << "Found ini file." << std::endl;
}

std::string TdmVeltoBackup::GetDBFilename() const
{
    const std::string database = FIniFile->ReadString("SERVER", "DATABASE", "");
    if (database.empty())
        throw Exception("Cannot find database path value (Section=[SERVER], Parameter=DATABASE) in file:." +
                        FIniFilename);
    return services::DatabaseFilePath(database);
}

std::string TdmVeltoBackup::GetBackupPath() const
{
    const std::string path = FIniFile->ReadString("SERVER", "BACKUP PATH", "");
    return path.empty() ? platform::ProgramFolder() : path;
}

std::string TdmVeltoBackup::GetRestoreFilename()
{
    const TIniFile settings((fs::path(platform::ProgramFolder()) / "Wenmarch.ini").string());
    const std::string name = settings.ReadString("GENERAL", "FILENAME", "");
    if (name.empty())
        throw Exception("Cannot find restore filename value (Section=[GENERAL], Parameter=FILENAME).");
    return name;
}

// Linux keeps the low 8 bits of an exit status, so a larger engine code
// would read as success or as another code.
int TdmVeltoBackup::ExitCode(std::intptr_t engineStatus)
{
    // A status of 335544344 (0x14000018) leaves 24 and exits with 24; 335544721 leaves 401, which
    // does not fit and becomes 1. Low bits of 0 also become 1, so a failure never exits as
    // success.
    const std::intptr_t code = engineStatus & 0xFFFF;
    return code >= 1 && code <= 255 ? static_cast<int>(code) : 1;
}

std::string TdmVeltoBackup::GetBackupFilename(TDateTime now)
{
    // Both stamps come from the same `now`, so the date and the time cannot fall on different
    // sides of midnight. The seconds keep several backups of one day apart.
    return GetDateStamp(now) + "_" + GetTimeStamp(now) + "VeltoBackup.fbk";
}

std::string TdmVeltoBackup::GetDateStamp(TDateTime now)
{
    return FormatDateTime("ddmmmyy", now);
}

std::string TdmVeltoBackup::GetTimeStamp(TDateTime now)
{
    // "nn" stands for the minutes, as "mm" is the month in these formats.
    return FormatDateTime("hhnnss", now);
}

// The password is never logged. A store that cannot be read raises.
void TdmVeltoBackup::LoadUsernameAndPassword()
{
    const services::TDatabaseCredentials credentials = services::LoadDatabaseCredentials();
    FUsername = credentials.User;
    FPassword = credentials.Password;
}

void TdmVeltoBackup::UIBBackupVerbose(const std::string &line)
{
    // The log gets the line with or without "-v"; the switch decides only about the console.
    FLog.push_back(line);
    if (FOutputVerbose)
        std::cout << line << std::endl;
}

int TdmVeltoBackup::Execute(TOperation operation)
{
    int result = 1;
    // A second run on the same object must not repeat the first one's lines in its log.
    FLog.clear();
    // A value outside the enumeration gets an empty name here and is refused below, inside the try
    // block, so that it too is reported and logged.
    const std::string operationName = operation == TOperation::opBackup    ? "Backup"
                                      : operation == TOperation::opRestore ? "Restore"
                                                                           : "";
    try {
        LoadUsernameAndPassword();
    } catch (const std::exception &e) {
        // As the server, never on the engine's built-in account.
        std::cout << "Unable to start: " << e.what() << "\nExiting program..." << std::endl;
        FLog.push_back("Unable to start: " + std::string(e.what()));
        // The early return passes by the SaveLog at the end, so the log is written here.
        SaveLog(operationName, Now());
        return 1;
    }
    try {
        std::string backupFile;
        if (operation == TOperation::opBackup)
            backupFile = GetBackupFilename(Now());
        else if (operation == TOperation::opRestore)
            backupFile = GetRestoreFilename();
        else
            throw Exception("Unknown operation type.");
        const std::string backupPath = GetBackupPath();
        // An absolute restore file name replaces the backup folder in this join, while a relative
        // one is looked up below it.
        const std::string backup = (fs::path(backupPath) / backupFile).string();
        const std::string database = GetDBFilename();
        if (operation == TOperation::opBackup) {
            // The contents file beside the backup lets the utility's list show it.
            try {
                services::WriteMetaDataFile(backup, database, FUsername, FPassword);
            } catch (const std::exception &) {
                FLog.push_back("failed to write text file about the database contents. This does not prevent backup.");
            }
        }
        FLog.push_back("ExePath=" + platform::ProgramPath());
        FLog.push_back("Host=" + GetHost());
        FLog.push_back("Database=" + database);
        FLog.push_back("Backup Path=" + backupPath);
        FLog.push_back("Backup File=" + backupFile);
        FLog.push_back("Username=" + FUsername);

        const TFbServiceParams params{GetHost(), FUsername, FPassword};
        const auto verbose = [this](const std::string &line) { UIBBackupVerbose(line); };
        std::cout << "Start " << operationName << std::endl;
        FLog.push_back("Started " + operationName + " " + FormatDateTime("hh:nn:ss", Now()));
        // The steady clock measures the duration, so setting the system time during a long run
        // does not distort it.
        const Clock::time_point started = Clock::now();
        if (operation == TOperation::opBackup) {
            try {
                FbBackupDatabase(params, database, backup, verbose);
            } catch (...) {
                // Any exception marks the contents file as failed and is then rethrown with its
                // own type, so the EFbError handler below still gets the engine's code.
                services::FinishMetaDataFile(backup, false);
                throw;
            }
            services::FinishMetaDataFile(backup, true);
        } else {
            // Create only: the engine refuses to restore over an existing database.
            FbRestoreDatabase(params, backup, database, {.Create = true, .Replace = false}, verbose);
        }
        result = 0;
        std::cout << operationName << " successful" << std::endl;
        FLog.push_back(operationName + " duration " + DurationText(Clock::now() - started));
    } catch (const EFbError &e) {
        // ExitCode may reduce the engine's code to 1, so the full number goes into the report.
        result = ExitCode(e.GDSCode());
        ReportFailure(operationName, e.what(), e.GDSCode());
    } catch (const std::exception &e) {
        ReportFailure(operationName, e.what(), 0);
    }
    // The time is taken afresh: after a run across midnight the log carries the day of the end,
    // the backup file that of the start.
    SaveLog(operationName, Now());
    return result;
}

void TdmVeltoBackup::ReportFailure(const std::string &operation, const std::string &message, std::intptr_t engineCode)
{
    std::vector<std::string> lines = Lines(message);
    // 0 means that the failure brought no engine code, as with a missing setting.
    if (engineCode != 0)
        lines.push_back("Database server error code: " + std::to_string(engineCode));
    FLog.insert(FLog.end(), {"", operation + " FAILED.", "", "Database server reported the following error:"});
    FLog.insert(FLog.end(), lines.begin(), lines.end());

    std::cout << '\n' << operation << " FAILED, the database server reported the following error:\n";
    std::cout << "-------------------------\n";
    for (const std::string &line : lines)
        std::cout << line << '\n';
    std::cout << "-------------------------\n"
              << "NOTE To see more information use the -v switch.\n"
              << "Exiting program...\n"
              << std::endl;
}

void TdmVeltoBackup::SaveLog(const std::string &operation, TDateTime now) const
{
    fs::path folder = GetBackupPath();
    std::error_code error;
    // With the error code argument an unreadable path counts as no folder instead of raising.
    if (!fs::is_directory(folder, error))
        folder = platform::ProgramFolder();
    const fs::path file = folder / (GetDateStamp(now) + "_" + operation + ".log");
    // The name holds only the day and the operation, so a later run of the same kind on that day
    // replaces the log.
    std::ofstream out(file, std::ios::trunc);
    for (const std::string &line : FLog)
        out << line << '\n';
    // Buffered output may fail only when it is written, so the flush comes before the test. A lost
    // log is reported but leaves the exit code as it is.
    out.flush();
    if (!out)
        std::cerr << "The log " << file.string() << " could not be written" << std::endl;
}

int RunConsole(TOperation operation)
{
    const std::vector<std::string> arguments = platform::CommandLineArguments();
    // The optional lets the core be built inside the try block and used after it, so an exception
    // out of Execute is not reported as a missing settings file.
    std::optional<TdmVeltoBackup> core;
    try {
        core.emplace(arguments);
    } catch (const std::exception &e) {
        std::cout << e.what() << '\n'
                  << "failed to find ini file:" << SettingsFileOf(arguments) << '\n'
                  << "Exiting program..." << std::endl;
        return 1;
    }
    return core->Execute(operation);
}

} // namespace dbconsoles
