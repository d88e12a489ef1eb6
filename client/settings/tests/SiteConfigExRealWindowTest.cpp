// The Systems view in the program VeltoClient as an operator uses it: a
// real window on a private X display against the settings world's server,
// driven by X input; what it saved read back from the server.

#include "client/settings/tests/SettingsRealWindow.h"
#include "client/settings/tests/SettingsWorld.h"

#include "client/testkit/RealClient.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>

#include <chrono>
#include <string>
#include <thread>

using namespace std::chrono_literals;

using SiteConfigExRealWindow = TSettingsRealWindow<SettingsWorld>;

TEST_F(SiteConfigExRealWindow, TheSystemsCommandThenNorthsDescriptionEditedAndSaved)
{
    const TRealWindowRun run;
    const TRealClient client(run, *FInstallation);
    const TXWindow window = client.Window();

    // View, "Settings", its second entry "Systems": the view replaces the
    // dashboard, North (the first row) selected.
    client.OpenViewEntry("Down Down Down Down Down Down Right Down Return");
    run.Screenshot("SiteConfigExRealWindowView");

    // "Edit", North's description typed anew, "Save".
    ActAndWaitForChange(run, window, QRect(240, 20, 740, 40), [&] { run.XdoTool.Click(window, QPoint(745, 36)); });
    run.XdoTool.Click(window, QPoint(850, 121));
    std::this_thread::sleep_for(300ms);
    run.XdoTool.Key(window, "ctrl+a");
    run.XdoTool.Type("Battery hall 9");
    std::this_thread::sleep_for(300ms);
    run.Screenshot("SiteConfigExRealWindowEdit");
    run.XdoTool.Click(window, QPoint(970, 36));
    EXPECT_TRUE(WaitFor([&] { return ServerCalls().GetSiteInfoForR3300(North())->GetDescription() == "Battery hall 9"; },
                        30s));
    std::this_thread::sleep_for(1s);
    run.Screenshot("SiteConfigExRealWindowSaved");
    EXPECT_EQ(ServerCalls().GetSiteInfoForR3300(North())->GetUserDefined1(), "REF-North") << "only what was typed";
}
