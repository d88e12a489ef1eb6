/*
 * Checks the table of system alarm types and the record class that describes such a type.
 * SystemTypes holds the expected answers, and one test walks it index by index against
 * TVeltoAlarmDefinitions. A second test asks general rules of whatever the definitions contain,
 * and a third asks for positions and ids the table lacks. The tests share constant data only, so
 * they can run in any order.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "model/events/uVeltoAlarmDefinitions.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace kroshare;
using namespace model;

namespace {

// The last string lists the record's fields as Name:type pairs separated by blanks. A field added,
// renamed or retyped in the record needs the same change here.
const TClassLayout DescriptionLayout[] = {
    {&TVeltoAlarmDescription::StaticClass(), "TVeltoAlarmDescription", "VeltoAlarmDescription",
     "VeltoAlarmDescriptionID", 1,
     "VeltoAlarmDescriptionID:Integer Description:string32 VeltoGroup:Integer DeviceType:Integer "
     "HasStringState:Boolean HasReadingState:Boolean HasStringNumber:Boolean HasMonoblockNumber:Boolean "
     "HasChannelNumber:Boolean"},
};

// Expected answers for one alarm type. A letter in Flags means the matching question is answered
// true, a missing letter means false: "SNM" expects string state, string number and monoblock
// number, but no reading state.
struct TSystemType {
    int Id;
    const char *Description;
    int Group;
    // S string state, R reading state, N string number, M monoblock number,
    // C channel number.
    const char *Flags;
};

// The system alarm types in table order.
const TSystemType SystemTypes[] = {
    {1, "String State", 3, "SN"},
    {2, "String Current", 2, "SRN"},
    {3, "Ripple Current", 2, "N"},
    {4, "String Voltage", 2, "SRN"},
    {6, "Block Voltage", 1, "SRNM"},
    {7, "Block Ripple Voltage", 1, "NM"},
    {8, "Block Voltage Variation", 1, "NM"},
    {9, "Block Temperature", 1, "SRNM"},
    {10, "Block Temperature Variation", 1, "SNM"},
    {12, "Humidity", 2, "N"},
    {13, "Ambient Temperature", 2, "RN"},
    {14, "Ambient Temperature Variation", 2, ""},
    {16, "Ohmic", 1, "NM"},
    {17, "Ohmic Variation", 1, "NM"},
    {18, "Digital Input", 5, ""},
    {19, "Event Period", 2, "SN"},
    {20, "System", 4, "N"},
    {30, "Email", 4, ""},
    {40, "Measurement Error", 4, "NM"},
    {41, "Thermal Runaway", 2, "N"},
    {42, "Samsung BMS System Alarm", 2, "N"},
};

// An empty Flags text finds no letter, so such a type expects false for every flag. The search is
// case sensitive.
bool HasFlag(const TSystemType &type, char flag)
{
    return std::string(type.Flags).find(flag) != std::string::npos;
}

} // namespace

TEST(AlarmDefinitions, DescriptionRecordLayout)
{
    ExpectClassLayouts(DescriptionLayout);
    ExpectStringFieldsCut(DescriptionLayout);
    ExpectRegisteredByEveryName(DescriptionLayout, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    ExpectXmlRoundTrip(&TVeltoAlarmDescription::StaticClass());
}

TEST(AlarmDefinitions, SystemAlarmTypesInTableOrder)
{
    const TVeltoAlarmDefinitions definitions;
    // This has to be an ASSERT: the loop runs to the definitions' count but indexes SystemTypes,
    // so a longer definitions table would read past the end of the array.
    ASSERT_EQ(definitions.CountDefinitions(), static_cast<int>(std::size(SystemTypes)));
    for (int index = 0; index < definitions.CountDefinitions(); ++index) {
        const TSystemType &type = SystemTypes[index];
        SCOPED_TRACE(type.Id);
        EXPECT_EQ(definitions.GetAlarmTypeAtIndex(index), type.Id);
        EXPECT_EQ(definitions.DescribeAlarm(type.Id), type.Description);
        EXPECT_EQ(definitions.GetGroup(type.Id), type.Group);
        EXPECT_EQ(definitions.HasStringState(type.Id), HasFlag(type, 'S'));
        EXPECT_EQ(definitions.HasReadingState(type.Id), HasFlag(type, 'R'));
        EXPECT_EQ(definitions.HasStringNumber(type.Id), HasFlag(type, 'N'));
        EXPECT_EQ(definitions.HasMonoblockNumber(type.Id), HasFlag(type, 'M'));
        // No row carries the letter C, so the answer is expected to be false outright instead of
        // being looked up.
        EXPECT_FALSE(definitions.HasChannelNumber(type.Id));
        // The detail is "Unknown" for known types as well, so it can't be used to tell whether an
        // id exists; DescribeAlarm can.
        EXPECT_EQ(definitions.GetAlarmDetail(type.Id), "Unknown");
    }
}

// Every type has an id of its own, a name that its event type row keeps
// whole (30 characters), one of the five groups, and no channel number.
TEST(AlarmDefinitions, EveryTypeFollowsTheRules)
{
    const TVeltoAlarmDefinitions definitions;
    std::set<int> ids;
    for (int index = 0; index < definitions.CountDefinitions(); ++index) {
        const int id = definitions.GetAlarmTypeAtIndex(index);
        SCOPED_TRACE(id);
        // The set's insert reports false in second when the id is already there, so a repeated id
        // fails at its second position.
        EXPECT_TRUE(ids.insert(id).second) << "id twice";
        const std::string description = definitions.DescribeAlarm(id);
        // "Unknown" is what DescribeAlarm answers for a missing id, so a real type of that name
        // could not be told from a gap.
        EXPECT_NE(description, "Unknown");
        EXPECT_FALSE(description.empty());
        // The longest name at present, "Ambient Temperature Variation", has 29 characters, which
        // leaves room for one more.
        EXPECT_LE(description.size(), 30U);
        EXPECT_GE(definitions.GetGroup(id), 1);
        EXPECT_LE(definitions.GetGroup(id), 5);
        EXPECT_FALSE(definitions.HasChannelNumber(id));
    }
}

// Positions outside the table and ids in the gaps answer the "none" values.
TEST(AlarmDefinitions, UnknownPositionsAndIds)
{
    const TVeltoAlarmDefinitions definitions;
    EXPECT_EQ(definitions.GetAlarmTypeAtIndex(0), 1);
    // The table has 21 entries at positions 0 to 20, so 20 is the last valid position and 21 the
    // first beyond it.
    EXPECT_EQ(definitions.GetAlarmTypeAtIndex(20), 42);
    EXPECT_EQ(definitions.GetAlarmTypeAtIndex(21), -1);
    EXPECT_EQ(definitions.GetAlarmTypeAtIndex(-1), -1);
    // The ids lie before the first type, after the last, in the single gaps 5, 11 and 15, and at
    // both ends of the gaps 21 to 29 and 31 to 39. The id -1 is also what GetAlarmTypeAtIndex
    // answers for a bad position, so passing that answer on yields the "none" values too.
    for (const int id : {0, 5, 11, 15, 21, 29, 31, 39, 43, -1}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(definitions.GetGroup(id), -1);
        EXPECT_EQ(definitions.DescribeAlarm(id), "Unknown");
        EXPECT_EQ(definitions.GetAlarmDetail(id), "Unknown");
        EXPECT_FALSE(definitions.HasStringState(id));
        EXPECT_FALSE(definitions.HasReadingState(id));
        EXPECT_FALSE(definitions.HasStringNumber(id));
        EXPECT_FALSE(definitions.HasMonoblockNumber(id));
        EXPECT_FALSE(definitions.HasChannelNumber(id));
    }
}
