// The Graph by Day page of the program VeltoClient as an operator uses it:
// a real window on a private X display against the day world's server,
// driven by X input; its report read in the reports folder and its opening
// in the recording xdg-open.

#include "client/views/tests/DailyDataWorld.h"

#include "client/testkit/RealClient.h"
#include "client/views/tests/ViewsRealWindow.h"
#include "reports/tests/ReportPdfText.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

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

// The day world in a real window.
using DailyDataRealWindow = TViewsRealWindow<DailyDataWorld>;

TEST_F(DailyDataRealWindow, StringTwoYesterdayGivesItsDayReportOpenedOnce)
{
    const TRealWindowRun run;
    const TRealClient client(run, *FInstallation);
    const TXWindow window = client.Window();

    // View, "Graph by", its last entry "Day": the page replaces the dashboard.
    client.OpenViewEntry("Down Down Down Down Right Up Return");
    run.Screenshot("DailyDataRealWindowPage");

    // The system, its drop-down searched by typing: its first string on yesterday.
    ActAndWaitForChange(run, window, QRect(240, 60, 740, 140),
                        [&] { ChooseByTyping(run, window, QPoint(439, 35), "North"); });
    run.Screenshot("DailyDataRealWindowSystem");

    // "String:", its second entry: string 2's readings of yesterday in the charts.
    ActAndWaitForChange(run, window, QRect(240, 260, 780, 460), [&] {
        run.XdoTool.Click(window, QPoint(383, 69));
        std::this_thread::sleep_for(500ms);
        run.XdoTool.Key("Down Return");
    });
    run.Screenshot("DailyDataRealWindowString");

    // "View Report": the day's report of string 2, opened once.
    run.XdoTool.Click(window, QPoint(657, 35));
    const std::vector<std::string> opened = run.XdgOpen.WaitForLines(1, 60s);
    const std::vector<fs::path> reports = WrittenReports();
    ASSERT_EQ(reports.size(), 1U);
    const std::string name = reports.front().filename().string();
    EXPECT_TRUE(name.starts_with("String Detail Report - North - String2 - ")) << name;
    EXPECT_TRUE(name.ends_with(" - DD.pdf")) << name;
    EXPECT_EQ(opened, std::vector<std::string>{reports.front().string()});
    const std::string text = PdfText(reports.front());
    SCOPED_TRACE(text);
    ExpectInOrder(text, {"String Detail Report", "North", "String 2, Rack B", "Float",
                                             FormatDateTime("dd/mm/yyyy", Daily().Yesterday), "Alarms", "1",
                                             "Warnings", "1"});
    std::this_thread::sleep_for(2s);
    run.Screenshot("DailyDataRealWindowReport");
    EXPECT_EQ(run.XdgOpen.Lines().size(), 1U) << "opened once";
}

} // namespace
