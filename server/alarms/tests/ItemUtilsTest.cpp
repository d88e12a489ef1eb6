/*
 * Checks functions that work on lists of records by field name (extremes, averages, energy sums,
 * filters, moves) and lookups that turn kinds, states and events into text. Helpers fill lists
 * with readings one second apart or with points that carry limits, and the tests compare results
 * by position or by pointer, which tells a copied record from one handed over. A number at or
 * below NoValue is a code for a missing reading, and many cases mix such codes in. Event
 * descriptions rely on the caption table, which their fixture registers first.
 */
#include "KroShare/uKroDateTime.h"
#include "model/events/uCapacityAlarm.h"
#include "model/events/uCvEvChain.h"
#include "model/events/uCvEvChainVoltage.h"
#include "model/events/uCvEvCurrent.h"
#include "model/events/uCvEvImpedanceBase.h"
#include "model/events/uCvEvImpedanceMedian.h"
#include "model/events/uCvEvMBIdleVoltage.h"
#include "model/events/uCvEvMBPostTemp.h"
#include "model/events/uCvEvMBVariation.h"
#include "model/events/uCvEvMBVariationPostTemp.h"
#include "model/events/uCvEvMBVoltage.h"
#include "model/events/uCvEvR3300Memory.h"
#include "model/events/uCvEvR3300Offline.h"
#include "model/events/uCvEvTemperature.h"
#include "model/events/uInputAlarm.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uDataPoint.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/sites/uFailureType.h"
#include "model/uCaptionTable.h"
#include "model/rules/uItemUtils.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

// Both the result for "nothing to compute" and the upper edge of the codes: -1000003 is skipped as
// a code, while -999999.5 still counts as a reading.
constexpr double NoValue = -1000000;

const TDateTime Start = EncodeDateTime(2024, 3, 1, 12, 0, 0, 0);

// Samples at the given seconds after Start.
void AddSample(TDeviceInputDataDetails &samples, double value, double seconds)
{
    TDeviceInputDataDetail *sample = samples.Add();
    // Samples hold a float. Whole numbers and halves of the sizes used here survive exactly, but
    // 0.1 does not, so a test with such values needs a tolerance.
    sample->SetValue(static_cast<float>(value));
    // A TDateTime counts days, so seconds are scaled by OneSecond before they are added.
    sample->SetRecordedTime(Start + seconds * OneSecond);
    // Closes the update bracket that a newly added record starts with; the tests work on finished
    // records.
    sample->EndUpdate();
}

// One sample a second.
std::unique_ptr<TDeviceInputDataDetails> Samples(const std::vector<double> &values)
{
    auto samples = std::make_unique<TDeviceInputDataDetails>();
    for (std::size_t i = 0; i < values.size(); ++i)
        AddSample(*samples, values[i], static_cast<double>(i));
    return samples;
}

int PositionOf(const TItems &items, const TItem *item)
{
    // No item found becomes -1, so a table of cases can state "none" as a position.
    return item ? items.IndexOf(item) : -1;
}

// ---- Statistics ----

TEST(ItemStatistics, ExtremesAreTheFirstOfEqualReadingsAndSkipCodes)
{
    // In the first case the minimum 1 stands at positions 1 and 2, and position 1 must win. A
    // range in which all values are codes has no extremes, and its average is NoValue rather than
    // 0. In {4, 2, 9, 7} from 1 to the end, the values 2, 9 and 7 give minimum position 1, maximum
    // position 2 and average 18 / 3 = 6.
    const struct {
        std::vector<double> Values;
        int Start, End;
        int Min, Max; // positions, -1 none
        double Average;
    } cases[] = {
        {{3, 1, 1}, 0, 0, 1, 0, 5.0 / 3},
        {{5, 5}, 0, 0, 0, 0, 5},
        {{NoValue, -1000003, -1000100}, 0, 0, -1, -1, NoValue},
        {{-999999.5, NoValue}, 0, 0, 0, 0, -999999.5},
        // The end 0 and one beyond the list both stand for the last item.
        {{4, 2, 9, 7}, 1, 0, 1, 2, 6},
        {{4, 2, 9, 7}, 1, 99, 1, 2, 6},
        {{4, 2, 9, 7}, 0, 1, 1, 0, 3},
        {{4, 2, 9, 7}, 2, 2, 2, 2, 9},
        // A start at the count, or after the end, is no range at all.
        {{4, 2, 9, 7}, 4, 0, -1, -1, NoValue},
        {{4, 2, 9, 7}, 3, 2, -1, -1, NoValue},
        {{}, 0, 0, -1, -1, NoValue},
    };
    for (const auto &c : cases) {
        const auto owned = Samples(c.Values);
        // The functions are called through a const list, as they only read it.
        const TDeviceInputDataDetails &samples = *owned;
        SCOPED_TRACE(::testing::PrintToString(c.Values) + " from " + std::to_string(c.Start) + " to " +
                     std::to_string(c.End));
        // Positions are counted in the whole list, not from the start of the range.
        EXPECT_EQ(PositionOf(samples, MinItem(samples, "Value", c.Start, c.End)), c.Min);
        EXPECT_EQ(PositionOf(samples, MaxItem(samples, "Value", c.Start, c.End)), c.Max);
        EXPECT_DOUBLE_EQ(AverageOfItems(samples, "Value", c.Start, c.End), c.Average);
    }
}

TEST(ItemStatistics, TotalCountsOnlyReadings)
{
    const auto owned = Samples({2.5, NoValue, -1000004, 4.5, -1});
    const TDeviceInputDataDetails &samples = *owned;
    // A value no call can return, so a count that was left alone would show.
    int count = -7;
    // 2.5 + 4.5 - 1 = 6 from three readings. The -1 is an ordinary negative reading, and the two
    // codes add neither to the sum nor to the count.
    EXPECT_DOUBLE_EQ(TotalOfItems(count, samples, "Value", 0, 0), 6);
    EXPECT_EQ(count, 3);
    EXPECT_DOUBLE_EQ(TotalOfItems(samples, "Value", 3, 3), 4.5);
    // Items 1 and 2 are both codes: the total is NoValue, not 0, so a caller can tell "no
    // readings" from readings that cancel out. The count is reset to 0.
    EXPECT_DOUBLE_EQ(TotalOfItems(count, samples, "Value", 1, 2), NoValue);
    EXPECT_EQ(count, 0);
    // A start of 5 equals the number of items, which is an empty range and gives the same pair of
    // results.
    EXPECT_DOUBLE_EQ(TotalOfItems(count, samples, "Value", 5, 0), NoValue);
    EXPECT_EQ(count, 0);
}

TEST(ItemStatistics, VariationIsTheSpreadAsAPercentOfTheMean)
{
    // The spread is maximum minus minimum: for {9, 11} it is 2, the mean is 10, and 2 / 10 x 100 =
    // 20. The mean keeps its sign, so {-9, -11} gives -20. In the last case the quotient comes to
    // about -2000000, which lies in the range of the codes and so must be reported as NoValue.
    const struct {
        std::vector<double> Values;
        double Variation;
    } cases[] = {
        {{9, 11}, 20},
        {{10, NoValue, 10}, 0},
        {{-9, -11}, -20},
        {{-1, 1}, NoValue},                 // a mean of 0
        {{NoValue, -1000002}, NoValue},      // no reading
        {{-0.00003, 0.1, -0.1}, NoValue},    // 0.2 / -0.00001 x 100 is no reading
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Values));
        // The tolerance absorbs the rounding of 0.1 and 0.00003 to float.
        EXPECT_NEAR(VariationOfItems(*Samples(c.Values), "Value", 0, 0), c.Variation, 1e-4);
    }
    EXPECT_EQ(VariationOfItems(*Samples({9, 11}), "Value", 2, 0), NoValue);
}

TEST(ItemStatistics, FieldsAreFoundByNameInAnyNumericKind)
{
    // The times are out of order on purpose of the check: the latest is at position 0 and the
    // earliest at position 1, so position alone cannot give the right answer.
    TDeviceInputDataDetails samples;
    AddSample(samples, 1, 30);
    AddSample(samples, 2, 10);
    AddSample(samples, 3, 20);
    // Names without regard to case; date-times and integers read as numbers.
    EXPECT_EQ(MaxItem(samples, "recordedtime", 0, 0), samples.GetItem(0));
    EXPECT_EQ(MinItem(samples, "RecordedTime", 0, 0), samples.GetItem(1));
    samples.GetItem(2)->SetPKEY2(-5);
    EXPECT_EQ(MinItem(samples, "PKEY2", 0, 0), samples.GetItem(2));

    // An unknown field raises an error instead of counting as a missing value.
    EXPECT_EQ(ErrorOf([&] { MinItem(samples, "Reading", 0, 0); }),
              "EPropertyError: Reading is not a published property");
    // A negative start raises a list error, unlike a start past the end, which quietly gives
    // NoValue.
    EXPECT_EQ(ErrorOf([&] { AverageOfItems(samples, "Value", -1, 0); }), "EListError: List index out of bounds (-1)");
}

TEST(ItemStatistics, AListOfGeneralRecordsReadsTheFieldOfItsRecords)
{
    // The list is of the general record type, so the field has to be found through the records in
    // it: (4 + 2) / 2 = 3.
    TItems records;
    records.InsertItem(TDeviceInputDataDetail::Create())->EndUpdate();
    records.InsertItem(TDeviceInputDataDetail::Create())->EndUpdate();
    static_cast<TDeviceInputDataDetail *>(records.GetItem(0))->SetValue(4);
    static_cast<TDeviceInputDataDetail *>(records.GetItem(1))->SetValue(2);
    EXPECT_DOUBLE_EQ(AverageOfItems(records, "Value", 0, 0), 3);

    // A record of another class has a field of that name elsewhere: it is
    // refused, never read as if it were the first record's field.
    std::unique_ptr<TDataPoint> point = TDataPoint::Create();
    point->SetValue(100);
    point->EndUpdate();
    // The list takes ownership. From here on it mixes two classes, which makes the next average
    // fail as a whole instead of skipping the odd record.
    records.InsertItem(std::move(point));
    EXPECT_EQ(ErrorOf([&] { AverageOfItems(records, "Value", 0, 0); }),
              "EPropertyError: Value is not a published property");
}

// ---- Energy ----

struct TEnergy {
    // In volt-ampere-seconds, that is joules: 12 V x 10 A over 10 s is 1200.
    double Energy;
    // The ampere-seconds divided by 3600: 10 A over 10 s is 100 / 3600.
    double AmpHours;
};

TEnergy Energy(const TDeviceInputDataDetails &voltages, const TDeviceInputDataDetails &currents, int start = 0,
               int end = 0)
{
    // Neither sum is expected to be -1, so a call that left its results unset would be noticed by
    // the tests that expect 0.
    TEnergy result{-1, -1};
    CalculateEnergy(voltages, currents, result.Energy, result.AmpHours, start, end);
    return result;
}

TEST(ItemStatistics, EnergyIntegratesTrapezoidsOfTheSamples)
{
    TDeviceInputDataDetails voltages;
    TDeviceInputDataDetails currents;
    AddSample(voltages, 12, 0);
    AddSample(voltages, 12, 10);
    // Negative currents give positive sums, for energy and ampere-hours alike.
    AddSample(currents, -10, 0);
    AddSample(currents, -10, 10);
    TEnergy result = Energy(voltages, currents);
    EXPECT_DOUBLE_EQ(result.Energy, 1200);
    EXPECT_DOUBLE_EQ(result.AmpHours, 10.0 / 360);

    // Trapezoids: the means of neighbouring samples, over uneven steps.
    AddSample(voltages, 11, 40);
    AddSample(currents, -20, 40);
    result = Energy(voltages, currents);
    // The new step runs from 10 s to 40 s with mean voltage (12 + 11) / 2 = 11.5 and mean current
    // (10 + 20) / 2 = 15, so it adds 11.5 x 15 x 30 = 5175. The ampere-seconds grow from 100 to
    // 550.
    EXPECT_DOUBLE_EQ(result.Energy, 1200 + 11.5 * 15 * 30);
    EXPECT_DOUBLE_EQ(result.AmpHours, (100 + 15 * 30) / 3600.0);
    // From the second sample on.
    result = Energy(voltages, currents, 1, 0);
    // Starting at sample 1 leaves out the step from 0 to 1 and its 1200.
    EXPECT_DOUBLE_EQ(result.Energy, 11.5 * 15 * 30);
    // The end is lowered to the last current sample.
    currents.Delete(2);
    result = Energy(voltages, currents, 0, 2);
    EXPECT_DOUBLE_EQ(result.Energy, 1200);
}

TEST(ItemStatistics, AnInvalidSampleSpoilsOnlyTheSumsItEnters)
{
    // A step uses the samples at both of its ends, so one bad voltage in the middle spoils both
    // steps of the energy. Ampere-hours need no voltage and stay at 2 x 10 / 3600. A bad current
    // enters both sums and spoils both. The last row is the plain case, 12 x 10 x 1 = 120.
    const struct {
        std::vector<double> Voltages;
        std::vector<double> Currents;
        double Energy;
        double AmpHours;
    } cases[] = {
        {{12, NoValue, 12}, {-10, -10, -10}, NoValue, 20.0 / 3600},
        // Once spoilt, a later valid step does not bring the sum back.
        {{NoValue, 12, 12}, {-10, -10, -10}, NoValue, 20.0 / 3600},
        {{12, 12, 12}, {-10, -1000002, -10}, NoValue, NoValue},
        {{12, 12}, {-10, -10}, 120, 10.0 / 3600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Voltages) + " " + ::testing::PrintToString(c.Currents));
        const TEnergy result = Energy(*Samples(c.Voltages), *Samples(c.Currents));
        EXPECT_DOUBLE_EQ(result.Energy, c.Energy);
        EXPECT_DOUBLE_EQ(result.AmpHours, c.AmpHours);
    }
}

TEST(ItemStatistics, EnergyOfAStartBeyondEitherListIsZero)
{
    const auto three = Samples({12, 12, 12});
    const auto two = Samples({-10, -10});
    // A start must lie inside both lists: 2 is past the two currents in the first call and past
    // the two voltages in the third, and the last call has no voltages at all. The answer is 0,
    // not the NoValue that averages and totals give for an empty range.
    for (const TEnergy result : {Energy(*three, *two, 2, 0), Energy(*three, *two, 3, 0), Energy(*two, *three, 2, 0),
                                 Energy(TDeviceInputDataDetails(), *three)}) {
        EXPECT_EQ(result.Energy, 0);
        EXPECT_EQ(result.AmpHours, 0);
    }
}

TEST(ItemStatistics, EnergySumsKeepSmallStepsBesideALargeOne)
{
    // One step of 10^16 volt-ampere-seconds, then 1000 steps of 1: a double
    // sum loses each of them, an extended one keeps them.
    TDeviceInputDataDetails voltages;
    TDeviceInputDataDetails currents;
    AddSample(voltages, 10000, 0);
    AddSample(currents, -100000, 0);
    // 10000 V x 100000 A x 10^7 s = 10^16. Doubles of that size lie 2 apart, so adding 1 falls
    // midway between two of them and soon rounds back to the same sum.
    double seconds = 1e7;
    for (int i = 0; i <= 1000; ++i) {
        // The first pass ends the long step at full size. The second drops to 1 V and 1 A, a step
        // with means 5000.5 and 50000.5, and the remaining passes give 999 steps of 1.
        AddSample(voltages, i == 0 ? 10000 : 1, seconds);
        AddSample(currents, i == 0 ? -100000 : -1, seconds);
        seconds += 1;
    }
    // The large step, the step down to the small samples, the 999 small ones.
    const double expected = static_cast<double>(1e16L + 5000.5L * 50000.5L + 999);
    // Exact equality is intended: a tolerance wide enough for a double sum of 10^16 could hide the
    // very loss this test looks for.
    EXPECT_EQ(Energy(voltages, currents).Energy, expected);
}

// ---- Filters ----

TDataPointWithLimit *AddPoint(TDataPointWithLimits &points, double value, double low, double high)
{
    // The list owns the point; the returned pointer serves the tests to recognise the same record
    // later.
    TDataPointWithLimit *point = points.Add();
    point->SetValue(value);
    point->SetLowLimit(low);
    point->SetHighLimit(high);
    point->EndUpdate();
    return point;
}

TEST(ItemFilters, OutsideLimitsTakesCopiesOfReadingsStrictlyBeyondSetLimits)
{
    TDataPointWithLimits points;
    AddPoint(points, 1.9, 2, 3);      // below
    AddPoint(points, 2, 2, 3);        // on the low limit
    AddPoint(points, 3, 2, 3);        // on the high limit
    AddPoint(points, 3.1, 2, 3);      // above
    // 9 is above the high limit of 3, yet the item is not taken: both limits must be set before
    // either is applied.
    AddPoint(points, 9, NoValue, 3);  // a limit not set
    AddPoint(points, 9, 2, -1000005); // a limit that is a code
    AddPoint(points, NoValue, 2, 3);  // no reading
    AddPoint(points, 0, 2, 3);        // below, but outside the range

    TDataPointWithLimits outside;
    // The end 6 is inclusive and stops before the last point, whose value 0 would otherwise be
    // taken.
    ItemsOutSideLimits(outside, points, "Value", "LowLimit", "HighLimit", 0, 6);
    ASSERT_EQ(outside.Count(), 2);
    EXPECT_DOUBLE_EQ(outside.GetItem(0)->GetValue(), 1.9);
    EXPECT_DOUBLE_EQ(outside.GetItem(1)->GetValue(), 3.1);
    // Different addresses prove that the target got copies, and the source keeps all eight points.
    EXPECT_NE(outside.GetItem(0), points.GetItem(0));
    EXPECT_EQ(points.Count(), 8);
}

TEST(ItemFilters, AboveAbsoluteLimitComparesMagnitudes)
{
    // Signs are dropped on both sides: -13 exceeds 12, and 12 against -12 is equal, hence not
    // above. A code on either side gives false, although its bare magnitude of a million would
    // exceed an ordinary limit.
    const struct {
        double Value, Limit;
        bool Above;
    } cases[] = {
        {-13, 12, true}, {13, -12, true}, {12, -12, false}, {-11, -12, false},
        {NoValue, 1, false}, {5, NoValue, false}, {-1000007, 1, false},
    };
    TDataPointWithLimits points;
    int above = 0;
    for (const auto &c : cases) {
        // LowLimit merely carries the limit here; the function takes whichever field it is told to
        // compare with.
        const TDataPointWithLimit *point = AddPoint(points, c.Value, c.Limit, 0);
        EXPECT_EQ(ItemAboveAbsoluteLimit(*point, "Value", "LowLimit"), c.Above) << c.Value << " against " << c.Limit;
        above += c.Above;
    }
    TDataPointWithLimits target;
    ItemsAboveAbsoluteLimit(points, "Value", "LowLimit", target);
    // The list version must agree with the single test item by item and keep the source order.
    ASSERT_EQ(target.Count(), above);
    EXPECT_DOUBLE_EQ(target.GetItem(0)->GetValue(), -13);
    EXPECT_DOUBLE_EQ(target.GetItem(1)->GetValue(), 13);
}

TEST(ItemFilters, RemoveDuplicatesKeepsTheLastOfEachGroupInItsPlace)
{
    // Value and LowLimit are the named fields; HighLimit tells the items apart.
    TDataPointWithLimits points;
    AddPoint(points, 1, 5, 0);
    AddPoint(points, 2, 5, 1);
    AddPoint(points, 1, 6, 2);
    AddPoint(points, 1, 5, 3);
    AddPoint(points, 2, 5, 4);
    AddPoint(points, 1, 5, 5);
    // The (1, 5) group stands at positions 0, 3 and 5 and keeps 5, the (2, 5) group at 1 and 4
    // keeps 4, and (1, 6) is alone at 2. The pointers are taken before the removal, so the
    // comparison shows that the survivors are the original records in their old order.
    const TItem *kept[] = {points.GetItem(2), points.GetItem(4), points.GetItem(5)};

    RemoveDuplicateItems(points, {"Value", "LowLimit"});
    ASSERT_EQ(points.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(points.GetItem(i), kept[i]) << i;

    // A, B, A' leaves B, A'.
    TDataPointWithLimits three;
    AddPoint(three, 1, 0, 0);
    const TItem *b = AddPoint(three, 2, 0, 0);
    const TItem *aLater = AddPoint(three, 1, 0, 3);
    RemoveDuplicateItems(three, {"Value"});
    ASSERT_EQ(three.Count(), 2);
    EXPECT_EQ(three.GetItem(0), b);
    EXPECT_EQ(three.GetItem(1), aLater);
}

TEST(ItemFilters, FilteredItemsCopiesTheIndexFromItsLastEntry)
{
    TDataPointWithLimits points;
    for (const double value : {3.0, 1.0, 2.0, 5.0})
        AddPoint(points, value, 0, 0);
    // The index is sorted by Value and leaves out the 5, so it runs 1, 2, 3. Copying from its last
    // entry gives 3, 2, 1.
    TItemIndex *index = points.NewIndex("Small", "Value", [](const TItemIndex &, const TItem &item) {
        return static_cast<const TDataPointWithLimit &>(item).GetValue() < 4;
    });
    TDataPointWithLimits copies;
    FilteredItems(*index, copies);
    ASSERT_EQ(copies.Count(), 3);
    EXPECT_DOUBLE_EQ(copies.GetItem(0)->GetValue(), 3);
    EXPECT_DOUBLE_EQ(copies.GetItem(1)->GetValue(), 2);
    EXPECT_DOUBLE_EQ(copies.GetItem(2)->GetValue(), 1);
    EXPECT_EQ(points.Count(), 4);
}

TEST(ItemFilters, MoveItemsHandsTheRecordsOverFromTheLast)
{
    TDataPointWithLimits source;
    TDataPointWithLimits target;
    // Already in the target before the move, to show that new records go behind existing ones.
    TDataPointWithLimit *held = AddPoint(target, 0, 0, 0);
    TDataPointWithLimit *first = AddPoint(source, 1, 0, 0);
    TDataPointWithLimit *second = AddPoint(source, 2, 0, 0);
    MoveItems(source, target);
    EXPECT_EQ(source.Count(), 0);
    ASSERT_EQ(target.Count(), 3);
    // The source is emptied from its end, so the second record arrives before the first and their
    // order is reversed.
    EXPECT_EQ(target.GetItem(0), held);
    EXPECT_EQ(target.GetItem(1), second);
    EXPECT_EQ(target.GetItem(2), first);
    // The same object changed hands, and its link to the owning list must follow.
    EXPECT_EQ(first->Items(), &target);
    // The move must leave no update bracket open on either list.
    EXPECT_FALSE(source.Updating());
    EXPECT_FALSE(target.Updating());
}

TEST(ItemFilters, DateTimeItemShowsADashForNoDate)
{
    EXPECT_EQ(FormatDateTimeItem("dd/mm/yyyy hh:nn", TDateTime(0)), "-");
    // Negative dates count as no date as well, not only zero.
    EXPECT_EQ(FormatDateTimeItem("dd/mm/yyyy hh:nn", TDateTime(-1)), "-");
    EXPECT_EQ(FormatDateTimeItem("dd/mm/yyyy hh:nn", Start), "01/03/2024 12:00");
}

// ---- Report types ----

TEST(ReportTypes, NamesFindTheirRowExactly)
{
    TReportDetail detail;
    ASSERT_TRUE(ReportNameToDetails("Discharge", detail));
    EXPECT_EQ(detail.Kind, rtFalwick);
    EXPECT_EQ(detail.ExeName, "Falwick.exe");
    EXPECT_EQ(detail.Description, "This report analyses a battery discharge and provides information about the "
                                  "string and monoblock performance.");

    // Filled with values that no row has, so that a failed lookup which wrote anything would be
    // seen.
    TReportDetail untouched{"Mine", 77, "Mine.exe", "Kept"};
    // Names are matched with case and blanks intact: neither a lower-case letter nor a trailing
    // blank is forgiven.
    for (const char *name : {"discharge", "Discharge ", ""})
        EXPECT_FALSE(ReportNameToDetails(name, untouched)) << name;
    EXPECT_EQ(untouched.Name, "Mine");
    EXPECT_EQ(untouched.Kind, 77);
}

TEST(ReportTypes, ProgramsMatchWithOrWithoutTheirExtension)
{
    // A name without the extension matches as if ".exe" were added, so "Falwick" finds
    // "Falwick.exe". The extension is compared with case, is not accepted twice, and finds nothing
    // on its own; an empty name finds nothing either.
    const struct {
        const char *ExeName;
        int Kind; // -1 none
    } cases[] = {
        {"Falwick.exe", rtFalwick}, {"Falwick", rtFalwick},   {"Sellomar", rtSiteLog}, {"Kittrel.exe", rtKittrel},
        {"falwick", -1},            {"Falwick.EXE", -1},      {"Falwick.exe.exe", -1}, {".exe", -1},
        {"", -1},
    };
    for (const auto &c : cases) {
        // Starts with Kind -1, so a failed lookup that leaves the detail alone meets the -1 of the
        // table.
        TReportDetail detail{"None", -1, "", ""};
        EXPECT_EQ(ReportExeNametoDetails(c.ExeName, detail), c.Kind >= 0) << c.ExeName;
        EXPECT_EQ(detail.Kind, c.Kind) << c.ExeName;
    }
}

TEST(ReportTypes, EveryKindHasItsOwnRow)
{
    // Both arrays are indexed by kind, so their order must follow the numbering from rtKittrel to
    // rtSiteLog. A new kind needs an entry in each.
    const char *names[] = {"SiteTest",          "Discharge",         "StringHistory", "Impedance",
                           "SingleMonoblock",   "DashBoardLog",      "DischargeSummary",
                           "DischargeActivity", "Overview",          "SiteAlarm",     "SiteLog"};
    const char *programs[] = {"Kittrel.exe",  "Falwick.exe", "Tembrook.exe", "Orrindale.exe",
                              "Gradwyn.exe",  "Yarrowin.exe", "Varnholt.exe", "Quessary.exe",
                              "Brenlow.exe",  "Pellinor.exe", "Sellomar.exe"};
    for (int kind = rtKittrel; kind <= rtSiteLog; ++kind) {
        TReportDetail detail;
        ASSERT_TRUE(ReportEnumToDetails(kind, detail));
        EXPECT_EQ(detail.Kind, kind);
        EXPECT_EQ(detail.Name, names[kind]);
        EXPECT_EQ(detail.ExeName, programs[kind]);
        EXPECT_FALSE(detail.Description.empty());
        TReportDetail byName;
        // Looking the name up again must lead back to the same kind, which would fail if two rows
        // shared a name.
        ASSERT_TRUE(ReportNameToDetails(detail.Name, byName));
        EXPECT_EQ(byName.Kind, kind);
    }
    TReportDetail detail{"Kept", 5, "", ""};
    // -1 and 11 are the neighbours of the valid range 0 to 10; both are refused and leave the
    // detail as it was.
    EXPECT_FALSE(ReportEnumToDetails(-1, detail));
    EXPECT_FALSE(ReportEnumToDetails(11, detail));
    EXPECT_EQ(detail.Name, "Kept");
}

// ---- Display texts ----

TEST(DisplayTexts, StatesAndCategoriesByNumber)
{
    // Each row pairs a function with a number, as the three sets of states overlap in value.
    // Numbers outside a set give an empty text rather than an error, and two import states, with
    // and without a new site, share the text "Complete".
    const struct {
        std::function<std::string(int)> Text;
        int Value;
        const char *Shown;
    } cases[] = {
        {ReportItemStateToString, risNew, "New"},
        {ReportItemStateToString, risRequested, "Requested"},
        {ReportItemStateToString, risProcessing, "Processing"},
        {ReportItemStateToString, risGenerated, "Generated"},
        {ReportItemStateToString, risViewed, "Viewed"},
        {ReportItemStateToString, risFailed, "Failed"},
        {ReportItemStateToString, risCancelled, "Cancelled"},
        {ReportItemStateToString, 7, ""},
        {ReportItemStateToString, -1, ""},
        {ImportJobStateToString, ijsNew, "New"},
        {ImportJobStateToString, ijsRequested, "Requested"},
        {ImportJobStateToString, ijsProcessing, "Processing"},
        {ImportJobStateToString, ijsGenerated, "Generated"},
        {ImportJobStateToString, ijsFailed, "Failed"},
        {ImportJobStateToString, ijsCancelled, "Cancelled"},
        {ImportJobStateToString, ijsUploading, "Uploading"},
        {ImportJobStateToString, ijsUploaded, "Uploaded"},
        {ImportJobStateToString, ijsBackup, "Backup"},
        {ImportJobStateToString, ijsComplete, "Complete"},
        {ImportJobStateToString, ijsCompleteWithNewSite, "Complete"},
        {ImportJobStateToString, 11, ""},
        {FailureTypeCategoryToString, ftcNull, "null"},
        {FailureTypeCategoryToString, ftcGeneral, "General"},
        {FailureTypeCategoryToString, ftcMonoblock, "Monoblock replacement"},
        {FailureTypeCategoryToString, ftcString, "String replacement"},
        {FailureTypeCategoryToString, 4, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.Text(c.Value), c.Shown) << c.Value;
}

// Shares the caption registration and one way of building events among the description tests.
class EventDescriptions : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, because the descriptions take their leading
    // words from captions.
    static void SetUpTestSuite() { RegisterCaptionTable(); }

    // A new event of the kind, filled by the caller, its bracket closed.
    template <typename TKind>
    static std::string Describe(int eventType, const std::function<void(TKind &)> &fill)
    {
        const std::unique_ptr<TKind> event = TKind::Create();
        // Set before the caller fills the event, so each kind starts from its type number and the
        // callback adds only the fields under test.
        event->SetEventTypeID(eventType);
        fill(*event);
        event->EndUpdate();
        return EventDescription(*event);
    }
};

TEST_F(EventDescriptions, EachKindDescribesItsOwnFields)
{
    // The detail number is turned into words; a number without a text, such as 6, is shown as the
    // number.
    EXPECT_EQ(Describe<TCvEvR3300Memory>(9, [](auto &e) { e.SetDetail(3); }), "Monitor Memory: Capacity Almost Full");
    EXPECT_EQ(Describe<TCvEvChain>(7, [](auto &e) { e.SetMode("D"); }), "String State Change - Discharge");
    // The pattern is caption, mode in brackets, string number, then reading. The one-letter codes
    // become words: F is Float and H is High.
    EXPECT_EQ(Describe<TCvEvChainVoltage>(6,
                                          [](auto &e) {
                                              e.SetMode("F");
                                              e.SetChainIndex(2);
                                              e.SetReading("H");
                                          }),
              "String Voltage (Float) String 2: High");
    // Kinds that concern a single monoblock add its number after the string.
    EXPECT_EQ(Describe<TCvEvMBVoltage>(1,
                                       [](auto &e) {
                                           e.SetMode("C");
                                           e.SetChainIndex(3);
                                           e.SetMBIndex(17);
                                           e.SetReading("L");
                                       }),
              "Monoblock Voltage (Charge) String 3 MB 17: Low");
    // A variation belongs to a whole string, so neither a mode nor a monoblock number is shown.
    EXPECT_EQ(Describe<TCvEvMBVariation>(8,
                                         [](auto &e) {
                                             e.SetChainIndex(1);
                                             e.SetReading("H");
                                         }),
              "Monoblock Variation String 1: High");
    EXPECT_EQ(Describe<TCvEvCurrent>(3,
                                     [](auto &e) {
                                         e.SetMode("D");
                                         e.SetChainIndex(4);
                                         e.SetReading("H");
                                     }),
              "Current (Discharge) String 4: High");
    EXPECT_EQ(Describe<TCvEvTemperature>(2,
                                         [](auto &e) {
                                             e.SetChainIndex(2);
                                             e.SetReading("L");
                                         }),
              "Ambient Temperature String 2: Low");
    // Type 0 has no caption, so the number itself stands in front. The two blanks before the
    // percentage are part of the expected text.
    EXPECT_EQ(Describe<TCapacityAlarm>(0,
                                       [](auto &e) {
                                           e.SetStringNumber(5);
                                           e.SetCapacity(78);
                                       }),
              "0 String 5  (78%)");
    EXPECT_EQ(Describe<TInputAlarm>(14,
                                    [](auto &e) {
                                        e.SetDescription("Slave 1 Input 3");
                                        e.SetState("C");
                                    }),
              "Monitor Input Alarm - Slave 1 Input 3 (Closed)");
    // Second pass over the same kind for the other contact state: O reads Open where C read
    // Closed.
    EXPECT_EQ(Describe<TInputAlarm>(14,
                                    [](auto &e) {
                                        e.SetDescription("Input 2");
                                        e.SetState("O");
                                    }),
              "Monitor Input Alarm - Input 2 (Open)");
    EXPECT_EQ(Describe<TCvEvMBPostTemp>(17,
                                        [](auto &e) {
                                            e.SetChainIndex(1);
                                            e.SetMBIndex(2);
                                            e.SetReading("H");
                                        }),
              "Monoblock Temperature String 1 MB 2: High");
    // The reading L becomes Low here too, and no mode is shown, unlike in the plain monoblock
    // voltage.
    EXPECT_EQ(Describe<TCvEvMBIdleVoltage>(19,
                                           [](auto &e) {
                                               e.SetChainIndex(2);
                                               e.SetMBIndex(24);
                                               e.SetReading("L");
                                           }),
              "Monoblock Idle Voltage String 2 MB 24: Low");
    EXPECT_EQ(Describe<TCvEvImpedanceBase>(15,
                                           [](auto &e) {
                                               e.SetChainIndex(1);
                                               e.SetMBIndex(9);
                                               e.SetReading("H");
                                           }),
              "Monoblock Ohmic Baseline String 1 MB 9: High");
    EXPECT_EQ(Describe<TCvEvMBVariationPostTemp>(18,
                                                 [](auto &e) {
                                                     e.SetChainIndex(3);
                                                     e.SetReading("H");
                                                 }),
              "Monoblock Temp. Variation String 3: High");
    // Like the other variations, this one stops at the string number.
    EXPECT_EQ(Describe<TCvEvImpedanceMedian>(16,
                                             [](auto &e) {
                                                 e.SetChainIndex(2);
                                                 e.SetReading("H");
                                             }),
              "Monoblock Ohmic Variation String 2: High");
}

TEST_F(EventDescriptions, OtherKindsShowTheCaptionAndUnknownCodesThemselves)
{
    // The callbacks are empty because these kinds need only the type number: the description is
    // the caption alone.
    EXPECT_EQ(Describe<TCvEvR3300Offline>(1000, [](auto &) {}), "No Response from Monitor");
    EXPECT_EQ(Describe<TCvEvent>(1012, [](auto &) {}), "Low Disk Space");
    // A code without a display text shows as it is.
    EXPECT_EQ(Describe<TCvEvent>(77, [](auto &) {}), "77");
    EXPECT_EQ(Describe<TCvEvChain>(7, [](auto &e) { e.SetMode("I"); }), "String State Change - I");
    EXPECT_EQ(Describe<TCvEvR3300Memory>(9, [](auto &e) { e.SetDetail(6); }), "Monitor Memory: 6");
}

} // namespace
