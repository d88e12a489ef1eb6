// The Downloads view of the program VeltoClient as an operator uses it: a
// real window on a private X display against the downloads world's server,
// driven by X input.

#include "client/views/tests/DownloadsWorld.h"

#include "client/testkit/RealClient.h"
#include "client/views/tests/ViewsRealWindow.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

using namespace model;

using namespace std::chrono_literals;

namespace {

using MemoryDownloadRealWindow = TViewsRealWindow<DownloadsWorld>;

// The charge jobs the server's manager holds, through a connection of the test's own.
int ServerChargeJobs(TR3300HandlerWorld &world)
{
    const std::unique_ptr<TCvClientConnection> connection = world.LogIn(world.Admin());
    TCvMemoryDownloadQueueItems jobs;
    connection->Call(
        "RPC_GETMEMORYDOWNLOADMANAGERITEMS", [](auto &w) { w.AddDateTime(TDateTime()); },
        [&](auto &r) {
            r.GetItems(jobs);
            r.GetDateTime();
        });
    int charges = 0;
    for (const TCvMemoryDownloadQueueItem *job : jobs.Records())
        charges += job->GetDownloadType() == downloads::ChargeType ? 1 : 0;
    return charges;
}

TEST_F(MemoryDownloadRealWindow, SelectSystemAnsweredInTheDialogQueuesTheChargesListedAtTheNextPoll)
{
    FreshChargeMemories();
    SlowMemory();
    const TRealWindowRun run;
    const TRealClient client(run, *FInstallation);
    const TXWindow window = client.Window();

    // View, "Data Transfer", its first entry "Downloads": the page replaces the dashboard.
    client.OpenViewEntry("Down Down Down Down Down Right Return");
    run.Screenshot("MemoryDownloadRealWindowPage");

    // "Select System": the memory select dialog, answered from the keyboard:
    // North, all strings, charge memories only, OK.
    run.XdoTool.Click(window, QPoint(305, 35));
    const TXWindow dialog = run.XdoTool.SearchWindow("Memory Download");
    run.XdoTool.Activate(dialog);
    std::this_thread::sleep_for(500ms);
    run.XdoTool.Type("North");
    std::this_thread::sleep_for(500ms);
    // String, the delete box, Monitor Limits (off), Charge, Discharge,
    // Long-term and Ohmic long-term (off).
    run.XdoTool.Key(dialog, "Tab Tab Tab space Tab Tab space Tab space Tab space");
    run.Screenshot("MemoryDownloadRealWindowDialog");
    run.XdoTool.Key(dialog, "Return");
    run.XdoTool.WaitUntilGone("Memory Download");

    // The server queues one charge job per string; the next polls list them.
    ASSERT_TRUE(WaitFor([&] { return ServerChargeJobs(World()) == 2; }, 60s)) << "one charge job per string";
    const QRect rows = QRect(240, 75, 740, 40).translated(run.XdoTool.Geometry(window).topLeft());
    ASSERT_TRUE(WaitFor(
        [&] {
            const QImage shown = run.Display.Screenshot().copy(rows);
            // Rows of text: dark pixels where the empty grid is white.
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if (shown.pixelColor(x, y).lightness() < 100)
                        return true;
            return false;
        },
        30s))
        << "no rows listed";
    std::this_thread::sleep_for(1s);
    run.Screenshot("MemoryDownloadRealWindowQueued");
    AnswerAtOnce();
}

} // namespace
