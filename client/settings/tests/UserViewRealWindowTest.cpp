// The Users view in the program VeltoClient as an operator uses it: a real
// window on a private X display against the settings world's server,
// driven by X input; the user it added read back by another client.

#include "client/settings/tests/UsersWorld.h"

#include "client/testkit/MainWindowClient.h"
#include "client/testkit/RealClientWindow.h"
#include "client/testkit/RealWindowRun.h"
#include "testing/uDaemonProcess.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

using namespace std::chrono_literals;

class UserViewRealWindow : public UsersWorld {
protected:
    void SetUp() override
    {
        UsersWorld::SetUp();
        TClientInstallation::TOptions options;
        options.Profile = "t.ini";
        FInstallation = std::make_unique<TClientInstallation>(World(), options);
    }
    void TearDown() override
    {
        FInstallation.reset();
        UsersWorld::TearDown();
    }

    static bool ServerHolds(const std::string &name)
    {
        TCvUsers users;
        ServerCalls().GetUsers(users);
        for (const TCvUser *user : users.Records())
            if (user->GetUserName() == name)
                return true;
        return false;
    }

    std::unique_ptr<TClientInstallation> FInstallation;
};

TEST_F(UserViewRealWindow, TheUsersCommandThenAUserAddedAndSaved)
{
    const TRealWindowRun run;
    TDaemonProcess client(ClientProgram(*FInstallation, VELTO_CLIENT_PROGRAM));
    client.Spawn({"-ini", "t.ini"}, run.Environment());
    const TXWindow window = WaitForMainWindow(run, client);
    WaitForLogin(run, window);

    // View, "Settings", its first entry "Users": the view replaces the
    // dashboard.
    run.XdoTool.Activate(window);
    ActAndWaitForChange(run, window, QRect(240, 50, 740, 680), [&] {
        run.XdoTool.Key(window, "alt+v");
        std::this_thread::sleep_for(500ms);
        run.XdoTool.Key(window, "Down Down Down Down Down Down Right Return");
    });
    run.Screenshot("UserViewRealWindowView");

    // "Add": the name box takes the focus; the name typed, "Save".
    ActAndWaitForChange(run, window, QRect(240, 50, 740, 680), [&] { run.XdoTool.Click(window, QPoint(262, 36)); });
    std::this_thread::sleep_for(300ms);
    run.XdoTool.Type("Fieldhand");
    std::this_thread::sleep_for(300ms);
    run.Screenshot("UserViewRealWindowAdd");
    run.XdoTool.Click(window, QPoint(486, 36));
    EXPECT_TRUE(WaitFor([&] { return ServerHolds("FIELDHAND"); }, 30s));
    std::this_thread::sleep_for(1s);
    run.Screenshot("UserViewRealWindowSaved");
}
