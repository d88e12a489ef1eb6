// The Users view in the program VeltoClient as an operator uses it: a real
// window on a private X display against the settings world's server,
// driven by X input; the user it added read back by another client and
// found on the screen as a row of the grid.

#include "client/settings/tests/SettingsRealWindow.h"
#include "client/settings/tests/UsersWorld.h"

#include "client/foundation/uItemGrid.h"
#include "client/testkit/RealClient.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Where the view's grid and name box lie in the window of 1024 x 768 that
// the shell opens: the left edge and top of the grid's first record row
// (below the title row), the right end of its column, and the inside of
// the "Name" box.
constexpr int GridLeft = 256;
constexpr int GridRight = 610;
constexpr int FirstRowTop = 104;
const QRect NameBoxInside(736, 88, 270, 14);
// What the platform's style paints the current row with.
const QColor Highlight(48, 140, 198);

// The grid's record rows as the screen shows them: how many rows, from the
// first, hold more than the blank canvas, and which of them (1 for the
// first) is painted as the current one, 0 for none.
struct TGridOnScreen {
    int Rows = 0;
    int Current = 0;
};

TGridOnScreen GridOnScreen(const QImage &screen, QPoint window)
{
    TGridOnScreen shown;
    for (int row = 1;; ++row) {
        // The band inside the row's grid lines.
        const int top = window.y() + FirstRowTop + (row - 1) * TCustomItemGrid::DefaultRowHeight + 1;
        bool blank = true;
        for (int y = top; y < top + TCustomItemGrid::DefaultRowHeight - 3 && blank; ++y)
            for (int x = window.x() + GridLeft; x < window.x() + GridRight && blank; ++x)
                blank = screen.pixelColor(x, y) == QColor(Qt::white);
        if (blank)
            return shown;
        shown.Rows = row;
        if (screen.pixelColor(window.x() + GridLeft, top) == Highlight)
            shown.Current = row;
    }
}

// Whether the box holds any text: a dark pixel inside it.
bool HoldsText(const QImage &screen, QPoint window, const QRect &inside)
{
    const QRect box = inside.translated(window);
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (screen.pixelColor(x, y).lightness() < 100)
                return true;
    return false;
}

} // namespace

class UserViewRealWindow : public TSettingsRealWindow<UsersWorld> {
protected:
    // The names the grid lists (every user but the shared account), in its
    // order.
    static std::vector<std::string> ListedNames()
    {
        TCvUsers users;
        ServerCalls().GetUsers(users);
        std::vector<std::string> names;
        for (const TCvUser *user : users.Records())
            if (user->GetUserName() != "GLOBAL")
                names.push_back(user->GetUserName());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(UserViewRealWindow, TheUsersCommandThenAUserAddedAndSaved)
{
    const TRealWindowRun run;
    const TRealClient client(run, *FInstallation);
    const TXWindow window = client.Window();

    // View, "Settings", its first entry "Users": the view replaces the
    // dashboard.
    client.OpenViewEntry("Down Down Down Down Down Down Right Return");
    // One row per contact, the first current and its fields shown at once.
    const QPoint origin = run.XdoTool.Geometry(window).topLeft();
    const std::vector<std::string> before = ListedNames();
    const QImage opened = run.Screenshot("UserViewRealWindowView");
    const TGridOnScreen openedGrid = GridOnScreen(opened, origin);
    EXPECT_EQ(openedGrid.Rows, static_cast<int>(before.size()));
    EXPECT_EQ(openedGrid.Current, 1);
    EXPECT_TRUE(HoldsText(opened, origin, NameBoxInside)) << "the first contact's name";

    // "Add": the name box takes the focus; the name typed, "Save".
    ActAndWaitForChange(run, window, ViewArea, [&] { run.XdoTool.Click(window, QPoint(262, 36)); });
    std::this_thread::sleep_for(300ms);
    run.XdoTool.Type("Fieldhand");
    std::this_thread::sleep_for(300ms);
    run.Screenshot("UserViewRealWindowAdd");
    run.XdoTool.Click(window, QPoint(486, 36));
    std::vector<std::string> after;
    EXPECT_TRUE(WaitFor([&] {
        after = ListedNames();
        return std::find(after.begin(), after.end(), "FIELDHAND") != after.end();
    }, 30s));

    // The saved contact is a row of the grid on the screen, at its place by
    // name, and the current one.
    const int place = static_cast<int>(std::find(after.begin(), after.end(), "FIELDHAND") - after.begin()) + 1;
    TGridOnScreen savedGrid;
    EXPECT_TRUE(WaitFor([&] {
        savedGrid = GridOnScreen(run.Display.Screenshot(), origin);
        return savedGrid.Rows == static_cast<int>(after.size()) && savedGrid.Current == place;
    }, 30s)) << savedGrid.Rows << " rows, row " << savedGrid.Current << " current; expected " << after.size()
             << " rows, row " << place << " current";
    run.Screenshot("UserViewRealWindowSaved");
}
