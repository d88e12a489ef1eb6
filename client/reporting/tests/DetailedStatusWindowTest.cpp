#include "client/reporting/tests/DetailedStatusWorld.h"
#include "client/reporting/uStringDetailCharts.h"
#include "client/reporting/uGraphDetailRef.h"
#include "client/testkit/MainWindowClient.h"
#include "client/shell/uMonitorStatusView.h"
#include "client/foundation/uSecureAction.h"
#include "KroShare/uKroClock.h"
#include "client/views/uDailyDataView.h"
#include "client/views/uEventGraphPanel.h"
#include "client/views/uMeasurementViewNew.h"
#include "server/engine/tests/BusRecorder.h"

#include <QMenu>

#include <cmath>

#include <qcustomplot.h>

using namespace kroshare;
using namespace server;

// The detailed status page in the main window, in the real-time view: the
// detail request shows the string, Save and
// View follow DataReady, and a chart's "Last Discharge" opens the Graph by
// Event view on the pressed block.
namespace {

using namespace std::chrono_literals;
using namespace stringdetail;

// The main window logs in as the shared account, on the process's one
// main connection: no client of the world's own.
class DetailedStatusWindow : public DetailedStatusWorld {
protected:
    static void SetUpTestSuite()
    {
        SetUpStringDetailWorld([](TR3300HandlerWorld &world) {
            SeedSecondString(world);
            SeedWarningBlockDischarge(world);
        });
    }
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void TearDown() override {}
};

// A pixel inside the bar of the block on the chart of the type, halfway up.
QPointF BarPixel(const TDetailedStatusForm &detail, QCustomPlot &chart, int type, int block)
{
    chart.replot();
    const TDataPointWithLimit *reading =
            detail.State().PointBroker.GetDataPoint(detail.R3300ID(), detail.StringNumber(), block, type);
    const double top = reading ? chart.yAxis->coordToPixel(reading->GetValue()) : chart.axisRect()->bottom();
    return {chart.xAxis->coordToPixel(block), (top + chart.axisRect()->bottom()) / 2};
}

std::string DetailRequest(int r3300, int stringNumber)
{
    return "R3300ID=" + std::to_string(r3300) + ";STRING=" + std::to_string(stringNumber) + ";";
}

TEST_F(DetailedStatusWindow, TheDetailRequestShowsTheStringAndTheChartMenuOpensTheBlocksLastDischarge)
{
    const TClientInstallation installation(World(), {});
    TMainWindowClient client;
    TMainForm &window = client.Window();
    ASSERT_TRUE(client.RunUntil([&] { return window.LoggedOn(); }));
    const int r3300 = Seed().LeadAcid;

    TCVLocalMessage::SendMessage("CLEVENT_CALL_STATUS_DETAIL", DetailRequest(r3300, detailedstatus::SecondString));
    auto *page = dynamic_cast<TMonitorStatusView *>(window.ActiveForm());
    ASSERT_NE(page, nullptr);
    TDetailedStatusForm &detail = page->DetailedStatusForm();
    EXPECT_EQ(detail.R3300ID(), r3300);
    EXPECT_EQ(detail.StringNumber(), detailedstatus::SecondString);
    EXPECT_TRUE(detail.FormSelected());
    EXPECT_FALSE(page->aSaveReport->isEnabled());
    ASSERT_TRUE(client.RunUntil([&] { return detail.DataReady(); }, 60s));
    UpdateSecureActions(*page);
    EXPECT_TRUE(page->aSaveReport->isEnabled());
    EXPECT_TRUE(page->aPreviewReport->isEnabled());
    client.Shot("DetailedStatusPage");

    // Another string of the same system: nothing counts until its answers.
    TCVLocalMessage::SendMessage("CLEVENT_CALL_STATUS_DETAIL", DetailRequest(r3300, String));
    EXPECT_EQ(window.ActiveForm(), page);
    EXPECT_EQ(detail.StringNumber(), String);
    EXPECT_FALSE(page->aSaveReport->isEnabled());
    ASSERT_TRUE(client.RunUntil([&] { return detail.DataReady(); }, 60s));

    // A press on block 5's bar, then "Last Discharge".
    QCustomPlot *chart = detail.Charts().FindChart(1);
    ASSERT_NE(chart, nullptr);
    detail.Charts().OnChartMouseDown(*chart, Qt::RightButton, BarPixel(detail, *chart, 1, WarningBlock));
    EXPECT_EQ(detail.State().MonoblockNumber, WarningBlock);
    const TBusRecorder links([](const std::string &name) { return name.starts_with("CLEVENT_HYPERLINK_"); });
    QMenu *menu = detail.Charts().FindMenu(1);
    ASSERT_NE(menu, nullptr);
    for (QAction *item : menu->actions())
        if (item->text() == "Last Discharge")
            item->trigger();
    EXPECT_EQ(links.Messages(), std::vector<std::string>{"CLEVENT_HYPERLINK_DISCHARGE_SCREEN:monitor=" +
                                                         std::to_string(r3300) +
                                                         ",string=1,monoblock=5,level=3,measurement=1,discharge=true"});
    auto *events = dynamic_cast<TMeasurementViewNew *>(window.ActiveForm());
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->R3300ID(), r3300);
    // It plots block 5's last discharge on graph 1.
    ASSERT_EQ(events->Graph(1).Traces().Count(), 1);
    EXPECT_EQ(events->Graph(1).Traces().GetItem(0)->DataHeader().GetDeviceInputDataHeaderID(),
              WarningBlockDischarge());
    EXPECT_FALSE(detail.FormSelected()) << "the page is hidden with its view";

    // "Previous Day" on string 2 opens the Graph by Day view there, on
    // yesterday.
    TCVLocalMessage::SendMessage("CLEVENT_CALL_STATUS_DETAIL", DetailRequest(r3300, detailedstatus::SecondString));
    ASSERT_EQ(window.ActiveForm(), page);
    ASSERT_TRUE(client.RunUntil([&] { return detail.DataReady(); }, 60s));
    chart = detail.Charts().FindChart(1);
    ASSERT_NE(chart, nullptr);
    const int block = detailedstatus::FirstOfSecond + 4;
    detail.Charts().OnChartMouseDown(*chart, Qt::RightButton, BarPixel(detail, *chart, 1, block));
    EXPECT_EQ(detail.State().MonoblockNumber, block);
    for (QAction *item : detail.Charts().FindMenu(1)->actions())
        if (item->text() == "Previous Day")
            item->trigger();
    auto *day = dynamic_cast<TDailyDataView *>(window.ActiveForm());
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->State().R3300ID, r3300);
    EXPECT_EQ(day->State().StringNumber, detailedstatus::SecondString);
    EXPECT_EQ(std::floor(day->SelectedDate().Value), std::floor(Now().Value) - 1);
}

} // namespace
