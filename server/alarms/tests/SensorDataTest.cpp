/*
 * Checks how a sensor record owns its two nested parts, a header held by pointer and a list of
 * samples. Headers are handed over by unique_ptr and either adopted or copied, which the tests
 * tell apart by comparing addresses; samples are copied, which they show by changing one side and
 * reading the other. The flag strings they compare have one letter for each field, in the order
 * that the first test fixes.
 */
#include "model/rules/uSensorMBData.h"
#include "server/uServerClasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace model;
using namespace server;

namespace {

// The state is forced last, so the header has exactly the state asked for, whatever the setter and
// EndUpdate made of it.
std::unique_ptr<TDeviceInputDataHeader> Header(TItemState state, const char *description)
{
    auto header = TDeviceInputDataHeader::Create();
    header->SetDeviceDescription(description);
    header->EndUpdate();
    header->ForceState(state);
    return header;
}

// The list creates and keeps the record; only a reference to it is used here to fill it in.
void AddSample(TDeviceInputDataDetails &samples, float value)
{
    TDeviceInputDataDetail &sample = *samples.Add();
    sample.SetValue(value);
    sample.EndUpdate();
}

// Copies the numbers out in list order, so tests compare contents and not the addresses of the
// records.
std::vector<float> Values(const TDeviceInputDataDetails &samples)
{
    std::vector<float> values;
    for (const TDeviceInputDataDetail *sample : samples.Records())
        values.push_back(sample->GetValue());
    return values;
}

// Starts the record as persistent, so that a test can see which fields a setter marks and whether
// the state changes.
std::unique_ptr<TSensorMBData> PersistentSensor()
{
    auto sensor = TSensorMBData::Create();
    sensor->EndUpdate();
    sensor->ForceState(isPersistent);
    return sensor;
}

} // namespace

TEST(SensorData, ClassesAndFieldsInTheirOrder)
{
    RegisterServerClasses();
    EXPECT_EQ(ItemClassByTagName("TSensorData"), &TSensorData::StaticClass());
    EXPECT_EQ(ItemClassByTagName("TSensorMBData"), &TSensorMBData::StaticClass());
    EXPECT_EQ(TSensorData::StaticClass().PrimaryField(), "StringIndex");
    EXPECT_EQ(TSensorMBData::StaticClass().PrimaryField(), "Index");

    std::vector<std::string> names;
    for (const TItemField &field : TSensorMBData::StaticClass().Fields())
        names.push_back(field.Name + ":" + field.TypeName);
    // The flag strings in later tests depend on this order: Data is the first letter and
    // DataHeader the second, so a field inserted ahead of them shifts those letters.
    EXPECT_EQ(names, (std::vector<std::string>{"Data:TDeviceInputDataDetails", "DataHeader:TDeviceInputDataHeader",
                                               "SensorType:Byte", "StringIndex:Integer", "DeviceName:string",
                                               "ChannelNumber:Integer", "Index:Integer"}));

    TSensorMBDatas sensors;
    TSensorMBData *sensor = sensors.Add();
    sensor->SetIndex(4);
    sensor->SetSensorType(stMBVoltage);
    sensor->EndUpdate();
    EXPECT_EQ(sensors.GetItem(0)->GetIndex(), 4);
    EXPECT_EQ(sensor->GetDisplayName(), "Sensor Type");
}

TEST(SensorData, ANewRecordHoldsAnEmptyHeaderAndNoSamples)
{
    const auto sensor = TSensorMBData::Create();
    sensor->EndUpdate();
    ASSERT_NE(sensor->GetDataHeader(), nullptr);
    EXPECT_EQ(sensor->GetDataHeader()->GetDeviceInputDataHeaderID(), 0);
    EXPECT_TRUE(sensor->GetData().IsEmpty());
}

// A replacement header is taken over; any other header is copied into the
// one the record holds, and the given object goes with the call. Either way
// only DataHeader is marked and the record stays persistent. ASan sees any
// header freed twice or used after it went.
TEST(SensorData, AReplacementHeaderIsTakenOverAnyOtherCopied)
{
    for (const TItemState state : {isReplacement, isPersistent, isCreated}) {
        SCOPED_TRACE(static_cast<int>(state));
        auto sensor = PersistentSensor();
        // Taken before the call, because afterwards only the address can tell whether the record
        // kept its own header.
        const TDeviceInputDataHeader *held = sensor->GetDataHeader();

        auto given = Header(state, "String 1 voltage");
        // The raw address has to be read before the move, which leaves `given` null.
        const TDeviceInputDataHeader *passed = given.get();
        sensor->SetDataHeader(std::move(given));

        // Only addresses are compared. The header that was not kept may be gone by now, so neither
        // `passed` nor `held` may be dereferenced here.
        EXPECT_EQ(sensor->GetDataHeader(), state == isReplacement ? passed : held);
        EXPECT_EQ(sensor->GetDataHeader()->GetDeviceDescription(), "String 1 voltage");
        // The second letter is DataHeader; adopting and copying must both mark it and nothing
        // else.
        EXPECT_EQ(sensor->ModifiedFlags(), "NYNNNNN");
        EXPECT_EQ(sensor->State(), isPersistent);
    }

    // Without a header any header is taken over.
    auto sensor = PersistentSensor();
    sensor->SetDataHeader(nullptr);
    EXPECT_EQ(sensor->GetDataHeader(), nullptr);
    // A persistent header was copied in the loop above; here there is no header to copy into, so
    // the same state leads to adoption.
    auto given = Header(isPersistent, "String 2 current");
    const TDeviceInputDataHeader *passed = given.get();
    sensor->SetDataHeader(std::move(given));
    EXPECT_EQ(sensor->GetDataHeader(), passed);
}

// The record keeps samples of its own: the caller's list stays the caller's,
// also after the samples were emptied by nullptr.
TEST(SensorData, SamplesAreCopiedAndEmptiedByNull)
{
    auto sensor = PersistentSensor();
    TDeviceInputDataDetails samples;
    AddSample(samples, 1.5f);
    AddSample(samples, 2.5f);
    sensor->SetData(samples);
    EXPECT_EQ(Values(sensor->GetData()), (std::vector<float>{1.5f, 2.5f}));

    sensor->ForceState(isCreated);
    sensor->ForceState(isPersistent);
    sensor->SetData(nullptr);
    EXPECT_TRUE(sensor->GetData().IsEmpty());
    EXPECT_EQ(sensor->ModifiedFlags(), "YNNNNNN");
    // Emptying the record must not reach through to the list that the samples came from.
    EXPECT_EQ(Values(samples), (std::vector<float>{1.5f, 2.5f}));

    sensor->SetData(samples);
    // The opposite direction: clearing the caller's list must leave the record's samples alone.
    samples.Clear();
    EXPECT_EQ(Values(sensor->GetData()), (std::vector<float>{1.5f, 2.5f}));
}

// A copy of a record has a header and samples of its own.
TEST(SensorData, ACopyOwnsItsHeaderAndSamples)
{
    auto source = TSensorMBData::Create();
    source->SetDataHeader(Header(isPersistent, "String 3 Monoblock 4 voltage"));
    // GetData gives access to the record's own list, so the sample lands in the record without a
    // call to SetData.
    AddSample(source->GetData(), 12.5f);
    source->SetIndex(4);
    source->SetDeviceName("Block 4");
    source->EndUpdate();

    auto copy = TSensorMBData::Create();
    copy->Assign(*source);
    copy->EndUpdate();
    // Has to run while the source still exists, since it compares the addresses of two live
    // headers.
    ASSERT_NE(copy->GetDataHeader(), source->GetDataHeader());
    // With the source gone, a header or sample still shared with it would be read after it was
    // freed in the checks below.
    source.reset();

    EXPECT_EQ(copy->GetDataHeader()->GetDeviceDescription(), "String 3 Monoblock 4 voltage");
    EXPECT_EQ(Values(copy->GetData()), (std::vector<float>{12.5f}));
    EXPECT_EQ(copy->GetIndex(), 4);
    EXPECT_EQ(copy->GetDeviceName(), "Block 4");
}
