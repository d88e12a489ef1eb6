/*
 * Checks the chart record class through the general item interface: its registration, the values a
 * new record starts with, and the change tracking of its fields. Access by field name lets one
 * loop cover the whole field list.
 */
#include "client/foundation/uClientClasses.h"
#include "client/reporting/uChartData.h"

#include "KroShare/uItem.h"
#include "KroShare/uKroVariant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace kroshare;

namespace {

// A record of a list, as a reader would hold it: created, then stored.
TChartData &StoredRecord(TChartDatas &list)
{
    TChartData *record = list.Add();
    record->EndUpdate();
    // Comes last, so the record counts as stored and unmodified whatever adding it did to its
    // state; the change test starts from here.
    record->ForceState(isPersistent);
    return *record;
}

} // namespace

TEST(ChartData, IsRegisteredUnderItsTagAndNamedByIt)
{
    RegisterClientClasses();
    // The check covers all registered classes, so only problems that mention this one count here.
    for (const std::string &problem : ItemRegistrationProblems())
        EXPECT_EQ(problem.find("ChartData"), std::string::npos) << problem;
    EXPECT_EQ(ItemClassByTagName("ChartData"), &TChartData::StaticClass());
    EXPECT_EQ(ItemClassByCompactTagName(TChartData::StaticClass().CompactTagName()), &TChartData::StaticClass());
    EXPECT_EQ(ItemClassByName("TChartData"), &TChartData::StaticClass());
    TChartDatas list;
    EXPECT_EQ(StoredRecord(list).GetDisplayName(), "ChartData");
    EXPECT_EQ(TChartData::StaticClass().PrimaryField(), "ChartDataID");
    EXPECT_EQ(TChartData::StaticClass().ObjectVersion(), 1);
}

TEST(ChartData, ANewRecordOfAListHoldsZerosAndFalse)
{
    TChartDatas list;
    const TChartData &record = *list.Add();
    EXPECT_EQ(record.GetChartDataID(), 0);
    EXPECT_EQ(record.GetMeasurementType(), 0);
    for (const double value : {record.GetLowLimit(), record.GetHighLimit(), record.GetLowWarning(),
                               record.GetHighWarning(), record.GetRawValue(), record.GetValue()})
        EXPECT_EQ(value, 0.0);
    EXPECT_FALSE(record.GetIsAlarm());
    EXPECT_FALSE(record.GetIsWarning());
}

// The same value again leaves the record unmodified; another one is
// reported under the field's name, in the stored order of the fields.
TEST(ChartData, OnlyAChangedValueIsReportedUnderItsFieldName)
{
    struct TCase {
        const char *Field;
        TVariant Other;
    };
    // The order must be that of Fields(), as entry i is compared with field i. Each value differs
    // from the zero or false of a new record; an equal one would leave nothing to report.
    const TCase cases[] = {
        {"ChartDataID", TVariant(std::int64_t{7})}, {"MeasurementType", TVariant(std::int64_t{3})},
        {"LowLimit", TVariant(1.75)},               {"HighLimit", TVariant(2.5)},
        {"LowWarning", TVariant(-3.25)},            {"HighWarning", TVariant(4.0)},
        {"RawValue", TVariant(13.125)},             {"Value", TVariant(12.5)},
        {"IsAlarm", TVariant(true)},                {"IsWarning", TVariant(true)},
    };
    const auto &fields = TChartData::StaticClass().Fields();
    // Stops the test on a mismatch, because the loop indexes fields by the size of cases.
    ASSERT_EQ(fields.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TCase &c = cases[i];
        EXPECT_EQ(fields[i].Name, c.Field);
        // A fresh list for each field, so no state or last modified name carries over from the
        // field before.
        TChartDatas list;
        TChartData &record = StoredRecord(list);
        // Writes back the value just read, for LowLimit 0.0 over 0.0, which must leave the state
        // and the last modified name alone; 1.75 then changes both.
        record.SetFieldByName(c.Field, record.GetFieldByName(c.Field));
        EXPECT_FALSE(record.IsModified(c.Field)) << c.Field;
        EXPECT_EQ(record.State(), isPersistent) << c.Field;
        EXPECT_EQ(record.LastModifiedFieldName(), "") << c.Field;

        record.SetFieldByName(c.Field, c.Other);
        EXPECT_TRUE(record.IsModified(c.Field)) << c.Field;
        EXPECT_EQ(record.LastModifiedFieldName(), c.Field);
        EXPECT_EQ(record.State(), isPersistentModified) << c.Field;
        // Compared as text, so the two variants need not hold the same type.
        EXPECT_EQ(record.GetFieldByName(c.Field).AsString(), c.Other.AsString()) << c.Field;
    }
}
