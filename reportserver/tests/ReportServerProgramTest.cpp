#include "KroShare/uKroVersion.h"
#include "reportserver/uReportLauncher.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportServerDaemon.h"
#include "testing/uServerDaemon.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace reportserver;

using namespace std::chrono_literals;

namespace {

// The program as a service manager runs it, against one seeded database on
// the local server for the whole suite.
class ReportServerProgram : public testing::Test {
protected:
    static void SetUpTestSuite() { Database = std::make_unique<TReportDatabase>(); }
    static void TearDownTestSuite() { Database.reset(); }

    // Waits until the item has left the state.
    static TReportItemOutcome WaitForItemToLeave(int item, int state, std::chrono::seconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        TReportItemOutcome outcome = Database->ReadReportItem(item);
        while (outcome.State == state && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            outcome = Database->ReadReportItem(item);
        }
        return outcome;
    }

    static inline std::unique_ptr<TReportDatabase> Database;
};

// The start and stop texts reach the operating system's log (echoed to
// standard error outside the journal) and the process log; SIGTERM and
// SIGINT both stop cleanly, whatever the letter case of the switches.
TEST_F(ReportServerProgram, StopSignalsStopTheLauncherWithExitCodeZero)
{
    const struct {
        int Signal;
        std::vector<std::string> Arguments;
    } cases[] = {
        {SIGTERM, {}},
        {SIGINT, {"-DS"}},
        {SIGTERM, {"-Ds"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(sigabbrev_np(c.Signal));
        TReportServerDaemon::TOptions options;
        options.Arguments = c.Arguments;
        TReportServerDaemon program(Database->Database(), options);
        program.Start();
        EXPECT_EQ(program.Stop(c.Signal), 0) << program.Errors();
        const std::string errors = program.Errors();
        const std::string version = ProgramVersion();
        for (const std::string &text :
             {std::string("CvReportServer["), std::string(": Start report launcher. Version:") + version,
              std::string(": Started.\n"), ": Velto Report Server started. Version " + version + "\n",
              std::string(": Stopped.\n"), ": Velto Report Server stopped. Version " + version + "\n"})
            EXPECT_NE(errors.find(text), std::string::npos) << text << "\n" << errors;
        EXPECT_LT(errors.find(": Started.\n"), errors.find(": Stopped.\n"));
        EXPECT_NE(program.Log().find("Stop event, freed report launcher."), std::string::npos) << program.Log();
    }
}

// SIGUSR1 pauses the launcher and SIGUSR2 lets the same one go on: a request
// saved while paused waits until the launcher continues; the launcher is
// made once.
TEST_F(ReportServerProgram, PauseAndContinueKeepTheSameLauncher)
{
    TReportServerDaemon program(Database->Database());
    program.Start();
    program.Signal(SIGUSR1);
    program.WaitForErrors(": Paused.\n");
    // A type without a program: any tick that looks at the item fails it.
    const int item = Database->AddReportItem(24, 1, "[Report]\r\n");
    std::this_thread::sleep_for(2 * TReportLauncher::TimerInterval + 1s);
    EXPECT_EQ(Database->ReadReportItem(item).State, 1) << "a paused launcher launches nothing";

    program.Signal(SIGUSR2);
    program.WaitForErrors(": Continued.\n");
    const TReportItemOutcome outcome = WaitForItemToLeave(item, 1, 4 * std::chrono::duration_cast<std::chrono::seconds>(
                                                                          TReportLauncher::TimerInterval));
    EXPECT_EQ(outcome.State, 5);
    EXPECT_NE(outcome.Reason.find("Invalid report type 24"), std::string::npos) << outcome.Reason;
    EXPECT_EQ(program.Stop(), 0);
    const std::string errors = program.Errors();
    EXPECT_EQ(SubstringCount(errors, ": Started.\n"), 1U) << errors;
    EXPECT_EQ(SubstringCount(program.Log(), "Stats calculation is "), 1U) << "made once:\n" << program.Log();
    EXPECT_EQ(SubstringCount(errors, ": Start report launcher. Version:"), 2U) << errors;
}

// A launcher that cannot reach its database is freed: the start fails with
// the launcher's message and the program ends non-zero.
TEST_F(ReportServerProgram, AnUnreachableDatabaseEndsTheProgramNonZero)
{
    TReportServerDaemon::TOptions options;
    options.Settings = {{"Main", "Database", "localhost:/var/lib/velto/tests/no-such-report-database.fdb"}};
    TReportServerDaemon program(Database->Database(), options);
    program.Spawn();
    const std::optional<int> code = program.WaitForExit(120s);
    ASSERT_TRUE(code.has_value()) << "still running:\n" << program.Errors();
    EXPECT_NE(*code, 0);
    const std::string errors = program.Errors();
    for (const char *text : {": Exception creating report launcher. Version:", ": Unable to start. ",
                             ": Velto Report Server failed to start. "})
        EXPECT_NE(errors.find(text), std::string::npos) << text << "\n" << errors;
    EXPECT_EQ(errors.find(": Started.\n"), std::string::npos) << errors;
}

// "-app" opens the window (which starts nothing by itself) and a stop signal
// closes it; without a display it ends at once and says why.
TEST_F(ReportServerProgram, WindowModeNeedsADisplayAndEndsOnAStopSignal)
{
    {
        TReportServerDaemon::TOptions options;
        options.Arguments = {"-APP", "-Debug"};
        options.Environment = {"QT_QPA_PLATFORM=offscreen"};
        TReportServerDaemon program(Database->Database(), options);
        program.Spawn();
        EXPECT_EQ(program.WaitForExit(2s), std::nullopt) << program.Errors();
        EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Errors();
        EXPECT_EQ(program.Errors().find(": Started.\n"), std::string::npos) << program.Errors();
    }
    TReportServerDaemon::TOptions options;
    options.Arguments = {"-app"};
    TReportServerDaemon program(Database->Database(), options);
    program.Spawn();
    EXPECT_EQ(program.WaitForExit(60s), std::optional<int>(1));
    EXPECT_NE(program.Errors().find("needs a display"), std::string::npos) << program.Errors();
}

// The monitoring server's fixture runs the report server in its own base
// folder, with the shipped reports.ini and the built programs there, and
// stops it with itself.
TEST_F(ReportServerProgram, RunsBesideTheMonitoringServerInItsBaseFolder)
{
    TServerDaemon::TOptions options;
    options.ReportServer = true;
    TServerDaemon server(Database->Database(), options);
    ASSERT_NE(server.ReportServer(), nullptr);
    EXPECT_EQ(server.ReportServer()->Home(), server.Home());
    for (const std::string &program : TReportServerDaemon::ReportPrograms())
        EXPECT_TRUE(std::filesystem::is_regular_file(server.Home() / program)) << program;
    server.Start();
    ASSERT_TRUE(server.ReportServer()->Running());
    EXPECT_EQ(server.Stop(), 0) << server.Errors();
    EXPECT_FALSE(server.ReportServer()->Running());
    EXPECT_NE(server.ReportServer()->Errors().find(": Stopped.\n"), std::string::npos)
        << server.ReportServer()->Errors();
}

} // namespace
