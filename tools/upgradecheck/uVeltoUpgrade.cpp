#include "tools/upgradecheck/uVeltoUpgrade.h"

#include "KroShare/uFbTransaction.h"
#include "KroShare/uFbStatement.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "services/uDatabaseCredentials.h"
#include "platform/uFileVersion.h"
#include "platform/uProgramFolder.h"
#include "platform/uSystemInformation.h"

#include <chrono>
#include <filesystem>

using namespace kroshare;

namespace fs = std::filesystem;

namespace {

KRO_DECLARE_EXCEPTION(EVeltoUpgradeError, Exception);

constexpr const char *Missing = "?";

std::string Quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

std::ofstream CreateEmpty(const fs::path &file)
{
    std::ofstream stream(file, std::ios::out | std::ios::trunc);
    if (!stream)
        throw EVeltoUpgradeError("Cannot create " + file.string());
    return stream;
}

std::string WithoutExe(const std::string &name)
{
    if (name.size() > 4 && SameText(std::string_view(name).substr(name.size() - 4), ".exe"))
        return name.substr(0, name.size() - 4);
    return name;
}

} // namespace

const std::vector<std::string> &ReportProgramNames()
{
    static const std::vector<std::string> names = {"Tembrook", "Olvanby",   "Falwick", "Yarrowin",
                                                   "Quessary", "Varnholt",  "Orrindale", "Brenlow",
                                                   "Gradwyn",  "Sellomar",  "Pellinor"};
    return names;
}

bool IsReportProgram(const std::string &executableName)
{
    const std::string name = WithoutExe(executableName);
    for (const std::string &program : ReportProgramNames())
        if (SameText(name, program))
            return true;
    return false;
}

TVeltoUpgrade::TVeltoUpgrade(std::vector<std::string> arguments)
    : FArguments(std::move(arguments)), FProgramFolder(platform::ProgramFolder()),
      FProgramName(platform::ProgramName())
{
}

TVeltoUpgrade::~TVeltoUpgrade() = default;

void TVeltoUpgrade::Prepare()
{
    FRestartRequested = false;
    OpenLogFiles();
    ReadUpgradeIni();
    ReadServerIni();
    ConnectDatabase();
}

void TVeltoUpgrade::OpenLogFiles()
{
    const fs::path folder(FProgramFolder);
    FDetailFile = CreateEmpty(folder / (FProgramName + "-detail.txt"));
    FResultFile = CreateEmpty(folder / (FProgramName + "-result.txt"));
    if (!FArguments.empty()) {
        FStep = FArguments.front();
        throw EVeltoUpgradeError("  Error - Restart found Upgrade Suffix " + Quoted(FStep));
    }
    FStep = "Restart";
}

void TVeltoUpgrade::ReadUpgradeIni()
{
    FUpgradeIniPath = (fs::path(FProgramFolder) / "Drevanth.ini").string();
    std::string version;
    try {
        version = platform::GetExternalExeVersion(platform::ProgramPath());
    } catch (const std::exception &) {
        version = "unknown";
    }
    LogDetail("");
    LogDetail("Velto Database Upgrade Utility.");
    LogDetail("Version " + version);
    LogDetail("");
    LogDetail("Program = Helvorn");
    LogDetail("");
    LogDetail("Ini File = " + FUpgradeIniPath);
    LogDetail("  Section = Upgrade-Global");
    FServerIniPath = ReadIniValue("Upgrade-Global", "Server-Ini-File");
}

std::string TVeltoUpgrade::ReadIniValue(const std::string &section, const std::string &key)
{
    const std::string value = TIniFile(FUpgradeIniPath).ReadString(section, key, Missing);
    if (value == Missing)
        throw EVeltoUpgradeError("Ini parameter " + Quoted(key) + " NOT found in section " + Quoted(section) +
                                 " of INI file " + Quoted(FUpgradeIniPath));
    LogDetail("    " + key + " = " + value);
    return value;
}

void TVeltoUpgrade::ReadServerIni()
{
    LogDetail("");
    LogDetail("Ini File = " + FServerIniPath);
    LogDetail("  Section = Server");
    FDatabase = TIniFile(FServerIniPath).ReadString("Server", "Database", Missing);
    if (FDatabase == Missing)
        throw EVeltoUpgradeError("Database name not found in Server INI file " + FServerIniPath);
    LogDetail("    Database = " + FDatabase);
}

void TVeltoUpgrade::ConnectDatabase()
{
    // As the server: a store that cannot be read fails the step.
    const services::TDatabaseCredentials credentials = services::LoadDatabaseCredentials();
    LogDetail("    User = " + credentials.User);
    // The server holds the file open, so only a connection through it gets in.
    FAttachment = TFbAttachment::Attach(
        {"localhost:" + services::DatabaseFilePath(FDatabase), credentials.User, credentials.Password});
}

void TVeltoUpgrade::CheckReports()
{
    if (ReportProgramRunning()) {
        FRestartRequested = true;
        ClearReportItems();
        throw EVeltoUpgradeError("Install requested restart");
    }
    LogDetail("");
    LogDetail("No reports running");
    LogDetail("");
}

bool TVeltoUpgrade::ReportProgramRunning()
{
    bool running = false;
    for (const platform::TProcessEntry &process : platform::ListProcesses())
        if (IsReportProgram(process.Name)) {
            running = true;
            LogDetail("");
            LogDetail("Found " + process.Name);
        }
    return running;
}

void TVeltoUpgrade::ClearReportItems()
{
    TFbTransaction transaction(FAttachment.value());
    // C_47 holds the report items.
    transaction.ExecuteImmediate("DELETE FROM C_47");
    transaction.Commit();
    LogDetail("");
    LogDetail("All Report Items cleared");
    LogDetail("");
}

void TVeltoUpgrade::LogDetail(const std::string &text)
{
    FDetailFile << TimeStamp() << "  " << text << '\n' << std::flush;
}

void TVeltoUpgrade::LogResult(const std::string &text)
{
    FResultFile << text << " (" << TimeStamp() << ")\n" << std::flush;
}

std::string TVeltoUpgrade::TimeStamp()
{
    return FormatDateTime("dd/mm/yyyy hh:nn:ss", LocalDateTimeFromSystem(std::chrono::system_clock::now()));
}
