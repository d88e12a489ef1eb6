// The Graph by Trend page against the views world's server with the trend
// world's summaries: the hyperlink entry, adding, deleting and clearing
// traces, the limit lines, the value axis, the two charts' layout, the
// bus messages, "Go to MB#", and the outputs with their rights.

#include "client/views/tests/TrendWorld.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/reporting/uGraphSelect.h"
#include "client/shell/uMain.h"
#include "client/shell/uViewCommands.h"
#include "client/testkit/MainWindowClient.h"
#include "model/users/uCvUser.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "qtplatform/tests/WindowShot.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/uRAFtoPDF.h"
#include "testing/uTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;

using TrendView = TrendWorld;

namespace {

constexpr int BlockVoltage = 1;
constexpr int StringVoltage = 3;
constexpr int Ohmic = 5;
constexpr int NoResponseFromSensor = trend::ErrorCode;

std::vector<std::string> CheckedTexts(const QListWidget &list)
{
    std::vector<std::string> texts;
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->checkState() == Qt::Checked)
            texts.push_back(list.item(row)->text().toStdString());
    return texts;
}

std::string CellText(TVirtualStringTree &table, int row, int column)
{
    return table.Text(*table.RootChild(row), column).toStdString();
}

std::string CellHint(TVirtualStringTree &table, int row, int column)
{
    return table.Hint(*table.RootChild(row), column).toStdString();
}

std::string FileText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Enabled(TSecureAction &action)
{
    action.DoUpdate();
    return action.isEnabled();
}

// The chart keys of the summaries' days so many days back, oldest first.
std::vector<double> DayKeys(const TTrendSeed &seed, const std::vector<int> &daysBack)
{
    std::vector<double> keys;
    for (const int back : daysBack)
        keys.push_back(TrendChartKey(TDateTime(seed.Today.Value - back)));
    return keys;
}

// The days back of the past 30 days that hold a valid voltage average.
std::vector<int> ValidAverageDays()
{
    std::vector<int> days;
    for (int back = 29; back >= 0; --back)
        if (back != trend::ErrorDaysBack && back != trend::InvalidDaysBack)
            days.push_back(back);
    return days;
}

void ExpectValues(const std::vector<double> &actual, const std::vector<double> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4) << "point " << i;
}

} // namespace

// ---- The hyperlink ----

// Level 3, block voltage, string 2, block 5, ending now and starting 30 days
// earlier: the preset "past 30 days", the "Block" tab on block voltage with
// block 5 alone checked, one trace of averages on chart 1 with a point per
// stored day at midnight (the invalid and the error-coded average left out)
// and its float limits drawn; the error-coded day explains itself.
TEST_F(TrendView, TheHyperlinkPlotsTheBlocksAveragesOverThePast30DaysWithItsLimits)
{
    const TDateTime now = Now();
    View->ShowDataFromParams(Link(Trend().Site, trend::String, trend::Block, 3, BlockVoltage, now - 30.0, now));

    EXPECT_EQ(View->R3300ID(), Trend().Site);
    EXPECT_EQ(View->Sites().Selected(), Trend().Site);
    EXPECT_TRUE(View->DateSelect->RadioButtonMonth->isChecked());
    EXPECT_DOUBLE_EQ(View->DateSelect->FromDate().Value, Trend().Today.Value - 29);
    EXPECT_EQ(View->PageControl->currentWidget(), View->TabSheetMonoblocks);
    EXPECT_EQ(View->GetSelectedMonoblockType(), BlockVoltage);
    EXPECT_EQ(View->SelectedStringNumber(), trend::String);
    EXPECT_EQ(View->ListboxMonoblockOptionsMonoblocks->count(), trend::BlocksPerString);
    EXPECT_EQ(CheckedTexts(*View->ListboxMonoblockOptionsMonoblocks), std::vector<std::string>{"5"});
    EXPECT_EQ(View->LTermChart1->Pages->currentWidget(), View->LTermChart1->GraphPage);

    ASSERT_EQ(Traces(1).Count(), 1);
    EXPECT_EQ(Traces(2).Count(), 0);
    const TGraphDetailRef &trace = *Traces(1).GetItem(0);
    EXPECT_EQ(trace.DataType(), "Average");
    EXPECT_EQ(trace.DeviceInputID(), Trend().Voltage[trend::Block]);
    EXPECT_EQ(trace.DataSummaries().Count(), 30);
    std::vector<double> volts;
    for (const int back : ValidAverageDays())
        volts.push_back(trend::Volts(back));
    ExpectValues(Keys(trace.Series()), DayKeys(Trend(), ValidAverageDays()));
    ExpectValues(Values(trace.Series()), volts);

    EXPECT_TRUE(View->LTermChart1->ShowLimitsBox->isChecked());
    EXPECT_EQ(View->LTermChart1->SelectedTraceIndex(), 0);
    const std::vector<double> ends = DayKeys(Trend(), {29, 0});
    ExpectValues(Keys(View->LTermChart1->MinLimit()), ends);
    ExpectValues(Values(View->LTermChart1->MinLimit()), {trend::VoltageLimits.Low, trend::VoltageLimits.Low});
    ExpectValues(Values(View->LTermChart1->MaxLimit()), {trend::VoltageLimits.High, trend::VoltageLimits.High});
    EXPECT_EQ(View->LTermChart1->MaxLimit()->pen().color(), trace.GetColor());

    // The table: the error-coded day's row explains itself on both cells.
    TVirtualStringTree &table = *View->LTermChart1->Table;
    ASSERT_EQ(table.RootNodeCount(), 30);
    const int errorRow = 29 - trend::ErrorDaysBack;
    EXPECT_EQ(CellText(table, errorRow, 1), "Err" + std::to_string(NoResponseFromSensor));
    for (const int column : {0, 1})
        EXPECT_EQ(CellHint(table, errorRow, column), "403:No response from sensor") << column;
    EXPECT_EQ(CellHint(table, errorRow + 1, 1), "");
    EXPECT_EQ(CellText(table, 0, 0), FormatDateTime("dd/mm/yyyy", TDateTime(Trend().Today.Value - 29)));
}

// The hyperlink sent on the bus: the main window makes the Trend view
// current and hands it the text.
TEST_F(TrendView, TheMainWindowRoutesTheTrendHyperlinkToTheTrendView)
{
    View.reset();
    Client.reset();
    const TClientInstallation installation(World(), {});
    TMainWindowClient client;
    TMainForm &window = client.Window();
    ASSERT_TRUE(client.RunUntil([&] { return window.LoggedOn(); }));

    const TDateTime now = Now();
    TCVLocalMessage::SendMessage("CLEVENT_HYPERLINK_LTERM_SCREEN",
                                 Link(Trend().Site, trend::String, trend::Block, 3, BlockVoltage, now - 30.0, now));
    auto *view = dynamic_cast<TLongTermMemoryView *>(window.View(TViewSlot::FLongTermMemoryView));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(window.ActiveForm(), view);
    EXPECT_TRUE(window.Command("anLongTermMemoryView").isChecked());
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->R3300ID(), Trend().Site);
    EXPECT_TRUE(view->DateSelect->RadioButtonMonth->isChecked());
    ASSERT_EQ(view->Graph(1).Traces().Count(), 1);
    EXPECT_EQ(view->Graph(1).Traces().GetItem(0)->Series()->data()->size(),
              static_cast<int>(ValidAverageDays().size()));
    EXPECT_TRUE(view->LTermChart1->ShowLimitsBox->isChecked());
    EXPECT_TRUE(client.Dialogs().Messages().empty()) << testing::PrintToString(client.Dialogs().Messages());
    client.Shot("TrendMainWindow");
}

// A value missing or not a number ends the entry before anything changes:
// the system, the range and the traces stay.
TEST_F(TrendView, ABadHyperlinkRaisesBeforeAnythingChanges)
{
    PlotBlock5(1);
    ASSERT_EQ(Traces(1).Count(), 1);
    View->DateSelect->Initialize(2);
    const TDateTime from = View->DateSelect->FromDate();
    const TDateTime now = Now();
    const std::string good = Link(Seed().North, 1, 3, 3, BlockVoltage, now - 7.0, now);
    for (const auto &[from_, to] : {std::pair<std::string, std::string>{"monoblock=3", "monoblock=three"},
                                    {",end=", ",finish="}, {"start=", "start=x"}}) {
        std::string bad = good;
        bad.replace(bad.find(from_), from_.size(), to);
        SCOPED_TRACE(bad);
        EXPECT_THROW(View->ShowDataFromParams(bad), EConvertError);
        EXPECT_EQ(View->R3300ID(), Trend().Site);
        EXPECT_EQ(View->Sites().Selected(), Trend().Site);
        EXPECT_EQ(Traces(1).Count(), 1);
        EXPECT_TRUE(View->DateSelect->RadioButtonQuarter->isChecked());
        EXPECT_DOUBLE_EQ(View->DateSelect->FromDate().Value, from.Value);
    }
}

// A range ending on another day than today sets the from date, no preset.
TEST_F(TrendView, AHyperlinkEndingBeforeTodaySetsItsOwnRange)
{
    const TDateTime end(Trend().Today.Value - 5 + 0.25);
    View->ShowDataFromParams(Link(Trend().Site, trend::String, trend::Block, 3, BlockVoltage, end - 30.0, end));
    EXPECT_FALSE(View->DateSelect->RadioButtonMonth->isChecked());
    EXPECT_DOUBLE_EQ(View->DateSelect->FromDate().Value, Trend().Today.Value - 35);
    EXPECT_DOUBLE_EQ(std::floor(View->DateSelect->ToDate().Value), Trend().Today.Value - 5);
    ASSERT_EQ(Traces(1).Count(), 1);
    // Days 35 to 5 back: 31 days, the invalid and the error-coded ones out.
    EXPECT_EQ(Traces(1).GetItem(0)->Series()->data()->size(), 29);
}

// Level 2 checks the "String" tab's entries whose text, read as a whole
// number, is the string number: entries named otherwise end the entry with
// a conversion error, the "String" tab shown and nothing plotted.
TEST_F(TrendView, AStringLevelHyperlinkReadsTheEntriesAsNumbers)
{
    const TDateTime now = Now();
    EXPECT_THROW(View->ShowDataFromParams(Link(Trend().Site, trend::String, 0, 2, StringVoltage, now - 7.0, now)),
                 EConvertError);
    EXPECT_EQ(View->PageControl->currentWidget(), View->TabSheetStrings);
    EXPECT_EQ(View->ComboBoxStringMeasurementType->currentData().toInt(), StringVoltage);
    EXPECT_TRUE(View->DateSelect->RadioButtonWeek->isChecked());
    EXPECT_EQ(Traces(1).Count(), 0);
}

// ---- Adding ----

TEST_F(TrendView, AddingWithNothingCheckedAddsNoTraceAndKeepsTheChart)
{
    View->SetID(Trend().Site);
    View->ButtonAdd1->click();
    EXPECT_EQ(Traces(1).Count(), 0);
    EXPECT_FALSE(Enabled(*View->anSaveData));

    PlotBlock5(1);
    ASSERT_EQ(Traces(1).Count(), 1);
    const QCPRange values = View->LTermChart1->Chart->yAxis->range();
    CheckBlocks({});
    View->ButtonAdd1->click();
    EXPECT_EQ(Traces(1).Count(), 1);
    EXPECT_EQ(View->LTermChart1->Legend->RootNodeCount(), 1);
    EXPECT_DOUBLE_EQ(View->LTermChart1->Chart->yAxis->range().lower, values.lower);
    EXPECT_DOUBLE_EQ(View->LTermChart1->Chart->yAxis->range().upper, values.upper);
}

// Without auto-clear the same input twice gives two traces of their own
// colours; with it ("Show on Graph 1") the chart holds the last one only,
// and the box's state is the in-memory setting.
TEST_F(TrendView, TheSameInputTwiceGivesTwoTracesUnlessTheChartIsClearedFirst)
{
    EXPECT_EQ(View->ButtonAdd1->text().toStdString(), "Add to Graph 1");
    PlotBlock5(1);
    View->ButtonAdd1->click();
    ASSERT_EQ(Traces(1).Count(), 2);
    EXPECT_EQ(Traces(1).GetItem(0)->DeviceInputID(), Traces(1).GetItem(1)->DeviceInputID());
    EXPECT_NE(Traces(1).GetItem(0)->GetColor(), Traces(1).GetItem(1)->GetColor());
    EXPECT_EQ(View->LTermChart1->Legend->RootNodeCount(), 2);
    EXPECT_EQ(View->LTermChart1->Table->ColumnCount(), 4);

    View->CheckBoxAutoClear->click();
    EXPECT_TRUE(VeltoClientIniConsts().TrendGraphAutoClear);
    EXPECT_EQ(View->ButtonAdd1->text().toStdString(), "Show on Graph 1");
    EXPECT_EQ(View->ButtonAdd2->text().toStdString(), "Show on Graph 2");
    View->ButtonAdd1->click();
    EXPECT_EQ(Traces(1).Count(), 1);
    EXPECT_EQ(View->LTermChart1->Legend->RootNodeCount(), 1);
    EXPECT_EQ(View->LTermChart1->Table->ColumnCount(), 2);
    EXPECT_TRUE(View->LTermChart1->ClearButton->isEnabled());
    EXPECT_TRUE(View->LTermChart1->DeleteButton->isEnabled());
    View->CheckBoxAutoClear->click();
    EXPECT_FALSE(VeltoClientIniConsts().TrendGraphAutoClear);
}

// An R3300 offers no "Measurement:" choice on the "Block" tab and plots
// averages; an R3302 offers it from "Instantaneous"; the "String" tab
// always offers it.
TEST_F(TrendView, AnR3300PlotsBlockAveragesWhileTheStringTabOffersEveryKind)
{
    View->SetID(Seed().South);
    EXPECT_FALSE(View->PanelMonoblockOptionsTracks->isHidden());
    EXPECT_EQ(View->ComboBoxMonoblockOptionsMeasurment->currentText().toStdString(), "Instantaneous");

    View->SetID(Trend().Site);
    // The first string's block voltages, none checked.
    EXPECT_EQ(View->SelectedStringNumber(), 1);
    ASSERT_EQ(View->ListboxMonoblockOptionsMonoblocks->count(), trend::BlocksPerString);
    EXPECT_EQ(View->ListboxMonoblockOptionsMonoblocks->item(0)->text().toStdString(), "1");
    EXPECT_TRUE(CheckedTexts(*View->ListboxMonoblockOptionsMonoblocks).empty());
    EXPECT_TRUE(View->PanelMonoblockOptionsTracks->isHidden());
    EXPECT_EQ(View->ComboBoxMonoblockOptionsMeasurment->currentText().toStdString(), "Average");
    PlotBlock5(1);
    ASSERT_EQ(Traces(1).Count(), 1);
    EXPECT_EQ(Traces(1).GetItem(0)->DataType(), "Average");
    EXPECT_EQ(View->LTermChart1->Chart->yAxis->label().toStdString(), "Voltage(V)");

    View->PageControl->setCurrentWidget(View->TabSheetStrings);
    EXPECT_FALSE(View->ComboBoxStringOptionsMeasurment->isHidden());
    const int type = View->ComboBoxStringMeasurementType->findData(StringVoltage);
    ASSERT_GE(type, 0);
    View->ComboBoxStringMeasurementType->setCurrentIndex(type);
    View->StringOptionsListStrings();
    QListWidget &strings = *View->ListBoxMonoblockOptionsStrings;
    ASSERT_EQ(strings.count(), 2);
    strings.item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(View->SelectedStrings(), std::vector<std::string>{"Trend String 2"});
    const struct TCase {
        int Entry;
        const char *Kind;
        float Offset;
    } cases[] = {{0, "Instantaneous", trend::InstantaneousAbove}, {2, "Min", -trend::MinBelow},
                 {3, "Max", trend::MaxAbove}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Kind);
        View->ComboBoxStringOptionsMeasurment->setCurrentIndex(c.Entry);
        View->ButtonAdd2->click();
        const TGraphDetailRef &trace = *Traces(2).GetItem(Traces(2).Count() - 1);
        EXPECT_EQ(trace.DataType(), c.Kind);
        EXPECT_EQ(trace.Series()->name().toStdString(), c.Kind);
        std::vector<double> expected;
        for (int back = 29; back >= 0; --back)
            expected.push_back(trend::StringVolts(back) + c.Offset);
        ExpectValues(Values(trace.Series()), expected);
    }
    // Relisted, the checked string stays checked by its name.
    View->PageControl->setCurrentWidget(View->TabSheetMonoblocks);
    View->PageControl->setCurrentWidget(View->TabSheetStrings);
    EXPECT_EQ(CheckedTexts(strings), std::vector<std::string>{"Trend String 2"});
}

// Ohmic traces alone scale from 0; with a voltage trace the axis starts 10 %
// below the smallest value and the mixed units leave the title empty.
TEST_F(TrendView, AnOhmicChartStartsAtZeroUntilAnotherKindJoinsIt)
{
    PlotBlock5(1, Ohmic);
    ASSERT_EQ(Traces(1).Count(), 1);
    const QCustomPlot &chart = *View->LTermChart1->Chart;
    EXPECT_NEAR(chart.yAxis->range().lower, 0, 1e-6);
    EXPECT_NEAR(chart.yAxis->range().upper, 4.4, 1e-6);
    const std::string ohmicTitle = chart.yAxis->label().toStdString();
    EXPECT_FALSE(ohmicTitle.empty());

    PlotBlock5(1, BlockVoltage);
    ASSERT_EQ(Traces(1).Count(), 2);
    double highest = 0;
    for (const int back : ValidAverageDays())
        highest = std::max(highest, static_cast<double>(trend::Volts(back)));
    EXPECT_NEAR(chart.yAxis->range().lower, 1.8, 1e-6);
    EXPECT_NEAR(chart.yAxis->range().upper, highest * 1.1, 1e-4);
    EXPECT_EQ(chart.yAxis->label().toStdString(), "");
}

// ---- Deleting, limits and the two charts ----

// The limit lines belong to the trace shown with them: deleting another
// trace keeps them, deleting that one empties them and unticks the box.
TEST_F(TrendView, DeletingTheTraceThatOwnsTheLimitLinesEmptiesThem)
{
    PlotBlock5(1);
    PlotBlock5(1, Ohmic);
    ASSERT_EQ(Traces(1).Count(), 2);
    TTrendChart &chart = *View->LTermChart1;
    chart.SelectLegendRow(0);
    chart.ShowLimitsBox->click();
    ASSERT_EQ(chart.MaxLimit()->data()->size(), 2);
    const QColor owner = Traces(1).GetItem(0)->GetColor();

    chart.SelectLegendRow(1);
    EXPECT_EQ(Traces(1).GetItem(1)->Series()->pen().width(), 3);
    EXPECT_EQ(Traces(1).GetItem(0)->Series()->pen().width(), 1);
    chart.DeleteButton->click();
    ASSERT_EQ(Traces(1).Count(), 1);
    EXPECT_EQ(chart.MaxLimit()->data()->size(), 2);
    EXPECT_TRUE(chart.ShowLimitsBox->isChecked());
    EXPECT_EQ(chart.MaxLimit()->pen().color(), owner);
    EXPECT_EQ(chart.Table->ColumnCount(), 2);

    chart.SelectLegendRow(0);
    chart.DeleteButton->click();
    EXPECT_EQ(Traces(1).Count(), 0);
    EXPECT_EQ(chart.MaxLimit()->data()->size(), 0);
    EXPECT_EQ(chart.MinLimit()->data()->size(), 0);
    EXPECT_FALSE(chart.ShowLimitsBox->isChecked());
    EXPECT_EQ(chart.Table->ColumnCount(), 0);
    EXPECT_EQ(chart.Legend->RootNodeCount(), 0);
    // Only the two limit lines are left on the chart.
    EXPECT_EQ(chart.Chart->graphCount(), 2);
    // Nothing selected: nothing more to delete, nothing drawn.
    chart.DeleteButton->click();
    chart.ShowLimitsBox->click();
    EXPECT_EQ(chart.MaxLimit()->data()->size(), 0);
}

// "Show Limits" on chart 2 runs from the first to the last summary time as
// stored; on chart 1 from the start of each one's day.
TEST_F(TrendView, LimitLinesOnChart2KeepTheStoredTimes)
{
    PlotBlock5(2);
    TTrendChart &chart = *View->LTermChart2;
    chart.SelectLegendRow(0);
    chart.ShowLimitsBox->click();
    ExpectValues(Keys(chart.MaxLimit()), {TrendChartKey(Trend().SummaryTime(29)), TrendChartKey(Trend().SummaryTime(0))});
    // Every kind of limit outside the values widens the axis to it.
    EXPECT_GE(chart.Chart->yAxis->range().upper, trend::VoltageLimits.High);
    EXPECT_LE(chart.Chart->yAxis->range().lower, trend::VoltageLimits.Low);
}

// Chart 2 opens at half the height on "Add to Graph 2"; "X" collapses and
// clears it; with HIDE_GRAPH_WHEN_EMPTY its Delete and Clear buttons
// collapse it when it empties, the Delete key does not; without the
// setting it stays open.
TEST_F(TrendView, Chart2OpensAtHalfHeightAndCollapsesByXOrByItsButtonsWhenEmpty)
{
    EXPECT_FALSE(View->LTermChart2->isVisible());
    EXPECT_FLOAT_EQ(View->GraphHeightRatio(), 0);
    PlotBlock5(2);
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(View->GraphHeightRatio(), 0.5F);
    EXPECT_TRUE(View->LTermChart2->isVisible());
    EXPECT_NEAR(View->LTermChart2->height(), View->PanelCharts->height() / 2, 5);
    EXPECT_TRUE(View->LTermChart2->CloseButton->isVisible());

    View->LTermChart2->CloseButton->click();
    EXPECT_FLOAT_EQ(View->GraphHeightRatio(), 0);
    EXPECT_FALSE(View->LTermChart2->isVisible());
    EXPECT_EQ(Traces(2).Count(), 0);

    // The Delete key on the chart: empty, still open.
    PlotBlock5(2);
    View->LTermChart2->SelectLegendRow(0);
    QTest::keyClick(View->LTermChart2->Chart, Qt::Key_Delete);
    EXPECT_EQ(Traces(2).Count(), 0);
    EXPECT_FLOAT_EQ(View->GraphHeightRatio(), 0.5F);
    EXPECT_TRUE(View->LTermChart2->isVisible());

    const struct TCase {
        const char *Name;
        bool Hide;
        bool ClearButton;
        float Ratio;
    } cases[] = {{"Delete Selected, hiding", true, false, 0}, {"Clear Graph, hiding", true, true, 0},
                 {"Delete Selected, kept open", false, false, 0.5F}, {"Clear Graph, kept open", false, true, 0.5F}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TVeltoClientIniConsts settings = VeltoClientIniConsts();
        settings.HideGraphWhenEmpty = c.Hide;
        SetVeltoClientIniConsts(settings);
        PlotBlock5(2);
        ASSERT_EQ(Traces(2).Count(), 1);
        View->LTermChart2->SelectLegendRow(0);
        (c.ClearButton ? View->LTermChart2->ClearButton : View->LTermChart2->DeleteButton)->click();
        EXPECT_EQ(Traces(2).Count(), 0);
        EXPECT_FLOAT_EQ(View->GraphHeightRatio(), c.Ratio);
        EXPECT_EQ(View->LTermChart2->isVisible(), c.Ratio > 0);
        if (c.Ratio > 0)
            View->LTermChart2->CloseButton->click();
    }
}

namespace {

void SendMouse(QWidget &widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A left-button drag on the chart from one point to another.
void Drag(QCustomPlot &chart, QPoint from, QPoint to)
{
    SendMouse(chart, QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(chart, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    SendMouse(chart, QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(chart, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

QPoint PixelOf(const QCustomPlot &chart, const QCPGraph &series, int index)
{
    const QCPGraphData &point = *(series.data()->constBegin() + index);
    return QPoint(static_cast<int>(chart.xAxis->coordToPixel(point.key)),
                  static_cast<int>(chart.yAxis->coordToPixel(point.value)));
}

} // namespace

// A click on a series selects and highlights its legend row; a click in the
// legend's "Colour" column recolours the selected trace with the colour
// dialog's choice; a frame dragged rightwards zooms in, one dragged
// leftwards undoes it, as does the next Add.
TEST_F(TrendView, TheChartAnswersClicksOnItsSeriesItsColoursAndZoomFrames)
{
    PlotBlock5(1);
    PlotBlock5(1, Ohmic);
    TTrendChart &chart = *View->LTermChart1;
    QCustomPlot &plot = *chart.Chart;
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    plot.replot();
    const QCPGraph &ohmic = *Traces(1).GetItem(1)->Series();
    const QPoint onOhmic = PixelOf(plot, ohmic, 10);
    SendMouse(plot, QEvent::MouseButtonPress, onOhmic, Qt::LeftButton);
    SendMouse(plot, QEvent::MouseButtonRelease, onOhmic, Qt::NoButton);
    EXPECT_EQ(chart.SelectedTraceIndex(), 1);
    EXPECT_EQ(ohmic.pen().width(), 3);
    EXPECT_EQ(Traces(1).GetItem(0)->Series()->pen().width(), 1);
    EXPECT_EQ(plot.toolTip().toStdString(), "Average");

    // The "Colour" cell of the selected row: blue, as the dialog answers.
    Dialogs->AnswerColour(0xFF0000);
    const QRect swatch = chart.Legend->visualRect(chart.Legend->IndexOfNode(*chart.Legend->RootChild(1), 0));
    QTest::mouseClick(chart.Legend->viewport(), Qt::LeftButton, {}, swatch.center());
    EXPECT_EQ(Traces(1).GetItem(1)->GetColor(), QColor(0, 0, 255));
    // Another column only selects.
    const QRect input = chart.Legend->visualRect(chart.Legend->IndexOfNode(*chart.Legend->RootChild(0), 1));
    QTest::mouseClick(chart.Legend->viewport(), Qt::LeftButton, {}, input.center());
    EXPECT_EQ(chart.SelectedTraceIndex(), 0);
    EXPECT_EQ(Traces(1).GetItem(1)->GetColor(), QColor(0, 0, 255));

    const QCPRange whole = plot.xAxis->range();
    const QRect frame = plot.axisRect()->rect();
    Drag(plot, frame.topLeft() + QPoint(frame.width() / 4, 5), frame.bottomRight() - QPoint(frame.width() / 4, 5));
    EXPECT_LT(plot.xAxis->range().size(), whole.size() * 0.75);
    Drag(plot, frame.bottomRight() - QPoint(frame.width() / 4, 5), frame.topLeft() + QPoint(frame.width() / 4, 5));
    EXPECT_DOUBLE_EQ(plot.xAxis->range().lower, whole.lower);
    EXPECT_DOUBLE_EQ(plot.xAxis->range().upper, whole.upper);

    Drag(plot, frame.topLeft() + QPoint(frame.width() / 4, 5), frame.bottomRight() - QPoint(frame.width() / 4, 5));
    ASSERT_LT(plot.xAxis->range().size(), whole.size() * 0.75);
    CheckBlocks({});
    View->ButtonAdd1->click();
    EXPECT_DOUBLE_EQ(plot.xAxis->range().lower, whole.lower);
    EXPECT_DOUBLE_EQ(plot.xAxis->range().upper, whole.upper);
}

// ---- Bus messages ----

// The system in the picker deleted: lists and charts empty, the page's
// system kept; another system's deletion or a bad key changes nothing; a
// change of the temperature unit clears both charts.
TEST_F(TrendView, DeletedSystemAndTemperatureUnitMessagesEmptyThePage)
{
    PlotBlock5(1);
    PlotBlock5(2);
    TCVLocalMessage::SendMessage("CLEVENT_R3300DELETED", std::to_string(Seed().North));
    TCVLocalMessage::SendMessage("CLEVENT_R3300DELETED", "Trend");
    EXPECT_EQ(Traces(1).Count(), 1);
    EXPECT_EQ(View->ListboxMonoblockOptionsMonoblocks->count(), trend::BlocksPerString);

    TCVLocalMessage::SendMessage("CLEVENT_TEMPERATURE_UNIT_CHANGED", "");
    EXPECT_EQ(Traces(1).Count(), 0);
    EXPECT_EQ(Traces(2).Count(), 0);
    EXPECT_EQ(View->ListboxMonoblockOptionsMonoblocks->count(), trend::BlocksPerString);

    PlotBlock5(1);
    TCVLocalMessage::SendMessage("CLEVENT_R3300DELETED", std::to_string(Trend().Site));
    EXPECT_EQ(Traces(1).Count(), 0);
    EXPECT_EQ(View->LTermChart1->Table->ColumnCount(), 0);
    EXPECT_EQ(View->ComboMonoblockOptionsString->count(), 0);
    EXPECT_EQ(View->ListboxMonoblockOptionsMonoblocks->count(), 0);
    EXPECT_EQ(View->ComboBoxStringMeasurementType->count(), 0);
    EXPECT_EQ(View->ListBoxMonoblockOptionsStrings->count(), 0);
    EXPECT_NE(View->Sites().Selected(), Trend().Site);
    EXPECT_EQ(View->R3300ID(), Trend().Site);
}

// ---- "Go to MB#" ----

// The block's string is found by the server's range list and selected by
// its number: on East the list names strings 1-3 while the drop-down holds
// only strings 2 and 3. A number in no range turns the edit light red.
TEST_F(TrendView, GoToBlockSelectsTheStringHoldingItByNumber)
{
    QLineEdit &edit = *View->EditMonoblockOptionsGotoMonoblock;
    const struct TCase {
        const char *Name;
        int System;
        const char *Typed;
        const char *String;  // the selected entry afterwards; "" unchanged
        bool Found;
    } cases[] = {
        {"East block 6: string 2, the drop-down's first entry", 0, "6", "East String 2", true},
        {"East block 10: string 3", 0, "10", "East String 3", true},
        {"East block 99: no string", 0, "99", "", false},
        {"Trend block 7: string 2", 1, "7", "Trend String 2", true},
        {"Trend block 3: string 1", 1, "3", "Trend String 1", true},
        {"Trend block 9: no string", 1, "9", "", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        View->SetID(c.System == 0 ? Seed().East : Trend().Site);
        // Each key runs the search: what the digits before the last found stays.
        const QString typed = QString::fromLatin1(c.Typed);
        edit.clear();
        QTest::keyClicks(&edit, typed.left(typed.size() - 1));
        const std::string before = View->ComboMonoblockOptionsString->currentText().toStdString();
        QTest::keyClicks(&edit, typed.right(1));
        const QColor background = edit.palette().color(QPalette::Base);
        EXPECT_EQ(background, c.Found ? QColor(Qt::white) : QColor(255, 225, 225));
        EXPECT_EQ(View->ComboMonoblockOptionsString->currentText().toStdString(), c.Found ? c.String : before);
        if (c.Found) {
            const QListWidgetItem *current = View->ListboxMonoblockOptionsMonoblocks->currentItem();
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(current->text().toStdString(), c.Typed);
            EXPECT_TRUE(current->isSelected());
            EXPECT_EQ(current->checkState(), Qt::Unchecked);
        }
    }
    // Only digits reach the edit.
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("a7b"));
    EXPECT_EQ(edit.text().toStdString(), "7");
}

// ---- Outputs ----

namespace {

fs::path Golden(const char *name)
{
    return fs::path(std::getenv("VELTO_SOURCE_DIR")) / "client/views/tests/golden" / name;
}

} // namespace

// The golden block's three fixed days from the toolbar: the table as CSV,
// every field quoted and the quotes inside the input's name doubled; a file
// that cannot be written shows the error; the chart chosen by the dialog
// when both charts hold traces, a cancelled choice saving nothing.
TEST_F(TrendView, SaveToFileWritesTheChosenChartsTableAsTheGoldenFile)
{
    const fs::path folder = DocumentsFolder();
    fs::create_directories(folder);
    ShowBlocks(BlockVoltage, {});
    SelectString(trend::String);
    CheckBlocks({7});
    View->DateSelect->SetFromDate(TDateTime(trend::GoldenFirst.Value - 1));
    View->DateSelect->SetToDate(TDateTime(trend::GoldenFirst.Value + trend::GoldenDays));
    View->ButtonAdd1->click();
    ASSERT_EQ(Traces(1).Count(), 1);

    // Only chart 1 holds a trace: the toolbar saves it without asking.
    Dialogs->AnswerFile((folder / "golden.csv").string());
    ASSERT_TRUE(Enabled(*View->anSaveData));
    View->ButtonSaveData->click();
    EXPECT_EQ(FileText(folder / "golden.csv"), FileText(Golden("TrendViewTable.csv")));
    EXPECT_TRUE(View->ButtonSaveData->isEnabled());

    // Both hold traces: the dialog chooses chart 2, then is cancelled.
    PlotBlock5(2);
    bool asked = false;
    OnNextModal([&](QWidget &modal) {
        asked = true;
        auto &select = dynamic_cast<TGraphSelect &>(modal);
        select.ComboBoxChartNumber->setCurrentIndex(1);
        select.Button1->click();
    });
    Dialogs->AnswerFile((folder / "chart2").string());
    View->ButtonSaveData->click();
    EXPECT_TRUE(asked);
    const std::string chart2 = FileText(folder / "chart2.csv");
    EXPECT_EQ(chart2.substr(0, chart2.find("\r\n")),
              "\"Date\",\"" + std::string("Rack \"\"B\"\", Block 5 Voltage") + "\"");
    const std::size_t shown = Dialogs->Shown().size();
    OnNextModal([](QWidget &modal) { dynamic_cast<TGraphSelect &>(modal).ButtonCancel->click(); });
    View->ButtonSaveData->click();
    EXPECT_EQ(Dialogs->Shown().size(), shown);

    // Each chart's popup menu saves its own chart without asking.
    Dialogs->AnswerFile((folder / "menu1.csv").string());
    View->LTermChart1->SaveToFileAction->trigger();
    EXPECT_EQ(FileText(folder / "menu1.csv"), FileText(Golden("TrendViewTable.csv")));
    Dialogs->AnswerFile((folder / "menu2.csv").string());
    View->LTermChart2->SaveToFileAction->trigger();
    EXPECT_EQ(FileText(folder / "menu2.csv"), chart2);

    // A file that cannot be written: the error box, the earlier file kept.
    Dialogs->AnswerFile((folder / "missing" / "x.csv").string());
    View->LTermChart1->SaveToFileAction->trigger();
    ASSERT_FALSE(Dialogs->Messages().empty());
    EXPECT_EQ(Dialogs->Messages().back().rfind("Unable to save file.\n", 0), 0U) << Dialogs->Messages().back();
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

// "View Report" writes "Trend Report - <time>.pdf" straight to PDF and
// through the archive and its conversion, the chart of the popup menu
// printed even when the other holds traces; a failed conversion ends the
// action with its error and leaves no file.
TEST_F(TrendView, ViewReportPrintsTheChosenChartThroughBothRoutes)
{
    PlotBlock5(1);
    PlotBlock5(2);
    PlotBlock5(2, Ohmic);
    ASSERT_EQ(Traces(2).Count(), 2);
    const TVeltoClientIniConsts saved = VeltoClientIniConsts();
    for (const bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "archive route" : "direct");
        fs::remove_all(DocumentsFolder());
        TVeltoClientIniConsts settings = saved;
        settings.UnicodeDefault = unicode;
        SetVeltoClientIniConsts(settings);
        const std::size_t opened = Dialogs->Opened().size();
        View->LTermChart2->ViewReportAction->trigger();
        ASSERT_EQ(Dialogs->Opened().size(), opened + 1);
        const fs::path pdf(Dialogs->Opened().back());
        EXPECT_EQ(pdf.parent_path(), DocumentsFolder());
        EXPECT_TRUE(std::regex_match(pdf.filename().string(), std::regex(R"(Trend Report - \d\d\.\d\d\.\d\d\.pdf)")))
            << pdf.filename();
        ASSERT_TRUE(fs::exists(pdf));
        const std::string text = PdfText(pdf);
        EXPECT_NE(text.find("Trend Measurements"), std::string::npos);
        // One legend row per trace of chart 2: its two inputs, once each.
        for (const TGraphDetailRef *trace : Traces(2).Records()) {
            const std::string &input = trace->DataSourceDescription();
            std::size_t count = 0;
            for (std::size_t at = text.find(input); at != std::string::npos; at = text.find(input, at + 1))
                ++count;
            EXPECT_EQ(count, 1U) << input;
        }
        for (const fs::directory_entry &entry : fs::directory_iterator(DocumentsFolder()))
            EXPECT_EQ(entry.path().extension(), ".pdf") << entry.path();
        EXPECT_TRUE(Dialogs->Messages().empty()) << testing::PrintToString(Dialogs->Messages());
    }

    // The conversion library gone: the action ends with the conversion's
    // error, no file is left and nothing is opened.
    TVeltoClientIniConsts settings = saved;
    settings.UnicodeDefault = true;
    SetVeltoClientIniConsts(settings);
    fs::remove_all(DocumentsFolder());
    const fs::path library = ProgramFolder() / reports::ConversionLibraryName;
    const fs::path hidden = ProgramFolder() / "hidden.so";
    fs::rename(library, hidden);
    const std::size_t opened = Dialogs->Opened().size();
    View->LTermChart1->ViewReportAction->trigger();
    fs::rename(hidden, library);
    SetVeltoClientIniConsts(saved);
    ASSERT_FALSE(Dialogs->Messages().empty());
    EXPECT_NE(Dialogs->Messages().back().find("Missing DLL file"), std::string::npos) << Dialogs->Messages().back();
    EXPECT_EQ(Dialogs->Opened().size(), opened);
    EXPECT_TRUE(!fs::exists(DocumentsFolder()) || fs::is_empty(DocumentsFolder()));

    // Cancelled from the toolbar with both charts holding traces: nothing.
    OnNextModal([](QWidget &modal) { dynamic_cast<TGraphSelect &>(modal).ButtonCancel->click(); });
    View->ButtonPrintGraph->click();
    EXPECT_EQ(Dialogs->Opened().size(), opened);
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

// "Save to File" (601) and "View Report" (602) follow the logged-in level,
// and only while a chart holds a trace.
TEST_F(TrendView, TheOutputActionsFollowTheLoggedInLevel)
{
    const std::unique_ptr<TCvUser> guest = TCvUser::Create();
    ServerCalls().GetUser(World().Guest().UserID, *guest);
    const int level = guest->GetAccessLevel();
    const struct TCase {
        bool Save, Report;
    } cases[] = {{false, true}, {true, false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "save " << c.Save << ", report " << c.Report);
        View.reset();
        LogInAs(World().Admin());
        SetLevelRight(level, ACTION_TREND_SAVE_DATA, c.Save);
        SetLevelRight(level, ACTION_TREND_PRINT_GRAPH, c.Report);
        LogInAs(World().Guest());
        NewView();
        EXPECT_EQ(View->anSaveData->ActionID(), 601);
        EXPECT_EQ(View->anPrintGraph->ActionID(), 602);
        EXPECT_FALSE(Enabled(*View->anSaveData));
        EXPECT_FALSE(Enabled(*View->anPrintGraph));
        PlotBlock5(1);
        ASSERT_EQ(Traces(1).Count(), 1);
        UpdateSecureActions(*View);
        EXPECT_EQ(View->anSaveData->isEnabled(), c.Save);
        EXPECT_EQ(View->ButtonSaveData->isEnabled(), c.Save);
        EXPECT_EQ(View->anPrintGraph->isEnabled(), c.Report);
        EXPECT_EQ(View->ButtonPrintGraph->isEnabled(), c.Report);
    }
    View.reset();
    LogInAs(World().Admin());
    SetLevelRight(level, ACTION_TREND_SAVE_DATA, true);
    SetLevelRight(level, ACTION_TREND_PRINT_GRAPH, true);
}

// ---- The page as the operator sees it ----

TEST_F(TrendView, ScreenshotWithTracesOnBothChartsAndLimitsShown)
{
    const TDateTime now = Now();
    View->ShowDataFromParams(Link(Trend().Site, trend::String, trend::Block, 3, BlockVoltage, now - 30.0, now));
    PlotBlock5(1, Ohmic);
    View->LTermChart1->SelectLegendRow(0);
    View->LTermChart1->ShowLimits();
    View->DateSelect->Initialize(2);
    PlotBlock5(2);
    View->LTermChart2->ShowPointsBox->click();
    View->LTermChart2->SelectLegendRow(0);
    View->LTermChart2->ShowLimitsBox->click();
    ASSERT_EQ(View->LTermChart2->MaxLimit()->data()->size(), 2);
    ASSERT_EQ(View->LTermChart1->MaxLimit()->data()->size(), 2);
    for (int pass = 0; pass < 20; ++pass)
        QCoreApplication::processEvents();
    SaveWindowShot(*View, "trend-view");
    View->LTermChart1->Pages->setCurrentWidget(View->LTermChart1->TablePage);
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    SaveWindowShot(*View, "trend-view-table");
}
