#include "client/shell/tests/StatusOverviewWorld.h"

#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/reporting/uLithiumCalculations.h"
#include "client/shell/uStatusOverviewStatsPanel.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "qtplatform/tests/WindowShot.h"
#include "reports/falwick/uFalwickDataTypes.h"
#include "reports/uChartHelper.h"
#include "reports/uItemsCSV.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <fstream>
#include <sstream>

using namespace model;

// The status overview page against the real server and its simulators: the
// request cycles on the fake clock, the table, the charts and the saves.
namespace {

using namespace std::chrono_literals;
using namespace overview;

using StatusOverview = StatusOverviewWorld;


std::string FileText(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find("\r\n", from);
        lines.push_back(text.substr(from, end - from));
        if (end == std::string::npos)
            break;
        from = end + 2;
    }
    return lines;
}

// The rows of the table as "<RowType>:<type>:<channel>", hidden ones in
// brackets.
std::vector<std::string> Rows(const TStatusOverviewForm &form)
{
    std::vector<std::string> rows;
    std::vector<QTreeWidgetItem *> items;
    for (QTreeWidgetItemIterator it(form.VSTTable); *it; ++it)
        items.push_back(*it);
    for (std::size_t i = 0; i < form.TableRows().size(); ++i) {
        const TStatusOverviewRow &row = form.TableRows()[i];
        std::string text = std::to_string(row.RowType) + ":" + std::to_string(row.MeasurementType) + ":" +
                           std::to_string(row.Channel);
        rows.push_back(items[i]->isHidden() ? "[" + text + "]" : text);
    }
    return rows;
}

// channel -1: any.
QTreeWidgetItem *RowItem(const TStatusOverviewForm &form, int rowType, int measurementType, int channel = -1)
{
    int i = 0;
    for (QTreeWidgetItemIterator it(form.VSTTable); *it; ++it, ++i) {
        const TStatusOverviewRow &row = form.TableRows()[static_cast<std::size_t>(i)];
        if (row.RowType == rowType && row.MeasurementType == measurementType && (channel < 0 || row.Channel == channel))
            return *it;
    }
    return nullptr;
}

// The rows of the "Inputs" list as "<colour>|<Monitor>|<Input>|<Description>|<State>",
// the colour G for the normal green, R for the alarm red.
std::vector<std::string> InputRows(const TStatusOverviewForm &form)
{
    std::vector<std::string> rows;
    for (int i = 0; i < form.VSTAlarmInputs->topLevelItemCount(); ++i) {
        const QTreeWidgetItem &item = *form.VSTAlarmInputs->topLevelItem(i);
        const QColor colour = item.background(0).color();
        std::string row = colour == QColor(216, 73, 54) ? "R" : colour == QColor(127, 197, 35) ? "G" : "?";
        for (int column = 1; column <= 4; ++column)
            row += "|" + item.text(column).toStdString();
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// A lead-acid system whose string answers carry block voltages stays in
// mode 0: the input names, then two string readings before each read of
// the input states, 3 s apart, never the server's min/max; past the
// cycle's end one tick queues nothing and the cycle starts again.
TEST_F(StatusOverview, LeadAcidWithBlockVoltagesRunsTheModeZeroCycle)
{
    TStatusOverviewForm &form = MakeForm(East());
    EXPECT_FALSE(form.MonitorIsLithium());
    EXPECT_EQ(form.RequestMode(), 0);
    std::string kinds;
    std::vector<int> ticks;
    for (int i = 0; i < 13; ++i) {
        const int took = TicksToNextRequest();
        ASSERT_GT(took, 0) << kinds;
        ticks.push_back(took);
        kinds += form.LastRequestKind();
        ASSERT_TRUE(WaitForAnswer()) << kinds;
    }
    EXPECT_EQ(kinds, "NSSISSISSISSN");
    std::vector<int> expected(13, 12);
    expected[0] = 1;
    expected[12] = 13;
    EXPECT_EQ(ticks, expected);
    EXPECT_EQ(form.RequestMode(), 0);
    // The block voltages that keep it there, as the server read them.
    for (int n = 1; n <= EastStrings; ++n)
        for (int block = 1; block <= EastBlocks; ++block) {
            const TDataPointWithLimit *reading = form.PointBroker().GetDataPoint(East(), n, block, 1);
            ASSERT_NE(reading, nullptr) << "string " << n << " block " << block;
            EXPECT_NEAR(reading->GetValue(), EastBlockVolts(n, block), 1e-4);
        }
    EXPECT_TRUE(form.DataReady());
}

// The "Inputs" page: one row per input in input order, the names of the
// input name job and the states of the input state job meeting by input
// number; red for an input in alarm, else green; "Master" for the
// controller's own inputs, else its bus unit. North (an R3300 with its own
// unit and unit 1 on line, four inputs each) and East (an R3302).
TEST_F(StatusOverview, InputsListNamesAndStatesByInputNumber)
{
    const NorthsInputsOnLine inputs(World().R3300Simulator());
    const struct {
        const char *Name;
        int System;
        std::vector<std::string> Rows;
    } cases[] = {
        {"North", Seed().LeadAcid,
         {"G|Master|1|Door|Closed", "G|Master|2||Open", "G|Master|3||Open", "G|Master|4||Open", "G|1|5||Open",
          "R|1|6|Smoke|Closed", "G|1|7||Open", "G|1|8||Open"}},
        {"East", East(), {"G|Master|1|Door contact|Closed", "R|Master|2|Hydrogen detector|Open"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TStatusOverviewForm &form = MakeForm(c.System);
        std::string kinds;
        while (kinds.find('I') == std::string::npos) {
            const char kind = NextAnswer();
            ASSERT_NE(kind, 0) << kinds;
            kinds += kind;
            if (kind == 'N')
                EXPECT_EQ(form.InputData().Count(), static_cast<int>(c.Rows.size())) << "named before their states";
        }
        EXPECT_EQ(InputRows(form), c.Rows);
        EXPECT_TRUE(form.pcPages->isTabVisible(form.pcPages->indexOf(form.tsInputs)));
        form.pcPages->setCurrentWidget(form.tsInputs);
        for (int i = 0; i < form.VSTAlarmInputs->topLevelItemCount(); ++i) {
            QTreeWidgetItem &item = *form.VSTAlarmInputs->topLevelItem(i);
            EXPECT_TRUE(FilledInset(*form.VSTAlarmInputs, item, 0, item.background(0).color())) << "row " << i + 1;
        }
        SaveWindowShot(form, std::string("status-overview-inputs-") + c.Name);
    }
}

// With the unit "f" (the switch is the whole process's: the test sets it
// back) block temperatures show in Fahrenheit on the min/max chart and in
// the table, while the page's records stay as the server sent them.
TEST_F(StatusOverview, WithUnitFTemperaturesShowInFahrenheit)
{
    using namespace stringdetail;
    // North's string statistics: lowest post temperature 21.5 °C at block
    // 2, highest 36.0 °C at block 12.
    const int stats = R3300_INPUT_STRING_STATS + 15;
    World().R3300Simulator().SetInputRegisters(Slave, stats, {2, 215, BothBlock, 360});
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.TemperatureUnit = "f";
    SetVeltoClientIniConsts(settings);
    const std::unique_ptr<void, std::function<void(void *)>> celsius(this, [this, settings, stats](void *) mutable {
        ChangeDisplayType(mdTemperatureF, mdTemperatureC);
        settings.TemperatureUnit = "c";
        SetVeltoClientIniConsts(settings);
        World().R3300Simulator().SetInputRegisters(Slave, stats, {0, 0, 0, 0});
    });
    TStatusOverviewForm &form = MakeForm(Seed().LeadAcid);
    ASSERT_EQ(NextAnswer(), 'N');
    ASSERT_EQ(NextAnswer(), 'S');
    ASSERT_EQ(NextAnswer(), 'M');
    const TMinMaxData *entry = nullptr;
    for (const TMinMaxData *candidate : form.MinMaxData().Records())
        if (candidate->GetDeviceType() == 7 && candidate->GetStringNumber() == String)
            entry = candidate;
    ASSERT_NE(entry, nullptr);
    EXPECT_DOUBLE_EQ(entry->GetMinValue(), 21.5);
    EXPECT_DOUBLE_EQ(entry->GetMaxValue(), 36.0);

    const TStatusOverviewChart *chart = form.FindChart("7");
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(chart->Helper->BarSeries(), nullptr);
    ASSERT_NE(chart->Helper->BarSeries2(), nullptr);
    ASSERT_EQ(chart->Helper->BarSeries()->data()->size(), 1);
    EXPECT_NEAR(chart->Helper->BarSeries()->data()->at(0)->value, 70.7, 1e-9);
    EXPECT_NEAR(chart->Helper->BarSeries2()->data()->at(0)->value, 96.8, 1e-9);
    EXPECT_EQ(RowItem(form, 12, 7)->text(1), "70.7");
    EXPECT_EQ(RowItem(form, 14, 7)->text(1), "96.8");
    EXPECT_TRUE(RowItem(form, 10, 7)->text(0).contains("°F")) << RowItem(form, 10, 7)->text(0).toStdString();
    SaveWindowShot(form, "status-overview-fahrenheit");
}

// A lithium system's system-level readings fill the "System Measurements"
// panels, one per system type, each valued by the lithium display rule; a
// panel without a reading keeps its text.
TEST_F(StatusOverview, LithiumSystemPanelsShowTheSystemReadings)
{
    TStatusOverviewForm &form = MakeForm(Seed().Lithium);
    EXPECT_FALSE(form.PanelLithiumSystem->isHidden());
    const std::vector<TStatusOverviewStatsPanel *> &panels = form.SystemStatisticsPanels();
    std::vector<int> types;
    for (const TStatusOverviewStatsPanel *panel : panels)
        types.push_back(panel->DeviceType());
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<int>{80, 81, 82, 83, 84, 85, 86, 87}));
    ASSERT_EQ(NextAnswer(), 'S');
    for (const TStatusOverviewStatsPanel *panel : panels) {
        const int type = panel->DeviceType();
        SCOPED_TRACE(type);
        EXPECT_EQ(panel->TypeLabel->text().toStdString(), GetHeadlessName(type));
        EXPECT_EQ(panel->TypeSymbol->text().toStdString(), GetMeasurementSymbol(type));
        const std::string expected =
                type == SystemWithoutReading ? "" : LithiumDisplayValue(type, false, static_cast<float>(SystemValue(type)));
        EXPECT_EQ(panel->TypeValue->text().toStdString(), expected);
        if (type != SystemWithoutReading)
            EXPECT_FALSE(expected.empty());
    }
    SaveWindowShot(form, "status-overview-lithium-system");
}

// One request at a time, the next 3 s after the last was queued however
// long an answer takes; past the cycle's end one tick queues nothing and
// the cycle starts again. North is an R3300, whose string answer carries
// no block readings: mode 1 from its first string readings on.
TEST_F(StatusOverview, RequestsOneAtATimeThreeSecondsApart)
{
    TStatusOverviewForm &form = MakeForm(Seed().LeadAcid);
    EXPECT_EQ(form.RequestMode(), 0);
    std::string kinds;
    std::vector<int> ticks;
    for (int i = 0; i < 21; ++i) {
        const int took = TicksToNextRequest();
        ASSERT_GT(took, 0) << "request " << i + 1;
        ticks.push_back(took);
        kinds += form.LastRequestKind();
        // While it is out, however long, nothing more is queued.
        if (i == 0) {
            Clock.Advance(10s);
            processtimers();
            EXPECT_EQ(form.RequestIndex(), 2);
        }
        ASSERT_TRUE(WaitForAnswer()) << kinds;
    }
    EXPECT_EQ(kinds, "NSMSMISMSMISMSMISMSMN");
    // 3 s (12 ticks) apart; the second at once after the 10 s; one more
    // tick at the end of the cycle.
    std::vector<int> expected(21, 12);
    expected[0] = expected[1] = 1;
    expected[20] = 13;
    EXPECT_EQ(ticks, expected);
    EXPECT_TRUE(form.DataReady());
}

// Without a Block Voltage among the readings (an R3300's string answer
// carries none) the page switches to mode 1 after its first string
// readings and asks the server for min/max from then on, in the cycle of
// mode 1.
TEST_F(StatusOverview, LeadAcidWithoutBlockVoltagesAsksForMinMax)
{
    TStatusOverviewForm &form = MakeForm(West());
    EXPECT_EQ(form.RequestMode(), 0);
    std::string kinds;
    for (int i = 0; i < 21; ++i) {
        const char kind = NextAnswer();
        ASSERT_NE(kind, 0) << "request " << i + 1;
        kinds += kind;
        if (i == 1)
            EXPECT_EQ(form.RequestMode(), 1) << "after the first string readings";
    }
    EXPECT_EQ(kinds, "NSMSMISMSMISMSMISMSMN");
    // The server's extremes, by string.
    ASSERT_GT(form.MinMaxData().Count(), 0);
    for (const TMinMaxData *entry : form.MinMaxData().Records())
        EXPECT_EQ(entry->GetR3300ID(), West());
}

// Lithium: string readings only, every 3 s, without the "Statistics" and
// "Inputs" pages; the table's lithium rows and narrow string columns.
TEST_F(StatusOverview, LithiumAsksOnlyForStringReadingsAndShowsTheLithiumLayout)
{
    TStatusOverviewForm &form = MakeForm(Seed().Lithium);
    EXPECT_TRUE(form.MonitorIsLithium());
    EXPECT_EQ(form.RequestMode(), 2);
    std::string kinds;
    std::vector<int> ticks;
    for (int i = 0; i < 4; ++i) {
        ticks.push_back(TicksToNextRequest());
        ASSERT_TRUE(WaitForAnswer());
        kinds += form.LastRequestKind();
    }
    EXPECT_EQ(kinds, "SSSS");
    EXPECT_EQ(ticks, (std::vector<int>{1, 12, 12, 12}));
    EXPECT_EQ(form.RequestMode(), 2);
    EXPECT_FALSE(form.pcPages->isTabVisible(form.pcPages->indexOf(form.tsStatistics)));
    EXPECT_FALSE(form.pcPages->isTabVisible(form.pcPages->indexOf(form.tsInputs)));
    EXPECT_TRUE(form.pcPages->isTabVisible(form.pcPages->indexOf(form.tsTabular)));
    // State, one row per supported table type, then block voltage and
    // temperature with their lowest and highest values.
    const std::vector<std::string> rows = Rows(form);
    ASSERT_GE(rows.size(), 7u);
    EXPECT_EQ(rows.front(), "0:0:0");
    EXPECT_EQ(std::vector<std::string>(rows.end() - 6, rows.end()),
              (std::vector<std::string>{"10:1:0", "12:1:0", "14:1:0", "10:7:0", "12:7:0", "14:7:0"}));
    for (const std::string &row : std::vector<std::string>(rows.begin() + 1, rows.end() - 6))
        EXPECT_EQ(row.substr(0, 2), "3:") << row;
    EXPECT_EQ(form.VSTTable->columnWidth(1), 80);
    EXPECT_EQ(form.VSTTable->columnWidth(0), 200);
    EXPECT_TRUE(form.DataReady());
    form.pcPages->setCurrentWidget(form.tsTabular);
    SaveWindowShot(form, "status-overview-lithium-table");
}

// Retry after a failed request: starting collection again counts the last
// request as complete, so the page polls again instead of showing the old
// readings as live.
TEST_F(StatusOverview, StartingAgainAfterAFailedRequestPollsAgain)
{
    TStatusOverviewForm &form = MakeForm(Seed().LeadAcid);
    std::vector<std::string> failures;
    Queue->SetOnException([&](TJob &, const std::exception &e) { failures.push_back(e.what()); });
    form.Start();
    // The second request (string readings) fails at the controller.
    ASSERT_EQ(NextAnswer(), 'N');
    std::this_thread::sleep_for(1100ms); // the server's cache of readings ages
    {
        World().R3300Simulator().Script({.Slave = stringdetail::Slave, .Count = -1, .ExceptionCode = 2});
        const std::unique_ptr<void, std::function<void(void *)>> clear(this, [this](void *) {
            World().R3300Simulator().ClearScripts();
        });
        ASSERT_EQ(TicksToNextRequest(), 12);
        ASSERT_EQ(form.LastRequestKind(), 'S');
        ASSERT_TRUE(WaitFor([&] { return !failures.empty(); }));
    }
    EXPECT_FALSE(form.LastRequestComplete());
    EXPECT_EQ(TicksToNextRequest(20), -1) << "nothing is queued after a failure";
    // The view's Retry queues again; the server may still refuse while
    // its connection to the controller comes back, and the operator
    // retries until the readings flow.
    bool answered = false;
    for (int retry = 0; retry < 10 && !answered; ++retry) {
        form.Stop();
        form.Start();
        EXPECT_TRUE(form.LastRequestComplete());
        const std::size_t failed = failures.size();
        ASSERT_GT(TicksToNextRequest(), 0) << "Retry " << retry + 1 << " queued nothing";
        ASSERT_TRUE(WaitFor([&] { return form.LastRequestComplete() || failures.size() > failed; }));
        answered = form.LastRequestComplete();
        if (!answered)
            std::this_thread::sleep_for(500ms);
    }
    EXPECT_TRUE(answered) << failures.back();
}

// The table of a lead-acid system: the state row, one reading row per
// string-level type and channel with its limit rows, one statistics row
// per block type; limit rows whose limit no reading of the system has set
// are hidden; cells in warning are amber, in alarm red, alarm winning.
TEST_F(StatusOverview, TableRowsHideUnsetLimitsAndColourCellsAlarmOverWarning)
{
    TStatusOverviewForm &form = MakeForm(West());
    ASSERT_EQ(NextAnswer(), 'N');
    ASSERT_EQ(NextAnswer(), 'S');
    const std::vector<std::string> rows = Rows(form);
    // String voltage: only its high limit and high warning are set
    // somewhere; current: nothing.
    const auto has = [&](const std::string &row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
    EXPECT_TRUE(has("0:0:0"));
    EXPECT_TRUE(has("3:3:0"));
    EXPECT_TRUE(has("[4:3:0]"));
    EXPECT_TRUE(has("5:3:0"));
    EXPECT_TRUE(has("[6:3:0]"));
    EXPECT_TRUE(has("7:3:0"));
    EXPECT_TRUE(has("3:4:0"));
    for (const char *hidden : {"[4:4:0]", "[5:4:0]", "[6:4:0]", "[7:4:0]"})
        EXPECT_TRUE(has(hidden)) << hidden;
    // Columns by string, headed by the strings' names.
    ASSERT_EQ(form.VSTTable->columnCount(), 1 + WestStrings);
    EXPECT_EQ(form.VSTTable->headerItem()->text(0), "");
    EXPECT_EQ(form.VSTTable->columnWidth(1), 200);

    QTreeWidgetItem *voltage = RowItem(form, 3, 3);
    ASSERT_NE(voltage, nullptr);
    EXPECT_EQ(voltage->text(0).toStdString(), GetMeasurementNameAndSymbol(3, 0));
    EXPECT_TRUE(voltage->font(0).bold());
    const auto reading = [&](int n) { return form.PointBroker().GetDataPoint(West(), n, 0, 3); };
    for (int n = 1; n <= WestStrings; ++n)
        ASSERT_NE(reading(n), nullptr) << n;
    ASSERT_TRUE(reading(1)->GetInWarning());
    ASSERT_FALSE(reading(1)->GetInAlarm());
    ASSERT_TRUE(reading(2)->GetInAlarm());
    ASSERT_TRUE(reading(2)->GetInWarning()) << "the cell below must be both";
    EXPECT_EQ(voltage->background(1).color(), QColor(255, 182, 28));
    EXPECT_EQ(voltage->background(2).color(), QColor(233, 75, 59));
    EXPECT_EQ(voltage->background(3).style(), Qt::NoBrush);
    EXPECT_EQ(voltage->background(4).style(), Qt::NoBrush);
    EXPECT_EQ(voltage->text(2).toStdString(), DecodeMeasurementValue(3, false, "", WestVolts(2)));
    QTreeWidgetItem *high = RowItem(form, 5, 3);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->text(0), " - High Limit");
    EXPECT_EQ(high->foreground(0).color(), QColor(119, 119, 119));
    EXPECT_EQ(high->text(1), "") << "string 1 has no high limit";
    EXPECT_EQ(high->text(2).toStdString(), DecodeMeasurementValue(3, false, "", HighLimit));
    // A hidden row stays hidden however the readings change, until the
    // table is rebuilt.
    ASSERT_EQ(NextAnswer(), 'M');
    EXPECT_TRUE(RowItem(form, 4, 4)->isHidden());
    // The state row: the string voltage reading's string state.
    EXPECT_EQ(RowItem(form, 0, 0)->text(1).toStdString(),
              StringEnumToStringState(reading(1)->GetLimitsStringState()));
    form.pcPages->setCurrentWidget(form.tsTabular);
    SaveWindowShot(form, "status-overview-table");
}

// The Graph page: one chart per channel of each reading type, one min/max
// chart per block type, 400 x 320, labelled as the Part says; the limit
// lines only for limits some reading has.
TEST_F(StatusOverview, ChartsPerTypeAndChannel)
{
    TStatusOverviewForm &form = MakeForm(Seed().LeadAcid);
    ASSERT_EQ(NextAnswer(), 'N');
    ASSERT_EQ(NextAnswer(), 'S');
    // North's string answer has no block readings: its extremes come from
    // the server.
    ASSERT_EQ(NextAnswer(), 'M');
    // North: string voltage and current on channel 0, ambient on 1 and 2;
    // block voltage, temperature and ohmic value as min/max charts.
    for (const char *key : {"3,0", "4,0", "2,1", "2,2", "1", "7", "5"})
        EXPECT_NE(form.FindChart(key), nullptr) << key;
    EXPECT_EQ(form.FindChart("1,1"), nullptr);
    const TStatusOverviewChart &ambient = *form.FindChart("2,2");
    EXPECT_EQ(ambient.Chart->size(), QSize(400, 320));
    EXPECT_EQ(ambient.Chart->xAxis->label().toStdString(), GetName(2) + " 2");
    EXPECT_EQ(ambient.Chart->yAxis->label().toStdString(), GetMeasurementTypeAndSymbol(2));
    const TStatusOverviewChart &blocks = *form.FindChart("1");
    EXPECT_EQ(blocks.Chart->xAxis->label().toStdString(), GetName(1) + " Min/Max");
    const TMinMaxData *entry = nullptr;
    for (const TMinMaxData *candidate : form.MinMaxData().Records())
        if (candidate->GetDeviceType() == 1 && candidate->GetStringNumber() == stringdetail::String)
            entry = candidate;
    ASSERT_NE(entry, nullptr);
    // String 1's lowest and highest block voltage as two series.
    EXPECT_NE(blocks.Helper->BarSeries(), nullptr);
    EXPECT_NE(blocks.Helper->BarSeries2(), nullptr);
    // The min/max table rows.
    QTreeWidgetItem *minBlock = RowItem(form, 11, 1);
    ASSERT_NE(minBlock, nullptr);
    EXPECT_EQ(minBlock->text(1).toStdString(), std::to_string(entry->GetMinMB()));
    EXPECT_EQ(RowItem(form, 14, 1)->text(1).toStdString(), DecodeMeasurementValue(1, false, "", entry->GetMaxValue()));
    // The readings of the seed carry no limits on ambient temperatures.
    EXPECT_EQ(ambient.Helper->LowLimitSeries(), nullptr);
    EXPECT_EQ(ambient.Helper->HighLimitSeries(), nullptr);

    // A picture for the developer.
    SaveWindowShot(form, "status-overview-graph");
}

// The snapshot of the Part's edge case: a monoblock with only a Block
// Voltage of 13.1 on string 2, block 7, read back by the discharge
// report's reader.
TEST_F(StatusOverview, SnapshotOfABlockWithOnlyAVoltage)
{
    TDataPointWithLimits readings;
    const auto add = [&](int stringNumber, int monoblock, int type, double value) {
        TDataPointWithLimit &reading = *readings.Add();
        reading.SetR3300ID(42);
        reading.SetStringNumber(stringNumber);
        reading.SetMonoblockNumber(monoblock);
        reading.SetMeasurementType(type);
        reading.SetValue(value);
        reading.EndUpdate();
    };
    add(2, 7, 1, 13.1);
    add(2, 0, 3, 52.0);       // string level: no line
    add(1, 3, 5, 4100);       // string 1 comes second: it appears second
    add(1, 3, 7, 22.5);
    add(2, 2, 7, 21.0);
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / "snapshot.DAT";
    TStatusOverviewForm::WriteSnapshot(42, readings, file.string());
    EXPECT_EQ(Lines(FileText(file)), (std::vector<std::string>{"StringNumber,Monoblock,Impedance,Voltage,Temp",
                                                                "2,2,-1000000,-1000000,21",
                                                                "2,7,-1000000,13.1,-1000000",
                                                                "1,3,4100,-1000000,22.5"}));
    reports::RegisterFalwickClasses();
    reports::TPreDischargeMonoblockDatas back;
    TItemsCSV csv;
    csv.SetFilename(file.string());
    csv.SetItems(&back);
    csv.Read();
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.GetItem(1)->GetStringNumber(), 2);
    EXPECT_EQ(back.GetItem(1)->GetMonoblock(), 7);
    EXPECT_DOUBLE_EQ(back.GetItem(1)->GetVoltage(), 13.1);
    EXPECT_DOUBLE_EQ(back.GetItem(1)->GetImpedance(), -1000000);
    std::filesystem::remove(file);
}

// Saving without a system says so and does nothing else; names taken from
// a controller stay one path component in every file name.
TEST_F(StatusOverview, SavingNeedsASystemAndNamesStayInTheirFolder)
{
    TStatusOverviewForm &form = MakeForm(-1);
    form.SaveToFile();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Please select a System first"});
    form.SetR3300ID(Bare());
    EXPECT_EQ(form.SiteName(), "Up/../Out");
    for (const std::string &name : {form.ReportFileName(), form.SnapshotFileName()}) {
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        EXPECT_EQ(std::filesystem::path(name).filename().string(), name);
    }
    EXPECT_TRUE(form.ReportFileName().starts_with("Status Overview - "));
    EXPECT_TRUE(form.ReportFileName().ends_with(" - SO.CSV"));
    EXPECT_TRUE(form.SnapshotFileName().starts_with("Status Overview Snapshot - "));
    EXPECT_TRUE(form.SnapshotFileName().ends_with(".DAT"));
}

// "Save to File" with both boxes: the wait form fetches the readings, the
// save dialog offers the report's name in the documents folder and the
// writer writes the CSV; the snapshot goes to the Snapshots folder without
// a dialog, one line per block with readings.
TEST_F(StatusOverview, SavesTheReportAndTheSnapshotThroughTheWaitForm)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path documents = folder.path().toStdString();
    SetFolderDocumentOverride(documents.string());
    TStatusOverviewForm &form = MakeForm(Seed().LeadAcid);
    const std::filesystem::path report = documents / "chosen.csv";
    Dialogs->AnswerFile(report.string());
    OnNextModal([](QWidget &modal) {
        modal.findChild<QCheckBox *>("cbCSVReport")->setChecked(true);
        modal.findChild<QCheckBox *>("cbDATReport")->setChecked(true);
        modal.findChild<QPushButton *>("bnOk")->click();
    });
    form.SaveToFile();
    SetFolderDocumentOverride("");

    const std::vector<TScriptedDialogs::TShown> shown = Dialogs->Shown();
    ASSERT_EQ(shown.size(), 1u) << (shown.empty() ? "" : shown.back().Text);
    EXPECT_EQ(shown[0].Kind, TScriptedDialogs::TKind::SaveFile);
    EXPECT_EQ(shown[0].Text, "Save string overview report");
    const std::string report_text = FileText(report);
    ASSERT_FALSE(report_text.empty());
    EXPECT_NE(report_text.find("\r\n"), std::string::npos);

    std::vector<std::filesystem::path> snapshots;
    for (const auto &entry : std::filesystem::directory_iterator(documents / "Corvane/Velto/Snapshots"))
        snapshots.push_back(entry.path());
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_TRUE(snapshots[0].filename().string().starts_with("Status Overview Snapshot - North - "));
    const std::vector<std::string> lines = Lines(FileText(snapshots[0]));
    ASSERT_EQ(lines.size(), 1u + stringdetail::Blocks);
    EXPECT_EQ(lines[0], "StringNumber,Monoblock,Impedance,Voltage,Temp");
    using namespace stringdetail;
    std::ostringstream first;
    first << "1,1," << Ohms(1) << "," << Volts(1) << "," << Degrees(1);
    EXPECT_EQ(lines[1], first.str());
}

// An answer that took longer than RPC_SLOW_DATA_TIME (2500 ms) after its
// request was queued shows the slow-data strip; the next quick one hides
// it.
TEST_F(StatusOverview, SlowAnswersShowTheSlowDataStrip)
{
    TStatusOverviewForm &form = MakeForm(West());
    ASSERT_EQ(NextAnswer(), 'N');
    EXPECT_TRUE(form.pnlWarningSlow->isHidden());
    std::this_thread::sleep_for(1100ms); // the server's readings age
    {
        World().R3300Simulator().Script({.Slave = WestSlave, .Count = -1, .DelayMs = 2600});
        const std::unique_ptr<void, std::function<void(void *)>> clear(this, [this](void *) {
            World().R3300Simulator().ClearScripts();
        });
        ASSERT_EQ(NextAnswer(), 'S');
    }
    EXPECT_FALSE(form.pnlWarningSlow->isHidden());
    EXPECT_EQ(form.lblWarningSlow->text(),
              "Refresh rate is currently reduced due to other Velto processes communicating with the Monitor.");
    ASSERT_EQ(NextAnswer(), 'M');
    EXPECT_TRUE(form.pnlWarningSlow->isHidden());
}
