// The Graph by Event page of the program VeltoClient as an operator uses it:
// a real window on a private X display against the views world's server,
// driven by X input; its effects read in the reports folder and in the
// recording xdg-open.

#include "client/views/tests/ViewsWorld.h"

#include "client/testkit/RealClient.h"
#include "client/views/tests/ViewsRealWindow.h"
#include "reports/tests/ReportPdfText.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The world in a real window.
using EventRealWindow = TViewsRealWindow<ViewsWorld>;

TEST_F(EventRealWindow, TheNewestDischargePlottedGivesItsReportOpenedOnce)
{
    const TRealWindowRun run;
    const TRealClient client(run, *FInstallation);
    const TXWindow window = client.Window();

    // View, "Graph by", its first entry "Event": the page replaces the
    // dashboard.
    client.OpenViewEntry("Down Down Down Down Right Return");
    run.Screenshot("EventRealWindowPage");

    // The system, its drop-down searched by typing: its blocks are listed.
    ActAndWaitForChange(run, window, QRect(242, 192, 290, 150),
                        [&] { ChooseByTyping(run, window, QPoint(439, 35), "North"); });
    run.Screenshot("EventRealWindowSystem");

    // Block 3 of string 1, its newest discharge (the third row, by date),
    // "Add to Graph 1": each shows its effect before the next.
    ActAndWaitForChange(run, window, QRect(396, 197, 16, 16), [&] { run.XdoTool.Click(window, QPoint(404, 205)); });
    ActAndWaitForChange(run, window, QRect(244, 482, 100, 12), [&] { run.XdoTool.Click(window, QPoint(340, 488)); });
    ActAndWaitForChange(run, window, QRect(640, 100, 360, 440), [&] { run.XdoTool.Click(window, QPoint(323, 725)); });
    run.Screenshot("realwindow");

    // "View Report".
    run.XdoTool.Click(window, QPoint(790, 35));
    const std::vector<std::string> opened = run.XdgOpen.WaitForLines(1, 60s);
    const std::vector<fs::path> reports = WrittenReports();
    ASSERT_EQ(reports.size(), 1U);
    const std::string name = reports.front().filename().string();
    EXPECT_TRUE(name.starts_with("Measurement Report - ")) << name;
    EXPECT_EQ(opened, std::vector<std::string>{reports.front().string()});
    // The report of the trace plotted: block 3's voltage in the discharge.
    const std::string text = PdfText(reports.front());
    ExpectInOrder(text, {"Event Measurements", "Block 3 Voltage", "Discharge",
                         FormatDateTime("dd/mm/yyyy", Seed().Discharge), "North", "Measurement Report"});
    std::this_thread::sleep_for(2s);
    run.Screenshot("EventRealWindowReport");
    EXPECT_EQ(run.XdgOpen.Lines().size(), 1U) << "opened once";
}

} // namespace
