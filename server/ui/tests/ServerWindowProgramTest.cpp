#include "server/uCvVeltoServerMgr.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace server;

namespace {

// The program's window mode, headless: "-app -start" in any letter case
// starts the server at once, and SIGTERM or SIGINT stops it and ends the
// program cleanly.
TEST(ServerWindowProgram, AppAndStartRunTheServerUntilAStopSignal)
{
    const struct {
        std::vector<std::string> Arguments;
        int Signal;
    } cases[] = {
        {{"-APP", "-Start"}, SIGTERM},
        {{"-start", "-App"}, SIGINT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Arguments.front());
        TScratchDatabase database(TScratchDatabase::TKind::Server);
        TServerDaemon::TOptions options;
        options.Arguments = c.Arguments;
        options.Environment = {"QT_QPA_PLATFORM=offscreen"};
        TServerDaemon program(database, options);
        program.Start();
        EXPECT_EQ(program.Stop(c.Signal), 0) << program.Errors();
        const std::string log = program.Log();
        EXPECT_NE(log.find("[TCvVeltoServerMgr.Start]Server started: Version " + VeltoServerVersion()),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("[TCvVeltoServerMgr.Stop]Server Stopped"), std::string::npos) << log;
    }
}

// A start that fails leaves its error box open; a stop signal closes the
// box and ends the program instead of waiting for someone to answer it.
TEST(ServerWindowProgram, AStopSignalDoesNotWaitForAnOpenMessageBox)
{
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TServerDaemon::TOptions options;
    options.Arguments = {"-app", "-start"};
    options.Environment = {"QT_QPA_PLATFORM=offscreen"};
    options.Settings = {{"SERVER", "DATABASE", "/var/lib/velto/tests/no-such-database.fdb"}};
    TServerDaemon program(database, options);
    program.Spawn();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (program.Log().find("[TCvVeltoServerMgr.Start]Exception occurred during start") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << program.Log();
        ASSERT_EQ(program.WaitForExit(std::chrono::seconds(0)), std::nullopt) << program.Errors();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(program.Stop(SIGTERM, std::chrono::seconds(30)), 0) << program.Errors();
}

// Without a display (the fixture gives the program none) the window mode
// ends at once with code 1 and says why, where Qt would abort.
TEST(ServerWindowProgram, AppWithoutADisplayEndsWithAMessage)
{
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TServerDaemon::TOptions options;
    options.Arguments = {"-app"};
    TServerDaemon program(database, options);
    program.Spawn();
    EXPECT_EQ(program.WaitForExit(std::chrono::seconds(60)), std::optional<int>(1));
    EXPECT_NE(program.Errors().find("The window (-app) needs a display"), std::string::npos) << program.Errors();
}

} // namespace
