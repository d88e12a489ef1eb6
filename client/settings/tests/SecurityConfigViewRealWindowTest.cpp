// The access levels view in the program VeltoClient as an operator opens
// it: a real window on a private X display against the settings world's
// server, driven by X input.

#include "client/settings/tests/SettingsRealWindow.h"
#include "client/settings/tests/SettingsWorld.h"

#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/shell/uClientSecrets.h"
#include "client/testkit/MainWindowClient.h"
#include "client/testkit/RealClient.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>

#include <string>

class SecurityConfigViewRealWindow : public TSettingsRealWindow<SettingsWorld> {
protected:
    TClientInstallation::TOptions Options() const override
    {
        // The shared account sees no Security command: a wrong shared
        // password leaves the login to the administrator kept logged in.
        TClientInstallation::TOptions options = TSettingsRealWindow::Options();
        options.GlobalPassword = "not-the-shared-password";
        const auto kept = [](const std::string &text) { return EncipherProfileText(text, DefaultProfileKey); };
        options.ProfileSettings = {{"GENERAL_SETTINGS", "KEEP_LOGGED_IN", "1"},
                                   {"GENERAL_SETTINGS", "USER_NAME_ENC", kept(Admin().Name)},
                                   {"GENERAL_SETTINGS", "PASSWORD_ENC", kept(Admin().Password)}};
        return options;
    }
};

TEST_F(SecurityConfigViewRealWindow, TheSecurityCommandThenALevelsPermissions)
{
    const TRealWindowRun run;
    const TRealClient client(run, *FInstallation);
    const TXWindow window = client.Window();

    // View, "Settings", its fourth entry "Security": the view replaces the
    // dashboard.
    client.OpenViewEntry("Down Down Down Down Down Down Right Down Down Down Return");
    run.Screenshot("SecurityConfigViewRealWindowView");

    // A click on "Guest", the second level: its permissions fill the tree.
    ActAndWaitForChange(run, window, QRect(515, 230, 490, 300), [&] { run.XdoTool.Click(window, QPoint(272, 131)); });
    run.Screenshot("SecurityConfigViewRealWindowLevel");
}
