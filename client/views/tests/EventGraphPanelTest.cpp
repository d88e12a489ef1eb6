/*
 * Drives an event graph panel the way a user does, by plotting traces, selecting legend rows,
 * clicking boxes, dragging and pressing keys, and checks the chart, legend and table that result.
 * The fixture builds an input, a header and evenly spaced readings for each trace and hands them
 * to the panel. The series is filled as the trace is added; AfterPlotting then follows once for
 * the whole batch, before legend, table or axis title are checked. Tests that need pixels or real
 * mouse positions also show the panel and wait until its window is exposed. The colour choice is
 * tested on its own with scripted random components.
 */
#include "client/views/uEventGraphPanel.h"
#include "client/views/uSeriesColour.h"

#include "client/foundation/uClientClasses.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uErrorCodesList.h"
#include "client/foundation/uVirtualStringTree.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroItemAccess.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"
#include "server/engine/tests/StoredDeviceInput.h"
#include "testing/uScriptedDialogs.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

constexpr int BlockVoltage = 1;
constexpr int StringVoltage = 3;
constexpr int BlockTemperature = 7;
// Times count in days, so ten seconds are 10 / 86400 of a day.
constexpr double TenSeconds = 10.0 / 86400.0;
const TDateTime EventStart = EncodeDateTime(2026, 3, 14, 9, 30, 0, 0);

// Hands out the scripted components in order; past the end, 0.
class TScriptedDraw {
public:
    explicit TScriptedDraw(std::vector<int> components) : FComponents(std::move(components)) {}
    TColourDraw Draw()
    {
        // The returned function captures this and advances FNext in the object, so the scripted
        // draw must outlive each use of it.
        return [this] { return FNext < FComponents.size() ? FComponents[FNext++] : 0; };
    }
    // Components handed out so far, three for each colour tried. The zeros given past the end are
    // not counted.
    std::size_t Drawn() const { return FNext; }

private:
    std::vector<int> FComponents;
    std::size_t FNext = 0;
};

// Block 0 stands for an input of the whole string. The ID is 100 + type * 10 + block, so type 1
// with block 3 gives 113. Blocks should stay below 10: type 1 with block 12 would share 122 with
// type 3 or 2 inputs numbered the same way, such as type 2 with block 2.
std::unique_ptr<TDeviceInput> Input(int type, int block, const std::string &name)
{
    return DeviceInputRecord(7, type, 1, block, block ? 3 : 2, [&](TDeviceInput &input) {
        input.SetDeviceInputID(100 + type * 10 + block);
        input.SetDeviceName(name);
    });
}

// A discharge header of the input with limits 1.8/2.4 and one warning 2.3
// (the low warning is not set).
std::unique_ptr<TDeviceInputDataHeader> Header(const TDeviceInput &input, TDateTime start,
                                               const char *mode = HeaderModeDischarge)
{
    std::unique_ptr<TDeviceInputDataHeader> header = TDeviceInputDataHeader::Create();
    // Derived from the input's ID so that a test can predict it: input 113 has header 613.
    header->SetDeviceInputDataHeaderID(500 + input.GetDeviceInputID());
    header->SetDeviceInputID(input.GetDeviceInputID());
    header->SetStartDate(start);
    header->SetMode(mode);
    header->SetLowLimit(1.8F);
    header->SetHighLimit(2.4F);
    // The panel treats this value as no limit at all, so the low warning line stays empty while
    // the other three are drawn.
    header->SetLowWarning(-1000000.0F);
    header->SetHighWarning(2.3F);
    header->EndUpdate();
    return header;
}

// `count` readings 10 s apart from `start`, the value of reading i by `value`.
std::unique_ptr<TDeviceInputDataDetails> Readings(int count, TDateTime start,
                                                  const std::function<double(int)> &value)
{
    auto readings = std::make_unique<TDeviceInputDataDetails>();
    for (int i = 0; i < count; ++i) {
        auto *reading = static_cast<TDeviceInputDataDetail *>(readings->Add());
        reading->SetDeviceInputDataDetailID(i + 1);
        // The first reading lies exactly on the start, so the last of 120 lies 1190 s after it,
        // not 1200 s.
        reading->SetRecordedTime(start + i * TenSeconds);
        // Values are stored in single precision, which is why the tests compare them as floats.
        reading->SetValue(static_cast<float>(value(i)));
        reading->EndUpdate();
    }
    return readings;
}

double Falling(int i)
{
    // Falls by a thousandth per reading, from 2.2 to 2.081 at reading 119. Even reading 399, the
    // last one used here, gives 1.801 and stays above the low limit of 1.8.
    return 2.2 - i * 0.001;
}

class EventGraphPanel : public ::testing::Test {
protected:
    EventGraphPanel()
    {
        // The client's own locale: dates as 14/03/2026.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        RegisterClientClasses();
        Panel = MakePanel(1);
    }

    // The options capture this fixture and point at its error codes, so a panel must not outlive
    // the fixture. Since the fields are reached when needed and not copied here, a test may change
    // MonitorType or load ErrorCodes after the panel was made.
    std::unique_ptr<TEventGraphPanel> MakePanel(int graph)
    {
        TEventGraphPanelOptions options;
        options.Graph = graph;
        options.ColourDraw = [this] { return std::uniform_int_distribution<int>(0, 255)(Seeded); };
        options.SiteName = [](int id) { return "North " + std::to_string(id); };
        options.MonitorType = [this](int) { return MonitorType; };
        options.ErrorCodes = &ErrorCodes;
        auto panel = std::make_unique<TEventGraphPanel>(std::move(options));
        panel->resize(1000, 640);
        return panel;
    }

    // A trace of `count` readings of a new input of that type and block.
    TGraphDetailRef &Add(int type, int block, int count, TDateTime start = EventStart,
                         const std::function<double(int)> &value = Falling)
    {
        // Tests pass block 0 for a string input, which drops the block from the name.
        const std::unique_ptr<TDeviceInput> input =
                Input(type, block, block ? "String 1 Block " + std::to_string(block) : "String 1");
        const std::unique_ptr<TDeviceInputDataHeader> header = Header(*input, start);
        const std::unique_ptr<TDeviceInputDataDetails> readings = Readings(count, start, value);
        // The input, header and readings are destroyed when this returns, while the tests go on
        // using the trace. It therefore has to hold its own copies.
        return Panel->AddTrace(*input, *header, *readings);
    }

    // Each trace takes two table columns, its times and then its values, so trace n is found in
    // columns 2n and 2n + 1. The row must exist, because its node is dereferenced.
    QString Cell(int row, int column) { return Panel->Table->Text(*Panel->Table->RootChild(row), column); }

    // A fixed seed, so that a run draws the same trace colours as the one before it.
    std::mt19937 Seeded{73};
    int MonitorType = 1;
    TErrorCodesList ErrorCodes;
    // Declared last so that it is destroyed first, while the generator and the error codes its
    // options refer to still exist.
    std::unique_ptr<TEventGraphPanel> Panel;
};

// The keys of a trace's series are seconds since that trace's own first reading.
std::vector<double> Keys(const QCPGraph &series)
{
    std::vector<double> keys;
    for (auto at = series.data()->constBegin(); at != series.data()->constEnd(); ++at)
        keys.push_back(at->key);
    return keys;
}

std::vector<double> Values(const QCPGraph &series)
{
    std::vector<double> values;
    for (auto at = series.data()->constBegin(); at != series.data()->constEnd(); ++at)
        values.push_back(at->value);
    return values;
}

} // namespace

// ---- colours ----

TEST_F(EventGraphPanel, TheFirstTraceOfAnEmptyGraphIsNeverPale)
{
    const TGraphDetailRefs none;
    std::mt19937 engine(1);
    const TColourDraw draw = [&] { return std::uniform_int_distribution<int>(0, 255)(engine); };
    for (int run = 0; run < 10000; ++run) {
        // With no traces to keep away from, paleness is the only ground for rejecting a draw, and
        // all three components must exceed 200 for that.
        const QColor colour = GetSeriesColor(none, draw);
        ASSERT_FALSE(colour.red() > 200 && colour.green() > 200 && colour.blue() > 200)
                << run << ": " << colour.name().toStdString();
    }
    // A pale draw is drawn again; 200 is not above 200.
    TScriptedDraw scripted({201, 201, 201, 201, 201, 200});
    // The first three components are rejected as pale; the next three pass because the blue of 200
    // is just not above the bound.
    EXPECT_EQ(GetSeriesColor(none, scripted.Draw()), QColor(201, 201, 200));
    EXPECT_EQ(scripted.Drawn(), 6U);
    // The default source is not scripted, so only the rule can be checked here and not a
    // particular colour.
    const QColor defaulted = GetSeriesColor(none, DefaultColourDraw());
    EXPECT_FALSE(defaulted.red() > 200 && defaulted.green() > 200 && defaulted.blue() > 200);
}

TEST_F(EventGraphPanel, ADrawCloseToATraceOnEveryComponentIsDrawnAgain)
{
    TGraphDetailRef &trace = Add(BlockVoltage, 3, 5);
    // A fixed mid grey replaces the drawn colour so that the distances in the cases can be counted
    // by hand.
    trace.SetColor(QColor(100, 100, 100));
    struct TCase {
        std::vector<int> Script;
        QColor Expected;
        std::size_t Drawn;
    };
    // Measured against 100, the components 131, 69 and 131 are each 31 away and cause a new draw,
    // while 132 is 32 away and is accepted although the other two are equal. In the second case 68
    // is 32 below. The third is far off at once and needs one draw.
    const TCase cases[] = {
        // Within 31 on every component: rejected; 32 off on one: taken.
        {{131, 69, 131, 132, 100, 100}, QColor(132, 100, 100), 6},
        {{100, 100, 100, 100, 100, 68}, QColor(100, 100, 68), 6},
        {{0, 0, 0}, QColor(0, 0, 0), 3},
    };
    for (const TCase &entry : cases) {
        TScriptedDraw scripted(entry.Script);
        EXPECT_EQ(GetSeriesColor(Panel->Traces(), scripted.Draw()), entry.Expected);
        EXPECT_EQ(scripted.Drawn(), entry.Drawn);
    }
}

TEST_F(EventGraphPanel, After257RejectedDrawsTheLastIsUsed)
{
    std::vector<int> script;
    // Each of the 257 colours is pale and the graph has no traces, so each is rejected. The red
    // changes with the draw, which tells the last one from its neighbours.
    for (int draw = 0; draw < 257; ++draw)
        script.insert(script.end(), {201 + draw % 50, 255, 210});
    // A dark colour that would be accepted at once: it shows up in the result if a further draw is
    // made.
    script.insert(script.end(), {1, 2, 3});
    TScriptedDraw scripted(script);
    // The last draw has index 256, and 256 % 50 is 6, so the red is 207.
    EXPECT_EQ(GetSeriesColor(Panel->Traces(), scripted.Draw()), QColor(201 + 256 % 50, 255, 210));
    EXPECT_EQ(scripted.Drawn(), 257U * 3);
}

// ---- points, texts, table ----

TEST_F(EventGraphPanel, APointPerValidReadingFromZeroAndTheErrorInTheTableWithItsHint)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString ini = folder.filePath("ErrorCodes.ini");
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Error1]\r\nmodel=R3300\r\ngroup=Voltage\r\ncode=5\r\ndescription=Block voltage lead open\r\n");
    file.close();
    // The panel already exists here and sees the loaded codes because it holds a pointer to this
    // list.
    ErrorCodes.LoadFromFile(ini.toStdString());

    // Reading 7 carries an error instead of a voltage: -1000005 lies 5 below -1000000 and appears
    // in the table as Err5, matching code 5 in the ini text.
    TGraphDetailRef &trace = Add(BlockVoltage, 3, 120, EventStart, [](int i) { return i == 7 ? -1000005 : Falling(i); });
    Panel->AfterPlotting();

    const std::vector<double> keys = Keys(*trace.Series());
    // Asserted, not just expected, because the elements are indexed below. One of the 120 readings
    // has no point, which leaves 119.
    ASSERT_EQ(keys.size(), 119U);
    EXPECT_EQ(keys.front(), 0.0);
    EXPECT_EQ(keys[6], 60.0);
    EXPECT_EQ(keys[7], 80.0) << "the error-coded reading at 70 s has no point";
    EXPECT_EQ(keys.back(), 1190.0);
    EXPECT_FLOAT_EQ(static_cast<float>(Values(*trace.Series()).front()), 2.2F);
    EXPECT_EQ(trace.DataDetails().Count(), 120) << "the invalid reading stays in the trace";

    // Fields in the trace as plotted.
    EXPECT_EQ(trace.DataSourceDescription(), "String 1 Block 3 " + GetHeadlessName(BlockVoltage));
    EXPECT_EQ(trace.DataType(), "Discharge");
    EXPECT_EQ(trace.StartDate(), EventStart);
    // The end is the time of the last reading, 119 intervals after the start.
    EXPECT_EQ(trace.EndDate(), EventStart + 119 * TenSeconds);
    EXPECT_EQ(trace.DeviceInputID(), 113);
    EXPECT_EQ(trace.DeviceInputHeaderID(), 613);
    EXPECT_EQ(trace.R3300ID(), 7);
    // Plotting has used up the change mark; it is set again when a redraw is wanted.
    EXPECT_FALSE(trace.DataChanged());
    EXPECT_TRUE(trace.Series()->name().startsWith(QString::fromStdString(trace.DataSourceDescription()) + ": "));
    EXPECT_TRUE(trace.Series()->name().contains("Discharge("));

    ASSERT_EQ(Panel->Table->RootNodeCount(), 120);
    ASSERT_EQ(Panel->Table->ColumnCount(), 2);
    EXPECT_EQ(Panel->Table->HeaderText(0), "Date Time");
    EXPECT_EQ(Panel->Table->HeaderText(1), QString::fromStdString(trace.DataSourceDescription()));
    EXPECT_EQ(Cell(7, 1), "Err5");
    EXPECT_EQ(Cell(0, 1), "2.200");
    EXPECT_EQ(Cell(0, 0), "14/03/2026 09:30:00");
    // 1190 s are 19 minutes and 50 seconds after 09:30:00.
    EXPECT_EQ(Cell(119, 0), "14/03/2026 09:49:50");
    TVirtualNode &errorRow = *Panel->Table->RootChild(7);
    EXPECT_EQ(Panel->Table->Hint(errorRow, 1), "Block voltage lead open");
    EXPECT_EQ(Panel->Table->Hint(*Panel->Table->RootChild(6), 1), "");
    // The same hint must come through the model's tooltip role, the way Qt's views ask for it.
    EXPECT_EQ(Panel->Table->model()->data(Panel->Table->IndexOfNode(errorRow, 1), Qt::ToolTipRole).toString(),
              "Block voltage lead open");
    // Another controller model's catalogue has no such code.
    MonitorType = 2;
    EXPECT_EQ(Panel->Table->Hint(errorRow, 1), "Block voltage lead open")
            << "the lookup compares the code only";

    // The legend row.
    ASSERT_EQ(Panel->Legend->RootNodeCount(), 1);
    // Column 0 is the colour; the texts begin at column 1. The start is shown without seconds, and
    // the site name comes from the fixture's callback with system 7.
    TVirtualNode &row = *Panel->Legend->RootChild(0);
    EXPECT_EQ(Panel->Legend->Text(row, 1), QString::fromStdString(trace.DataSourceDescription()));
    EXPECT_EQ(Panel->Legend->Text(row, 2), "Discharge");
    EXPECT_EQ(Panel->Legend->Text(row, 3), "14/03/2026 09:30");
    EXPECT_EQ(Panel->Legend->Text(row, 4), "North 7");
}

TEST_F(EventGraphPanel, EventsOfDifferentDaysBothStartAtZero)
{
    TGraphDetailRef &first = Add(BlockVoltage, 3, 30, EventStart);
    // The second event begins three and a quarter days later, yet its keys must equal the first
    // one's, which lets events of different dates be compared on one axis.
    TGraphDetailRef &second = Add(BlockVoltage, 4, 30, EventStart + 3.25);
    EXPECT_EQ(Keys(*first.Series()), Keys(*second.Series()));
    EXPECT_EQ(Keys(*second.Series()).front(), 0.0);
    EXPECT_EQ(Keys(*second.Series()).back(), 290.0);
    const auto ticker = Panel->Chart->xAxis->ticker().dynamicCast<QCPAxisTickerTime>();
    ASSERT_TRUE(ticker);
    EXPECT_EQ(ticker->timeFormat(), "%h:%m:%s");
    // Past a day the hours keep counting.
    Panel->Chart->xAxis->setRange(0, 30 * 3600.0);
    // Ticks are generated directly for a range of 30 hours, without painting. The step is left to
    // the ticker, so a few possible labels past 24:00:00 are accepted.
    const QVector<QString> labels = [&] {
        QVector<double> ticks;
        QVector<QString> texts;
        ticker->generate(Panel->Chart->xAxis->range(), QLocale::c(), 'g', 6, ticks, nullptr, &texts);
        return texts;
    }();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.front(), "00:00:00");
    EXPECT_TRUE(labels.contains("25:00:00") || labels.contains("30:00:00") || labels.contains("28:00:00"))
            << labels.join(',').toStdString();
}

TEST_F(EventGraphPanel, TheLeftAxisIsTitledOnlyForOneUnit)
{
    struct TCase {
        const char *Name;
        std::vector<int> Types;
        const char *Title;
    };
    const TCase cases[] = {
        {"two block voltages", {BlockVoltage, BlockVoltage}, "Voltage(V)"},
        {"block and string voltage", {BlockVoltage, StringVoltage}, "Voltage(V)"},
        {"voltage and temperature", {BlockVoltage, BlockTemperature}, ""},
        {"no trace keeps the title", {}, "Value"},
    };
    for (const TCase &entry : cases) {
        // A new panel for each case, so that no earlier trace or axis title carries over.
        Panel = MakePanel(1);
        int block = 1;
        // A string voltage gets block 0, and the others get rising blocks so that each has an
        // input of its own.
        for (const int type : entry.Types)
            Add(type, type == StringVoltage ? 0 : block++, 10);
        Panel->AfterPlotting();
        EXPECT_EQ(Panel->Chart->yAxis->label(), entry.Title) << entry.Name;
    }
}

TEST_F(EventGraphPanel, TheTableHasTheRowsOfTheLongestTraceAndEmptyCellsPastTheShorter)
{
    Add(BlockVoltage, 3, 120);
    Add(BlockVoltage, 4, 50);
    Panel->AfterPlotting();
    ASSERT_EQ(Panel->Table->ColumnCount(), 4);
    ASSERT_EQ(Panel->Table->RootNodeCount(), 120);
    // Row 49 is the shorter trace's last reading; rows 50 and 119 are the first and last ones
    // beyond it.
    EXPECT_FALSE(Cell(49, 2).isEmpty());
    EXPECT_FALSE(Cell(49, 3).isEmpty());
    for (const int row : {50, 119}) {
        EXPECT_FALSE(Cell(row, 0).isEmpty());
        EXPECT_FALSE(Cell(row, 1).isEmpty());
        EXPECT_EQ(Cell(row, 2), "");
        EXPECT_EQ(Cell(row, 3), "");
    }
    // Painted: odd rows grey, a black line at each value column's right edge.
    Panel->Pages->setCurrentWidget(Panel->TablePage);
    Panel->show();
    // The colours are read from the painted viewport, so the table's page must be in front and the
    // window exposed before it is grabbed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel.get()));
    const QImage image = Panel->Table->viewport()->grab().toImage();
    const QRect even = Panel->Table->visualRect(Panel->Table->IndexOfNode(*Panel->Table->RootChild(0), 0));
    const QRect odd = Panel->Table->visualRect(Panel->Table->IndexOfNode(*Panel->Table->RootChild(1), 0));
    const QRect value = Panel->Table->visualRect(Panel->Table->IndexOfNode(*Panel->Table->RootChild(0), 1));
    EXPECT_EQ(QColor(image.pixel(odd.left() + 2, odd.center().y())), QColor(246, 246, 246));
    EXPECT_NE(QColor(image.pixel(even.left() + 2, even.center().y())), QColor(246, 246, 246));
    // The line sits on the last pixel inside the value column. The date column has none, so a line
    // separates traces and not the two columns of one trace.
    EXPECT_EQ(QColor(image.pixel(value.right(), value.center().y())), QColor(Qt::black));
    EXPECT_NE(QColor(image.pixel(even.right(), even.center().y())), QColor(Qt::black));
    SaveWindowShot(*Panel, "panel-table");
}

// ---- limits ----

TEST_F(EventGraphPanel, ShowLimitsDrawsEachValidLimitOfTheTraceInItsColourUpToTheLastReading)
{
    // Shorter than the second trace on purpose: its limits would end at 390 s, those of the
    // selected trace end at 1190 s.
    Add(BlockVoltage, 3, 40);
    TGraphDetailRef &second = Add(BlockVoltage, 4, 120);
    Panel->AfterPlotting();
    Panel->SelectLegendRow(1);
    ASSERT_TRUE(Panel->ShowLimitsBox->isEnabled());
    Panel->ShowLimitsBox->click();
    ASSERT_TRUE(Panel->ShowLimitsBox->isChecked());

    const auto line = [](QCPGraph *series) { return std::make_pair(Keys(*series), Values(*series)); };
    // A limit is a straight line of two points, from 0 to the trace's last reading.
    EXPECT_EQ(Keys(*Panel->MinLimit()), (std::vector<double>{0, 1190}));
    EXPECT_FLOAT_EQ(static_cast<float>(Values(*Panel->MinLimit()).front()), 1.8F);
    EXPECT_FLOAT_EQ(static_cast<float>(Values(*Panel->MaxLimit()).back()), 2.4F);
    EXPECT_FLOAT_EQ(static_cast<float>(Values(*Panel->MaxWarning()).back()), 2.3F);
    EXPECT_TRUE(Panel->MinWarning()->data()->isEmpty()) << "the low warning is not set";
    EXPECT_EQ(line(Panel->MaxLimit()).first, (std::vector<double>{0, 1190}));
    for (QCPGraph *limit : {Panel->MinLimit(), Panel->MaxLimit(), Panel->MaxWarning()})
        EXPECT_EQ(limit->pen().color(), second.GetColor());
    // Since limits and warnings share the trace's colour, the dash pattern is what tells them
    // apart.
    EXPECT_EQ(Panel->MaxLimit()->pen().style(), Qt::DashDotDotLine);
    EXPECT_EQ(Panel->MaxWarning()->pen().style(), Qt::DashDotLine);

    // Focusing another row unchecks the box and empties the lines.
    Panel->SelectLegendRow(0);
    EXPECT_FALSE(Panel->ShowLimitsBox->isChecked());
    for (QCPGraph *limit : {Panel->MinLimit(), Panel->MaxLimit(), Panel->MinWarning(), Panel->MaxWarning()})
        EXPECT_TRUE(limit->data()->isEmpty());
}

// The view's input lists may have lost the trace's input (another system
// selected since): the limits come from the trace's own copy of it, and
// without one nothing is drawn - never four lines at 0.
TEST_F(EventGraphPanel, ShowLimitsTakesTheInputFromTheTraceAndDrawsNothingWithout)
{
    TGraphDetailRef &trace = Add(BlockVoltage, 3, 60);
    Panel->AfterPlotting();
    Panel->SelectLegendRow(0);
    Panel->ShowLimitsBox->click();
    EXPECT_FLOAT_EQ(static_cast<float>(Values(*Panel->MinLimit()).front()), 1.8F);
    EXPECT_FLOAT_EQ(static_cast<float>(Values(*Panel->MaxLimit()).front()), 2.4F);
    EXPECT_FLOAT_EQ(static_cast<float>(Values(*Panel->MaxWarning()).front()), 2.3F);

    trace.SetDeviceInput(nullptr);
    // Draws the limits again with the box still checked, so the empty lines come from the missing
    // input and not from an unchecked box.
    Panel->RunShowLimits();
    ASSERT_TRUE(Panel->ShowLimitsBox->isChecked());
    for (QCPGraph *limit : {Panel->MinLimit(), Panel->MaxLimit(), Panel->MinWarning(), Panel->MaxWarning()})
        EXPECT_TRUE(limit->data()->isEmpty()) << limit->name().toStdString();
}

// A client set to Fahrenheit converts the trace's readings and the limits
// by the type of the trace's own input; error codes stay as they are.
TEST_F(EventGraphPanel, TemperaturesAndTheirLimitsAreConvertedForDisplay)
{
    // The display type is set for the whole process and not for one panel, so it has to be put
    // back at the end of the test.
    ChangeDisplayType(mdTemperatureC, mdTemperatureF);
    TGraphDetailRef &trace = Add(BlockTemperature, 3, 20, EventStart, [](int i) { return i == 2 ? -1000005 : 25.0; });
    Panel->AfterPlotting();
    Panel->SelectLegendRow(0);
    Panel->ShowLimitsBox->click();

    ASSERT_EQ(trace.Series()->data()->size(), 19);
    // 25 degrees Celsius are 25 * 9 / 5 + 32 = 77 degrees Fahrenheit.
    EXPECT_DOUBLE_EQ(Values(*trace.Series()).front(), 77.0);
    EXPECT_FLOAT_EQ(trace.DataDetails().GetFirst()->GetValue(), 25.0F) << "the trace keeps the stored values";
    EXPECT_TRUE(Cell(0, 1).startsWith(QStringLiteral("77"))) << Cell(0, 1).toStdString();
    EXPECT_EQ(Cell(2, 1), "Err5");
    // A redraw without new readings converts nothing twice.
    trace.SetDataChanged(true);
    EXPECT_DOUBLE_EQ(Values(*trace.Series()).front(), 77.0);
    // The limits 1.8, 2.4 and 2.3 become 35.24, 36.32 and 36.14. The tolerance allows for their
    // single precision.
    EXPECT_NEAR(Values(*Panel->MinLimit()).front(), 1.8 * 9 / 5 + 32, 1e-4);
    EXPECT_NEAR(Values(*Panel->MaxLimit()).front(), 2.4 * 9 / 5 + 32, 1e-4);
    EXPECT_NEAR(Values(*Panel->MaxWarning()).front(), 2.3 * 9 / 5 + 32, 1e-4);

    // A refresh brings stored values too.
    trace.SetDataDetails(*Readings(30, EventStart, [](int) { return 30.0; }));
    // The new readings arrive in Celsius as well: 30 must be drawn as 86, while the trace keeps
    // 30.
    EXPECT_DOUBLE_EQ(Values(*trace.Series()).back(), 86.0);
    EXPECT_FLOAT_EQ(trace.DataDetails().GetLast()->GetValue(), 30.0F);
    // Restores Celsius for the tests that follow in this process.
    ChangeDisplayType(mdTemperatureF, mdTemperatureC);
}

TEST_F(EventGraphPanel, DeletingTheTraceWhoseLimitsAreShownEmptiesTheLimitsButNotTheWarnings)
{
    Add(BlockVoltage, 3, 60);
    Add(BlockVoltage, 4, 60);
    Panel->AfterPlotting();
    int removed = 0;
    Panel->OnTracesRemoved = [&] { ++removed; };
    Panel->SelectLegendRow(1);
    Panel->ShowLimitsBox->click();
    ASSERT_FALSE(Panel->MaxWarning()->data()->isEmpty());

    Panel->DeleteFromEventChart();
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(Panel->Traces().Count(), 1);
    EXPECT_EQ(Panel->Legend->RootNodeCount(), 1);
    // Four limit and warning lines, which are graphs of the chart themselves, and the one trace
    // left.
    EXPECT_EQ(Panel->Chart->graphCount(), 5);
    EXPECT_FALSE(Panel->ShowLimitsBox->isChecked());
    EXPECT_TRUE(Panel->MaxLimit()->data()->isEmpty());
    EXPECT_TRUE(Panel->MinLimit()->data()->isEmpty());
    EXPECT_FALSE(Panel->MaxWarning()->data()->isEmpty()) << "the warnings stay until the next reset";
    EXPECT_EQ(Panel->Table->ColumnCount(), 2);

    // Without a selected row nothing goes; the last trace resets the lines.
    Panel->DeleteFromEventChart();
    EXPECT_EQ(Panel->Traces().Count(), 1);
    Panel->SelectLegendRow(0);
    // Removing the last trace replaces the four lines, so this pointer is afterwards only compared
    // and never followed.
    QCPGraph *const oldWarning = Panel->MaxWarning();
    // The Delete key on the chart deletes too.
    QTest::keyClick(Panel->Chart, Qt::Key_Delete);
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(Panel->Traces().Count(), 0);
    EXPECT_NE(Panel->MaxWarning(), oldWarning);
    EXPECT_TRUE(Panel->MaxWarning()->data()->isEmpty());
    EXPECT_EQ(Panel->Chart->graphCount(), 4);
}

TEST_F(EventGraphPanel, ClearGraphRemovesEveryTraceAndResetsTheLines)
{
    for (const int graph : {1, 2}) {
        Panel = MakePanel(graph);
        Add(BlockVoltage, 3, 60);
        Add(BlockTemperature, 3, 30);
        Panel->AfterPlotting();
        Panel->SelectLegendRow(0);
        Panel->ShowLimitsBox->click();
        int removed = 0;
        Panel->OnTracesRemoved = [&] { ++removed; };
        Panel->ClearButton->click();
        // One call for the whole clearing, although two traces were removed.
        EXPECT_EQ(removed, 1);
        EXPECT_EQ(Panel->Traces().Count(), 0);
        EXPECT_EQ(Panel->Legend->RootNodeCount(), 0);
        EXPECT_EQ(Panel->Table->ColumnCount(), 0);
        EXPECT_EQ(Panel->Table->RootNodeCount(), 0);
        EXPECT_FALSE(Panel->ShowLimitsBox->isChecked());
        // Asserted because the loop below fetches the graphs by index. The lines are made in a
        // fixed order, so the index identifies each one.
        ASSERT_EQ(Panel->Chart->graphCount(), 4) << graph;
        const std::vector<QString> names = {"Min Limit", "Max Limit", "Min Warning", "Max Warning"};
        for (int index = 0; index < 4; ++index) {
            EXPECT_EQ(Panel->Chart->graph(index)->name(), names[index]);
            EXPECT_TRUE(Panel->Chart->graph(index)->data()->isEmpty());
        }
        // The two kinds of panel differ here: graph 2 can be closed, and graph 1 carries the help
        // page.
        EXPECT_EQ(graph == 2, Panel->CloseButton != nullptr);
        EXPECT_EQ(graph == 1, Panel->HelpPage != nullptr);
    }
}

// ---- highlighting, points, colours ----

TEST_F(EventGraphPanel, HighlightingWidensOneSeries)
{
    Add(BlockVoltage, 3, 20);
    TGraphDetailRef &second = Add(BlockVoltage, 4, 20);
    Add(BlockVoltage, 5, 20);
    Panel->AfterPlotting();
    Panel->SelectLegendRow(1);
    // Runs over the limit lines too, which must stay thin like the traces that are not selected.
    for (int index = 0; index < Panel->Chart->graphCount(); ++index) {
        QCPGraph *graph = Panel->Chart->graph(index);
        EXPECT_EQ(graph->pen().width(), graph == second.Series() ? 3 : 1) << graph->name().toStdString();
    }
    EXPECT_EQ(Panel->Chart->toolTip(), second.Series()->name());
    // Highlighting a limit line takes the highlight away from the trace, so one series is wide at
    // a time.
    Panel->HighlightSeries(Panel->MaxLimit());
    EXPECT_EQ(second.Series()->pen().width(), 1);
    EXPECT_EQ(Panel->MaxLimit()->pen().width(), 3);
}

TEST_F(EventGraphPanel, ClickingASeriesSelectsItsLegendRow)
{
    // Two level lines at 2.0 and 2.2 never cross, so a click on one cannot hit the other.
    Add(BlockVoltage, 3, 60, EventStart, [](int) { return 2.0; });
    Add(BlockVoltage, 4, 60, EventStart, [](int) { return 2.2; });
    Panel->AfterPlotting();
    Panel->Pages->setCurrentWidget(Panel->GraphPage);
    Panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel.get()));
    // The axes must have their final range and layout before a coordinate is turned into a pixel,
    // or the click would miss the line.
    Panel->ResetZoom();
    Panel->Chart->replot();
    const QPoint at(static_cast<int>(Panel->Chart->xAxis->coordToPixel(300)),
                    static_cast<int>(Panel->Chart->yAxis->coordToPixel(2.2)));
    QTest::mouseClick(Panel->Chart, Qt::LeftButton, {}, at);
    EXPECT_EQ(Panel->SelectedTraceIndex(), 1);
    EXPECT_EQ(Panel->Traces().GetItem(1)->Series()->pen().width(), 3);
}

TEST_F(EventGraphPanel, DraggingAFrameZoomsAndResetShowsEveryPoint)
{
    // 361 readings end at 360 * 10 = 3600 s, a full hour on the axis.
    Add(BlockVoltage, 3, 361);
    Panel->AfterPlotting();
    Panel->Pages->setCurrentWidget(Panel->GraphPage);
    Panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel.get()));
    Panel->ResetZoom();
    Panel->Chart->replot();
    EXPECT_EQ(Panel->Chart->xAxis->range().lower, 0.0);
    EXPECT_EQ(Panel->Chart->xAxis->range().upper, 3600.0);
    EXPECT_EQ(Panel->Chart->selectionRect()->pen().color(), QColor(Qt::black));

    QCPAxis &x = *Panel->Chart->xAxis;
    QCPAxis &y = *Panel->Chart->yAxis;
    // Pixels grow downwards: the frame starts 5 pixels below the top edge and ends 5 above the
    // bottom one, so it narrows mainly the time axis.
    const QPoint from(static_cast<int>(x.coordToPixel(600)), static_cast<int>(y.coordToPixel(y.range().upper) + 5));
    const QPoint to(static_cast<int>(x.coordToPixel(1200)), static_cast<int>(y.coordToPixel(y.range().lower) - 5));
    QTest::mousePress(Panel->Chart, Qt::LeftButton, {}, from);
    // A move halfway lets the drag pass through an intermediate position before it reaches the
    // corner.
    QTest::mouseMove(Panel->Chart, (from + to) / 2);
    QTest::mouseMove(Panel->Chart, to);
    QTest::mouseRelease(Panel->Chart, Qt::LeftButton, {}, to);
    // The positions were cut to whole pixels, each worth several seconds, hence the tolerance of
    // 15 s.
    EXPECT_NEAR(x.range().lower, 600, 15);
    EXPECT_NEAR(x.range().upper, 1200, 15);
    // A refresh keeps the zoom.
    TGraphDetailRef &trace = *Panel->Traces().GetItem(0);
    // The trace now reaches 3990 s, but a refresh must not undo the user's zoom; only the reset
    // shows the new end.
    trace.SetDataDetails(*Readings(400, EventStart, Falling));
    EXPECT_NEAR(x.range().upper, 1200, 15);
    Panel->ResetZoom();
    EXPECT_EQ(x.range().lower, 0.0);
    EXPECT_EQ(x.range().upper, 3990.0);

    // Zoomed again, a frame dragged leftwards undoes it.
    const auto drag = [&](QPoint a, QPoint b) {
        QTest::mousePress(Panel->Chart, Qt::LeftButton, {}, a);
        QTest::mouseMove(Panel->Chart, (a + b) / 2);
        QTest::mouseMove(Panel->Chart, b);
        QTest::mouseRelease(Panel->Chart, Qt::LeftButton, {}, b);
    };
    // The same pixels now lie on an axis of 3990 s instead of 3600 s, so the frame covers roughly
    // 665 to 1330 s.
    drag(from, to);
    // Makes sure that the zoom took place; otherwise the full range after the leftward drag would
    // prove nothing.
    ASSERT_LT(x.range().upper, 2000.0);
    drag(to, from);
    EXPECT_EQ(x.range().lower, 0.0);
    EXPECT_EQ(x.range().upper, 3990.0);
}

// Without a zoom, a refreshed trace that grew keeps every point in sight.
TEST_F(EventGraphPanel, ARefreshThatGrewATraceWidensTheTimeAxis)
{
    TGraphDetailRef &trace = Add(BlockVoltage, 3, 61);
    Panel->AfterPlotting();
    Panel->ResetZoom();
    EXPECT_EQ(Panel->Chart->xAxis->range().upper, 600.0);
    // From 61 to 121 readings the last key moves from 600 to 1200 s, and the axis has to follow
    // without a call to ResetZoom.
    trace.SetDataDetails(*Readings(121, EventStart, Falling));
    EXPECT_EQ(Panel->Chart->xAxis->range().upper, 1200.0);
}

TEST_F(EventGraphPanel, ShowPointsGivesTwoPixelMarkers)
{
    TGraphDetailRef &trace = Add(BlockVoltage, 3, 20);
    Panel->AfterPlotting();
    EXPECT_EQ(trace.Series()->scatterStyle().shape(), QCPScatterStyle::ssNone);
    // Clicking the box changes the traces already plotted at once, without another AfterPlotting.
    Panel->ShowPointsBox->click();
    EXPECT_EQ(trace.Series()->scatterStyle().shape(), QCPScatterStyle::ssSquare);
    EXPECT_EQ(trace.Series()->scatterStyle().size(), 2);
    // Plotting applies the box too.
    TGraphDetailRef &later = Add(BlockVoltage, 4, 20);
    Panel->AfterPlotting();
    EXPECT_EQ(later.Series()->scatterStyle().shape(), QCPScatterStyle::ssSquare);
    Panel->ShowPointsBox->click();
    EXPECT_EQ(trace.Series()->scatterStyle().shape(), QCPScatterStyle::ssNone);
}

TEST_F(EventGraphPanel, RecolourTakesTheColourPickForTheSelectedTrace)
{
    auto dialogs = std::make_shared<TScriptedDialogs>();
    // The scripted dialogs replace the client's for the whole process until ClearClientDialogs.
    // The test keeps its own share to queue answers and read what was shown.
    SetClientDialogs(dialogs);
    TGraphDetailRef &first = Add(BlockVoltage, 3, 20);
    TGraphDetailRef &second = Add(BlockVoltage, 4, 20);
    const QColor firstColour = first.GetColor();

    // No row selected: the pick is shown, nothing changes.
    dialogs->AnswerColour(0x0000FF);
    Panel->Recolour();
    EXPECT_EQ(first.GetColor(), firstColour);

    Panel->SelectLegendRow(1);
    const QColor before = second.GetColor();
    dialogs->AnswerColour(std::nullopt);
    Panel->Recolour();
    EXPECT_EQ(second.GetColor(), before) << "cancelled";
    // Dialog colours keep red in the lowest byte, so 0x20C010 means red 0x10, green 0xC0 and blue
    // 0x20, the reverse of the usual web order.
    dialogs->AnswerColour(0x20C010);
    Panel->Recolour();
    EXPECT_EQ(second.GetColor(), QColor(0x10, 0xC0, 0x20));
    EXPECT_EQ(first.GetColor(), firstColour);
    const std::vector<TScriptedDialogs::TShown> shown = dialogs->Shown();
    ASSERT_FALSE(shown.empty());
    // The last pick opened after a cancelled one, so it starts with the unchanged colour, packed
    // with red lowest, then green times 256 and blue times 65536.
    EXPECT_EQ(shown.back().Colour, before.red() + before.green() * 256 + before.blue() * 65536)
            << "the pick starts with the trace's colour";
    ClearClientDialogs();
}

// A click on a row focuses it; a click on the colour column's header
// recolours the selected trace.
TEST_F(EventGraphPanel, TheLegendAnswersClicks)
{
    auto dialogs = std::make_shared<TScriptedDialogs>();
    SetClientDialogs(dialogs);
    Add(BlockVoltage, 3, 20);
    TGraphDetailRef &second = Add(BlockVoltage, 4, 20);
    Panel->AfterPlotting();
    Panel->Pages->setCurrentWidget(Panel->GraphPage);
    Panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel.get()));
    // Starts on the other row with its limits drawn, so that the click has both a selection to
    // move and lines to empty.
    Panel->SelectLegendRow(0);
    Panel->ShowLimitsBox->click();
    ASSERT_TRUE(Panel->ShowLimitsBox->isChecked());

    const QRect row = Panel->Legend->visualRect(Panel->Legend->IndexOfNode(*Panel->Legend->RootChild(1), 1));
    QTest::mouseClick(Panel->Legend->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(Panel->SelectedTraceIndex(), 1);
    EXPECT_EQ(second.Series()->pen().width(), 3);
    EXPECT_FALSE(Panel->ShowLimitsBox->isChecked());
    EXPECT_TRUE(Panel->MaxLimit()->data()->isEmpty());

    dialogs->AnswerColour(0x0000FF);
    QHeaderView &header = *Panel->Legend->header();
    // Nine pixels into the first section lies on the colour column's header.
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, QPoint(header.sectionPosition(0) + 9, header.height() / 2));
    // 0x0000FF has just its lowest byte set, which is red.
    EXPECT_EQ(second.GetColor(), QColor(255, 0, 0));
    ClearClientDialogs();
}

// ---- refresh ----

TEST_F(EventGraphPanel, RefreshingOneTraceRedrawsOnlyIt)
{
    Add(BlockVoltage, 3, 120);
    TGraphDetailRef &refreshed = Add(BlockVoltage, 4, 120);
    Add(BlockVoltage, 5, 120);
    Panel->AfterPlotting();
    const int redrawn = Panel->RedrawCount();
    EXPECT_EQ(redrawn, 3);
    std::vector<const QCPGraphData *> before;
    // Keeps the address of each series' first point. An unchanged address afterwards shows that
    // the series was not filled anew.
    for (const TGraphDetailRef *trace : Panel->Traces().Records())
        before.push_back(&*trace->Series()->data()->constBegin());

    const std::unique_ptr<TDeviceInputDataDetails> grown = Readings(150, EventStart, [](int) { return 2.05; });
    // Setting the readings is enough: the panel redraws this trace and updates the table without
    // another AfterPlotting.
    refreshed.SetDataDetails(*grown);
    EXPECT_EQ(Panel->RedrawCount(), redrawn + 1);
    EXPECT_EQ(refreshed.Series()->data()->size(), 150);
    EXPECT_EQ(Panel->Traces().GetItem(0)->Series()->data()->size(), 120);
    EXPECT_EQ(&*Panel->Traces().GetItem(0)->Series()->data()->constBegin(), before[0]);
    // The traces on both sides of the refreshed one are checked, since either could be caught by a
    // redraw of more than one series.
    EXPECT_EQ(&*Panel->Traces().GetItem(2)->Series()->data()->constBegin(), before[2]);
    EXPECT_FALSE(refreshed.DataChanged());
    EXPECT_EQ(Panel->Table->RootNodeCount(), 150) << "the table follows the refreshed readings";
}

// ---- picture ----

TEST_F(EventGraphPanel, APanelWithThreeTracesAndLimits)
{
    Add(BlockVoltage, 3, 360, EventStart, [](int i) { return 2.25 - i * 0.0012; });
    // Reading 150 is an error and gets no point, so the picture also shows a trace with a reading
    // left out. The values of all three traces stay above the low limit of 1.8; this one ends
    // lowest, at about 1.811.
    Add(BlockVoltage, 4, 300, EventStart, [](int i) { return i == 150 ? -1000005 : 2.23 - i * 0.0014; });
    // Starts a day later than the other two but is drawn from 0 like them.
    Add(BlockVoltage, 5, 330, EventStart + 1, [](int i) { return 2.21 - i * 0.0011; });
    Panel->AfterPlotting();
    Panel->Pages->setCurrentWidget(Panel->GraphPage);
    Panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel.get()));
    Panel->SelectLegendRow(0);
    Panel->ShowLimitsBox->click();
    Panel->ResetZoom();
    Panel->Chart->replot();
    EXPECT_FALSE(Panel->MaxLimit()->data()->isEmpty());
    SaveWindowShot(*Panel, "panel");
}
