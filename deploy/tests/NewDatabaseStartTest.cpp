#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uIniFile.h"
#include "testing/uReportServerDaemon.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"
#include "testing/uServiceDaemon.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;

using namespace std::chrono_literals;

namespace {

// The tables of the database that are not the engine's own.
int UserTables(const TScratchDatabase &database)
{
    TFbAttachment attachment = TFbAttachment::Attach(database.Params());
    TFbTransaction transaction(attachment);
    TFbStatement query(transaction, "select count(*) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0");
    query.Open(transaction);
    return static_cast<int>(query.Column(0).AsInteger());
}

// The units of an installation in one base folder on a new database, none
// of them started: the monitoring server, the report server, the import
// and the export service.
struct TInstallation {
    explicit TInstallation(const TScratchDatabase &database, const std::vector<TServerDaemon::TSetting> &waits = {})
        : Server(database, [&] {
              TServerDaemon::TOptions options;
              options.ShippedSettings = true;
              options.ReportServer = true;
              options.Services = {{.Program = ImportService(), .Settings = waits},
                                  {.Program = ExportService(), .Settings = waits}};
              return options;
          }())
    {
        for (const TServerDaemon::TSetting &wait : waits)
            TIniFile(Server.ReportServer()->SettingsFile().string()).WriteString(wait.Section, wait.Key, wait.Value);
    }

    void SpawnTheOthers()
    {
        Server.ReportServer()->Spawn();
        Server.Service(0).Spawn();
        Server.Service(1).Spawn();
    }

    TServerDaemon Server;
};

const std::string WaitingLine = "for the monitoring server to build the tables of ";

} // namespace

// Started together on a new database, the report server and the import and
// export services wait for the monitoring server's tables (one log line
// each) and build none of their own; once the server has built them, each
// starts.
TEST(NewDatabaseStart, TheOtherProgramsWaitForTheTablesTheServerBuilds)
{
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TInstallation installation(database);
    installation.SpawnTheOthers();
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (SubstringCount(installation.Server.Log(), WaitingLine) < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    ASSERT_EQ(SubstringCount(installation.Server.Log(), "Waiting up to 300 s " + WaitingLine +
                                                            database.Params().Database + " (missing: table META_)"),
              3U)
        << installation.Server.Log();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(UserTables(database), 0) << "none of them builds a table";

    installation.Server.Start();
    installation.Server.ReportServer()->WaitForErrors(": Started.\n", 1, 120s);
    installation.Server.Service(0).WaitForErrors(": Started.\n", 1, 120s);
    installation.Server.Service(1).WaitForErrors(": Started.\n", 1, 120s);
    const std::string log = installation.Server.Log();
    EXPECT_EQ(SubstringCount(log, WaitingLine), 3U) << "logged once each:\n" << log;
    EXPECT_EQ(SubstringCount(log, "Unable to build"), 0U) << log;
    EXPECT_EQ(installation.Server.Errors().find("Exception occurred during start"), std::string::npos)
        << installation.Server.Errors();
    EXPECT_GT(UserTables(database), 100);
}

// Without the monitoring server each gives up once its wait ("SchemaWait")
// has passed: its start fails with the error that says what to do, the
// program ends with exit code 1, and the database stays without tables.
TEST(NewDatabaseStart, WithoutTheServerEachGivesUpAfterItsWait)
{
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TInstallation installation(database, {{"Main", "SchemaWait", "1"}});
    installation.SpawnTheOthers();
    const std::string error = "Unable to start. The tables of " + database.Params().Database +
                              " are not built (missing: table META_) after a wait of 1 s: the monitoring server "
                              "CvMonitorServer builds them at its first start on a new database";
    const auto ends = [&](auto &program, const char *name) {
        SCOPED_TRACE(name);
        EXPECT_EQ(program.WaitForExit(120s), std::optional<int>(1)) << program.Errors();
        EXPECT_NE(program.Errors().find(error), std::string::npos) << program.Errors();
        EXPECT_EQ(program.Errors().find(": Started.\n"), std::string::npos) << program.Errors();
    };
    ends(*installation.Server.ReportServer(), "report server");
    ends(installation.Server.Service(0), "import service");
    ends(installation.Server.Service(1), "export service");
    EXPECT_EQ(SubstringCount(installation.Server.Log(), "Waiting up to 1 s " + WaitingLine), 3U)
        << installation.Server.Log();
    EXPECT_EQ(UserTables(database), 0);
}
