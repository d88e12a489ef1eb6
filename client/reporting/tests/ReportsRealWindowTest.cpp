// The Reports page of the program VeltoClient as an operator uses it: a
// real window on a private X display against the world's monitoring and
// report servers, driven by X input; its effects read on the server, in the
// reports folder and in the recording xdg-open.

#include "client/testkit/CallSideLogin.h"
#include "client/testkit/MainWindowClient.h"
#include "client/testkit/RealClient.h"
#include "model/jobs/uReportItem.h"
#include "protocol/uCvServerModule.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace model;
using namespace protocol;
using namespace server;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The shared account's report items on the server, as the administrator
// reads them.
std::vector<std::unique_ptr<TReportItem>> SharedAccountItems(TR3300HandlerWorld &world)
{
    TCvServerModule administrator(LogInCallSide(world, world.Admin()));
    TReportItems items;
    administrator.GetReportItems("GLOBAL", items);
    std::vector<std::unique_ptr<TReportItem>> copies;
    for (const TReportItem *item : items.Records()) {
        copies.push_back(TReportItem::Create());
        copies.back()->Assign(*item);
    }
    return copies;
}

class ReportsRealWindow : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        TServerDaemon::TOptions options;
        options.ReportServer = true;
        SetUpTestSuiteWithOptions(std::move(options));
    }
    void SetUp() override
    {
        TClientInstallation::TOptions options;
        options.Profile = "t.ini";
        FInstallation = std::make_unique<TClientInstallation>(World(), options);
    }
    void TearDown() override { FInstallation.reset(); }

    std::unique_ptr<TClientInstallation> FInstallation;
};

// The Reports page's "New" button, 17 pixels above the tool bar's lower
// edge: a banner over the page may have moved it down.
QPoint NewButton(const TRealWindowRun &run)
{
    const QImage screen = run.Display.Screenshot();
    for (int y = 20; y < 200; ++y)
        if (screen.pixelColor(800, y) == QColor(184, 184, 184))
            return {307, y - 17};
    throw std::runtime_error("no tool bar on the Reports page");
}

TEST_F(ReportsRealWindow, ASystemLogRequestedThroughTheWizardIsGeneratedDownloadedAndOpenedOnce)
{
    const TRealWindowRun run;
    const TRealClient client(run, *FInstallation);
    const TXWindow window = client.Window();

    // View, then its third entry, "Reports": the page replaces the dashboard.
    client.OpenViewEntry("Down Down Return");
    run.Screenshot("ReportsRealWindowPage");

    // "New"; clicked again should a banner have come in between.
    std::optional<TXWindow> wizard;
    for (int attempt = 0; attempt < 3 && !wizard; ++attempt) {
        run.XdoTool.Click(window, NewButton(run));
        try {
            wizard = run.XdoTool.SearchWindow("Velto Reports", 5s);
        } catch (const std::runtime_error &) {
        }
    }
    ASSERT_TRUE(wizard) << "no wizard after \"New\"";
    std::this_thread::sleep_for(500ms);
    run.Screenshot("ReportsRealWindowWizard");
    // "System Log", second in the third row of buttons.
    run.XdoTool.Click(*wizard, QPoint(350, 303));
    std::this_thread::sleep_for(500ms);
    // The system picker, its list searched by typing.
    ChooseByTyping(run, *wizard, QPoint(214, 98), "North");
    std::this_thread::sleep_for(500ms);
    run.Screenshot("ReportsRealWindowSystemLog");
    // "Generate the Report" closes the wizard.
    run.XdoTool.Click(*wizard, QPoint(832, 673));
    run.XdoTool.WaitUntilGone("Velto Reports", 20s);

    const std::vector<std::string> opened = run.XdgOpen.WaitForLines(1, 180s);
    std::vector<std::unique_ptr<TReportItem>> items = SharedAccountItems(World());
    ASSERT_EQ(items.size(), 1U);
    const TReportItem &item = *items.front();
    EXPECT_EQ(item.GetReportType(), rtSiteLog);
    EXPECT_EQ(item.GetR3300ID(), World().R3300()) << "the system picked";
    EXPECT_EQ(item.GetState(), risViewed) << "sent to the client";
    const fs::path server(item.GetFilename());
    const fs::path local = fs::path(std::getenv("HOME")) / "Documents/Corvane/Velto" / server.filename();
    EXPECT_EQ(opened, std::vector<std::string>{local.string()});
    EXPECT_EQ(server.extension(), ".csv");
    ASSERT_TRUE(fs::exists(local));
    EXPECT_FALSE(ReadWholeFile(local).empty());
    EXPECT_EQ(ReadWholeFile(local), ReadWholeFile(server));

    // Later announcements open nothing more.
    std::this_thread::sleep_for(3s);
    run.Screenshot("ReportsRealWindowOpened");
    EXPECT_EQ(run.XdgOpen.Lines().size(), 1U);
}

} // namespace
