/*
 * Checks, case by case, how the client settings become a dashboard layout and how a controller's
 * host and port become the address of its web page. The layout test works through the process-wide
 * client settings: it writes a case, builds the layout from the settings and puts the saved values
 * back after the last case. The address test passes its input straight in and touches no settings.
 */
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/shell/uDashBoard.h"

#include <gtest/gtest.h>

#include <string>

TEST(DashboardLayout, SettingsBelowOneTakeTheirDefaultsAndOneColumn)
{
    struct TCase {
        int Height, Columns, NameWidth;
        bool Names;
        TDashboardLayout Expected;
        int TileWidth;
    };
    // With names shown the tile width is 12 times the name width, so 50 gives 600; without names
    // it equals the height, so 64 gives 64. Values below 1 become height 32, one column and name
    // width 100, while 1 itself is kept.
    const TCase cases[] = {
        {64, 3, 50, false, {64, 3, false, 50}, 64},
        {64, 3, 50, true, {64, 3, true, 50}, 600},
        {0, 0, 0, true, {32, 1, true, 100}, 1200},
        {-5, -2, -1, false, {32, 1, false, 100}, 32},
        {1, 1, 1, true, {1, 1, true, 1}, 12},
    };
    const TVeltoClientIniConsts saved = VeltoClientIniConsts();
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Height) + " " + std::to_string(c.Columns) + " " + std::to_string(c.NameWidth));
        TVeltoClientIniConsts settings = saved;
        settings.DashboardDisplayHeight = c.Height;
        settings.DashboardColumnCount = c.Columns;
        settings.DashboardStringNameWidth = c.NameWidth;
        settings.DashboardShowStringNames = c.Names;
        SetVeltoClientIniConsts(settings);
        const TDashboardLayout layout = TDashboardLayout::FromSettings();
        EXPECT_EQ(layout, c.Expected);
        EXPECT_EQ(layout.TileWidth(), c.TileWidth);
    }
    // The loop uses EXPECT rather than ASSERT, so a failed case still reaches this restore and
    // later tests see the settings they started with.
    SetVeltoClientIniConsts(saved);
}

TEST(DashboardLayout, TheControllerPageUrlFollowsThePort)
{
    struct TCase {
        const char *Host;
        int Port;
        const char *Url;
    };
    // Port 443 gives https and port 80 http, both without a port in the address; other valid ports
    // give http with the port appended. Ports 0 and 70000 give an empty address.
    const TCase cases[] = {
        {"10.1.2.3", 443, "https://10.1.2.3"},
        {"10.1.2.3", 80, "http://10.1.2.3"},
        {"plant-7.example", 8080, "http://plant-7.example:8080"},
        {"10.1.2.3", 502, "http://10.1.2.3:502"},
        // No address to open.
        {"", 80, ""},
        {"bad host/with path", 80, ""},
        {"10.1.2.3", 0, ""},
        {"10.1.2.3", 70000, ""},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ControllerPageUrl(c.Host, c.Port).toStdString(), c.Url) << c.Host << ":" << c.Port;
}
