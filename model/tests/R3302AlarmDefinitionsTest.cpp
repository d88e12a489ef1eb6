/*
 * Checks the R3302 alarm definition table, its lookups, and the transfer of an event detail into
 * an event. The expected columns are derived a second time by small rules over id and description,
 * from DefinitionOrder and IdsByAlarmType, and compared with the table for each id. TellingRows
 * adds literal rows that do not depend on those rules. The definitions object also serves as its
 * base class, where some calls answer for system alarm types and others for definition ids, so
 * several tests call it through both. The last test feeds a detail and the definitions into
 * AssignR3302EventDetail.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "model/events/uCvEvR3302.h"
#include "model/events/uR3302AlarmDefinitions.h"
#include "model/events/uR3302EventDetail.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

const TClassLayout R3302Layouts[] = {
    {&TR3302AlarmType::StaticClass(), "TR3302AlarmType", "R3302AlarmType", "R3302AlarmTypeID", 1,
     "R3302AlarmTypeID:Integer VeltoAlarmTypeId:Integer Description:string128 Severity:Integer "
     "IsStringEvent:Boolean ReadingState:Integer StringState:Integer"},
    {&TR3302EventDetail::StaticClass(), "TR3302EventDetail", "R3302EventDetail", "R3302EventDetailID", 1,
     "R3302EventDetailID:Integer R3302ID:Integer AlarmDefinitionId:Integer Range1:Double Range2:Double "
     "ScopeHierarchyId:Integer Timestamp:TDateTime LocalTimestamp:TDateTime ReceivedTimestamp:TDateTime "
     "MinValue:Double MaxValue:Double TRPAvailable:Boolean TRPControllerTime:TDateTime "
     "TRPSignalStartAt:TDateTime TRPWarningStartedAt:TDateTime TRPHasSignalStartAt:Boolean "
     "TRPHasWarningStartedAt:Boolean"},
};

// Both ends are included: Range(41, 44) gives 41, 42, 43, 44. last must not be below first,
// because the size is computed as an unsigned number.
std::vector<int> Range(int first, int last)
{
    std::vector<int> ids(static_cast<std::size_t>(last - first + 1));
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

// Appends the parts in the given order and neither sorts nor removes duplicates; the comparisons
// depend on that order.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> ids;
    for (const auto &part : parts)
        ids.insert(ids.end(), part.begin(), part.end());
    return ids;
}

// The definitions' ids in table order.
std::vector<int> DefinitionOrder()
{
    // 98 + 14 + 19 ids make the 131 definitions. After 98 the order is no longer numeric, and 99,
    // 100 and 101 do not occur, so an index must not be computed from an id.
    return Join({Range(1, 98), {102, 103, 116, 115, 119, 128, 129, 130, 109, 133, 132, 114, 106, 107},
                 {117, 120, 118, 121, 122, 123, 105, 108, 112, 113, 134, 110, 131, 111, 104, 124, 125, 126, 127}});
}

// The definitions of each system alarm type, in table order.
const std::map<int, std::vector<int>> &IdsByAlarmType()
{
    // Built once and returned by reference. The ids within a type follow the table and not their
    // size, as with 117, 120, 118 in type 2, because ListAlarmTypes is compared element by
    // element.
    static const std::map<int, std::vector<int>> types{
        {1, {1, 2, 3, 4, 124, 125, 126, 127}},
        {2, {53, 54, 55, 117, 120, 118, 121, 122, 123}},
        {3, {56, 57}},
        {4, Join({Range(58, 67), {119, 128, 109, 133}})},
        {6, Join({Range(6, 15), {116, 115, 129, 130, 132}})},
        {7, {16}},
        {8, Range(41, 44)},
        {9, Join({Range(17, 32), {114, 106}})},
        {10, Range(45, 52)},
        {12, {71, 87}},
        {13, Join({Range(37, 40), {107}})},
        {14, {68, 69, 70, 84}},
        {16, Join({Range(33, 36), {74}})},
        {17, {75, 76}},
        {18, {77}},
        {19, {72, 73, 85, 86}},
        {20, Join({{5}, Range(78, 83), {102, 103}})},
        {40, Join({Range(88, 93), {97}})},
        {41, {94, 95, 96, 98}},
        {42, {105, 108, 112, 113, 134, 110, 131, 111, 104}},
    };
    return types;
}

// Compares whole words split at white space, with case. "Warning" does not match "Warn", and
// punctuation stays with its word, so "State:" is not "State".
bool HasWord(const std::string &text, const std::string &word)
{
    std::istringstream words(text);
    for (std::string each; words >> each;)
        if (each == word)
            return true;
    return false;
}

bool EndsWith(const std::string &text, const std::string &end)
{
    // The size is checked first, since the subtraction would wrap around for a text shorter than
    // the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool Contains(const std::vector<int> &ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The string state a definition's name stands for.
int ExpectedStringState(int id, const std::string &description)
{
    // The order of the cases decides. Ids 5 and 124 to 127 are settled by id, and every other id
    // from 102 up has no string state whatever its name says. Only the rest are searched for a
    // word. Definition 7, "Block Charge Voltage Warn High", passes the id cases, contains neither
    // "Idle" nor "Float", and gives ssCharge.
    if (id == 5)
        return ssUnknown;
    if (const std::map<int, int> states{{124, ssOffline}, {125, ssReady}, {126, ssDischarge}, {127, ssCharge}};
        states.contains(id))
        return states.at(id);
    if (id >= 102)
        return ssNone;
    const std::pair<const char *, int> words[] = {
        {"Idle", ssIdle}, {"Float", ssFloat}, {"Charge", ssCharge}, {"Discharge", ssDischarge}};
    for (const auto &[word, state] : words)
        if (HasWord(description, word))
            return state;
    return ssNone;
}

// Only the end of the name counts. "Ambient-Block Temp. Difference High" gives 1, while "High CPU
// temperature" gives 0, although it contains the word.
int ExpectedReadingState(const std::string &description)
{
    if (EndsWith(description, "High"))
        return 1;
    return EndsWith(description, "Low") ? 2 : 0;
}

// The first match wins: the string state messages 1 to 4 and 124 to 127 get 3, then names with
// "Warn" get 2, then the listed ids get 2 without having the word. The ids are needed because a
// name may not be enough: 109 and 133 share one description but get 1 and 2.
int ExpectedSeverity(int id, const std::string &description)
{
    if (Contains(Join({Range(1, 4), Range(124, 127)}), id))
        return 3;
    if (HasWord(description, "Warn"))
        return 2;
    if (Contains(Join({{79}, Range(88, 93), {106, 108}, Range(110, 113), {130, 133}}), id))
        return 2;
    return 1;
}

// One definition with its columns written out as expected.
struct TTellingRow {
    int Id;
    const char *Description;
    int AlarmType;
    int StringState;
    int ReadingState;
    int Severity;
};

// States are given as plain numbers, which also fixes the values behind the constants: row 7
// expects 3 where the rule says ssCharge, and row 5 expects 5 for ssUnknown. Changing such a
// constant fails here even if table and rules change together.
const TTellingRow TellingRows[] = {
    {1, "String Idle", 1, 1, 0, 3},
    {5, "String State Unknown", 20, 5, 0, 1},
    {7, "Block Charge Voltage Warn High", 6, 3, 1, 2},
    {55, "String Discharge Current Low", 2, 4, 2, 1},
    {69, "Ambient-Block Temp. Difference High", 14, 6, 1, 1},
    {78, "High CPU temperature", 20, 6, 0, 1},
    {94, "TRP Over Temperature", 41, 6, 0, 1},
    {110, "Current Sensing Error", 42, 6, 0, 2},
    {124, "String State: Offline", 1, 8, 0, 3},
    // Names that occur twice.
    {109, "Rack Voltage Sensing Error (String)", 4, 6, 0, 1},
    {133, "Rack Voltage Sensing Error (String)", 4, 6, 0, 2},
    {134, "Current Sensing Error", 42, 6, 0, 1},
    {103, "CPU health - Intel Atom E38XX D.0 detected", 20, 6, 0, 1},
};

} // namespace

TEST(R3302AlarmDefinitions, RecordLayouts)
{
    ExpectClassLayouts(R3302Layouts);
    ExpectStringFieldsCut(R3302Layouts);
    ExpectRegisteredByEveryName(R3302Layouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    ExpectXmlRoundTrip(&TR3302AlarmType::StaticClass());
    ExpectXmlRoundTrip(&TR3302EventDetail::StaticClass());
}

TEST(R3302AlarmDefinitions, DefinitionsInTableOrder)
{
    const TR3302AlarmDefinitions definitions;
    const std::vector<int> order = DefinitionOrder();
    // Both sizes must be right before the loop indexes up to 130.
    ASSERT_EQ(definitions.CountDefinitions(), 131);
    ASSERT_EQ(order.size(), 131u);
    for (int index = 0; index < 131; ++index)
        EXPECT_EQ(definitions.GetDefinitionId(index), order[static_cast<std::size_t>(index)]) << index;
    // Position 98 is the first one after the run 1 to 98 and already holds 102; position 130 is
    // the last. One step outside at either end answers -1.
    EXPECT_EQ(definitions.GetDefinitionId(98), 102);
    EXPECT_EQ(definitions.GetDefinitionId(130), 127);
    EXPECT_EQ(definitions.GetDefinitionId(131), -1);
    EXPECT_EQ(definitions.GetDefinitionId(-1), -1);

    // The system alarm types are there beside them.
    const TVeltoAlarmDefinitions &base = definitions;
    // The same object gives 21 here and 131 above: the type of the reference chooses which table
    // CountDefinitions counts.
    EXPECT_EQ(base.CountDefinitions(), 21);
    EXPECT_EQ(definitions.DescribeAlarm(42), "Samsung BMS System Alarm");
}

// Every definition's columns by the rules: its system alarm type by the
// lists of ids per type, its states by its name, its severity by "Warn" and
// the listed ids.
TEST(R3302AlarmDefinitions, DerivedColumnsFollowTheRules)
{
    const TR3302AlarmDefinitions definitions;
    // Turns the lists round into a map from id to type. emplace reports false for an id that is
    // already present, which exposes an id listed under two types.
    std::map<int, int> typeOf;
    for (const auto &[type, ids] : IdsByAlarmType())
        for (const int id : ids)
            EXPECT_TRUE(typeOf.emplace(id, type).second) << id << " in two types";

    for (const int id : DefinitionOrder()) {
        SCOPED_TRACE(id);
        const std::string description = definitions.GetDescription(id);
        ASSERT_NE(description, "Unknown Alarm Type");
        ASSERT_TRUE(typeOf.contains(id));
        EXPECT_EQ(definitions.GetVeltoAlarmType(id), typeOf.at(id));
        // The qualified call goes to the base version, which takes a system alarm type; the plain
        // call takes a definition id. The group of a definition must be that of its type.
        EXPECT_EQ(definitions.GetGroup(id), definitions.TVeltoAlarmDefinitions::GetGroup(typeOf.at(id)));
        EXPECT_EQ(definitions.GetStringState(id), ExpectedStringState(id, description));
        EXPECT_EQ(definitions.GetReadingState(id), ExpectedReadingState(description));
        EXPECT_EQ(definitions.GetSeverity(id), ExpectedSeverity(id, description));
        EXPECT_EQ(definitions.GetAlarmDetail(id), description);
    }
    // Each of the 131 ids was found in the map above, so this size also proves that the lists
    // contain no id outside the table.
    EXPECT_EQ(typeOf.size(), 131u);

    // The opposite direction: asking by type must return exactly the listed ids, in table order.
    for (const auto &[type, ids] : IdsByAlarmType()) {
        TIntegerList listed;
        definitions.ListAlarmTypes(type, listed);
        std::vector<int> got;
        for (int i = 0; i < listed.Count(); ++i)
            got.push_back(listed.Get(i));
        EXPECT_EQ(got, ids) << "system alarm type " << type;
    }
}

TEST(R3302AlarmDefinitions, TellingRows)
{
    const TR3302AlarmDefinitions definitions;
    for (const TTellingRow &row : TellingRows) {
        SCOPED_TRACE(row.Id);
        EXPECT_EQ(definitions.GetDescription(row.Id), row.Description);
        EXPECT_EQ(definitions.GetVeltoAlarmType(row.Id), row.AlarmType);
        EXPECT_EQ(definitions.GetStringState(row.Id), row.StringState);
        EXPECT_EQ(definitions.GetReadingState(row.Id), row.ReadingState);
        EXPECT_EQ(definitions.GetSeverity(row.Id), row.Severity);
    }
}

TEST(R3302AlarmDefinitions, UnknownDefinitionsAndGroups)
{
    const TR3302AlarmDefinitions definitions;
    // Covers zero, the gap 99 to 101, the first id after the highest one, 134, and a negative id.
    // The string state is then 5, unknown, and not the 6 that a known definition without a state
    // has.
    for (const int id : {0, 99, 100, 101, 135, -1000000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(definitions.GetStringState(id), 5);
        EXPECT_EQ(definitions.GetSeverity(id), 0);
        EXPECT_EQ(definitions.GetReadingState(id), 0);
        EXPECT_EQ(definitions.GetVeltoAlarmType(id), -1);
        EXPECT_EQ(definitions.GetGroup(id), -1);
        EXPECT_EQ(definitions.GetDescription(id), "Unknown Alarm Type");
    }
    // GetGroup takes a definition id, also through the base.
    const TVeltoAlarmDefinitions &base = definitions;
    // Unlike CountDefinitions, GetGroup reaches the derived version through a base reference.
    // Definition 104 has the system alarm type 42 and gives group 2.
    EXPECT_EQ(base.GetGroup(6), 1);
    EXPECT_EQ(base.GetGroup(104), 2);
    EXPECT_EQ(base.GetGroup(30), 1); // definition 30 is a block temperature alarm, not the type "Email"
    EXPECT_EQ(base.GetAlarmDetail(104), "MCCB Open");

    // ListAlarmTypes appends.
    TIntegerList ids;
    ids.Add(7);
    definitions.ListAlarmTypes(41, ids);
    EXPECT_EQ(ids.GetCommaDelimited(), "7,94,95,96,98");
    // No definition belongs to type 30 or 5, so nothing is added: the count stays at the 7 put in
    // by hand plus the four ids of type 41.
    definitions.ListAlarmTypes(30, ids);
    definitions.ListAlarmTypes(5, ids);
    EXPECT_EQ(ids.Count(), 5);
}

// A detail becomes an event of its controller, with its times, limits and
// thermal-runaway status, and the columns of its definition.
TEST(R3302AlarmDefinitions, DetailBecomesEvent)
{
    const TR3302AlarmDefinitions definitions;
    auto detail = TR3302EventDetail::Create();
    detail->SetR3302ID(12);
    detail->SetAlarmDefinitionId(7);
    detail->SetRange1(2.25);
    detail->SetRange2(NoMeasurementValue);
    detail->SetScopeHierarchyId(305);
    // The three times all differ, 13:07:09, 14:07:09 and 14:07:12.5, so two of them exchanged in
    // the event would be noticed.
    detail->SetTimestamp(EncodeDateTime(2024, 3, 5, 13, 7, 9, 0));
    detail->SetLocalTimestamp(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    detail->SetReceivedTimestamp(EncodeDateTime(2024, 3, 5, 14, 7, 12, 500));
    detail->SetMinValue(2.3);
    detail->SetMaxValue(2.4);
    detail->SetTRPAvailable(true);
    detail->SetTRPControllerTime(EncodeDateTime(2024, 3, 5, 13, 7, 0, 0));
    detail->SetTRPSignalStartAt(EncodeDateTime(2024, 3, 5, 13, 6, 0, 0));
    detail->SetTRPHasSignalStartAt(true);
    // The warning time is set but its Has flag is not. The event must take over both as they are,
    // the time without deriving a flag from it.
    detail->SetTRPWarningStartedAt(EncodeDateTime(2024, 3, 5, 13, 5, 0, 0));
    detail->EndUpdate();

    TCvEvents events;
    // The cast holds because Add is told to create exactly this class. The list keeps the event,
    // so the reference is valid as long as the list is.
    auto &event = static_cast<TCvEvR3302 &>(*events.Add(&TCvEvR3302::StaticClass()));
    // Key and device name have no source in the detail; the checks below expect both to survive
    // the assignment.
    event.SetEventID(1);
    event.SetDeviceName("Block 4");
    event.EndUpdate();
    AssignR3302EventDetail(event, *detail, definitions);

    // The update was closed before the call, and the call must leave it closed as well.
    EXPECT_FALSE(event.Updating());
    EXPECT_EQ(events.GetItemByPrimaryKey(1), &event);
    // The names do not match one to one: Timestamp becomes EventTime, LocalTimestamp becomes
    // MonitorTime, and ReceivedTimestamp becomes LocalTime.
    EXPECT_EQ(event.GetEventTime(), detail->GetTimestamp());
    EXPECT_EQ(event.GetMonitorTime(), detail->GetLocalTimestamp());
    EXPECT_EQ(event.GetLocalTime(), detail->GetReceivedTimestamp());
    EXPECT_EQ(event.GetR3300ID(), 12);
    EXPECT_EQ(event.GetAlarmDefinitionId(), 7);
    EXPECT_EQ(event.GetScopeHierarchyId(), 305);
    // Range1 is the lower limit and Range2 the upper. The marker for a missing value is passed on
    // unchanged.
    EXPECT_EQ(event.GetReadingLimitLow(), 2.25);
    EXPECT_EQ(event.GetReadingLimitHigh(), NoMeasurementValue);
    EXPECT_TRUE(event.GetTRPAvailable());
    EXPECT_TRUE(event.GetTRPHasSignalStartAt());
    EXPECT_EQ(event.GetTRPSignalStartAt(), detail->GetTRPSignalStartAt());
    EXPECT_FALSE(event.GetTRPHasWarningStartedAt());
    EXPECT_EQ(event.GetTRPWarningStartedAt(), detail->GetTRPWarningStartedAt());
    EXPECT_EQ(event.GetMonitorType(), 2);
    EXPECT_EQ(event.GetEventTypeID(), 1013);
    EXPECT_EQ(event.GetEventSource(), 1);
    // From here on the columns come from definition 7, "Block Charge Voltage Warn High": severity
    // 2 for "Warn", ssCharge for "Charge", reading state 1 for the final "High", and system alarm
    // type 6 with its group 1.
    EXPECT_EQ(event.GetSeverity(), 2);
    EXPECT_EQ(event.GetEventGroup(), 1);
    EXPECT_EQ(event.GetStringState(), ssCharge);
    EXPECT_EQ(event.GetReadingState(), 1);
    EXPECT_EQ(event.GetVeltoAlarmTypeId(), 6);
    EXPECT_EQ(event.GetDeviceName(), "Block 4");
    EXPECT_EQ(event.GetValue(), "");

    // A definition the table lacks gives the "unknown" columns.
    detail->SetAlarmDefinitionId(99);
    // The same event is used again, so these columns must be overwritten and not merely left alone
    // when the lookup finds nothing.
    AssignR3302EventDetail(event, *detail, definitions);
    EXPECT_EQ(event.GetSeverity(), 0);
    EXPECT_EQ(event.GetEventGroup(), -1);
    EXPECT_EQ(event.GetStringState(), ssUnknown);
    EXPECT_EQ(event.GetReadingState(), 0);
    EXPECT_EQ(event.GetVeltoAlarmTypeId(), -1);
}
