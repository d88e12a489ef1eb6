#include "KroShare/uIniFile.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uServiceDaemon.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kroshare;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

KRO_DECLARE_EXCEPTION(EShellServiceError, Exception);

void Raise(const std::string &message)
{
    throw EShellServiceError(message);
}

// /bin/sh as the program of a daemon fixture, its base folder prepared as
// the fixtures of the system's programs prepare theirs.
class TShellService : public TServiceDaemon {
public:
    TShellService(TOptions options, TPreparation preparation)
        : TServiceDaemon(std::move(options), std::move(preparation))
    {
    }
};

TServiceProgram Shell(std::chrono::seconds startTime = 30s)
{
    return {.Name = "shell service",
            .Path = "/bin/sh",
            .SettingsFile = "Exporter.ini",
            .StartedLine = ": Up.\n",
            .StartTime = startTime,
            .StopTime = 30s,
            .LogFile = "own.log"};
}

} // namespace

// The shipped file first, then the fixture's keys, then the test's, which
// win; the fixture's credentials join those stored before.
TEST(ServiceDaemon, TheFolderGetsTheShippedFileTheFixturesKeysUnderTheTestsAndKeepsStoredCredentials)
{
    TTempFolder temp;
    const fs::path home = temp / "home";
    fs::create_directories(home);
    ::setenv("VELTO_MACHINE_KEY", (temp / "machine.key").c_str(), 1);
    {
        TVeltoSecurity store((home / "security.dat").string());
        store.WriteData(VeltoSecuritySlot::ExportArchivePassword, "stored before");
        store.SaveToFile();
    }
    {
        TShellService service({.Program = Shell(),
                               .Home = home,
                               .MachineKey = temp / "machine.key",
                               .Settings = {{"Main", "Database", "the test's"}},
                               .ShippedSettings = true},
                              {.Credentials = {{VeltoSecuritySlot::DatabaseUser, "fixture user"}},
                               .Settings = {{"Main", "Database", "the fixture's"}, {"Main", "Own", "fixture"}},
                               .Throw = Raise});
        EXPECT_EQ(service.SettingsFile(), home / "Exporter.ini");
        const TIniFile settings(service.SettingsFile().string());
        EXPECT_EQ(settings.ReadString("Main", "Database", ""), "the test's");
        EXPECT_EQ(settings.ReadString("Main", "Own", ""), "fixture");
        EXPECT_EQ(settings.ReadString("DIRECTORIES", "Working", ""), "Exports/InProgress");
        TVeltoSecurity store((home / "security.dat").string());
        store.LoadFromFile();
        EXPECT_EQ(store.ReadData(VeltoSecuritySlot::DatabaseUser), "fixture user");
        EXPECT_EQ(store.ReadData(VeltoSecuritySlot::ExportArchivePassword), "stored before");
    }
    ::unsetenv("VELTO_MACHINE_KEY");
}

// A start is over once the program's own line is in its standard error,
// counted anew on every start; the log is the program's own file; a program
// that ends first, or is not ready within its start time, fails the start.
TEST(ServiceDaemon, AStartWaitsForTheProgramsOwnLineEachTime)
{
    const std::string ready = "mkdir -p LOG; echo own > LOG/own.log; echo other > LOG/other.log; sleep 1; "
                              "echo 'shell[1]: Up.' >&2; exec sleep 60";
    TShellService service({.Program = Shell(), .Arguments = {"-c", ready}}, {.Throw = Raise});
    for (const int start : {1, 2}) {
        SCOPED_TRACE(start);
        service.Start();
        EXPECT_EQ(service.CountInErrors(": Up.\n"), start) << service.Errors();
        EXPECT_EQ(service.Stop(), 128 + SIGTERM);
    }
    EXPECT_EQ(service.Log(), "own\n");

    const struct {
        const char *Case;
        std::chrono::seconds StartTime;
        std::string Script;
        std::string Error;
    } failures[] = {
        {"ends first", 30s, "echo 'no database' >&2; exit 3",
         "EShellServiceError: The shell service ended with exit code 3 before it wrote \": Up.\n\"; its standard error:\nno database\n"},
        {"never ready", 0s, "exec sleep 60",
         "EShellServiceError: The shell service did not write \": Up.\n\" within 0 s; its standard error:\n"},
    };
    for (const auto &c : failures) {
        SCOPED_TRACE(c.Case);
        TShellService failing({.Program = Shell(c.StartTime), .Arguments = {"-c", c.Script}}, {.Throw = Raise});
        EXPECT_EQ(ErrorOf([&] { failing.Start(); }), c.Error);
    }
}
