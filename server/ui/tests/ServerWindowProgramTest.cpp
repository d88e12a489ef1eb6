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

// Without a display the window mode ends at once with code 1 and says why,
// where Qt would abort.
TEST(ServerWindowProgram, AppWithoutADisplayEndsWithAMessage)
{
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TServerDaemon::TOptions options;
    options.Arguments = {"-app"};
    TServerDaemon program(database, options);
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        qunsetenv(name);
    program.Spawn();
    qputenv("QT_QPA_PLATFORM", platform);
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    if (!wayland.isEmpty())
        qputenv("WAYLAND_DISPLAY", wayland);
    EXPECT_EQ(program.WaitForExit(std::chrono::seconds(60)), std::optional<int>(1));
    EXPECT_NE(program.Errors().find("The window (-app) needs a display"), std::string::npos) << program.Errors();
}

} // namespace
