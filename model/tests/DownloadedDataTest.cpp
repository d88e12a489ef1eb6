#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroItemFilter.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/measurements/uLogIdentifier.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace kroshare;
using namespace model;

namespace {

#define HEADER_FIELDS                                                                                          \
    "DeviceInputDataHeaderID:Integer DeviceInputID:Integer StartDate:TDateTime Mode:string1 HighLimit:Single " \
    "LowLimit:Single TestLimit:Single Limit1:Single Limit2:Single DischargeTestID:Integer "                    \
    "DeviceDescription:string48 DownloadID1:Integer DownloadID2:Integer HighWarning:Single LowWarning:Single"

const TClassLayout DownloadLayouts[] = {
    {&TDeviceInputDataHeader::StaticClass(), "TDeviceInputDataHeader", "DeviceInputDataHeader",
     "DeviceInputDataHeaderID", 21, HEADER_FIELDS},
    {&TDeviceInputDataDetail::StaticClass(), "TDeviceInputDataDetail", "DeviceInputDataDetail",
     "DeviceInputDataDetailID", 21,
     "DeviceInputDataDetailID:Integer Value:Single RecordedTime:TDateTime DeviceInputDataHeaderID:Integer "
     "PKEY2:Integer"},
    {&TDeviceInputSummary::StaticClass(), "TDeviceInputSummary", "DeviceInputSummary", "DeviceInputSummaryID", 21,
     "DeviceInputSummaryID:Integer InputTime:TDateTime Min:Single Max:Single Average:Single DeviceInputID:Integer "
     "ID1:Integer ID2:Integer ID3:Integer Instantaneous:Single"},
    {&TDischargeSummaryHeader::StaticClass(), "TDischargeSummaryHeader", "DischargeSummaryHeader",
     "DeviceInputDataHeaderID", 21,
     HEADER_FIELDS " StartTime:TDateTime EndTime:TDateTime EndStringVoltage:Single MinMBEndVoltage:Single "
                   "MinMBEndVoltageNumber:Integer MBsBelowVLimit:Integer MaxMBEndTemp:Single "
                   "MaxMBEndTempNumber:Integer MBsAboveTLimit:Integer AverageCurrent:Single AveragePower:Single "
                   "TotalAh:Single Version:Integer"},
};

void RegisterClasses()
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
}

TDeviceInputDataDetail *AddSample(TDeviceInputDataDetails &samples, TSampleKey key, float value)
{
    TDeviceInputDataDetail *sample = samples.Add();
    sample->SetDeviceInputDataDetailID(key.Key);
    sample->SetPKEY2(key.Key2);
    sample->SetValue(value);
    sample->SetRecordedTime(EncodeDateTime(2024, 5, 6, 7, 8, 9, 0));
    sample->SetDeviceInputDataHeaderID(12);
    sample->EndUpdate();
    return sample;
}

// Every sample row of header 12, appended to the list by reading the rows
// themselves: loading by the primary key alone finds only a sample whose
// PKEY2 is 0.
void LoadAllSamples(TKroItemAccess &access, TDeviceInputDataDetails &samples)
{
    auto filter = access.NewFilter();
    filter->AddFieldDescriptor("DeviceInputDataHeaderID", ifEquals, TVariant(12));
    filter->AddSort("PKEY2");
    access.SetRowQuery(&TDeviceInputDataDetail::StaticClass(), *filter);
    access.UseBaseClassFastScan = true;
    access.GetInstances(samples);
    access.UseBaseClassFastScan = false;
}

class DownloadedDataStore : public ::testing::Test {
protected:
    TStoredClassesDatabase Database{TScratchDatabase::TKind::Embedded, PersistedClasses(), RegisterClasses};
};

} // namespace

TEST(DownloadedData, ClassesAnswerTheirLayoutAndAreRegistered)
{
    ExpectClassLayouts(DownloadLayouts);
    ExpectStringFieldsCut(DownloadLayouts);
    ExpectRegisteredByEveryName(DownloadLayouts, RegisterClasses);
    EXPECT_EQ(TDischargeSummaryHeader::StaticClass().BaseClass(), &TDeviceInputDataHeader::StaticClass());

    auto header = TDeviceInputDataHeader::Create();
    header->SetMode("Discharge");
    EXPECT_EQ(header->GetMode(), HeaderModeDischarge);
    header->EndUpdate();
}

// The bulk writer stores a 64-bit key as two 32-bit columns; every key
// comes back whole, the lower half in the primary key.
TEST(DownloadedData, SampleKeySplitsIntoItsTwoColumns)
{
    struct TCase {
        std::int64_t Key;
        TSampleKey Parts;
    };
    const TCase cases[] = {
        {0, {0, 0}},
        {1, {1, 0}},
        {0x7FFFFFFF, {0x7FFFFFFF, 0}},
        {0x80000000LL, {std::numeric_limits<std::int32_t>::min(), 0}},
        {0xFFFFFFFFLL, {-1, 0}},
        {0x100000000LL, {0, 1}},
        {0x1234567887654321LL, {static_cast<std::int32_t>(0x87654321U), 0x12345678}},
        {std::numeric_limits<std::int64_t>::max(), {-1, 0x7FFFFFFF}},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(SplitSampleKey(c.Key), c.Parts) << c.Key;
        EXPECT_EQ(JoinSampleKey(c.Parts), c.Key) << c.Key;
    }
}

TEST(DownloadedData, FirstAndLastGoByListPosition)
{
    TDeviceInputDataDetails samples;
    EXPECT_EQ(samples.GetFirst(), nullptr);
    EXPECT_EQ(samples.GetLast(), nullptr);
    TDeviceInputDataDetail *only = AddSample(samples, {9, 0}, 1);
    EXPECT_EQ(samples.GetFirst(), only);
    EXPECT_EQ(samples.GetLast(), only);
    TDeviceInputDataDetail *last = AddSample(samples, {3, 0}, 2);
    EXPECT_EQ(samples.GetFirst(), only) << "not ordered by key";
    EXPECT_EQ(samples.GetLast(), last);

    TDeviceInputSummarys summaries;
    EXPECT_EQ(summaries.GetLast(), nullptr);
    for (int key : {5, 2}) {
        TDeviceInputSummary *summary = summaries.Add();
        summary->SetDeviceInputSummaryID(key);
        summary->EndUpdate();
    }
    EXPECT_EQ(summaries.GetLast()->GetDeviceInputSummaryID(), 2);
}

TEST(DownloadedData, DischargeEvaluationStartsFromItsNotEvaluatedValues)
{
    auto header = TDischargeSummaryHeader::Create();
    header->EndUpdate();
    EXPECT_EQ(header->GetVersion(), 0);
    EXPECT_EQ(header->GetMinMBEndVoltageNumber(), 0);
    EXPECT_TRUE(NeedsDischargeEvaluation(*header));

    header->SetEndTime(EncodeDate(2024, 1, 1));
    header->SetMBsBelowVLimit(4);
    header->SetTotalAh(12.5F);
    ResetDischargeEvaluation(*header);
    EXPECT_EQ(header->GetStartTime(), TDateTime());
    EXPECT_EQ(header->GetEndTime(), TDateTime());
    for (float value : {header->GetEndStringVoltage(), header->GetMinMBEndVoltage(), header->GetMaxMBEndTemp(),
                        header->GetAverageCurrent(), header->GetAveragePower(), header->GetTotalAh()})
        EXPECT_EQ(value, NoMeasurementValue);
    EXPECT_EQ(header->GetMinMBEndVoltageNumber(), -1);
    EXPECT_EQ(header->GetMaxMBEndTempNumber(), -1);
    EXPECT_EQ(header->GetMBsBelowVLimit(), 0);
    EXPECT_EQ(header->GetMBsAboveTLimit(), 0);
    EXPECT_EQ(header->GetVersion(), DischargeEvaluationVersion);
    EXPECT_EQ(header->UpdateCount(), 0);

    // Evaluated again when an older evaluation made it or none found a start.
    struct TCase {
        int Version;
        TDateTime StartTime;
        bool Needed;
    };
    const TCase cases[] = {
        {2, EncodeDate(2024, 1, 1), true},
        {3, TDateTime(), true},
        {3, EncodeDate(2024, 1, 1), false},
    };
    for (const TCase &c : cases) {
        header->SetVersion(c.Version);
        header->SetStartTime(c.StartTime);
        EXPECT_EQ(NeedsDischargeEvaluation(*header), c.Needed) << c.Version;
    }
}

// Bulk-written samples share their lower key half; the table is keyed by
// both columns, so each is a row of its own and is updated and deleted
// alone.
TEST_F(DownloadedDataStore, SamplesAreKeyedByBothKeyColumns)
{
    TKroItemAccessLock access;
    const TItemClass sampleClass = &TDeviceInputDataDetail::StaticClass();
    const std::string table = access->ClassNameToTable(sampleClass);
    const std::string pkey2Column = access->PropertyNameToField(sampleClass, "PKEY2");
    EXPECT_EQ(pkey2Column, table + "_F4");
    const std::string keyColumns = "select count(*) from RDB$RELATION_CONSTRAINTS c join RDB$INDEX_SEGMENTS s on "
                                   "s.RDB$INDEX_NAME = c.RDB$INDEX_NAME where c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                                   "and c.RDB$RELATION_NAME = '" + table + "'";
    EXPECT_EQ(access->ExecSQLAggregate(keyColumns).AsInteger(), 2);
    for (const auto &[position, column] : {std::pair{0, std::string("PKEY")}, std::pair{1, pkey2Column}})
        EXPECT_EQ(access->ExecSQLAggregate(
                            "select trim(s.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS c join RDB$INDEX_SEGMENTS s "
                            "on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME where c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                            "and c.RDB$RELATION_NAME = '" + table + "' and s.RDB$FIELD_POSITION = " +
                            std::to_string(position))
                      .AsString(),
                  column);

    // The direct readers and the bulk writer name these columns.
    const char *columns[] = {"Value", "RecordedTime", "DeviceInputDataHeaderID"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(access->PropertyNameToField(sampleClass, columns[i]), table + "_F" + std::to_string(i + 1));

    TDeviceInputDataDetails samples;
    const std::int64_t highKey = 0x300000007LL;
    for (const TSampleKey key : {TSampleKey{7, 0}, SplitSampleKey(highKey)})
        access->PutInstance(*AddSample(samples, key, static_cast<float>(key.Key2) + 0.5F));
    EXPECT_EQ(access->ExecSQLAggregate("select count(*) from " + table + " where PKEY = 7").AsInteger(), 2);

    samples.GetItem(1)->SetValue(42);
    access->PutInstance(*samples.GetItem(1));
    TDeviceInputDataDetails loaded;
    LoadAllSamples(*access, loaded);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.GetItem(0)->GetValue(), 0.5F) << "the other sample of key 7 is untouched";
    EXPECT_EQ(JoinSampleKey({loaded.GetItem(1)->GetDeviceInputDataDetailID(), loaded.GetItem(1)->GetPKEY2()}),
              highKey);
    EXPECT_EQ(loaded.GetItem(1)->GetValue(), 42.0F);
    ExpectSameFields(*samples.GetItem(1), *loaded.GetItem(1));

    EXPECT_TRUE(access->DestroyInstance(*samples.GetItem(1)));
    TDeviceInputDataDetails left;
    LoadAllSamples(*access, left);
    ASSERT_EQ(left.Count(), 1);
    EXPECT_EQ(left.GetItem(0)->GetPKEY2(), 0);
}

// A header list holds discharge summary headers beside plain headers and
// gives each back as its own class with all its fields.
TEST_F(DownloadedDataStore, HeadersComeBackAsTheirOwnClass)
{
    TKroItemAccessLock access;
    TDeviceInputDataHeaders headers;
    TDeviceInputDataHeader *charge = headers.Add();
    FillWithSampleValues(*charge);
    charge->SetMode(HeaderModeCharge);
    charge->EndUpdate();
    auto *discharge = static_cast<TDischargeSummaryHeader *>(headers.Add(&TDischargeSummaryHeader::StaticClass()));
    FillWithSampleValues(*discharge, 3);
    discharge->SetMode(HeaderModeDischarge);
    discharge->EndUpdate();
    access->PutInstances(headers);

    TDeviceInputDataHeaders loaded;
    access->GetInstances(loaded);
    ASSERT_EQ(loaded.Count(), 2);
    for (const TDeviceInputDataHeader *header : headers.Records()) {
        const TDeviceInputDataHeader *found = loaded.GetItemByPrimaryKey(header->GetDeviceInputDataHeaderID());
        ASSERT_NE(found, nullptr);
        ExpectSameFields(*header, *found);
    }

    // The columns that the direct readers name.
    const TItemClass headerClass = &TDeviceInputDataHeader::StaticClass();
    const std::string table = access->ClassNameToTable(headerClass);
    const auto &fields = headerClass->Fields();
    for (std::size_t i = 1; i < fields.size(); ++i)
        EXPECT_EQ(access->PropertyNameToField(headerClass, fields[i].Name), table + "_F" + std::to_string(i));
}

// An R3302 log row is found again by controller, string and log identifier,
// also past January 2038, where the identifier no longer fits a signed
// integer; an error code carried in Average survives the single column.
TEST_F(DownloadedDataStore, SummaryIsFoundByItsLogRow)
{
    TKroItemAccessLock access;
    const TItemClass summaryClass = &TDeviceInputSummary::StaticClass();
    const std::string table = access->ClassNameToTable(summaryClass);
    const auto &fields = summaryClass->Fields();
    for (std::size_t i = 1; i < fields.size(); ++i)
        EXPECT_EQ(access->PropertyNameToField(summaryClass, fields[i].Name), table + "_F" + std::to_string(i));

    const TDateTime rowTime = EncodeDateTime(2040, 3, 1, 12, 0, 0, 0);
    const std::int32_t identifier = DateTimeToLogIdentifier(rowTime);
    ASSERT_LT(identifier, 0);
    auto summary = TDeviceInputSummary::Create();
    summary->SetInputTime(rowTime);
    summary->SetDeviceInputID(31);
    summary->SetID1(4);
    summary->SetID2(2);
    summary->SetID3(identifier);
    summary->SetAverage(static_cast<float>(NoMeasurementValue - 5));
    summary->SetMin(static_cast<float>(NoMeasurementValue));
    summary->SetMax(static_cast<float>(NoMeasurementValue));
    summary->EndUpdate();
    access->PutInstance(*summary);

    const std::string count = "select count(*) from " + table + " where " +
                              access->PropertyNameToField(summaryClass, "ID1") + " = 4 and " +
                              access->PropertyNameToField(summaryClass, "ID2") + " = 2 and " +
                              access->PropertyNameToField(summaryClass, "ID3") + " = ";
    EXPECT_EQ(access->ExecSQLAggregate(count + std::to_string(identifier)).AsInteger(), 1);
    EXPECT_EQ(access->ExecSQLAggregate(count + std::to_string(identifier + 1)).AsInteger(), 0);

    const auto loaded = access->Get<TDeviceInputSummary>(summary->GetDeviceInputSummaryID());
    EXPECT_EQ(LogIdentifierToDateTime(loaded->GetID3()), rowTime);
    EXPECT_EQ(MeasurementErrorCode(loaded->GetAverage()), 5);
    EXPECT_FALSE(IsValidMeasurement(loaded->GetMin()));
}
