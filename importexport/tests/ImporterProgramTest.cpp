#include "KroShare/uKroStrings.h"
#include "KroShare/uKroVersion.h"
#include "KroShare/uVeltoSecurity.h"
#include "importexport/uImporterSettings.h"
#include "testing/uReportDatabase.h"
#include "testing/uServerDaemon.h"
#include "testing/uServiceDaemon.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace importexport;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The program as a service manager runs it, against one whole-schema
// database on the local server for the whole suite.
class ImporterProgram : public testing::Test {
protected:
    static void SetUpTestSuite() { Database = std::make_unique<TReportDatabase>(); }
    static void TearDownTestSuite() { Database.reset(); }

    static inline std::unique_ptr<TReportDatabase> Database;
};

// The start and stop texts reach the operating system's log (echoed to
// standard error outside the journal) and the debugger's texts do not;
// SIGTERM and SIGINT both stop with exit code 0.
TEST_F(ImporterProgram, StopSignalsStopTheImporterWithExitCodeZero)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        TServiceDaemon program(Database->Database(), {.Program = ImportService()});
        program.Start();
        EXPECT_EQ(program.Stop(signal), 0) << program.Errors();
        const std::string errors = program.Errors();
        const std::string version = ProgramVersion();
        for (const std::string &text :
             {std::string("CvImporter["), std::string(": Started.\n"),
              ": Velto Report Import Service. Version " + version + "\n", std::string(": Stopped.\n"),
              ": Velto Import Service stopped. Version " + version + "\n"})
            EXPECT_NE(errors.find(text), std::string::npos) << text << "\n" << errors;
        EXPECT_LT(errors.find(": Started.\n"), errors.find(": Stopped.\n"));
        const std::string log = program.Log();
        EXPECT_NE(log.find("Starting Import Service Version " + version), std::string::npos) << log;
        EXPECT_NE(log.find("Stop event, freed Import Service."), std::string::npos) << log;
        // The folders of a shipped installation, under the base folder.
        for (const char *folder : {"Imports/Working", "Imports/Logging", "Imports/Complete"})
            EXPECT_TRUE(fs::is_directory(program.Home() / folder)) << folder;
    }
}

// SIGUSR1 pauses the importer and SIGUSR2 lets the same one go on, each
// with its text in syslog; the importer is made once.
TEST_F(ImporterProgram, PauseAndContinueWriteTheirTextsAndKeepTheImporter)
{
    TServiceDaemon program(Database->Database(), {.Program = ImportService()});
    program.Start();
    program.Signal(SIGUSR1);
    program.WaitForErrors(": Paused.\n");
    program.Signal(SIGUSR2);
    program.WaitForErrors(": Continued.\n");
    program.Signal(SIGUSR1);
    program.WaitForErrors(": Paused.\n", 2);
    EXPECT_EQ(program.Stop(), 0) << program.Errors();
    const std::string errors = program.Errors();
    EXPECT_EQ(SubstringCount(errors, ": Started.\n"), 1U) << errors;
    EXPECT_EQ(SubstringCount(errors, ": Stopped.\n"), 1U) << errors;
    EXPECT_EQ(SubstringCount(program.Log(), "Stopped Import Service"), 3U) << "two pauses and the stop:\n"
                                                                           << program.Log();
    EXPECT_EQ(SubstringCount(program.Log(), "Starting Import Service Version "), 2U) << program.Log();
}

// An importer that cannot reach its database is freed: the start fails with
// the importer's message and the program ends non-zero.
TEST_F(ImporterProgram, AnUnreachableDatabaseEndsTheProgramNonZero)
{
    TServiceDaemon::TOptions options{.Program = ImportService()};
    options.Settings = {{"Main", "Database", "localhost:/var/lib/velto/tests/no-such-import-database.fdb"}};
    TServiceDaemon program(Database->Database(), options);
    program.Spawn();
    const std::optional<int> code = program.WaitForExit(120s);
    ASSERT_TRUE(code.has_value()) << "still running:\n" << program.Errors();
    EXPECT_EQ(*code, 1);
    const std::string errors = program.Errors();
    for (const char *text : {": Unable to start. ", ": Velto Import Service failed to start. "})
        EXPECT_NE(errors.find(text), std::string::npos) << text << "\n" << errors;
    EXPECT_EQ(errors.find(": Started.\n"), std::string::npos) << errors;
}

// The import archives' password while it is the published default (no own
// one stored, or that very value) is named once at the start with its
// set-up command; one of the installation's own is not; no line shows a
// value.
TEST_F(ImporterProgram, AnImportPasswordAtItsPublishedDefaultIsNamedOnceAtTheStart)
{
    const std::string warning = "The password of the import archives (credentials slot 14) is the published "
                                "default: store this installation's own with \"VeltoSetup store-import-password\"";
    const std::string published = "Tk4wRq7z";
    const struct {
        const char *Case;
        std::string Stored;
        std::size_t Warnings;
    } cases[] = {{"none stored", "", 1}, {"the published one", published, 1}, {"its own", "Own-Import-7q", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TServiceDaemon program(Database->Database(), {.Program = ImportService()});
        {
            TVeltoSecurity store((program.Home() / "security.dat").string());
            store.WriteData(VeltoSecuritySlot::ImportArchivePassword, c.Stored);
            store.SaveToFile();
        }
        program.Start();
        EXPECT_EQ(program.Stop(), 0) << program.Errors();
        const std::string log = program.Log();
        EXPECT_EQ(SubstringCount(log, warning), c.Warnings) << log;
        EXPECT_EQ(SubstringCount(log, "is the published default"), c.Warnings) << log;
        for (const std::string &secret : {published, std::string("Own-Import-7q")})
            EXPECT_EQ(log.find(secret), std::string::npos) << log;
    }
}

// "-APP" opens the window (which starts nothing by itself) and a stop signal
// closes it; without a display it ends at once and says why.
TEST_F(ImporterProgram, WindowModeNeedsADisplayAndEndsOnAStopSignal)
{
    {
        TServiceDaemon::TOptions options{.Program = ImportService()};
        options.Arguments = {"-APP"};
        options.Environment = {"QT_QPA_PLATFORM=offscreen"};
        TServiceDaemon program(Database->Database(), options);
        program.Spawn();
        EXPECT_EQ(program.WaitForExit(2s), std::nullopt) << program.Errors();
        EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Errors();
        EXPECT_EQ(program.Errors().find(": Started.\n"), std::string::npos) << program.Errors();
    }
    TServiceDaemon::TOptions options{.Program = ImportService()};
    options.Arguments = {"-app"};
    TServiceDaemon program(Database->Database(), options);
    program.Spawn();
    EXPECT_EQ(program.WaitForExit(60s), std::optional<int>(1));
    EXPECT_NE(program.Errors().find("needs a display"), std::string::npos) << program.Errors();
}

// The monitoring server's fixture runs the import service in its own base
// folder with the shipped Importer.ini: the importer takes the server's
// database and log folder, and stops before the server.
TEST_F(ImporterProgram, RunsBesideTheMonitoringServerInItsBaseFolder)
{
    TServerDaemon::TOptions options;
    options.Services = {{.Program = ImportService()}};
    options.ShippedSettings = true;
    TServerDaemon server(Database->Database(), options);
    TServiceDaemon &importer = server.Service(0);
    EXPECT_EQ(importer.Home(), server.Home());
    server.Start();
    ASSERT_TRUE(importer.Running());
    EXPECT_EQ(server.Stop(), 0) << server.Errors();
    EXPECT_FALSE(importer.Running());
    EXPECT_NE(importer.Errors().find(": Stopped.\n"), std::string::npos) << importer.Errors();
    EXPECT_NE(server.Log().find("Starting Import Service Version "), std::string::npos) << server.Log();
}

} // namespace

namespace {

// The shipped Importer.ini says what the program does without one: every
// setting read from it equals the built-in value, in a base folder with the
// server's shipped settings beside it.
TEST(ImporterShippedSettings, AreTheBuiltInValues)
{
    const char *source = std::getenv("VELTO_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    TTempFolder temp;
    const fs::path shipped = temp / "shipped";
    const fs::path builtIn = temp / "built-in";
    for (const fs::path &home : {shipped, builtIn}) {
        fs::create_directories(home);
        fs::copy_file(fs::path(source) / "deploy/CvMonitorServer.ini", home / "CvMonitorServer.ini");
    }
    fs::copy_file(fs::path(source) / "deploy/Importer.ini", shipped / "Importer.ini");
    const TImporterSettings a = ReadImporterSettings(shipped);
    const TImporterSettings b = ReadImporterSettings(builtIn);
    const auto relative = [](const fs::path &folder, const fs::path &home) { return folder.lexically_relative(home); };
    EXPECT_EQ(relative(a.LogFolder, shipped), relative(b.LogFolder, builtIn));
    EXPECT_EQ(relative(a.ImportFolder, shipped), relative(b.ImportFolder, builtIn));
    EXPECT_EQ(relative(a.WorkingFolder, shipped), relative(b.WorkingFolder, builtIn));
    EXPECT_EQ(relative(a.LoggingFolder, shipped), relative(b.LoggingFolder, builtIn));
    EXPECT_EQ(relative(a.CompleteFolder, shipped), relative(b.CompleteFolder, builtIn));
    EXPECT_EQ(a.Database, b.Database);
    EXPECT_EQ(a.Debug, b.Debug);
    EXPECT_EQ(a.Threads, b.Threads);
    EXPECT_EQ(a.CheckDuplicates, b.CheckDuplicates);
    EXPECT_EQ(a.ArchiveLimits.MaxEntries, b.ArchiveLimits.MaxEntries);
    EXPECT_EQ(a.ArchiveLimits.MaxExpandedBytes, b.ArchiveLimits.MaxExpandedBytes);
    EXPECT_EQ(a.SchemaWait, b.SchemaWait);
    // The import folder is the server's, where its uploads go.
    EXPECT_EQ(relative(a.ImportFolder, shipped), fs::path("Imports"));

    // Sections are matched in any letter case and only a section's first
    // appearance is read: a second one would hide its keys.
    std::istringstream lines(ReadWholeFile(shipped / "Importer.ini"));
    std::set<std::string> sections;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("[")) {
            EXPECT_TRUE(sections.insert(LowerCase(line)).second) << line << " appears twice";
        }
    }
}

} // namespace
