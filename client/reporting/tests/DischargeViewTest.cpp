/*
 * Checks the discharge report's page in the new-report wizard, from the pure helpers for durations
 * and limits up to the finished request. The view tests drive real widgets in a fixed order: open
 * the page, choose a system, search for events, click a row, and then generate, because every
 * later step needs what the former one loaded. What comes out is compared with golden parameter
 * texts, chart point counts, scripted dialog messages and files in the daemon's data folder.
 * Several tests change that folder, so they restore or clean up what they touch.
 */
#include "client/reporting/tests/RequestViewWorld.h"

#include "KroShare/uKroItemAccessPool.h"
#include "client/foundation/uCvFloatSpinEdit.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/reporting/tests/CommaLocale.h"
#include "client/reporting/uFalwickView_new.h"
#include "model/uPersistedClasses.h"
#include "qtplatform/tests/WindowShot.h"
#include "reports/uChartHelper.h"
#include "testing/uTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QHeaderView>
#include <QTreeWidget>

#include <qcustomplot.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;

namespace {

// Number of points in each graph, in the chart's own graph order, so that one comparison covers
// both the number of lines and the length of every line.
std::vector<int> Counts(const QCustomPlot &chart)
{
    std::vector<int> counts;
    for (int i = 0; i < chart.graphCount(); ++i)
        counts.push_back(chart.graph(i)->dataCount());
    return counts;
}

} // namespace

// The times a discharge may be trimmed to, 4 s apart: at most an hour from
// the earliest sample and up to the latest.
TEST(DischargeDurationLists, FollowTheSpanOfTheSamples)
{
    const TDateTime earliest = EncodeDateTime(2024, 3, 15, 10, 0, 0, 0);
    // The milliseconds are separate so that a case can end just short of a whole second.
    const auto after = [&](int seconds, int ms = 0) { return earliest + seconds * OneSecond + ms * OneMillisecond; };
    // The last four numbers that are not counts would mislead if read as clock times: StartLast,
    // EndFirst and EndLast are seconds from the earliest sample.
    struct TCase {
        const char *Name;
        TDateTime Latest;
        std::size_t StartCount;
        int StartLast;
        std::size_t EndCount;
        int EndFirst;
        int EndLast;
    };
    // Start times count up from the earliest sample and stop after 3600 s, so a long discharge
    // gives 3600 / 4 + 1 = 901 entries. Beyond an hour the end times are anchored at the latest
    // sample: 5999 - 3600 = 2399 is the first, and 5999 is kept although it is no multiple of 4.
    // Up to an hour both lists count from 0, so a span of 1002 s ends at 1000. A span of 7.999 s
    // gives 0 and 4; rounding it up to 8 would wrongly add a third entry.
    const TCase cases[] = {
        {"the seeded discharge", after(5999), 901, 3600, 901, 2399, 5999},
        {"two hours", after(7200), 901, 3600, 901, 3600, 7200},
        {"one hour", after(3600), 901, 3600, 901, 0, 3600},
        {"under an hour", after(1000), 251, 1000, 251, 0, 1000},
        {"under an hour, off the step", after(1002), 251, 1000, 251, 0, 1000},
        {"a millisecond short of a step", after(7, 999), 2, 4, 2, 0, 4},
        {"one sample", earliest, 1, 0, 1, 0, 0},
        {"no samples", EncodeDate(100, 1, 1), 0, 0, 0, 0, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TDischargeDurationLists lists = DischargeDurationLists(earliest, c.Latest);
        ASSERT_EQ(lists.Start.size(), c.StartCount);
        ASSERT_EQ(lists.End.size(), c.EndCount);
        // Empty lists have no first or last element to read; calling front() or back() on them
        // would be undefined.
        if (c.StartCount == 0)
            continue;
        EXPECT_EQ(lists.Start.front(), 0);
        EXPECT_EQ(lists.Start.back(), c.StartLast);
        EXPECT_EQ(lists.End.front(), c.EndFirst);
        EXPECT_EQ(lists.End.back(), c.EndLast);
        // Neighbours are compared pair by pair, since the right size, first and last value could
        // still hide an uneven step between them.
        for (const std::vector<int> *list : {&lists.Start, &lists.End})
            for (std::size_t i = 1; i < list->size(); ++i)
                ASSERT_EQ((*list)[i] - (*list)[i - 1], 4) << i;
        // With an hour or less the two lists must be equal element by element. The seeded
        // discharge is longer, so its lists differ: 0 to 3600 against 2399 to 5999.
        if (c.Latest - earliest <= 3600 * OneSecond) {
            EXPECT_EQ(lists.Start, lists.End);
        }
    }
}

// Custom limits reach the report program in thousandths, halves to even.
TEST(DischargeLimitValue, IsTheValueInThousandths)
{
    // Values such as 0.0625 and 0.1875 are exact in binary, so they make true ties: 62.5 goes down
    // to the even 62, 187.5 goes up to the even 188. Rounding halves away from zero would give 63
    // for the first. The negative values mirror this.
    const std::pair<double, long long> cases[] = {{1.5, 1500},     {30, 30000},   {15, 15000},   {0, 0},
                                                  {-2.5, -2500},   {54.25, 54250}, {0.0625, 62}, {0.1875, 188},
                                                  {-0.0625, -62}, {-0.1875, -188}};
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(DischargeLimitValue(value), expected) << value;
}

TEST(DischargeDurationText, IsHoursMinutesSeconds)
{
    // 6002 s is 3600 + 40 * 60 + 2, hence 01:40:02. A negative duration carries one sign in front
    // of the whole text, not one on a part: -64 is -00:01:04.
    const std::pair<int, const char *> cases[] = {
        {0, "00:00:00"}, {6002, "01:40:02"}, {3600, "01:00:00"}, {59, "00:00:59"}, {-64, "-00:01:04"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(DurationText(seconds), text) << seconds;
}

// Steps shared by the view tests. The helpers take the view or wizard as an argument and keep no
// state, so a test may open several wizards one after the other.
class DischargeView : public RequestViewWorld {
protected:
    // Triggering the action is what brings the page up, so it comes before the view is fetched.
    // The cast is unchecked and relies on the wizard giving a TFalwickView for rtFalwick.
    static TFalwickView &Open(TfrmNewReport &wizard)
    {
        wizard.ReportAction(rtFalwick)->trigger();
        return static_cast<TFalwickView &>(*wizard.View(rtFalwick));
    }
    // Plant's events of March 2024.
    static void SearchMarch(TFalwickView &view)
    {
        view.dsRange->SetFromDate(EncodeDate(2024, 3, 1));
        view.dsRange->SetToDate(EncodeDate(2024, 3, 31));
        QTest::mouseClick(view.bnSearchEvents, Qt::LeftButton);
    }
    // The item's rectangle is in viewport coordinates, so the click goes to the viewport and not
    // to the tree itself. The assertion leaves just this helper when the row is missing; the
    // calling test goes on and has to notice by its own checks.
    static void ClickRow(TFalwickView &view, int row)
    {
        QTreeWidgetItem *item = view.tvEvents->topLevelItem(row);
        ASSERT_TRUE(item);
        QTest::mouseClick(view.tvEvents->viewport(), Qt::LeftButton, {},
                          view.tvEvents->visualItemRect(item).center());
    }
    // Plant chosen, its March discharge found and chosen, the remembered
    // check boxes as they start.
    TFalwickView &EventChosen(TfrmNewReport &wizard)
    {
        TFalwickView &view = Open(wizard);
        Choose(view, "Plant");
        SearchMarch(view);
        ClickRow(view, 0);
        // Setting these four here keeps a test from depending on what an earlier one left behind;
        // the FalwickCustom.ini case changes every one of them.
        view.cbSortByString->setChecked(true);
        view.cbChartAlarms->setChecked(false);
        view.cbAutoscale->setChecked(true);
        view.cbTemperature->setCurrentIndex(0);
        return view;
    }
    static void SetValue(TCvFloatSpinEdit &edit, const QString &text)
    {
        // Typed: a field keeps the text as typed, decimals and all.
        edit.selectAll();
        // The keys replace the selected text. They go through the field's own key handling, which
        // setting the value from code would bypass, and the check below catches a character the
        // field refused or reformatted.
        QTest::keyClicks(&edit, text);
        ASSERT_EQ(edit.text(), text);
    }

    // The daemon's report-data folder.
    static fs::path DataFolder() { return World().Daemon().Home() / "Data"; }
};

// The strings of the chosen system, the event of both strings found, its
// string currents loaded: the duration lists, their defaults and both
// charts as the seeded discharge gives them.
TEST_F(DischargeView, ChosenEventFillsTheDurationListsAndCharts)
{
    const auto wizard = Wizard();
    TFalwickView &view = Open(*wizard);
    EXPECT_EQ(view.cbSites->currentText(), "Select System...");
    EXPECT_EQ(view.GetTitle(), "Discharge Report");
    Choose(view, "Plant");
    ASSERT_EQ(view.lbStrings->count(), 2);
    EXPECT_EQ(view.lbStrings->item(0)->text(), "Alpha Bank (1)");
    EXPECT_EQ(view.lbStrings->item(1)->text(), "Beta Bank (2)");
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(view.lbStrings->item(row)->checkState(), Qt::Checked);

    SearchMarch(view);
    // The discharges of both strings are gathered into one row, whose second column lists the
    // string numbers.
    ASSERT_EQ(view.tvEvents->topLevelItemCount(), 1);
    QTreeWidgetItem *row = view.tvEvents->topLevelItem(0);
    EXPECT_EQ(row->text(0), "15/03/2024 10:00:00");
    EXPECT_EQ(row->text(1), "1,2");
    EXPECT_EQ(row->text(2), "");

    ClickRow(view, 0);
    EXPECT_TRUE(SameMoment(view.EarliestTime(), plant::Discharge1));
    // The end comes from the second string's discharge. Its last sample lies one step fewer than
    // the number of samples after its first, hence the - 1.
    const TDateTime latest = plant::Discharge2 + (plant::DischargeSamples - 1) * plant::SampleStep;
    EXPECT_TRUE(SameMoment(view.LatestTime(), latest));
    // Row 900 of the start times is 900 * 4 = 3600 s after 10:00:00. Row 0 of the end times is
    // 2399 s in, which is 39:59 past ten.
    ASSERT_EQ(view.lbStartTimes->count(), 901);
    ASSERT_EQ(view.lbEndTimes->count(), 901);
    EXPECT_EQ(view.lbStartTimes->item(0)->text(), "10:00:00");
    EXPECT_EQ(view.lbStartTimes->item(900)->text(), "11:00:00");
    EXPECT_EQ(view.lbEndTimes->item(0)->text(), "10:39:59");
    EXPECT_EQ(view.lbEndTimes->item(900)->text(), "11:39:59");
    // Until the user picks other rows the whole span is chosen, from the first start time to the
    // last end time: 5999 s, or 01:39:59.
    EXPECT_EQ(view.StartOffset(), 0);
    EXPECT_EQ(view.EndOffset(), 5999);
    EXPECT_EQ(view.lbDuration->text(), "Duration: 01:39:59");

    // One grey line per string: from the start up to 184 s in, and from
    // 200 s before the end.
    EXPECT_EQ(Counts(*view.chStart), (std::vector<int>{46, 46}));
    EXPECT_EQ(Counts(*view.chEnd), (std::vector<int>{50, 51}));
    for (QCustomPlot *chart : {view.chStart, view.chEnd}) {
        EXPECT_EQ(chart->yAxis->range().lower, -50.0);
        EXPECT_EQ(chart->yAxis->range().upper, 0.0);
        EXPECT_EQ(chart->yAxis->label(), "String Current(A)");
        EXPECT_EQ(chart->itemCount(), 1);
        EXPECT_EQ(chart->graph(0)->pen().color(), QColor(0x80, 0x80, 0x80));
    }
    // The chart's single item is the marker line at the chosen time. It is compared through
    // ChartTimeKey, so both sides use the chart's own time scale.
    EXPECT_EQ(static_cast<QCPItemLine *>(view.chStart->item(0))->start->coords().x(),
              reports::ChartTimeKey(plant::Discharge1));
    EXPECT_EQ(static_cast<QCPItemLine *>(view.chEnd->item(0))->start->coords().x(), reports::ChartTimeKey(latest));

    // A later start and an earlier end move the markers and the charts.
    view.lbStartTimes->setCurrentRow(150);
    // Row 150 of the start times lies 150 * 4 = 600 s in.
    EXPECT_EQ(view.StartOffset(), 600);
    EXPECT_EQ(Counts(*view.chStart), (std::vector<int>{151, 151}));
    // Row 0 is the earliest end offered, 2399 s. The end chart now opens 20 s before it, at 2379
    // s, instead of at 5799 s. That adds 3420 s, or 855 samples 4 s apart, which takes the lines
    // from 50 and 51 points to 905 and 906.
    view.lbEndTimes->setCurrentRow(0);
    EXPECT_EQ(view.EndOffset(), 2399);
    // The duration is the end offset less the start offset: 2399 - 600 = 1799 s.
    EXPECT_EQ(view.lbDuration->text(), "Duration: 00:29:59");
    // From 20 s before the end chosen, to the last sample.
    EXPECT_EQ(Counts(*view.chEnd), (std::vector<int>{905, 906}));
    EXPECT_TRUE(SameMoment(view.EndTime(), plant::Discharge1 + 2399 * OneSecond));

    // The pictures: the event chosen, both charts drawn, the options with
    // custom threshold and limits.
    wizard->UpdateCommands();
    // Pending events run first so that the layout has settled before the group's position is read.
    // The page then scrolls to 6 pixels above the group, or to the top when none is given.
    const auto shoot = [&](QWidget *top, const char *name) {
        QApplication::processEvents();
        view.sbBody->verticalScrollBar()->setValue(top ? top->y() - 6 : 0);
        SaveWindowShot(*wizard, name);
    };
    shoot(nullptr, "NewReportDischargeEvent");
    view.rbConfigure->setChecked(true);
    shoot(view.gbDuration, "NewReportDischarge");
    view.rbAutomatic->setChecked(true);
    view.rbCustomThreshold->setChecked(true);
    view.rbCustomLimits->setChecked(true);
    shoot(view.gbOptions, "NewReportDischargeOptions");
    view.sbBody->verticalScrollBar()->setValue(view.sbBody->verticalScrollBar()->maximum());
    SaveWindowShot(*wizard, "NewReportDischargeFormatting");
}

// A request needs a checked string, a chosen row and the events of the
// last search: changing the strings discards them, the rows stay blank.
TEST_F(DischargeView, RequestNeedsAStringAnEventAndTheSearch)
{
    const auto wizard = Wizard();
    TFalwickView &view = Open(*wizard);
    struct TStep {
        const char *Name;
        std::function<void()> Act;
        bool CanRun;
        int Rows;
        const char *FirstRowStrings;
    };
    // The steps build on one another, so their order matters. Unchecking a string keeps the row
    // but blanks its strings and blocks the request. Checking string 2 again does not bring the
    // event back; that takes a new search and a new click. Choosing another system clears the
    // rows.
    const TStep steps[] = {
        {"no system", [] {}, false, 0, nullptr},
        {"Plant chosen", [&] { Choose(view, "Plant"); }, false, 0, nullptr},
        {"events found", [&] { SearchMarch(view); }, false, 1, "1,2"},
        {"an event chosen", [&] { ClickRow(view, 0); }, true, 1, "1,2"},
        {"string 1 unchecked", [&] { view.lbStrings->item(0)->setCheckState(Qt::Unchecked); }, false, 1, ""},
        {"searched again", [&] { SearchMarch(view); }, false, 1, "2"},
        {"its event chosen", [&] { ClickRow(view, 0); }, true, 1, "2"},
        {"no string checked", [&] { view.lbStrings->item(1)->setCheckState(Qt::Unchecked); }, false, 1, ""},
        {"string 2 checked again", [&] { view.lbStrings->item(1)->setCheckState(Qt::Checked); }, false, 1, ""},
        {"another system", [&] { Choose(view, "North"); }, false, 0, nullptr},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.Name);
        step.Act();
        EXPECT_EQ(view.GetCanRunReport(), step.CanRun);
        // The button is checked after an explicit update, so that both the view's answer and what
        // the wizard makes of it are covered at every step.
        wizard->UpdateCommands();
        EXPECT_EQ(wizard->bnGenerate->isEnabled(), step.CanRun);
        ASSERT_EQ(view.tvEvents->topLevelItemCount(), step.Rows);
        // A null text marks the steps that expect no rows, where there is no first item to read.
        if (step.FirstRowStrings) {
            EXPECT_EQ(view.tvEvents->topLevelItem(0)->text(1), step.FirstRowStrings);
        }
    }

    // Without an event the item carries the report type alone.
    const auto item = TReportItem::Create();
    view.SetReportItem(*item);
    EXPECT_EQ(item->GetReportType(), rtFalwick);
    EXPECT_EQ(item->GetParameters(), "");
    EXPECT_EQ(item->GetFilename(), "");
}

// The requests as the report program reads them: with the automatic
// duration and the monitor's limits, and trimmed by hand with custom limits,
// threshold and presentation.
TEST_F(DischargeView, RequestsCarryTheGoldenParameterTexts)
{
    ASSERT_EQ(FPlant.Site, 4) << "the golden files name Plant by this key";
    struct TCase {
        const char *Golden;
        std::function<void(TFalwickView &)> Choose;
        const char *Filename;
    };
    const TCase cases[] = {
        {"Falwick.ini", [](TFalwickView &) {}, "Discharge - Plant - Strings 1_2 - 15-03-2024 10.00.00 - DR"},
        {"FalwickCustom.ini",
         [](TFalwickView &view) {
             view.rbConfigure->setChecked(true);
             // Row 15 of the start times is 60 s in. Row 600 of the end times counts from 2399 s,
             // so it stands for 2399 + 2400 = 4799 s.
             view.lbStartTimes->setCurrentRow(15);
             view.lbEndTimes->setCurrentRow(600);
             view.rbCustomLimits->setChecked(true);
             SetValue(*view.edMBVoltageMin, "1.5");
             SetValue(*view.edMBTemperatureMax, "35");
             SetValue(*view.edStringVoltageMin, "48");
             SetValue(*view.edStringCurrentMax, "-2.5");
             SetValue(*view.edAmbientTemperatureMin, "10");
             // This value is a rounding tie: 0.0625 is 62.5 thousandths and goes to the even 62.
             SetValue(*view.edAmbientTemperatureMax, "0.0625");
             // The threshold group is hidden while the duration is set by hand, so this case also
             // covers a threshold entered in that state.
             view.rbCustomThreshold->setChecked(true);
             SetValue(*view.edThreshold, "2.75");
             view.cbChartAlarms->setChecked(true);
             view.cbSortByString->setChecked(false);
             view.cbAutoscale->setChecked(false);
             view.cbTemperature->setCurrentText("Fahrenheit");
             // No such file is needed: the request is expected to succeed with this path, with CSV
             // chosen on the next line, a format for which the field is disabled.
             view.edPreDischargeData->setText("/nonexistent/Plant before.dat");
             view.cbFormat->setCurrentText("CSV");
         },
         "Discharge - Plant - Strings 1_2 - 15-03-2024 10.00.00 - DR"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Golden);
        const auto wizard = Wizard();
        TFalwickView &view = EventChosen(*wizard);
        // The case's choices come after the event is chosen, because the duration lists it picks
        // rows from are filled by that click.
        c.Choose(view);
        AddGoldenNote(view);
        const auto item = Request(*wizard);
        ASSERT_TRUE(item);
        ExpectGoldenItem(*item, rtFalwick, c.Golden, plant::Discharge1, plant::Discharge1, FPlant.Site);
        // The event row shows 1,2 and 15/03/2024 10:00:00; the file name must spell these without
        // commas, slashes or colons.
        EXPECT_EQ(item->GetFilename(), c.Filename);
        EXPECT_TRUE(Requested->ReportRequestedByClient(item->GetReportItemID()));
    }
}

// The threshold and the limits keep "." under a comma locale.
TEST_F(DischargeView, NumbersKeepTheirPointUnderACommaLocale)
{
    const auto wizard = Wizard();
    TFalwickView &view = EventChosen(*wizard);
    // The locale changes after the event is chosen, so what runs under it is the typing of the
    // values and the building of the parameter text.
    const TCommaLocale comma;
    if (!comma.Available())
        GTEST_SKIP() << "no de_DE locale on this machine";
    view.rbCustomThreshold->setChecked(true);
    SetValue(*view.edThreshold, "2.5");
    view.rbCustomLimits->setChecked(true);
    SetValue(*view.edMBVoltageMin, "1.5");
    const auto item = Request(*wizard);
    ASSERT_TRUE(item);
    const std::string text = item->GetParameters();
    // The line ends on both sides pin the whole line, so that 2.50 or a longer key with the same
    // ending would not match. The threshold goes out as a decimal, while the limits go out in
    // thousandths: 1.5 becomes 1500. The ambient maximum of 30000 was not typed here; it shows
    // that an untouched limit is sent with the field's own value.
    EXPECT_NE(text.find("\r\nCustomThreshold=2.5\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nMB Voltage Min=1500\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nAmbient Temperature Max=30000\r\n"), std::string::npos) << text;
}

// The groups' heights follow the duration, threshold and limit choices;
// the presentation options and the data file need PDF.
TEST_F(DischargeView, LayoutFollowsTheChoices)
{
    const auto wizard = Wizard();
    TFalwickView &view = Open(*wizard);
    struct TCase {
        bool Automatic, CustomThreshold, CustomLimits;
        int Duration, Threshold, Limits;
    };
    // All cases run on one view, so the moves between them count too. The last repeats the second
    // after a spell of manual duration and proves that the hidden threshold group gets its 172
    // pixels back.
    const TCase cases[] = {
        {true, false, false, 85, 80, 82},   {true, true, false, 85, 172, 82}, {true, false, true, 85, 80, 225},
        {true, true, true, 85, 172, 225},   {false, true, true, 580, 0, 225}, {false, false, false, 580, 0, 82},
        {false, true, false, 580, 0, 82},   {true, true, false, 85, 172, 82},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        (c.Automatic ? view.rbAutomatic : view.rbConfigure)->setChecked(true);
        (c.CustomThreshold ? view.rbCustomThreshold : view.rbMonitorThreshold)->setChecked(true);
        (c.CustomLimits ? view.rbCustomLimits : view.rbMonitorLimits)->setChecked(true);
        EXPECT_EQ(view.gbDuration->height(), c.Duration);
        EXPECT_EQ(view.pnManual->isVisibleTo(&view), !c.Automatic);
        EXPECT_EQ(view.gbThreshold->isVisibleTo(&view), c.Automatic);
        EXPECT_EQ(view.gbThreshold->height(), c.Threshold);
        EXPECT_EQ(view.gbLimits->height(), c.Limits);
        // A hidden threshold group must add nothing, so the manual cases count it as 0. For the
        // first case the groups give 80 + 82, plus the formatting group and 52 for the rest.
        const int inner = c.Threshold + c.Limits + view.gbFormatting->height() + 52;
        EXPECT_EQ(view.pnOptionsInner->height(), inner);
        EXPECT_EQ(view.gbOptions->height(), view.pnOptionsTop->sizeHint().height() + inner + 24);
    }
    // CSV comes first, so the second pass shows that the controls are enabled again and not merely
    // left enabled.
    for (const bool pdf : {false, true}) {
        view.cbFormat->setCurrentText(pdf ? "PDF" : "CSV");
        // The list's type is spelled out because the controls are of different widget classes,
        // from which no common type would be deduced.
        for (QWidget *control : std::initializer_list<QWidget *>{view.cbChartAlarms, view.cbSortByString,
                                                                 view.cbAutoscale, view.edPreDischargeData,
                                                                 view.bnPreDischargeData})
            EXPECT_EQ(control->isEnabled(), pdf) << control->objectName().toStdString();
    }
}

// The pre-discharge data file chosen in the file dialog reaches the
// server's report-data folder under its bare name, its lines ended CR LF.
TEST_F(DischargeView, PreDischargeDataIsUploadedWithTheRequest)
{
    const TTempFolder folder;
    const fs::path file = fs::path(folder.Path()) / "Plant before discharge.dat";
    // The text mixes a bare LF, a CR LF, a bare CR and a last line without an ending. The upload
    // must give each line one CR LF, neither doubling the existing one nor leaving the last line
    // open.
    WriteWholeFile(file, "Block,Voltage\n1,12.7\r\n2,12.6\r3,12.5");
    const fs::path uploaded = DataFolder() / file.filename();
    // A copy left by an earlier run would otherwise let the test pass without any upload.
    fs::remove(uploaded);

    const auto wizard = Wizard();
    TFalwickView &view = EventChosen(*wizard);
    // The answer is set before the click because the dialog is asked for while the click is being
    // handled.
    Dialogs->AnswerFile(file.string());
    QTest::mouseClick(view.bnPreDischargeData, Qt::LeftButton);
    ASSERT_EQ(view.edPreDischargeData->text().toStdString(), file.string());
    const std::vector<TScriptedDialogs::TShown> shown = Dialogs->Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Kind, TScriptedDialogs::TKind::OpenFile);
    Dialogs->Clear();

    const auto item = Request(*wizard);
    ASSERT_TRUE(item);
    // The parameters keep the full path as chosen, while the uploaded copy goes by the file name
    // alone.
    EXPECT_NE(item->GetParameters().find("\r\nPreDischargeData=" + file.string() + "\r\n"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(uploaded), "Block,Voltage\r\n1,12.7\r\n2,12.6\r\n3,12.5\r\n");
    fs::remove(uploaded);
}

// An upload the server refuses, by an error reply or by the failure flag of
// its answer, stops the request with the server's text: nothing is saved
// or registered, the wizard stays open.
TEST_F(DischargeView, RefusedUploadStopsTheRequest)
{
    const TTempFolder folder;
    const fs::path file = fs::path(folder.Path()) / "Plant refused.dat";
    WriteWholeFile(file, "1,12.7\n");
    const fs::path data = DataFolder();
    // The spare name is next to the data folder, so that renaming stays within one parent folder
    // and can simply be turned back.
    const fs::path kept = data.string() + ".kept";
    struct TCase {
        const char *Name;
        // Makes the server refuse; the folder is restored after.
        std::function<void()> Refuse;
        std::string Message;
    };
    // Both ways leave the original contents under the spare name, so one restore serves both. The
    // first moves the folder away and puts a file in its place; the second copies it and creates a
    // folder where the uploaded file should go, with another inside so that it is not empty.
    const TCase cases[] = {
        {"the folder a plain file",
         [&] {
             fs::rename(data, kept);
             WriteWholeFile(data, "not a folder");
         },
         "File " + (data / file.filename()).string() + " cannot be created"},
        {"the file a folder",
         [&] {
             fs::copy(data, kept, fs::copy_options::recursive);
             fs::create_directories(data / file.filename() / "inside");
         },
         "Writing " + (data / file.filename()).string() + " failed: Is a directory"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto wizard = Wizard();
        TFalwickView &view = EventChosen(*wizard);
        view.edPreDischargeData->setText(QString::fromStdString(file.string()));
        const int items = ServerItemCount();
        // Clearing the log after the event is chosen leaves just the messages of the refused
        // request to be counted.
        Dialogs->Clear();
        c.Refuse();
        wizard->UpdateCommands();
        QTest::mouseClick(wizard->bnGenerate, Qt::LeftButton);
        // The restore comes right after the click and before any check, so that a failed check
        // cannot leave the daemon without its folder. Removing everything at that path works for
        // the plain file as well as for the folder.
        fs::remove_all(data);
        fs::rename(kept, data);

        const std::vector<std::string> messages = Dialogs->Messages();
        EXPECT_EQ(messages.size(), 1u);
        // The count above is a check that lets the test go on, so an empty list must be guarded
        // against before its first message is read.
        if (!messages.empty()) {
            EXPECT_NE(messages[0].find(c.Message), std::string::npos) << messages[0];
        }
        EXPECT_EQ(ServerItemCount(), items);
        EXPECT_EQ(wizard->LastRequestedID(), 0);
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_EQ(RequestedMessages, 0);
    }
}

// A parameter text longer than a report item keeps, here by a long
// pre-discharge data path, is refused before anything is saved or
// uploaded: a cut text would hand the report program other choices.
TEST_F(DischargeView, OverlongParametersAreRefused)
{
    const TTempFolder folder;
    fs::path deep = folder.Path();
    // Five folder names of 200 characters, each with a separator, make 1005 characters, and the
    // file name adds 15. With the rest of the parameter text that passes 1024, while every single
    // name stays within the usual limit of 255.
    for (int level = 0; level < 5; ++level)
        deep /= std::string(200, static_cast<char>('a' + level));
    fs::create_directories(deep);
    const fs::path file = deep / "Plant long.dat";
    WriteWholeFile(file, "1,12.7\n");
    const fs::path uploaded = DataFolder() / file.filename();
    fs::remove(uploaded);

    const auto wizard = Wizard();
    TFalwickView &view = EventChosen(*wizard);
    view.edPreDischargeData->setText(QString::fromStdString(file.string()));
    const int items = ServerItemCount();
    Dialogs->Clear();
    wizard->UpdateCommands();
    QTest::mouseClick(wizard->bnGenerate, Qt::LeftButton);

    // The message must name the length of the full text, not of a cut one: the text for the
    // default choices plus the path, the one choice changed here.
    const std::size_t length = Golden("Falwick.ini").size() + file.string().size();
    const std::vector<std::string> messages = Dialogs->Messages();
    EXPECT_EQ(messages, std::vector<std::string>{"The report's parameters are " + std::to_string(length) +
                                                 " characters long; a report request holds at most 1024."});
    EXPECT_EQ(ServerItemCount(), items);
    EXPECT_EQ(wizard->LastRequestedID(), 0);
    EXPECT_FALSE(fs::exists(uploaded));
}

// A header click sorts the events by its column, each click turning the
// direction; the chosen event stays chosen, its data not reloaded.
TEST_F(DischargeView, HeaderClicksSortTheEvents)
{
    // A later discharge of string 1 alone, in this test's database only.
    const TDateTime later = EncodeDateTime(2024, 3, 20, 8, 0, 0, 0);
    std::vector<TReportSample> voltage, current;
    for (int k = 0; k < 10; ++k) {
        voltage.push_back({later + k * plant::SampleStep, 53.0F});
        current.push_back({later + k * plant::SampleStep, -30.0F});
    }
    {
        // Database access is opened for the seeding alone and closed before the wizard starts its
        // search.
        const TFbConnectionParams &params = World().Database().Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        TReportDatabase(World().Database())
            .AddDataHeaders({{.Input = FPlant.Strings[0].StringInput, .Start = later, .Samples = voltage},
                             {.Input = FPlant.Strings[0].CurrentInput, .Start = later, .Samples = current}});
        FinalizeDBAccess();
    }

    const auto wizard = Wizard();
    TFalwickView &view = Open(*wizard);
    Choose(view, "Plant");
    SearchMarch(view);
    const auto order = [&] {
        // The string numbers are enough to tell the two events apart: 1 is the later one, 1,2 the
        // seeded one.
        std::vector<std::string> rows;
        for (int row = 0; row < view.tvEvents->topLevelItemCount(); ++row)
            rows.push_back(view.tvEvents->topLevelItem(row)->text(1).toStdString());
        return rows;
    };
    using TOrder = std::vector<std::string>;
    ASSERT_EQ(order(), (TOrder{"1", "1,2"})) << "newest first";
    EXPECT_EQ(view.tvEvents->topLevelItem(0)->text(0), "20/03/2024 08:00:00");
    ClickRow(view, 1);
    EXPECT_TRUE(SameMoment(view.EarliestTime(), plant::Discharge1));
    // Row 10 is 40 s in. Loading the event again would put the start back to 0, so this offset
    // shows after each click whether a sort caused a reload.
    view.lbStartTimes->setCurrentRow(10);

    struct TClick {
        int Column;
        TOrder Order;
    };
    // The list starts newest first, so the first click on the date column turns it to oldest first
    // and the second turns it back. The strings column starts ascending, with 1 before 1,2. The
    // click on the last column leaves the order of the click before it.
    const TClick clicks[] = {
        {0, {"1,2", "1"}}, {0, {"1", "1,2"}}, {1, {"1", "1,2"}}, {1, {"1,2", "1"}}, {2, {"1,2", "1"}},
    };
    for (const TClick &click : clicks) {
        SCOPED_TRACE(&click - clicks);
        // The press lands 20 pixels into the section, clear of the edge where the header would
        // take it for a resize.
        QTest::mouseClick(view.tvEvents->header()->viewport(), Qt::LeftButton, {},
                          QPoint(view.tvEvents->header()->sectionViewportPosition(click.Column) + 20, 5));
        EXPECT_EQ(order(), click.Order);
        ASSERT_EQ(view.tvEvents->selectedItems().size(), 1);
        EXPECT_EQ(view.tvEvents->selectedItems().front()->text(1), "1,2");
        EXPECT_EQ(view.StartOffset(), 40);
    }
}
