#include "qtplatform/tests/QtTestApplication.h"
#include "server/uCvVeltoServerMgr.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

// The program's window mode, headless: "-app -start" in any letter case
// starts the server at once, and a stop signal stops it and ends the
// program cleanly.
TEST(ServerWindowProgram, AppAndStartRunTheServerUntilAStopSignal)
{
    ASSERT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen");
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TServerDaemon::TOptions options;
    options.Arguments = {"-APP", "-Start"};
    TServerDaemon program(database, options);
    program.Start();
    EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Errors();
    const std::string log = program.Log();
    EXPECT_NE(log.find("[TCvVeltoServerMgr.Start]Server started: Version " + VeltoServerVersion()), std::string::npos)
        << log;
    EXPECT_NE(log.find("[TCvVeltoServerMgr.Stop]Server Stopped"), std::string::npos) << log;
}

} // namespace
