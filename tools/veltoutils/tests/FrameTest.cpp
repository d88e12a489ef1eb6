#include "tools/veltoutils/uVeltoUtilsModule.h"
#include "tools/veltoutils/uVeltoUtilsProgram.h"

#include "testing/uMaintenanceDatabase.h"
#include "tools/veltoutils/tests/VeltoUtilsConsole.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

using namespace veltoutils;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::vector<std::string> ModuleList = {
    "",
    "[Modules]-----------------------------------------",
    "-SiteRepair  (Recreates Missing TConnectionInfoes)",
    "-Connections  (Toggles R3300 connections (Using Velto 3 RPC))",
    "-RawConnections  (Forces R3300 connections (Using Database + Windows API))",
    "-Alarms  (Manage Alarms)",
    "-SiteFinder  (Finds R3300s on a network)",
    "-DeviceInputs  (Site Configuration Information)",
};

// The command line's first argument is the program.
std::vector<std::string> CommandLine(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "VeltoUtils");
    return arguments;
}

} // namespace

TEST(VeltoUtilsOptionValue, TheValueRunsUpToTheNextDashAndTheFirstArgumentIsTakenWhateverItIs)
{
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Name;
        bool Present;
        std::string Value;
    };
    const TCase cases[] = {
        {{"-Connect", "12", "-database", "d.fdb"}, "Connect", true, "12"},
        {{"-Connect", "12", "-database", "d.fdb"}, "database", true, "d.fdb"},
        {{"-Output", "/tmp/My", "Files/x.csv"}, "output", true, "/tmp/My Files/x.csv"},
        {{"-Connect", "-List"}, "Connect", true, "-List"},
        {{"-FixR3300"}, "FixR3300", true, ""},
        {{"-FIXR3300", "Sevenoaks"}, "fixr3300", true, "Sevenoaks"},
        {{"-List"}, "Connect", false, ""},
        // The first occurrence is the option.
        {{"-to", "1", "-to", "2"}, "to", true, "1"},
        // The program itself is never an option.
        {{}, "VeltoUtils", false, ""},
    };
    for (const TCase &c : cases) {
        std::string value = "stale";
        EXPECT_EQ(ParseOption(CommandLine(c.Arguments), c.Name, value), c.Present) << c.Name;
        EXPECT_EQ(value, c.Value) << c.Name;
    }
}

TEST(VeltoUtilsFrame, WithoutArgumentsTheSettingsAndTheModulesArePrintedAndTheRunSucceeds)
{
    const TConsoleHome home;
    home.StoreCredentials("maint", "abc");
    TIniFile(home.Folder().File("CvMonitorServer.ini")).WriteString("SERVER", "DATABASE", "localhost:/nowhere/v.fdb");

    const TConsoleRun run = home.Run({});

    std::vector<std::string> expected = {
        "",
        "[Database Settings]-------------------------------",
        "-Database /nowhere/v.fdb",
        "-Username maint",
        "-Password ***",
        "-DLL ",
        "/!\\Database file not found",
    };
    expected.insert(expected.end(), ModuleList.begin(), ModuleList.end());
    expected.push_back("Complete");
    EXPECT_EQ(run.Lines, expected);
    EXPECT_EQ(run.ExitCode, 0);
}

TEST(VeltoUtilsFrame, TheDatabaseOptionsOverTheStoreArePrintedThePasswordAsStarsWithAWarning)
{
    struct TCase {
        std::vector<std::string> Arguments;
        std::vector<std::string> Settings;
    };
    const TCase cases[] = {
        {{"-password", "xyz", "-Hostname", "dbhost", "-DLL", "libfbclient.so"},
         {"-Database /nowhere/v.fdb", "-Username maint", "-Password ***", "-DLL libfbclient.so",
          "/!\\A password on the command line can be seen by other users of this machine"}},
        {{"-USERNAME", "SYSDBA", "-Password"},
         {"-Database /nowhere/v.fdb", "-Username SYSDBA", "-Password ",
          "/!\\A password on the command line can be seen by other users of this machine"}},
        {{"-database", "/tmp/My", "Files/velto.fdb"},
         {"-Database /tmp/My Files/velto.fdb", "-Username maint", "-Password *****"}},
    };
    const TConsoleHome home;
    home.StoreCredentials("maint", "12345");
    TIniFile(home.Folder().File("CvMonitorServer.ini")).WriteString("SERVER", "DATABASE", "/nowhere/v.fdb");
    for (const TCase &c : cases) {
        const TConsoleRun run = home.Run(c.Arguments);
        for (const std::string &line : c.Settings)
            EXPECT_THAT(run.Lines, Contains(line)) << c.Arguments.front();
        EXPECT_THAT(run.Output, Not(HasSubstr("xyz")));
        EXPECT_EQ(run.ExitCode, 0);
    }
}

// As the server, the console never takes the engine's built-in account: with
// a store that is missing or cannot be read a module of the database ends
// with the server's message before any connection, unless the command line
// names the whole account. The list of modules still shows.
TEST(VeltoUtilsFrame, AStoreThatCannotBeReadRefusesTheDatabaseUnlessTheCommandLineNamesTheAccount)
{
    const TConsoleHome home;
    const std::string store = home.Folder().File("security.dat");
    const TVeltoSecurityDefaults defaults;
    const struct {
        const char *Case;
        std::string Contents; // empty: no store
        std::string Message;
    } cases[] = {
        {"missing", "",
         "The credentials store " + store +
             " does not exist: store the database credentials with \"VeltoSetup store-database-credentials\""},
        {"unreadable", "not a credentials store", store + " is not a credentials store. It is left as it is"},
    };
    WriteWholeFile(home.Folder() / "CvMonitorServer.ini", "");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        std::filesystem::remove(store);
        if (!c.Contents.empty())
            WriteWholeFile(store, c.Contents);

        const TConsoleRun listed = home.Run({});
        EXPECT_THAT(listed.Lines, Contains("-Username "));
        EXPECT_THAT(listed.Lines, Contains("-Password "));
        EXPECT_THAT(listed.Output, HasSubstr("/!\\No database account: " + c.Message));
        EXPECT_THAT(listed.Output, HasSubstr("[Modules]"));
        EXPECT_EQ(listed.ExitCode, 0);

        for (const std::vector<std::string> &arguments :
             {std::vector<std::string>{"-Alarms", "-list", "-database", "/nowhere/v.fdb"},
              {"-Alarms", "-list", "-database", "/nowhere/v.fdb", "-Username", "maint"},
              // Its own session; the file only passes its validation.
              {"-DeviceInputs", "-database", home.Folder().File("CvMonitorServer.ini"), "-R3300ID", "1", "-Output",
               home.Folder().File("i.csv")}}) {
            SCOPED_TRACE(arguments.front() + " " + arguments.back());
            const TConsoleRun refused = home.Run(arguments);
            EXPECT_THAT(refused.Lines, Not(Contains("Opened database")));
            ASSERT_FALSE(refused.Lines.empty());
            EXPECT_THAT(refused.Lines.back(), ::testing::StartsWith("Exception: " + c.Message));
            EXPECT_THAT(refused.Output, Not(HasSubstr(defaults.DatabasePassword)));
            EXPECT_EQ(refused.ExitCode, 1);
        }

        // The account of the command line reaches the engine.
        const TConsoleRun given = home.Run(
            {"-Alarms", "-list", "-database", "/nowhere/v.fdb", "-Username", "maint", "-Password", "given"});
        EXPECT_THAT(given.Lines, Contains("-Username maint"));
        EXPECT_THAT(given.Lines, Not(Contains(HasSubstr("No database account"))));
        EXPECT_THAT(given.Lines, Contains("Opened database"));
        EXPECT_THAT(given.Lines.back(), ::testing::StartsWith("EFbError: "));
        EXPECT_EQ(given.ExitCode, 1);
        EXPECT_EQ(std::filesystem::exists(store), !c.Contents.empty()) << "a missing store is not made";
    }
}

TEST(VeltoUtilsFrame, AFailedConnectionEndsWithCompleteThenTheErrorLineAndExitCodeOne)
{
    const TConsoleHome home;
    home.StoreCredentials("sysdba", "wrong");

    const TConsoleRun run = home.Run({"-Alarms", "-list", "-database", "/nowhere/v.fdb"});

    ASSERT_GE(run.Lines.size(), 3u);
    EXPECT_EQ(run.Lines[run.Lines.size() - 3], "Opened database");
    EXPECT_EQ(run.Lines[run.Lines.size() - 2], "Complete");
    EXPECT_THAT(run.Lines.back(), ::testing::StartsWith("EFbError: "));
    EXPECT_EQ(run.ExitCode, 1);
}

// The selection, validation and exit code of the frame around a module that
// opens the database.
class VeltoUtilsFrameModules : public MaintenanceDatabase {
protected:
    TConsoleHome FHome{Params()};
};

TEST_F(VeltoUtilsFrameModules, TheLastSelectedModuleInRegistrationOrderRunsAndAFailedValidationExitsWithOne)
{
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Module;
        std::string Error;
    };
    const TCase cases[] = {
        {{"-siterepair"}, "SiteRepair", "Nothing to do. No task was specified"},
        {{"-Alarms", "-SiteRepair"}, "Alarms", "Missing function param"},
        {{"-SiteRepair", "-FixR3300"}, "SiteRepair", "FixR3300 requires a R3300ID"},
        {{"-SiteRepair", "-Scan", "-FixR3300", "seven"}, "SiteRepair", "Invalid R3300ID:seven"},
        {{"-SiteRepair", "-Delete", "12"}, "SiteRepair", "Nothing to do. No task was specified"},
    };
    for (const TCase &c : cases) {
        const TConsoleRun run = FHome.Run(c.Arguments);
        EXPECT_THAT(run.After("[" + c.Module + " Error]"), ElementsAre(c.Error)) << c.Arguments.front();
        EXPECT_THAT(run.Lines, Contains("[" + c.Module + " Parameters]"));
        EXPECT_THAT(run.Lines, Contains("Opened database"));
        EXPECT_EQ(run.ExitCode, 1) << c.Arguments.front();
    }
}

TEST(VeltoUtilsFrame, AModuleWithoutClassIsNamedAndTheRunFails)
{
    const TTempFolder folder;
    std::ostringstream console;
    TVeltoUtilsProgram program(CommandLine({"-Spare"}), console, {folder.File("v.fdb"), folder.File("security.dat")});
    program.RegisterModule("Spare", {}, "Not made", false);

    EXPECT_EQ(program.Run(), 1);
    EXPECT_THAT(console.str(), HasSubstr("\nError: Missing class for module:Spare\nComplete\n"));
}
