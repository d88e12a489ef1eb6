// The program VeltoClient as an operator runs it: a real window on a private
// X display against the world's server, driven by X input, its effects read
// on the server and in its files.

#include "client/testkit/MainWindowClient.h"
#include "client/testkit/RealClientWindow.h"
#include "client/testkit/RealWindowRun.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uDaemonProcess.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace server;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char *ConnectLine = "[Main]----------------------Connect to server";

// Joins every .log file in the folder, read afresh on each call so that it can be polled. Before
// the folder exists the result is empty, not an error. The order of the files is unspecified, so
// search it only for text within one file.
std::string DailyLog()
{
    std::string text;
    if (fs::is_directory(TClientInstallation::LogFolder()))
        for (const auto &entry : fs::directory_iterator(TClientInstallation::LogFolder()))
            if (entry.path().extension() == ".log")
                text += ReadWholeFile(entry.path());
    return text;
}

// Each case ends the world's server; the next starts it again.
class VeltoClientWindow : public R3300HandlerCalls {
protected:
    void SetUp() override
    {
        // A case that stopped the daemon leaves it down, while the one without a display leaves it
        // up, hence the check.
        if (!World().Daemon().Running())
            World().Daemon().Start();
        TClientInstallation::TOptions options;
        // Has to match the name the cases pass after -ini.
        options.Profile = "t.ini";
        FInstallation = std::make_unique<TClientInstallation>(World(), options);
    }
    void TearDown() override { FInstallation.reset(); }

    // Dropped in TearDown, after the test body's locals, the client process among them, are gone.
    std::unique_ptr<TClientInstallation> FInstallation;
};

TEST_F(VeltoClientWindow, LogsInSilentlyAsGlobalAndEndsWhenTheServerShutsDown)
{
    // Declared before the client, so it is destroyed after it and the display outlives the client
    // object.
    const TRealWindowRun run;
    TDaemonProcess client(ClientProgram(*FInstallation, VELTO_CLIENT_PROGRAM));
    client.Spawn({"-ini", "t.ini"}, run.Environment());
    const TXWindow window = WaitForMainWindow(run, client);
    WaitForLogin(run, window);
    ASSERT_TRUE(WaitFor([] { return DailyLog().find(ConnectLine) != std::string::npos; }, 30s))
        << client.Errors();

    // The View menu by keyboard, as an operator opens it: it is there only
    // once logged in.
    run.XdoTool.Activate(window);
    run.XdoTool.Key(window, "alt+v");
    // Gives the menu time to appear before the shot; nothing else waits for it. Escape then closes
    // it, so the second shot shows the window alone.
    std::this_thread::sleep_for(500ms);
    run.Screenshot("VeltoClientViewMenu");
    run.XdoTool.Key(window, "Escape");
    run.Screenshot("VeltoClientMainWindow");

    // The server's shutdown message ends the client with 0.
    World().Daemon().Stop(SIGTERM);
    // The test sends the client no signal itself, so an exit here can only follow from the
    // server's end. An empty result means it was still running after 30 seconds, and must be ruled
    // out before code is dereferenced.
    const std::optional<int> code = client.WaitForExit(30s);
    ASSERT_TRUE(code.has_value()) << client.Errors() << DailyLog();
    EXPECT_EQ(*code, 0) << client.Errors();
    // Read only after the exit, because the profile is saved at the end. The login's user name and
    // password must not have been written to it.
    const std::string profile = ReadWholeFile(FInstallation->ProfileFile());
    EXPECT_NE(profile.find("SERVER_PORT"), std::string::npos) << "saved at the end: " << profile;
    EXPECT_EQ(profile.find("USER_NAME"), std::string::npos) << profile;
    EXPECT_EQ(profile.find("PASSWORD"), std::string::npos) << profile;
}

TEST_F(VeltoClientWindow, EndsWhenTheServerIsKilled)
{
    const TRealWindowRun run;
    TDaemonProcess client(ClientProgram(*FInstallation, VELTO_CLIENT_PROGRAM));
    client.Spawn({"-ini", "t.ini"}, run.Environment());
    WaitForLogin(run, WaitForMainWindow(run, client));
    // SIGKILL cannot be handled, so the server sends no shutdown message and the client has to
    // notice the loss itself. It gets 60 seconds for that, and still has to end with 0.
    World().Daemon().Stop(SIGKILL);
    const std::optional<int> code = client.WaitForExit(60s);
    ASSERT_TRUE(code.has_value()) << "still running after its server was killed\n" << DailyLog();
    EXPECT_EQ(*code, 0) << client.Errors();
}

TEST_F(VeltoClientWindow, WithoutADisplayEndsWithOneAndSaysWhy)
{
    const TRecordingXdgOpen xdgOpen;
    TDaemonProcess client(ClientProgram(*FInstallation, VELTO_CLIENT_PROGRAM));
    // A null display stands for none at all. SetUp has the server running, so the display is the
    // only thing the client lacks.
    client.Spawn({"-ini", "t.ini"}, RealWindowEnvironment(nullptr, xdgOpen));
    const std::optional<int> code = client.WaitForExit(30s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);
    EXPECT_NE(client.Errors().find("VeltoClient needs a display"), std::string::npos) << client.Errors();
}

} // namespace
