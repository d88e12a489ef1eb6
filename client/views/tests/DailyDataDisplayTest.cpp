// What the Graph by Day page shows of a day's readings: its panels, counts,
// charts and table in the day view's way, the output commands and their
// rights, the file it writes, and the main window's hyperlink to it.

#include "client/views/tests/DailyDataWorld.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroClock.h"
#include "client/foundation/uSecureAction.h"
#include "client/reporting/uStatusDetailedStatsPanel.h"
#include "client/reporting/uStatusDetailedStringStatsPanel.h"
#include "client/reporting/uStringDetailCharts.h"
#include "client/reporting/uStringDetailOutputs.h"
#include "client/reporting/uStringDetailPanels.h"
#include "client/reporting/uStringDetailTableView.h"
#include "client/shell/uMain.h"
#include "client/shell/uViewCommands.h"
#include "client/testkit/MainWindowClient.h"
#include "model/users/uCvUser.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "qtplatform/tests/WindowShot.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/uReportUtils.h"
#include "server/engine/tests/BusRecorder.h"
#include "testing/uTestSupport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace fs = std::filesystem;

using DailyDataDisplay = DailyDataWorld;

namespace {

// The screenshot of a widget, for a person to look at.
void Shot(QWidget &widget, const char *name)
{
    // Layout requests post further ones: let them all settle.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    SaveWindowShot(widget, name);
}

// The supported types of the shown string in the order of the list, those
// of the group only.
std::vector<int> SupportedIn(const TStringDetailState &state, const TIntegerList &group)
{
    std::vector<int> types;
    for (const TSupportedMeasurementType *type : state.MeasurementTypes.Records())
        if (group.IndexOf(type->GetDeviceType()) >= 0)
            types.push_back(type->GetDeviceType());
    return types;
}

int ValueColumn(const TStringDetailTableModel &model, int type)
{
    for (int column = 0; column < model.Columns().Count(); ++column) {
        const TMeasurementTableColumn *record = model.Columns().GetItem(column);
        if (record->GetDeviceType() == type && record->GetFieldType() == 0)
            return column;
    }
    return -1;
}

bool CommandEnabled(TSecureAction &command)
{
    command.DoUpdate();
    return command.isEnabled();
}

} // namespace

// Yesterday's readings of string 2, floating: one warning and one alarm
// block, the day view's panels, charts in reverse order and the "MB" table
// whose error-coded cell explains itself.
TEST_F(DailyDataDisplay, YesterdaysStringShowsInTheDayViewsWay)
{
    View->ShowGraphFor(Seed().North, daily::String, Daily().Yesterday + 0.5);
    const TStringDetailState &state = View->State();

    // String value panels: the string voltage, white; its limits state kept.
    ASSERT_EQ(View->Panels().StringStatsPanels().size(), 1U);
    const TStatusDetailedStringStatsPanel &voltage = *View->Panels().StringStatsPanels().front();
    EXPECT_EQ(voltage.DeviceType(), 3);
    EXPECT_EQ(voltage.TypeValue->text().toStdString(), "320.0");
    EXPECT_TRUE(voltage.autoFillBackground());
    EXPECT_EQ(View->Panels().StringStatsArea->width(), 195);
    EXPECT_EQ(state.StringState, 2);
    EXPECT_EQ(View->Panels().StateText, nullptr);

    // Statistics: no ohmic rise, the types with trend download, in order.
    std::vector<int> statistics;
    for (const auto &panel : View->Panels().StatsPanels())
        statistics.push_back(panel->DeviceType());
    std::vector<int> expected;
    for (const TSupportedMeasurementType *type : state.MeasurementTypes.Records())
        if (state.Groups.MonoblockStats.IndexOf(type->GetDeviceType()) >= 0 && type->GetDoesTrendDownload())
            expected.push_back(type->GetDeviceType());
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(statistics.size(), expected.size());
    EXPECT_EQ(std::count(statistics.begin(), statistics.end(), 1), 1);
    EXPECT_EQ(std::count(statistics.begin(), statistics.end(), 13), 0);
    const TStatusDetailedStatsPanel *volts = View->Panels().FindStatsPanel(1);
    ASSERT_NE(volts, nullptr);
    EXPECT_EQ(volts->MaxMBBox->text().toStdString(), "#" + std::to_string(daily::AlarmBlock));
    EXPECT_EQ(volts->MinMBBox->text().toStdString(), "#" + std::to_string(daily::FirstBlock));

    // One warning block, one alarm block; the error-coded block is neither.
    EXPECT_EQ(View->pnWarnings->text().toStdString(), "1 Warnings");
    EXPECT_EQ(View->pnAlarms->text().toStdString(), "1 Alarms");

    // Charts: reverse order of the supported types, the area 500 pixels per
    // supported type, the description under each, bars for every block.
    std::vector<int> charts;
    for (const QCustomPlot *chart : View->Charts().Charts())
        charts.push_back(chart->property("tag").toInt());
    std::vector<int> graphTypes = SupportedIn(state, state.Groups.Graph);
    std::reverse(graphTypes.begin(), graphTypes.end());
    EXPECT_EQ(charts, graphTypes);
    EXPECT_EQ(std::count(charts.begin(), charts.end(), 13), 0);
    ASSERT_NE(std::find(charts.begin(), charts.end(), 1), charts.end());
    EXPECT_EQ(View->Charts().ChartArea().height(), 500 * state.MeasurementTypes.Count());
    for (const TSupportedMeasurementType *type : state.MeasurementTypes.Records())
        if (const QCustomPlot *chart = View->Charts().FindChart(type->GetDeviceType())) {
            EXPECT_EQ(chart->xAxis->label().toStdString(), type->GetDescription());
            EXPECT_GT(chart->plottableCount(), 0);
        }
    EXPECT_EQ(View->Charts().FindMenu(1)->actions().size(), 3) << "no \"Previous Day\"";
    EXPECT_TRUE(CommandEnabled(*View->anReport));
    EXPECT_TRUE(CommandEnabled(*View->anSaveReport));

    // The table: "MB" and one row per block; the error-coded value's hint.
    const TStringDetailTableModel &table = View->vstTable->Model();
    EXPECT_EQ(table.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "MB");
    ASSERT_EQ(table.rowCount(), 24);
    EXPECT_EQ(table.data(table.index(0, 0), Qt::DisplayRole).toString().toStdString(),
              std::to_string(daily::FirstBlock));
    const int voltsColumn = ValueColumn(table, 1);
    ASSERT_GE(voltsColumn, 0);
    const QModelIndex error = table.index(daily::ErrorBlock - daily::FirstBlock, voltsColumn);
    EXPECT_EQ(table.data(error, Qt::DisplayRole).toString().toStdString(), "");
    EXPECT_EQ(table.data(error, Qt::ToolTipRole).toString().toStdString(), "403:No response from sensor");
    EXPECT_EQ(table.data(table.index(0, voltsColumn), Qt::ToolTipRole).toString().toStdString(), "");

    Shot(*View, "DailyDataViewGraph");
    View->pcPages->setCurrentWidget(View->tsTabular);
    Shot(*View, "DailyDataViewTabular");
}

// A day without summaries, reached from a day with readings: "-" panels,
// charts without bars, zero counts, both output commands disabled.
TEST_F(DailyDataDisplay, ADayWithoutSummariesShowsNothingAndDisablesTheOutputs)
{
    View->ShowGraphFor(Seed().North, daily::String, Daily().Yesterday + 0.5);
    ASSERT_TRUE(CommandEnabled(*View->anReport));

    View->bnPreviousDay->click();
    for (const auto &panel : View->Panels().StringStatsPanels())
        EXPECT_EQ(panel->TypeValue->text().toStdString(), "-");
    ASSERT_FALSE(View->Charts().Charts().empty());
    for (const QCustomPlot *chart : View->Charts().Charts())
        EXPECT_EQ(chart->plottableCount(), 0) << chart->property("tag").toInt();
    EXPECT_EQ(View->pnWarnings->text().toStdString(), "0 Warnings");
    EXPECT_EQ(View->pnAlarms->text().toStdString(), "0 Alarms");
    EXPECT_FALSE(View->HasChartData());
    EXPECT_FALSE(CommandEnabled(*View->anReport));
    EXPECT_FALSE(CommandEnabled(*View->anSaveReport));
    QCoreApplication::processEvents();
    EXPECT_FALSE(View->bnViewReport->isEnabled());
    EXPECT_FALSE(View->bnSaveToFile->isEnabled());
    // The table keeps its rows; their value cells show no value.
    const TStringDetailTableModel &table = View->vstTable->Model();
    ASSERT_EQ(table.rowCount(), 24);
    EXPECT_EQ(table.data(table.index(0, ValueColumn(table, 1)), Qt::DisplayRole).toString().toStdString(), "-");
    Shot(*View, "DailyDataViewEmptyDay");
}

// "View Report" writes the day's report with the stem ending in "DD" into
// Documents/Corvane/Velto, made when missing, and has it opened once.
TEST_F(DailyDataDisplay, ViewReportWritesTheDayReportAndOpensItOnce)
{
    fs::remove_all(DocumentsFolder());
    View->ShowGraphFor(Seed().North, daily::String, Daily().Yesterday + 0.5);
    const std::string stem = View->Outputs().FileStem();
    EXPECT_TRUE(stem.starts_with("String Detail Report - North - String2 - ")) << stem;
    EXPECT_TRUE(stem.ends_with(" - DD")) << stem;

    ASSERT_TRUE(CommandEnabled(*View->anReport));
    const TBusRecorder updates([](const std::string &name) { return name == "CLEVENT_REPORTMGR_UPDATE"; });
    View->anReport->trigger();
    EXPECT_EQ(updates.Messages(), std::vector<std::string>{"CLEVENT_REPORTMGR_UPDATE:"});

    const std::vector<std::string> opened = Dialogs->Opened();
    ASSERT_EQ(opened.size(), 1U);
    const fs::path report(opened.front());
    EXPECT_EQ(report.parent_path(), DocumentsFolder());
    EXPECT_EQ(report.extension(), ".pdf");
    EXPECT_TRUE(report.stem().string().ends_with(" - DD")) << report;
    ASSERT_TRUE(fs::exists(report));
    const std::string text = PdfText(report);
    EXPECT_NE(text.find("String Detail Report"), std::string::npos);
    EXPECT_NE(text.find("North"), std::string::npos);
    // The selected day, without its time.
    ExpectInOrder(text, {"String 2, Rack B", "Date", reports::ReportFormatDate(Daily().Yesterday), "Alarms"});
    EXPECT_TRUE(Dialogs->Messages().empty()) << testing::PrintToString(Dialogs->Messages());

    // "Save To File" as CSV: the string's readings in the chosen file.
    const fs::path csv = DocumentsFolder() / "day.csv";
    Dialogs->AnswerFile(csv.string());
    ASSERT_TRUE(CommandEnabled(*View->anSaveReport));
    View->anSaveReport->trigger();
    ASSERT_TRUE(fs::exists(csv));
    EXPECT_NE(ReadWholeFile(csv).find("String 2, Rack B"), std::string::npos);
    EXPECT_EQ(updates.Messages().size(), 2U);
    EXPECT_TRUE(Dialogs->Messages().empty()) << testing::PrintToString(Dialogs->Messages());
}

namespace {

// The level's right to the action, set by the administrator logged in.
void SetLevelRight(int level, int code, bool allowed)
{
    TVeltoActionSettings settings;
    ServerCalls().GetVeltoActionSettings(level, settings);
    for (TVeltoActionSetting *setting : settings.Records())
        if (setting->GetVeltoActionCode() == code) {
            setting->SetSettings(EncodeVeltoActionSettings(allowed, true));
            ServerCalls().SetVeltoActionSetting(*setting);
            // The store has no reply: read back, so it is in force before the next login.
            const std::unique_ptr<TVeltoActionSetting> stored = TVeltoActionSetting::Create();
            ServerCalls().GetVeltoActionSetting(setting->GetVeltoActionSettingID(), *stored);
            ASSERT_EQ(stored->GetSettings(), setting->GetSettings());
            return;
        }
    FAIL() << "the level has no setting of " << code;
}

} // namespace

// "View Report" follows the level's right 701; "Save To File" has no code.
TEST_F(DailyDataDisplay, ViewReportFollowsTheLevelsRight)
{
    const std::unique_ptr<TCvUser> guest = TCvUser::Create();
    ServerCalls().GetUser(World().Guest().UserID, *guest);
    const int level = guest->GetAccessLevel();
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "allowed" : "switched off");
        View.reset();
        LogInAs(World().Admin());
        SetLevelRight(level, ACTION_DAILY_DATA_REPORT, allowed);
        LogInAs(World().Guest());
        NewView();
        View->ShowGraphFor(Seed().North, daily::String, Daily().Yesterday);
        ASSERT_TRUE(View->HasChartData());
        EXPECT_EQ(CommandEnabled(*View->anReport), allowed);
        EXPECT_TRUE(CommandEnabled(*View->anSaveReport));
    }
    View.reset();
    LogInAs(World().Admin());
    SetLevelRight(level, ACTION_DAILY_DATA_REPORT, true);
}

// The main window makes the Day view current on the daily-data hyperlink and
// hands it the text, as a string window's "Previous Day" writes it.
TEST_F(DailyDataDisplay, TheDailyDataHyperlinkShowsTheDayViewOnTheLinksStringAndDay)
{
    View.reset();
    Client.reset();
    const TClientInstallation installation(World(), {});
    TMainWindowClient client;
    TMainForm &window = client.Window();
    ASSERT_TRUE(client.RunUntil([&] { return window.LoggedOn(); }));

    TCVLocalMessage::SendMessage("CLEVENT_HYPERLINK_DAILY_DATA_SCREEN",
                                 DailyDataHyperlinkData(Seed().North, daily::String, Now() - 1.0));
    auto *view = dynamic_cast<TDailyDataView *>(window.View(TViewSlot::FDailyDataView));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(window.ActiveForm(), view);
    EXPECT_TRUE(window.Command("anDailyDataView").isChecked());
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->State().R3300ID, Seed().North);
    EXPECT_EQ(view->cbString->currentText().toStdString(), "String 2, Rack B");
    EXPECT_TRUE(SameDay(view->SelectedDate(), Now() - 1.0));
    EXPECT_EQ(view->State().PointBroker.CountTypes(Seed().North, daily::String, 1), 24);

    // From another view, without a system: the same view made current, its
    // string and day kept.
    window.Command("anReportsView").trigger();
    ASSERT_NE(window.ActiveForm(), view);
    TCVLocalMessage::SendMessage("CLEVENT_HYPERLINK_DAILY_DATA_SCREEN",
                                 DailyDataHyperlinkData(0, daily::String, Now() - 3.0));
    EXPECT_EQ(window.View(TViewSlot::FDailyDataView), view);
    EXPECT_EQ(window.ActiveForm(), view);
    EXPECT_EQ(view->State().R3300ID, Seed().North);
    EXPECT_TRUE(SameDay(view->SelectedDate(), Now() - 1.0));
    EXPECT_TRUE(client.Dialogs().Messages().empty()) << testing::PrintToString(client.Dialogs().Messages());
    client.Shot("DailyDataMainWindow");
}

// With the client's unit "f" the page switches temperatures to Fahrenheit
// for the whole process, which stays: ctest runs this case in a process of
// its own.
TEST_F(DailyDataDisplay, FahrenheitClientShowsTemperaturesInFahrenheit)
{
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.TemperatureUnit = "f";
    SetVeltoClientIniConsts(settings);
    NewView();
    View->ShowGraphFor(Seed().North, daily::String, Daily().Yesterday);

    const TStatusDetailedStatsPanel *temperatures = View->Panels().FindStatsPanel(7);
    ASSERT_NE(temperatures, nullptr);
    EXPECT_EQ(temperatures->GroupBox->title().toStdString(), "Temperature(°F)");
    EXPECT_EQ(temperatures->MinValueBox->text().toStdString(), "71.6");
    EXPECT_EQ(temperatures->MaxValueBox->text().toStdString(), "75.7");
    EXPECT_EQ(temperatures->VariationBox->text().toStdString(), "4.1") << "the spread scaled, without the offset";
    const TStringDetailTableModel &table = View->vstTable->Model();
    const int column = ValueColumn(table, 7);
    ASSERT_GE(column, 0);
    EXPECT_EQ(table.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "Temperature(°F)");
    EXPECT_EQ(table.data(table.index(0, column), Qt::DisplayRole).toString().toStdString(), "71.6");
}
