// The discharge activity report's records, their field texts, the depth of
// discharge and the string summaries.

#include "KroShare/uItem.h"
#include "model/topology/uBatteryType.h"
#include "reports/quessary/uQuessary.h"
#include "reports/quessary/uQuessaryRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

using namespace reports;

namespace {

// A float holds -1000000 exactly, so the marker survives the setters and can be compared with the
// double NoValue that the report code uses.
constexpr float NoValue = -1000000;
// The 30 seconds are deliberate for the sorting test: 10 or 20 seconds later is still 9:07, while
// one minute earlier is 9:06.
const TDateTime May5 = EncodeDateTime(2024, 5, 5, 9, 7, 30, 0);

// The classes are registered before each test and unregistered after it, so no test using the
// fixture depends on what another one left registered.
class QuessaryRecords : public ::testing::Test {
protected:
    void SetUp() override { RegisterQuessaryClasses(); }
    void TearDown() override { UnRegisterQuessaryClasses(); }
};

// 100 A for an hour, 25 A for five, 14 A for ten; 3000 cycles at 10 %
// depth down to 300 at 100 %.
std::unique_ptr<TBatteryType> Battery()
{
    auto type = TBatteryType::Create();
    type->SetCapStd(150);
    // The table reads minutes=amperes, so the capacity grows as the current falls: 100 Ah at 100
    // A, 125 Ah at 25 A, 140 Ah at 14 A. The standard capacity of 150 differs from all three, so a
    // test can tell which of the two sources was used.
    type->SetCapacityTable("60=100,300=25,600=14");
    type->SetLifetimeCyclesTable("10=3000,50=1000,80=500,100=300");
    type->EndUpdate();
    return type;
}

// The end is derived from the start, as a TDateTime counts in days: 3600 seconds add 1/24. The
// default power of 2 makes the energy of a row twice its hours, which the kWh check in the
// summaries test relies on.
TDischargeActivityData &AddRow(TDischargeActivityDatas &rows, int string, TDateTime start, double seconds,
                               float ah, float depth, float power = 2.0F)
{
    TDischargeActivityData &row = *rows.Add();
    row.SetStringNumber(string);
    row.SetStartTime(start);
    row.SetEndTime(start + seconds / 86400.0);
    row.SetTotalAh(ah);
    row.SetAveragePower(power);
    row.SetDepthOfDischarge(depth);
    row.EndUpdate();
    return row;
}

} // namespace

TEST_F(QuessaryRecords, BothRecordsRegisterWithoutClashes)
{
    for (const TItemClass cls : {&TDischargeActivityData::StaticClass(), &TDischargeSummaryByString::StaticClass()}) {
        const std::string compact = cls->CompactTagName();
        // The problem list covers every registered class, so only entries that name one of these
        // two records count. The blank after the compact name keeps it from matching a longer name
        // that merely starts with it.
        for (const std::string &problem : ItemRegistrationProblems()) {
            EXPECT_EQ(problem.find(compact + " "), std::string::npos) << problem;
            EXPECT_EQ(problem.find(cls->TagName()), std::string::npos) << problem;
        }
    }
    TDischargeActivityDatas rows;
    EXPECT_EQ(AddRow(rows, 1, May5, 60, 1, 1).TagName(), "DischargeActivityData");
}

TEST_F(QuessaryRecords, DischargeRowFieldTexts)
{
    TDischargeActivityDatas rows;
    // The span ends at 11:07:35 on the next day. The time text shows the clock times alone, so
    // only the duration tells that a day has passed.
    TDischargeActivityData &row = AddRow(rows, 2, May5, 26 * 3600.0 + 5, 12.34F, 8.25F, 1.06F);
    {
        // AddRow has already ended the row's update, so these setters get an update of their own,
        // which closes with the block, before any text is read.
        TItemUpdate update(row);
        row.SetEndStringVoltage(49.56F);
        row.SetMinMBEndVoltage(11.94F);
        row.SetMinMBEndVoltageNumber(-1);
        row.SetMaxMBEndTemp(25.0F);
        row.SetMaxMBEndTempNumber(4);
        row.SetMBsBelowVLimit(0);
        row.SetMBsAboveTLimit(3);
        row.SetAverageCurrent(NoValue);
        row.SetAlarm(true);
        row.SetRemarks("No current readings.");
    }
    struct TCase {
        const char *Field;
        TTemperatureType Type;
        std::string Text;
    };
    // Each kind of missing value has its own text: an invalid measurement gives "-", while a block
    // number of -1 or a count of 0 gives a single blank. Halves round away from zero, as 8.25
    // gives "8.3". Fahrenheit is converted when the text is made: 25 * 9 / 5 + 32 = 77.
    const TCase cases[] = {
        {"Time", ttCelcius, "09.07 to 11.07"},
        {"Duration", ttCelcius, "26:00:05"},  // whole hours: a day is not lost
        {"EndStringVoltage", ttCelcius, "49.6"},
        {"MinMBEndVoltage", ttCelcius, "11.9"},
        {"AverageCurrent", ttCelcius, "-"},
        {"AveragePower", ttCelcius, "1.1"},
        {"TotalAh", ttCelcius, "12.3"},
        {"DepthOfDischarge", ttCelcius, "8.3"},
        {"MaxMBEndTemp", ttCelcius, "25.0"},
        {"MaxMBEndTemp", ttFahrenheit, "77.0"},
        {"MinMBEndVoltageNumber", ttCelcius, " "},
        {"MaxMBEndTempNumber", ttCelcius, "4"},
        {"MBsBelowVLimit", ttCelcius, " "},
        {"MBsAboveTLimit", ttCelcius, "3"},
        {"StringNumber", ttCelcius, "2"},
        {"Alarm", ttCelcius, "X"},
        {"Remarks", ttCelcius, "No current readings."},
        {"FixedField", ttCelcius, "?"},
        {"Nothing", ttCelcius, "?"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(row.GetFieldAsString(c.Field, c.Type), c.Text) << c.Field;
    // Compared with the shared formatter instead of a literal, so the test holds whichever date
    // format that function uses.
    EXPECT_EQ(row.GetFieldAsString("Date"), ReportFormatDate(May5));

    // A start of -1 stands for no time at all: the date, time and duration are then empty strings,
    // not the blank that an empty count gives.
    TDischargeActivityData &none = AddRow(rows, 3, TDateTime(-1), 0, 0, 0);
    for (const char *field : {"Date", "Time", "Duration"})
        EXPECT_EQ(none.GetFieldAsString(field), "") << field;
    // String number 0 marks an empty row. That check comes before the field name is looked at,
    // since even the unknown "Nothing" gives a blank here and not "?".
    TDischargeActivityData &empty = AddRow(rows, 0, May5, 60, 1, 1);
    for (const char *field : {"Date", "TotalAh", "Remarks", "Nothing"})
        EXPECT_EQ(empty.GetFieldAsString(field), " ") << field;
}

TEST_F(QuessaryRecords, SummaryRowFieldTexts)
{
    TDischargeSummaryByStrings summaries;
    TDischargeSummaryByString &s = *summaries.Add();
    s.SetStringNumber(3);
    s.SetStringName("South (3)");
    s.SetTotalAh(123.45);
    s.SetTotalkWh(6.04);
    s.SetTotalCycles(12);
    s.SetGreaterThan1Min(11);
    s.SetPercentRemaining(97.5);
    s.SetAverageDOD(20.06F);
    // The marker must come out as an empty text, unlike the "-" of an invalid measurement in a
    // discharge row.
    s.SetCyclesRemaining(static_cast<int>(NoValue));
    s.EndUpdate();
    const std::pair<const char *, std::string> cases[] = {
        {"StringNumber", "3"},   {"StringName", "South (3)"}, {"TotalAh", "123.5"},      {"TotalkWh", "6.0"},
        {"TotalCycles", "12"},   {"GreaterThan1Min", "11"},   {"PercentRemaining", "98"}, {"AverageDOD", "20.1"},
        {"CyclesRemaining", ""}, {"FixedField", "X"},         {"Other", "?"},
    };
    for (const auto &[field, text] : cases)
        EXPECT_EQ(s.GetFieldAsString(field), text) << field;
}

// Start minute first, then string; the second within the minute does not
// count, and equal rows keep their order.
TEST_F(QuessaryRecords, RowsSortByStartMinuteThenString)
{
    TDischargeActivityDatas rows;
    AddRow(rows, 3, May5 + 10.0 / 86400, 60, 1, 1);
    AddRow(rows, 1, May5 + 20.0 / 86400, 60, 2, 1);
    AddRow(rows, 2, May5 - 1.0 / 1440, 60, 3, 1);
    AddRow(rows, 1, May5, 60, 4, 1);
    rows.SortByStartMinuteAndString();
    // The ampere-hours serve as row labels. Row 3 starts at 9:06 and leads; rows 2 and 4 share
    // 9:07 and string 1 and stay as added, although row 4 starts 20 seconds earlier; row 1 belongs
    // to string 3 and comes last.
    std::vector<float> order;
    for (const TDischargeActivityData *row : rows.Records())
        order.push_back(row->GetTotalAh());
    EXPECT_EQ(order, (std::vector<float>{3, 2, 4, 1}));
}

TEST(QuessaryDepth, AgainstTheCapacityAtTheAverageCurrentElseTheStandardCapacity)
{
    const auto battery = Battery();
    struct TCase {
        const TBatteryType *Type;
        double Ah;
        double Hours;
        double Depth;
    };
    // 50 A lies a third of the way from 25 A to 100 A, so the minutes fall by a third of the way
    // from 300 to 60, which is 220. That makes 183.3 Ah and a depth of about 27.3 %. Without a
    // span, 30 Ah of the standard 150 Ah is 20 %.
    const TCase cases[] = {
        {battery.get(), 50, 1, 50.0 / (50.0 * 220 / 60) * 100},  // 50 A: 220 min by the table
        {battery.get(), 0, 1, 0},                  // nothing discharged: depth 0
        {battery.get(), 30, 0, 20},                // no span: the standard capacity
        {battery.get(), NoValue, 1, NoValue},      // no current readings
        {nullptr, 50, 1, NoValue},                 // no battery type
    };
    for (const TCase &c : cases)
        EXPECT_NEAR(DepthOfDischarge(c.Type, c.Ah, c.Hours / 24), c.Depth, 1e-6) << c.Ah << " Ah in " << c.Hours;
}

// Per string: cycles, ampere-hours, kWh, discharges over a minute, the
// average depth, and life used only by depths of at least the minimum.
TEST(QuessarySummaries, TotalsAndLifeOfEachString)
{
    // This test does not use the fixture, so it registers and unregisters the classes itself.
    RegisterQuessaryClasses();
    const auto battery = Battery();
    TDischargeActivityDatas rows;
    AddRow(rows, 2, May5, 3600, 50, 50);     // 1000 cycles: 0.1 % of life
    AddRow(rows, 1, May5, 60, 5, 10);        // below MinDOD 20: no life used
    // Still a cycle and longer than a minute, but without valid figures it adds nothing to the
    // charge, the energy or the depth.
    AddRow(rows, 2, May5 + 1, 7200, NoValue, NoValue, NoValue);
    AddRow(rows, 2, May5 + 2, 0, 0, 0);      // counted: short ones not ignored
    TDischargeSummaryByStrings summaries;
    // String 2 was added first, yet string 1 is expected as the first summary, which proves that
    // the rows are sorted inside the call.
    SummariseByString(rows, battery.get(), 20, false, [](int n) { return "S" + std::to_string(n); }, summaries);
    ASSERT_EQ(summaries.Count(), 2);
    const auto &one = static_cast<const TDischargeSummaryByString &>(*summaries.GetItem(0));
    EXPECT_EQ(one.GetStringName(), "S1");
    EXPECT_EQ(one.GetTotalCycles(), 1);
    EXPECT_EQ(one.GetGreaterThan1Min(), 0);  // exactly 60 s is not more
    EXPECT_FLOAT_EQ(one.GetAverageDOD(), 10);
    EXPECT_DOUBLE_EQ(one.GetPercentRemaining(), 100);
    // The average depth of 10 % is rated at 3000 cycles, and as no life was used, all of them
    // remain.
    EXPECT_EQ(one.GetCyclesRemaining(), 3000);
    const auto &two = static_cast<const TDischargeSummaryByString &>(*summaries.GetItem(1));
    EXPECT_EQ(two.GetTotalCycles(), 3);
    EXPECT_DOUBLE_EQ(two.GetTotalAh(), 50);
    EXPECT_NEAR(two.GetTotalkWh(), 2.0, 1e-6);
    EXPECT_EQ(two.GetGreaterThan1Min(), 2);
    // The divisor is all three cycles, including the one without a valid depth and the one of
    // depth 0.
    EXPECT_FLOAT_EQ(two.GetAverageDOD(), 50.0F / 3);
    EXPECT_NEAR(two.GetPercentRemaining(), 99.9, 1e-9);
    EXPECT_EQ(two.GetCyclesRemaining(), std::lround(BatteryCycles(battery.get(), 50.0F / 3) * 0.999));

    // The same rows again, now without a battery type and with short discharges ignored. The row
    // of zero length drops out, leaving two cycles for string 2. With no rated cycles no life is
    // used, and the cycles remaining are the marker instead of a number.
    TDischargeSummaryByStrings ignoring;
    SummariseByString(rows, nullptr, 1, true, [](int n) { return std::to_string(n); }, ignoring);
    const auto &noType = static_cast<const TDischargeSummaryByString &>(*ignoring.GetItem(1));
    EXPECT_EQ(noType.GetTotalCycles(), 2);
    EXPECT_DOUBLE_EQ(noType.GetPercentRemaining(), 100);
    EXPECT_EQ(noType.GetCyclesRemaining(), -1000000);
    UnRegisterQuessaryClasses();
}
