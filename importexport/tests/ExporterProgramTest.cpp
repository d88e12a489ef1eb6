#include "KroShare/uKroVersion.h"
#include "KroShare/uVeltoSecurity.h"
#include "importexport/uExportArchivePassword.h"
#include "testing/uReportDatabase.h"
#include "testing/uServerDaemon.h"
#include "testing/uServiceDaemon.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

using namespace kroshare;
using namespace importexport;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The program as a service manager runs it, against one whole-schema
// database on the local server for the whole suite.
class ExporterProgram : public testing::Test {
protected:
    static void SetUpTestSuite() { Database = std::make_unique<TReportDatabase>(); }
    static void TearDownTestSuite() { Database.reset(); }

    static inline std::unique_ptr<TReportDatabase> Database;
};

} // namespace

// SIGTERM and SIGINT turn the timer off, end and join the workers and exit
// with 0; the start and stop texts reach the operating system's log under
// "CvExporter" and the exporter's own lines its log.
TEST_F(ExporterProgram, StopSignalsStopTheExporterWithExitCodeZero)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        TServiceDaemon::TOptions options{.Program = ExportService()};
        // Workers that run while the stop comes.
        options.Settings = {{"Main", "MaxThreads", "3"}};
        options.Arguments = {"-passinterval=50"};
        TServiceDaemon program(Database->Database(), options);
        program.Start();
        EXPECT_EQ(program.Stop(signal), 0) << program.Errors();
        const std::string errors = program.Errors();
        const std::string version = ProgramVersion();
        for (const std::string &text :
             {std::string("CvExporter["), std::string(": Started.\n"),
              ": Velto Report Export Service. Version " + version + "\n", std::string(": Stopped.\n"),
              ": Velto Export Service stopped. Version " + version + "\n"})
            EXPECT_NE(errors.find(text), std::string::npos) << text << "\n" << errors;
        EXPECT_LT(errors.find(": Started.\n"), errors.find(": Stopped.\n"));
        const std::string log = program.Log();
        EXPECT_NE(log.find("Stopped Export Service"), std::string::npos) << log;
        EXPECT_NE(log.find("Stop event, freed Export Service."), std::string::npos) << log;
        // The folders of a shipped installation, under the base folder.
        for (const char *folder : {"Exports/InProgress", "Exports/Complete", "Exports/Downloads"})
            EXPECT_TRUE(fs::is_directory(program.Home() / folder)) << folder;
    }
}

// SIGUSR1 pauses the exporter and SIGUSR2 lets the same one go on, each with
// its text in syslog; the exporter is made once.
TEST_F(ExporterProgram, PauseAndContinueWriteTheirTextsAndKeepTheExporter)
{
    TServiceDaemon program(Database->Database(), {.Program = ExportService()});
    program.Start();
    program.Signal(SIGUSR1);
    program.WaitForErrors(": Paused.\n");
    program.Signal(SIGUSR2);
    program.WaitForErrors(": Continued.\n");
    EXPECT_EQ(program.Stop(), 0) << program.Errors();
    const std::string errors = program.Errors();
    EXPECT_EQ(SubstringCount(errors, ": Started.\n"), 1U) << errors;
    EXPECT_EQ(SubstringCount(errors, ": Stopped.\n"), 1U) << errors;
    EXPECT_EQ(SubstringCount(program.Log(), "Stopped Export Service"), 2U) << "the pause and the stop:\n"
                                                                           << program.Log();
}

// An exporter that cannot reach its database is freed: the start fails with
// the exporter's message and the program ends non-zero.
TEST_F(ExporterProgram, AnUnreachableDatabaseEndsTheProgramNonZero)
{
    TServiceDaemon::TOptions options{.Program = ExportService()};
    options.Settings = {{"Main", "Database", "localhost:/var/lib/velto/tests/no-such-export-database.fdb"}};
    TServiceDaemon program(Database->Database(), options);
    program.Spawn();
    const std::optional<int> code = program.WaitForExit(120s);
    ASSERT_TRUE(code.has_value()) << "still running:\n" << program.Errors();
    EXPECT_EQ(*code, 1);
    const std::string errors = program.Errors();
    for (const char *text : {": Unable to start. ", ": Velto Export Service failed to start. "})
        EXPECT_NE(errors.find(text), std::string::npos) << text << "\n" << errors;
    EXPECT_EQ(errors.find(": Started.\n"), std::string::npos) << errors;
}

// The export archives' password while it is the published default is named
// once at the start with its set-up command; one of the installation's own
// is not; no line shows a value.
TEST_F(ExporterProgram, AnExportPasswordAtItsPublishedDefaultIsNamedOnceAtTheStart)
{
    const std::string warning = "The password of the export archives (credentials slot 10) is the published "
                                "default: store this installation's own with \"VeltoSetup store-export-password\"";
    const std::string published(DefaultExportArchivePassword);
    const struct {
        const char *Case;
        std::string Stored;
        std::size_t Warnings;
    } cases[] = {{"none stored", "", 1}, {"the published one", published, 1}, {"its own", "Own-Export-5w", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TServiceDaemon program(Database->Database(), {.Program = ExportService()});
        {
            TVeltoSecurity store((program.Home() / "security.dat").string());
            store.WriteData(VeltoSecuritySlot::ExportArchivePassword, c.Stored);
            store.SaveToFile();
        }
        program.Start();
        EXPECT_EQ(program.Stop(), 0) << program.Errors();
        const std::string log = program.Log();
        EXPECT_EQ(SubstringCount(log, warning), c.Warnings) << log;
        EXPECT_EQ(SubstringCount(log, "is the published default"), c.Warnings) << log;
        for (const std::string &secret : {published, std::string("Own-Export-5w")})
            EXPECT_EQ(log.find(secret), std::string::npos) << log;
    }
}

// "-app" opens the window, which starts nothing by itself, and a stop signal
// closes it with 0; without a display it ends at once and says why.
TEST_F(ExporterProgram, WindowModeNeedsADisplayAndEndsOnAStopSignal)
{
    {
        TServiceDaemon::TOptions options{.Program = ExportService()};
        options.Arguments = {"-app", "-debug"};
        options.Environment = {"QT_QPA_PLATFORM=offscreen"};
        TServiceDaemon program(Database->Database(), options);
        program.Spawn();
        EXPECT_EQ(program.WaitForExit(2s), std::nullopt) << program.Errors();
        EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Errors();
        EXPECT_EQ(program.Errors().find(": Started.\n"), std::string::npos) << program.Errors();
    }
    TServiceDaemon::TOptions options{.Program = ExportService()};
    options.Arguments = {"-app"};
    TServiceDaemon program(Database->Database(), options);
    program.Spawn();
    EXPECT_EQ(program.WaitForExit(60s), std::optional<int>(1)) << program.Errors();
    EXPECT_NE(program.Errors().find("needs a display"), std::string::npos) << program.Errors();
}

// The monitoring server's fixture runs the export service in its own base
// folder with the shipped settings: the exporter takes the server's database,
// makes the server's export folders, and stops before the server.
TEST_F(ExporterProgram, RunsBesideTheMonitoringServerInItsBaseFolder)
{
    TServerDaemon::TOptions options;
    options.Services = {{.Program = ExportService(), .Arguments = {"-passinterval=100"}}};
    options.ShippedSettings = true;
    TServerDaemon server(Database->Database(), options);
    TServiceDaemon &exporter = server.Service(0);
    EXPECT_EQ(exporter.Home(), server.Home());
    server.Start();
    EXPECT_TRUE(exporter.Running());
    for (const char *folder : {"Exports/Complete", "Exports/Downloads"})
        EXPECT_TRUE(fs::is_directory(server.Home() / folder)) << folder;
    EXPECT_EQ(server.Stop(), 0) << server.Errors();
    EXPECT_FALSE(exporter.Running());
    EXPECT_NE(exporter.Errors().find(": Stopped.\n"), std::string::npos) << exporter.Errors();
}
