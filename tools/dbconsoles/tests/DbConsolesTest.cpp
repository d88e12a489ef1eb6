/*
 * Runs the backup and restore consoles as separate processes against scratch databases and checks
 * their exit codes, output, logs and files. TConsoleFolder gives each test its own settings,
 * credentials store, machine key and backup folder, which Run hands to the program by argument and
 * environment. Tests change the INI files or the store between runs to provoke a failure. The
 * naming and exit-code rules are tested directly, without a process or database.
 */
#include "tools/dbconsoles/uVeltoBackup.h"

#include "testing/uMaintenanceDatabase.h"
#include "KroShare/uFbServices.h"
#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uReportProgramRun.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerFolder.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ibase.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

using namespace kroshare;

using namespace dbconsoles;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;

namespace {

// Uses the program's own date stamp, so that the expected names follow its format, such as
// "05Mar26".
std::string Today()
{
    return TdmVeltoBackup::GetDateStamp(LocalDateTimeFromSystem(std::chrono::system_clock::now()));
}

// Looks at the folder itself, not below it. The order is the file system's, so callers use the
// count or a single entry.
std::vector<fs::path> Backups(const fs::path &folder)
{
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".fbk")
            files.push_back(entry.path());
    return files;
}

// The base folder of a console: its credentials store under a machine key
// of its own, CvMonitorServer.ini naming the database and a backup folder
// the server can write. The consoles get the folder as their first argument.
class TConsoleFolder {
public:
    // The settings take the bare path, so the ten characters of "localhost:" are cut off:
    // "localhost:/tmp/x.fdb" becomes "/tmp/x.fdb". The parameters passed in must carry that
    // prefix.
    explicit TConsoleFolder(const TFbConnectionParams &database)
    {
        StoreCredentials(database.User, database.Password);
        TIniFile settings(SettingsFile());
        settings.WriteString("SERVER", "DATABASE", database.Database.substr(std::string("localhost:").size()));
        settings.WriteString("SERVER", "BACKUP PATH", FBackups.Path().string());
    }

    void StoreCredentials(const std::string &user, const std::string &password) const
    {
        // The store is written under the machine key the consoles get.
        const char *previous = std::getenv("VELTO_MACHINE_KEY");
        // Copied before setenv, which may invalidate the pointer getenv gave. An unset variable is
        // kept apart from an empty one, so that it can be unset again.
        const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
        ::setenv("VELTO_MACHINE_KEY", MachineKey().c_str(), 1);
        TVeltoSecurity store((FHome / "security.dat").string());
        store.WriteData(VeltoSecuritySlot::DatabaseUser, user);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, password);
        store.SaveToFile();
        // The variable belongs to the whole test process, so it goes back to what it was once the
        // store is saved. The consoles get the key through their own environment in Run.
        if (saved)
            ::setenv("VELTO_MACHINE_KEY", saved->c_str(), 1);
        else
            ::unsetenv("VELTO_MACHINE_KEY");
    }

    // Puts the base folder ahead of the caller's arguments, so {"-V"} is sent as the folder, then
    // "-V". The folder is also VELTO_HOME and the working directory.
    TReportProgramResult Run(const char *program, std::vector<std::string> arguments = {}) const
    {
        arguments.insert(arguments.begin(), FHome.Path().string());
        return RunReportProgram(program, arguments,
                                {"VELTO_HOME=" + FHome.Path().string(), "VELTO_MACHINE_KEY=" + MachineKey()},
                                FHome.Path());
    }

    std::string SettingsFile() const { return FHome.File("CvMonitorServer.ini"); }
    std::string MachineKey() const { return FKeyFolder.File("machine.key"); }
    // The log's name has only the day and the operation, so runs of one operation on the same day
    // share a file.
    fs::path Log(const std::string &operation) const { return FBackups / (Today() + "_" + operation + ".log"); }

    TTempFolder FHome;
    TTempFolder FKeyFolder;
    // The database server writes the backup and restored files under its own account, so an
    // ordinary temporary folder might refuse it.
    TServerWritableFolder FBackups;
};

// A server database with a table of a few rows.
class DbConsoles : public ::testing::Test {
protected:
    // The table is committed before the rows go in: Firebird does not let a transaction use a
    // table it has just created.
    DbConsoles()
    {
        TFbAttachment attachment = TFbAttachment::Attach(FDatabase.Params());
        TFbTransaction ddl(attachment);
        ddl.ExecuteImmediate("create table T (ID integer not null primary key, NAME varchar(20))");
        ddl.Commit();
        TFbTransaction fill(attachment);
        fill.ExecuteImmediate("insert into T (ID, NAME) values (1, 'North')");
        fill.ExecuteImmediate("insert into T (ID, NAME) values (2, 'South')");
        fill.Commit();
    }

    // Declared before the folder, whose initializer reads this database's parameters.
    TScratchDatabase FDatabase{TScratchDatabase::TKind::Server};
    TConsoleFolder FFolder{FDatabase.Params()};
};

// Takes the parameters, so that it can read the original and the restored database alike; the
// order by ID makes the result comparable to a fixed list.
std::vector<std::string> Names(const TFbConnectionParams &params)
{
    TFbAttachment attachment = TFbAttachment::Attach(params);
    TFbTransaction transaction(attachment);
    TFbStatement select(transaction, "select NAME from T order by ID");
    std::vector<std::string> names;
    for (bool row = select.Open(transaction); row; row = select.Next())
        names.push_back(select.Column("NAME").AsString());
    return names;
}

} // namespace

TEST(VeltoBackupNames, TheBackupFileNameHasTheDayWithAnEnglishMonthAndTheTime)
{
    // Day, year, hour, minute and second each take two digits: 9:05:07 becomes "090507" and 2009
    // becomes "09".
    EXPECT_EQ(TdmVeltoBackup::GetBackupFilename(EncodeDateTime(2026, 3, 5, 14, 25, 1, 0)),
              "05Mar26_142501VeltoBackup.fbk");
    EXPECT_EQ(TdmVeltoBackup::GetBackupFilename(EncodeDateTime(2009, 12, 31, 9, 5, 7, 0)),
              "31Dec09_090507VeltoBackup.fbk");
}

TEST(VeltoBackupExitCode, TheEngineCodeIsTheExitCodeOnlyWhereEightBitsHoldIt)
{
    constexpr std::intptr_t base = 335544320; // the engine's first status code
    // isc_login is base + 152 and fits. Beyond 255 an exit status keeps only its low eight bits,
    // so base + 256 would arrive as 0 and read as success; it becomes 1, as do base itself and 0.
    const std::pair<std::intptr_t, int> cases[] = {
        {isc_login, 152}, {base + 1, 1}, {base + 255, 255}, {base + 256, 1}, {base + 512, 1}, {base, 1}, {0, 1},
    };
    for (const auto &[status, code] : cases)
        EXPECT_EQ(TdmVeltoBackup::ExitCode(status), code) << status;
}

// The contents file needs the whole schema, so this database is the
// server's own kind.
class AmbriskOnASiteDatabase : public MaintenanceDatabase {
protected:
    TConsoleFolder FFolder{Params()};
};

TEST_F(AmbriskOnASiteDatabase, ABackupLeavesTheFileItsLogAndAListedContentsFile)
{
    // Gives the contents file a site to list, checked at the end as site0.
    StoreMonitor("North");
    // "-v" in any letter case prints the engine's lines.
    const TReportProgramResult run = FFolder.Run(AMBRISK_PROGRAM, {"-V"});
    ASSERT_EQ(run.ExitCode, 0) << run.StandardOutput << run.StandardError;
    EXPECT_THAT(run.StandardOutput, HasSubstr("Found ini file.\nStart Backup\n"));
    EXPECT_THAT(run.StandardOutput, HasSubstr("gbak:"));
    EXPECT_THAT(run.StandardOutput, HasSubstr("Backup successful\n"));

    const std::vector<fs::path> backups = Backups(FFolder.FBackups.Path());
    ASSERT_EQ(backups.size(), 1U);
    const std::string name = backups[0].filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(Today() + "_[0-9]{6}VeltoBackup\\.fbk"))) << name;
    EXPECT_GT(fs::file_size(backups[0]), 0U);

    const std::vector<std::string> log = ReadLines(FFolder.Log("Backup"));
    // Six heading lines, the start line, at least one line from gbak and the duration make nine.
    // It is an ASSERT because the fixed positions below would otherwise run past the end.
    ASSERT_GE(log.size(), 9U);
    const std::string database = FDatabase.Database().FilePath().string();
    const std::vector<std::string> head(log.begin(), log.begin() + 6);
    // The program logs its path with symbolic links resolved, so the expected one is made
    // canonical too.
    EXPECT_EQ(head, (std::vector<std::string>{"ExePath=" + fs::canonical(AMBRISK_PROGRAM).string(), "Host=localhost",
                                              "Database=" + database,
                                              "Backup Path=" + FFolder.FBackups.Path().string(),
                                              "Backup File=" + name, "Username=" + Params().User}));
    EXPECT_TRUE(std::regex_match(log[6], std::regex("Started Backup [0-9]{2}:[0-9]{2}:[0-9]{2}"))) << log[6];
    EXPECT_THAT(log[7], StartsWith("gbak:"));
    EXPECT_TRUE(std::regex_match(log.back(), std::regex("Backup duration [0-9]{2}:[0-9]{2}:[0-9]{2},[0-9]{3}")))
        << log.back();

    // The contents file shares the backup's name: the four characters of ".fbk" give way to
    // ".txt".
    const TIniFile contents((FFolder.FBackups / (name.substr(0, name.size() - 4) + ".txt")).string());
    EXPECT_EQ(contents.ReadString("info", "state", ""), "complete");
    // The size is that of the live database file, not of the backup.
    EXPECT_EQ(contents.ReadString("info", "fdb_size", ""), std::to_string(fs::file_size(database)));
    EXPECT_EQ(contents.ReadString("site0", "sitename", ""), "North");
}

TEST_F(DbConsoles, WenmarchRestoresWhereNoDatabaseIsAndRefusesToOverwriteOne)
{
    const fs::path backup = FFolder.FBackups / "chosen.fbk";
    // Made through the services API and not by the backup console, so a fault there cannot fail
    // the restore test.
    FbBackupDatabase({"localhost", FDatabase.Params().User, FDatabase.Params().Password},
                     FDatabase.FilePath().string(), backup.string());
    const fs::path restored = FFolder.FBackups / "restored.fdb";
    // The mixed-case prefix shows that the host is recognised in any letter case; the log line
    // checked below has the path without it.
    TIniFile(FFolder.SettingsFile()).WriteString("SERVER", "DATABASE", "LocalHost:" + restored.string());
    // Only a file name is given; the restore finds it in the backup folder of the server's
    // settings.
    TIniFile(FFolder.FHome.File("Wenmarch.ini")).WriteString("GENERAL", "FILENAME", "chosen.fbk");

    const TReportProgramResult run = FFolder.Run(WENMARCH_PROGRAM);
    ASSERT_EQ(run.ExitCode, 0) << run.StandardOutput << run.StandardError;
    EXPECT_THAT(run.StandardOutput, HasSubstr("Restore successful"));
    // The engine's lines need "-v", which this run does not pass.
    EXPECT_THAT(run.StandardOutput, Not(HasSubstr("gbak:")));
    TFbConnectionParams params = FDatabase.Params();
    params.Database = "localhost:" + restored.string();
    EXPECT_EQ(Names(params), (std::vector<std::string>{"North", "South"}));
    EXPECT_THAT(ReadLines(FFolder.Log("Restore")), Contains("Database=" + restored.string()));

    // The same command again, now that the first run has made the database: it must refuse, and
    // the rows read afterwards must be unchanged.
    const TReportProgramResult again = FFolder.Run(WENMARCH_PROGRAM);
    // The mask drops the upper half of the status, leaving the number that the process can return.
    EXPECT_EQ(again.ExitCode, isc_gbak_db_exists & 0xFFFF);
    EXPECT_THAT(again.StandardOutput, HasSubstr("Restore FAILED, the database server reported the following error:"));
    EXPECT_THAT(again.StandardOutput, HasSubstr(restored.string()));
    const std::vector<std::string> log = ReadLines(FFolder.Log("Restore"));
    EXPECT_THAT(log, Contains("Restore FAILED."));
    EXPECT_THAT(log, Contains(StartsWith("Database server error code: ")));
    EXPECT_EQ(Names(params), (std::vector<std::string>{"North", "South"}));
    // The server owns the restored file, so it is removed through the engine and not left in the
    // folder.
    TFbAttachment::Attach(params).Drop();
}

// What the console prints and logs when it cannot run, and how it exits.
TEST_F(DbConsoles, FailuresAreReportedOnTheConsoleAndInTheLogWithTheirExitCode)
{
    // Without its upper half isc_login is 152, the exit code; the log is expected to have the full
    // status.
    const int loginCode = static_cast<int>(isc_login & 0xFFFF);
    // One failing run: Prepare breaks the setup, the other fields say what to expect, and Check
    // adds tests of the log, by default none.
    struct TCase {
        const char *Name;
        std::function<void()> Prepare;
        const char *Program;
        const char *Operation;
        int ExitCode;
        std::string Message;
        std::function<void(const std::vector<std::string> &log)> Check = [](const auto &) {};
    };
    const TCase cases[] = {
        {"wrong password", [&] { FFolder.StoreCredentials(FDatabase.Params().User, "wrong-password"); },
         AMBRISK_PROGRAM, "Backup", loginCode, "Your user name and password are not defined",
         [&](const std::vector<std::string> &log) {
             // The full code, which the exit code cannot carry.
             EXPECT_THAT(log, Contains("Database server error code: " + std::to_string(isc_login)));
             EXPECT_THAT(log, Contains("failed to write text file about the database contents. This does not "
                                       "prevent backup."));
             // The utility does not list the refused backup.
             int contentsFiles = 0;
             // A refused backup still leaves one contents file, and its state says "failed" where
             // a finished run has "complete".
             for (const auto &entry : fs::directory_iterator(FFolder.FBackups.Path()))
                 if (entry.path().extension() == ".txt") {
                     ++contentsFiles;
                     EXPECT_EQ(TIniFile(entry.path().string()).ReadString("info", "state", ""), "failed");
                 }
             EXPECT_EQ(contentsFiles, 1);
         }},
        {"missing DATABASE", [&] { TIniFile(FFolder.SettingsFile()).DeleteKey("SERVER", "DATABASE"); },
         AMBRISK_PROGRAM, "Backup", 1,
         "Cannot find database path value (Section=[SERVER], Parameter=DATABASE) in file:." + FFolder.SettingsFile()},
        {"missing FILENAME", [] {}, WENMARCH_PROGRAM, "Restore", 1,
         "Cannot find restore filename value (Section=[GENERAL], Parameter=FILENAME)."},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Undoes the wrong password of the first case. The INI file is not reset, so DATABASE is
        // still absent in the last case, which nevertheless expects the message about FILENAME.
        FFolder.StoreCredentials(FDatabase.Params().User, FDatabase.Params().Password);
        c.Prepare();
        const TReportProgramResult run = FFolder.Run(c.Program);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.StandardOutput;
        // The same heading is expected for errors in the settings, where the engine was not asked
        // at all.
        EXPECT_THAT(run.StandardOutput, HasSubstr(std::string(c.Operation) + " FAILED, the database server reported"));
        EXPECT_THAT(run.StandardOutput, HasSubstr(c.Message));
        EXPECT_THAT(run.StandardOutput, HasSubstr("NOTE To see more information use the -v switch.\nExiting program..."));
        const std::vector<std::string> log = ReadLines(FFolder.Log(c.Operation));
        EXPECT_THAT(log, Contains(std::string(c.Operation) + " FAILED."));
        EXPECT_THAT(log, Contains(HasSubstr(c.Message)));
        // The stored password must not reach the log in any of the cases.
        EXPECT_THAT(log, Not(Contains(HasSubstr(FDatabase.Params().Password))));
        c.Check(log);
        // The first two cases share a log name; a file left behind could satisfy the second one's
        // checks if that run wrote none.
        fs::remove(FFolder.Log(c.Operation));
    }
}

// The engine cannot write into a missing folder; the log then lies beside
// the program.
TEST_F(DbConsoles, AMissingBackupFolderFailsTheBackupAndLogsBesideTheProgram)
{
    const fs::path missing = FFolder.FBackups / "missing";
    TIniFile(FFolder.SettingsFile()).WriteString("SERVER", "BACKUP PATH", missing.string());
    const TReportProgramResult run = FFolder.Run(AMBRISK_PROGRAM);
    // Only failure is asked for, not a particular code.
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_THAT(run.StandardOutput, HasSubstr("Backup FAILED"));
    // The console must not create the folder to get round the error.
    EXPECT_FALSE(fs::exists(missing));
    // Read from the base folder, since FFolder.Log() looks in the backup folder of the fixture.
    const std::vector<std::string> log = ReadLines(FFolder.FHome / (Today() + "_Backup.log"));
    EXPECT_THAT(log, Contains("Backup Path=" + missing.string()));
    EXPECT_THAT(log, Contains("Backup FAILED."));
}

// As the server, neither console runs on the engine's built-in account: a
// store that is missing or cannot be read ends the run before the engine is
// asked, with the server's message on the console and in the log.
TEST_F(DbConsoles, AStoreThatIsMissingOrUnreadableRefusesTheRunWithTheServersMessage)
{
    const fs::path store = FFolder.FHome / "security.dat";
    // Each state of the store is tried with both consoles, which makes four runs.
    const struct {
        const char *Case;
        bool Missing;
        std::string Message;
    } cases[] = {
        {"missing", true,
         "Unable to start: The credentials store " + store.string() +
             " does not exist: store the database credentials with \"VeltoSetup store-database-credentials\""},
        {"unreadable", false, "Unable to start: " + store.string() + " is not a credentials store. It is left as it is"},
    };
    for (const auto &c : cases)
        for (const auto &[program, operation] :
             {std::pair{AMBRISK_PROGRAM, "Backup"}, std::pair{WENMARCH_PROGRAM, "Restore"}}) {
            SCOPED_TRACE(std::string(c.Case) + " " + operation);
            // Every run starts without a store, whatever the last one left; removing an absent
            // file is no error.
            fs::remove(store);
            if (!c.Missing)
                std::ofstream(store, std::ios::trunc) << "not a store";
            const TReportProgramResult run = FFolder.Run(program);
            EXPECT_EQ(run.ExitCode, 1);
            EXPECT_THAT(run.StandardOutput, HasSubstr(c.Message));
            // "Start Backup" or "Start Restore" is printed once a run gets under way, so its
            // absence shows that the refusal came first.
            EXPECT_THAT(run.StandardOutput, Not(HasSubstr("Start " + std::string(operation))));
            // The built-in password must not show up either, as it could if the program fell back
            // on its defaults.
            EXPECT_THAT(run.StandardOutput, Not(HasSubstr(TVeltoSecurityDefaults().DatabasePassword)));
            const std::vector<std::string> log = ReadLines(FFolder.Log(operation));
            ASSERT_FALSE(log.empty());
            // The first line must be this run's message although the earlier case used the same
            // file name, so a run has to begin its log anew.
            EXPECT_THAT(log[0], StartsWith(c.Message));
            EXPECT_THAT(log, Not(Contains(StartsWith("Username="))));
            // Both ways round: an absent store stays absent and an unreadable one is not deleted.
            EXPECT_EQ(fs::exists(store), !c.Missing) << "a missing store is not made";
            EXPECT_TRUE(Backups(FFolder.FBackups.Path()).empty());
        }
}
