// Helvorn run as the upgrade runs it, in a PID namespace of its own, so
// that the report programs other tests run beside it stay out of its view.

#include "KroShare/uIniFile.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uVeltoSecurity.h"
#include "model/jobs/uReportItem.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "platform/uChildProcess.h"
#include "testing/uRecordRoundTrip.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

namespace {

// Starts every program in `programs` (copies of sleep in the folder), waits
// until each one runs under its own name, then runs Helvorn with the given
// arguments; the namespace's end ends the sleeps.
constexpr const char *NamespaceScript = R"sh(folder=$1; helvorn=$2; shift 2
while [ "$1" != "--" ]; do
    "$folder/$1" 300 &
    tries=0
    while [ "$(readlink /proc/$!/exe)" != "$folder/$1" ]; do
        tries=$((tries + 1)); [ $tries -gt 3000 ] && exit 99
        sleep 0.01
    done
    shift
done
shift
"$helvorn" "$@")sh";

// The run time's program folder: Drevanth.ini naming CvMonitorServer.ini,
// whose database is the test's, and the credentials store with its account.
class Helvorn : public ::testing::Test {
protected:
    // The members are ready before this body runs, so the folders and the database exist when
    // their paths are written into the settings.
    Helvorn()
    {
        // The value is copied before setenv, which may invalidate the pointer from getenv. The
        // optional stays empty when the variable was not set, which differs from set but empty.
        if (const char *previous = std::getenv("VELTO_MACHINE_KEY"))
            FPreviousMachineKey = previous;
        ::setenv("VELTO_MACHINE_KEY", MachineKey().c_str(), 1);
        // The machine key variable is set before the store is made, and Run passes the same path
        // on, so the test and Helvorn name one key file.
        TVeltoSecurity store(FFolder.File("security.dat"));
        store.WriteData(VeltoSecuritySlot::DatabaseUser, FDatabase.Database().Params().User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, FDatabase.Database().Params().Password);
        store.SaveToFile();
        TIniFile(FFolder.File("Drevanth.ini")).WriteString("Upgrade-Global", "Server-Ini-File", ServerIni());
        // A plain path, as the server's settings hold it.
        TIniFile(ServerIni()).WriteString("Server", "Database", FDatabase.Database().FilePath().string());
        // Three items are the starting stock: a later count of 3 means that Helvorn deleted
        // nothing, a count of 0 that it cleared the table.
        for (int i = 0; i < 3; ++i)
            Stored<TReportItem>([i](TReportItem &item) { item.SetFilename("report" + std::to_string(i) + ".pdf"); });
    }

    // The variable belongs to the whole test process, so it is put back, or removed if it was
    // absent, before the next test.
    ~Helvorn() override
    {
        if (FPreviousMachineKey)
            ::setenv("VELTO_MACHINE_KEY", FPreviousMachineKey->c_str(), 1);
        else
            ::unsetenv("VELTO_MACHINE_KEY");
    }

    std::string ServerIni() const { return FFolder.File("CvMonitorServer.ini"); }
    std::string MachineKey() const { return FKeyFolder.File("machine.key"); }

    // Runs Helvorn beside copies of sleep of the given names; its exit code.
    int Run(const std::vector<std::string> &programs, const std::vector<std::string> &arguments = {})
    {
        // The copy gives the process its name, since /proc shows the path of the running file.
        // copy_file raises when the target exists, so a test that runs the same program twice must
        // remove the copy in between.
        for (const std::string &name : programs)
            fs::copy_file("/bin/sleep", FFolder / name);
        // The second "sh" becomes $0 of the script, which makes the folder $1 and Helvorn $2.
        // "--fork" makes the shell the first process of the new namespace, so its end kills the
        // sleeps, and "--mount-proc" gives it a /proc that shows only that namespace.
        std::vector<std::string> command = {"env",
                                            "VELTO_HOME=" + FFolder.Path().string(),
                                            "VELTO_MACHINE_KEY=" + MachineKey(),
                                            "unshare",
                                            "--fork",
                                            "--pid",
                                            "--mount-proc",
                                            "sh",
                                            "-c",
                                            NamespaceScript,
                                            "sh",
                                            FFolder.Path().string(),
                                            HELVORN_PROGRAM};
        command.insert(command.end(), programs.begin(), programs.end());
        // The mark is needed even without programs, because the script's loop starts every word
        // before it as a program. What follows reaches Helvorn unchanged.
        command.push_back("--");
        command.insert(command.end(), arguments.begin(), arguments.end());
        const platform::TChildEnd end = platform::TChildProcess(command).WaitForEnd();
        EXPECT_FALSE(end.Signalled);
        // This is Helvorn's own code, or 99 when a sleep did not appear under its name within 3000
        // waits of 0.01 s, about 30 s. Helvorn answers 0, 1 or 2, so the two cannot be confused.
        return end.Code;
    }

    std::string Detail() const { return ReadWholeFile(FFolder / "Helvorn-detail.txt"); }
    std::string Result() const { return ReadWholeFile(FFolder / "Helvorn-result.txt"); }
    static int ReportItems() { return Count(&TReportItem::StaticClass()); }

    // Helvorn opens this same database from its own process, through the path and the account that
    // the constructor writes down.
    TStoredClassesDatabase FDatabase{TScratchDatabase::TKind::Server, PersistedClasses(), [] {
                                         RegisterFrameworkClasses();
                                         RegisterModelClasses();
                                     }};
    TTempFolder FFolder;
    TTempFolder FKeyFolder;
    std::optional<std::string> FPreviousMachineKey;
};

// Checks the shape alone, as each dot matches any character: "(05/03/2024 14:25:30)" fits. The
// escaped brackets are literal.
constexpr const char *Time = R"(\(../../.... ..:..:..\))";

TEST_F(Helvorn, ReportItemsTableIsTheOneItDeletesFrom)
{
    TKroItemAccessLock access;
    // The trigger in the failed deletion test names C_47 directly; if the class moved to another
    // table, that trigger would no longer guard the report items.
    EXPECT_EQ(access->ClassNameToTable(&TReportItem::StaticClass()), "C_47");
}

// Names as the processes run: any letter case, with or without ".exe".
TEST_F(Helvorn, RunningReportProgramsClearTheReportItemsAndAskForARestart)
{
    // Each case runs two programs and expects both to be found, so a search that stops at the
    // first hit fails.
    const std::vector<std::vector<std::string>> cases = {{"Falwick", "PELLINOR"}, {"Olvanby.exe", "brenlow.EXE"}};
    for (const auto &programs : cases) {
        SCOPED_TRACE(programs.front());
        // The first case empties the table, so each case adds an item; otherwise the second would
        // have nothing to delete. The counts before the runs are 4 and then 1.
        Stored<TReportItem>([](TReportItem &item) { item.SetFilename("pending.pdf"); });
        ASSERT_GT(ReportItems(), 0);
        EXPECT_EQ(Run(programs), 2);
        // The name is expected as the file spells it, not in a normalised form.
        for (const std::string &name : programs)
            EXPECT_THAT(Detail(), HasSubstr("  Found " + name + "\n"));
        EXPECT_THAT(Detail(), HasSubstr("  All Report Items cleared\n"));
        // The pattern must match the whole text, so the result file holds this one line, and in
        // the second case nothing is left of the first run.
        EXPECT_THAT(Result(), MatchesRegex(std::string("Error - Upgrade step Restart failed: "
                                                       "Install requested restart ") +
                                           Time + "\n"));
        EXPECT_EQ(ReportItems(), 0);
        for (const std::string &name : programs)
            fs::remove(FFolder / name);
    }
}

// The restart stays asked for when the deletion fails after it.
TEST_F(Helvorn, AFailedDeletionStillAsksForTheRestart)
{
    {
        // The block ends the lock's life before Helvorn starts. The exception is created first
        // because the trigger refers to it.
        TKroItemAccessLock access;
        access->ExecSQLUpdate("CREATE EXCEPTION E_KEEP_REPORTS 'report items are kept'");
        access->ExecSQLUpdate("CREATE TRIGGER T_KEEP_REPORTS FOR C_47 BEFORE DELETE AS BEGIN "
                              "EXCEPTION E_KEEP_REPORTS; END");
    }
    // Still 2 and not 1: the request for a restart was recorded before the deletion failed, and
    // main asks for it when it picks the code.
    EXPECT_EQ(Run({"Falwick"}), 2);
    EXPECT_THAT(Result(), HasSubstr("Error - Upgrade step Restart failed: "));
    EXPECT_THAT(Result(), HasSubstr("report items are kept"));
    EXPECT_THAT(Detail(), Not(HasSubstr("All Report Items cleared")));
    EXPECT_EQ(ReportItems(), 3);
}

// One name has a character too many at its end, the other at its start, so neither a comparison of
// beginnings nor a search within the name would pass.
TEST_F(Helvorn, WithoutReportProgramsLeavesTheDatabaseAlone)
{
    // Only whole names count.
    EXPECT_EQ(Run({"Falwick2", "xPellinor"}), 0);
    EXPECT_THAT(Detail(), HasSubstr("  No reports running\n"));
    EXPECT_THAT(Detail(), Not(HasSubstr("Found")));
    EXPECT_THAT(Result(), MatchesRegex(std::string("OK - Restart checking complete ") + Time + "\n"));
    EXPECT_EQ(ReportItems(), 3);
}

TEST_F(Helvorn, AnArgumentIsTheFailedStep)
{
    // Falwick runs, yet the answer is 1 and the items stay: the argument fails the step before any
    // report program is looked for.
    EXPECT_EQ(Run({"Falwick"}, {"Sweep"}), 1);
    // Of the three spaces after "failed:", one comes from main's text and two begin the
    // exception's own message.
    EXPECT_THAT(Result(), MatchesRegex(std::string("Error - Upgrade step Sweep failed:   Error - Restart found "
                                                   "Upgrade Suffix \"Sweep\" ") +
                                       Time + "\n"));
    // Only the failure's events.
    EXPECT_THAT(Detail(), MatchesRegex("../../.... ..:..:..  \n"
                                       "../../.... ..:..:..  Upgrade failed:   Error - Restart found "
                                       "Upgrade Suffix \"Sweep\"\n"));
    EXPECT_EQ(ReportItems(), 3);
}

TEST_F(Helvorn, MissingSettingsAreNamed)
{
    const std::string drevanth = FFolder.File("Drevanth.ini");
    // The section is kept and only the parameter is missing, so the message has to name the
    // parameter.
    WriteWholeFile(drevanth, "[Upgrade-Global]\nOther=1\n");
    EXPECT_EQ(Run({"Falwick"}), 1);
    // A plain substring, because the path contains characters that a pattern would read as
    // operators.
    EXPECT_THAT(Result(), HasSubstr("Error - Upgrade step Restart failed: Ini parameter \"Server-Ini-File\" NOT "
                                    "found in section \"Upgrade-Global\" of INI file \"" +
                                    drevanth + "\" ("));

    TIniFile(drevanth).WriteString("Upgrade-Global", "Server-Ini-File", FFolder.File("none.ini"));
    // No program this time: Falwick's copy is still in the folder, and copying it again would
    // raise.
    EXPECT_EQ(Run({}), 1);
    EXPECT_THAT(Result(), HasSubstr("failed: Database name not found in Server INI file " +
                                    FFolder.File("none.ini") + " ("));
    EXPECT_EQ(ReportItems(), 3);
}

// A wrong password, then no credentials store at all: as the server, the
// step fails with the server's message, never on the engine's built-in
// account.
TEST_F(Helvorn, ARefusedAccountFailsBeforeAnyCheck)
{
    {
        TVeltoSecurity store(FFolder.File("security.dat"));
        store.WriteData(VeltoSecuritySlot::DatabasePassword, "not the password");
        store.SaveToFile();
    }
    // A report program is running, but without a "Found" line and with code 1 it is clear that the
    // login comes before the search for programs.
    EXPECT_EQ(Run({"Falwick"}), 1);
    EXPECT_THAT(Result(), HasSubstr("Error - Upgrade step Restart failed: "));
    EXPECT_THAT(Detail(), Not(HasSubstr("Found")));
    EXPECT_THAT(Detail(), Not(HasSubstr("not the password")));

    fs::remove(FFolder / "security.dat");
    // Without this the next Run could not copy Falwick again.
    fs::remove(FFolder / "Falwick");
    EXPECT_EQ(Run({"Falwick"}), 1);
    EXPECT_THAT(Result(), HasSubstr("Error - Upgrade step Restart failed: The credentials store " +
                                    FFolder.File("security.dat") +
                                    " does not exist: store the database credentials with \"VeltoSetup "
                                    "store-database-credentials\""));
    // The step ends before it logs an account, and the default password checked next must not show
    // up in the log either.
    EXPECT_THAT(Detail(), Not(HasSubstr("User = ")));
    EXPECT_THAT(Detail(), Not(HasSubstr(TVeltoSecurityDefaults().DatabasePassword)));
    EXPECT_FALSE(fs::exists(FFolder / "security.dat")) << "a missing store is not made";
    EXPECT_EQ(ReportItems(), 3);
}

} // namespace
