/*
 * Checks the R3300 event type table and the adaptor that turns a controller's alarm detail into an
 * event and an event back into its alarm index. Expected values sit in the tables at the top, and
 * the tests walk them against TR3300AlarmDefinitions and TCvR3kEventAdaptor. For the forward path
 * a TDetail goes through MakeDetail and EventOf into CreateEventFromDetail, and the resulting
 * event's class and fields are compared. For the reverse path and the refusals, Bare makes events
 * without any packet and MessageOf turns the adaptor's exception into a text that can be compared.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "model/events/uCapacityAlarm.h"
#include "model/events/uCvEvChain.h"
#include "model/events/uCvEvChainVoltage.h"
#include "model/events/uCvEvCurrent.h"
#include "model/events/uCvEvDownloadError.h"
#include "model/events/uCvEvImpedanceMedian.h"
#include "model/events/uCvEvMBIdleVoltage.h"
#include "model/events/uCvEvMBPostTemp.h"
#include "model/events/uCvEvMBVariation.h"
#include "model/events/uCvEvMBVariationPostTemp.h"
#include "model/events/uCvEvMBVoltage.h"
#include "model/events/uCvEvModuleFailure.h"
#include "model/events/uCvEvR3300Memory.h"
#include "model/events/uCvEvent.h"
#include "model/events/uInputAlarm.h"
#include "model/events/uMonitorAlarmDetail.h"
#include "model/uModelClasses.h"
#include "server/alarms/uCvR3kEventAdaptor.h"
#include "model/rules/uR3300AlarmDefinitions.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

// One row feeds the layout, string-cutting and registration checks alike, so a changed field of
// the record has to be changed here too.
const TClassLayout AlarmTypeLayouts[] = {
    {&TR3300AlarmType::StaticClass(), "TR3300AlarmType", "R3300AlarmType", "R3300AlarmTypeID", 1,
     "R3300AlarmTypeID:Integer VeltoAlarmTypeId:Integer Description:string128 Severity:Integer"},
};

// Ids are unique, but VeltoAlarmType is not: ids 1 and 19 both carry 6. The group is not listed
// here because the test derives it from VeltoAlarmType.
struct TAlarmTypeRow {
    int Id;
    std::string Description;
    int VeltoAlarmType;
    int Severity;
};

// The R3300 event types in table order.
const std::vector<TAlarmTypeRow> AlarmTypeRows = {
    {1, "Monoblock Voltage", 6, 1},      {2, "Temperature", 13, 1},
    {3, "Current", 2, 1},                {6, "String Voltage", 4, 1},
    {7, "String State", 1, 3},           {8, "Monoblock Variation", 8, 1},
    {14, "Digital Input", 18, 1},        {15, "Impedance Baseline", 16, 1},
    {16, "Impedance Variation", 17, 1},  {17, "Post Temperature", 9, 1},
    {18, "Post Temperature Variation", 10, 1}, {19, "Monoblock Idle Voltage", 6, 1},
    {9, "Memory Error", 20, 1},          {10, "Mains Failure", 20, 1},
    {5, "Slave Offline", 20, 1},         {1002, "Email Failure", 20, 1},
    {1003, "Email-SMS Failure", 20, 1},  {1008, "Download Error", 20, 1},
    {1009, "System Name Error", 20, 1},  {1010, "Mail Error", 20, 1},
    {1011, "Time Synchronization Error", 20, 1}, {1012, "Disk Space", 20, 1},
    {4, "Sensor Failure", 20, 1},
};

// What one alarm index must become: the class of the event and its event type id. Neither is
// unique to an index; 14 to 18 all give TCvEvR3300Memory with type 9, so the way back needs more
// than these two values.
struct TIndexRow {
    int Index;
    const char *ClassName;
    int EventType;
};

// Every known alarm index; the digital inputs 33 to 96 are added below.
const std::vector<TIndexRow> &IndexRows()
{
    // Built once and kept for the whole run, which is what lets IndexTableBothWays hold pointers
    // to the rows.
    static const std::vector<TIndexRow> rows = [] {
        // The gaps count as well: 8, 27 and 32 have no row, and IndexTableBothWays expects them to
        // be refused as unknown. A new index therefore needs a row here.
        std::vector<TIndexRow> known = {
            {1, "TCvEvMBVoltage", 1},
            {2, "TCvEvMBVoltage", 1},
            {3, "TCvEvTemperature", 2},
            {4, "TCvEvCurrent", 3},
            {5, "TCvEvCurrent", 3},
            {6, "TCvEvModuleFailure", 4},
            {7, "TCvEvCurrent", 3},
            {9, "TCvEvR3300Offline", 5},
            {10, "TCvEvChainVoltage", 6},
            {11, "TCvEvChainVoltage", 6},
            {12, "TCvEvChain", 7},
            {13, "TCvEvMBVariation", 8},
            {14, "TCvEvR3300Memory", 9},
            {15, "TCvEvR3300Memory", 9},
            {16, "TCvEvR3300Memory", 9},
            {17, "TCvEvR3300Memory", 9},
            {18, "TCvEvR3300Memory", 9},
            {19, "TCvEvent", 10},
            {20, "TCvEvChain", 7},
            {21, "TCvEvChain", 7},
            {22, "TCvEvTestNotStart", 11},
            {23, "TCvEvTestOverrun", 12},
            {24, "TCvEvent", 13},
            {25, "TCvEvImpedanceBase", 15},
            {26, "TCvEvImpedanceMedian", 16},
            {28, "TCvEvMBPostTemp", 17},
            {29, "TCvEvMBVariationPostTemp", 18},
            {30, "TCvEvChain", 7},
            {31, "TCvEvMBIdleVoltage", 19},
        };
        // These 64 indices share one class and one event type, so neither can tell which input an
        // event came from.
        for (int input = 33; input <= 96; ++input)
            known.push_back({input, "TInputAlarm", 14});
        return known;
    }();
    return rows;
}

// The packet in plain numbers, with defaults so that a test names just the fields it cares about.
// Designated initializers must follow the declaration order, so reordering the fields breaks the
// callers. String 2, location 3 and monoblocks 7 and 9 differ from each other so that a mix-up
// between them shows.
struct TDetail {
    int Index = 1;
    int Category = 2;
    int R3300ID = 5;
    int UnitNumber = 0;
    int ChainNum = 2;
    int Location = 3;
    int MBNum1 = 7;
    int MBNum2 = 9;
    int MinLimit = 0;
    int MaxLimit = 0;
};

// Monoblock numbers and limits are narrowed to 16 bits here, so a test value above 65535 would
// wrap before the adaptor sees it. The other fields are handed over as they are.
std::unique_ptr<TMonitorAlarmDetail> MakeDetail(const TDetail &d)
{
    // The record is filled while its update bracket is open; EndUpdate closes it before the detail
    // is handed out.
    auto detail = TMonitorAlarmDetail::Create();
    detail->SetAlarmIndex(d.Index);
    detail->SetCategory(d.Category);
    detail->SetR3300ID(d.R3300ID);
    detail->SetUnitNumber(d.UnitNumber);
    detail->SetChainNum(d.ChainNum);
    detail->SetLocation(d.Location);
    // A fixed moment, since ConversionOfADetail compares the event's two times with exactly this
    // value.
    detail->SetdtDateTime(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    detail->SetMBNum1(static_cast<std::uint16_t>(d.MBNum1));
    detail->SetMBNum2(static_cast<std::uint16_t>(d.MBNum2));
    detail->SetMinLimit(static_cast<std::uint16_t>(d.MinLimit));
    detail->SetMaxLimit(static_cast<std::uint16_t>(d.MaxLimit));
    detail->SetMonitorType(1);
    detail->EndUpdate();
    return detail;
}

// The detail is a temporary that dies when this statement ends, so the returned event must not
// refer to it. Without `methods` every auto-clear entry has its initial value.
std::unique_ptr<TCvEvent> EventOf(const TDetail &d, const TAutoClearMethods &methods = {})
{
    return CreateEventFromDetail(*MakeDetail(d), methods);
}

// The result is a view into the event and not a copy: the caller keeps the unique_ptr in a named
// variable for as long as it reads through the reference. On a wrong type the failure prints the
// class that was really made.
template <class T>
const T &As(const std::unique_ptr<TCvEvent> &event)
{
    const T *typed = dynamic_cast<const T *>(event.get());
    EXPECT_NE(typed, nullptr) << event->ClassName();
    return *typed;
}

// Catches the adaptor's own exception type alone; any other exception escapes into the test. A
// call that does not raise yields "no exception", so comparing the text checks that it raised,
// with which type and with which message.
std::string MessageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ECvR3kEventAdaptorException &e) {
        return e.what();
    }
    return "no exception";
}

// An event of the class, its update bracket closed.
std::unique_ptr<TCvEvent> Bare(TItemClass itemClass)
{
    // Create hands out a TItem, so ownership is released and wrapped again as TCvEvent. The cast
    // is unchecked: pass only classes derived from TCvEvent.
    std::unique_ptr<TItem> item = itemClass->Create();
    item->EndUpdate();
    return std::unique_ptr<TCvEvent>(static_cast<TCvEvent *>(item.release()));
}

} // namespace

TEST(R3300AlarmTypes, RecordLayoutAndRegistration)
{
    ExpectClassLayouts(AlarmTypeLayouts);
    ExpectStringFieldsCut(AlarmTypeLayouts);
    // The order of registration matters to the compact name check below, which needs the R3302
    // type in place before TR3300AlarmTypes registers its own.
    ExpectRegisteredByEveryName(AlarmTypeLayouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
        TR3300AlarmTypes::Register();
    });

    // The R3302 alarm type, registered first, keeps the shared compact name.
    EXPECT_EQ(ItemClassByCompactTagName("R3AlTy"), ItemClassByName("TR3302AlarmType"));
    ExpectXmlRoundTrip(&TR3300AlarmType::StaticClass());
}

TEST(R3300AlarmTypes, TableRowsAndLookups)
{
    const TR3300AlarmDefinitions definitions;
    const TVeltoAlarmDefinitions velto;
    // Ids are gathered in the order of AlarmTypeRows, not by number: type 20 starts with 9, 10, 5
    // and ends with 4. ListAlarmTypes has to return the same sequence.
    std::map<int, std::vector<int>> idsByVeltoType;
    for (const TAlarmTypeRow &row : AlarmTypeRows) {
        SCOPED_TRACE(row.Id);
        EXPECT_EQ(definitions.GetDescription(row.Id), row.Description);
        EXPECT_EQ(definitions.GetVeltoAlarmType(row.Id), row.VeltoAlarmType);
        EXPECT_EQ(definitions.GetSeverity(row.Id), row.Severity);
        EXPECT_EQ(definitions.GetGroup(row.Id), velto.GetGroup(row.VeltoAlarmType));
        // Needed beside the comparison above: if a row named a system type without a group, both
        // lookups could agree on -1.
        EXPECT_NE(definitions.GetGroup(row.Id), -1);
        EXPECT_EQ(definitions.GetAlarmDetail(row.Id), "");
        idsByVeltoType[row.VeltoAlarmType].push_back(row.Id);
    }
    // Table order, per system alarm type; appended to what the list holds.
    for (const auto &[veltoType, ids] : idsByVeltoType) {
        TIntegerList listed;
        // -7 is no row's id, so finding it first in the result proves that the list was not
        // cleared.
        listed.Add(-7);
        definitions.ListAlarmTypes(veltoType, listed);
        std::vector<int> expected{-7};
        expected.insert(expected.end(), ids.begin(), ids.end());
        std::vector<int> actual;
        for (int i = 0; i < listed.Count(); ++i)
            actual.push_back(listed.Get(i));
        EXPECT_EQ(actual, expected) << veltoType;
    }
    // Event types without a row, the controller's 11 to 13 among them.
    for (const int id : {0, 11, 12, 13, 20, 1000, -1}) {
        // The fallbacks differ: -1 for the system type and the group, but 0 for the severity and
        // an empty description.
        SCOPED_TRACE(id);
        EXPECT_EQ(definitions.GetVeltoAlarmType(id), -1);
        EXPECT_EQ(definitions.GetDescription(id), "");
        EXPECT_EQ(definitions.GetSeverity(id), 0);
        EXPECT_EQ(definitions.GetGroup(id), -1);
    }
    // The system alarm types stay the base's.
    EXPECT_EQ(definitions.CountDefinitions(), velto.CountDefinitions());
}

// Runs past both ends of the table, from -2 to 98, so that 0, 97 and the gaps inside are tried
// too. All three ways into the adaptor must refuse an unknown index with the same message.
TEST(R3300EventAdaptor, IndexTableBothWays)
{
    std::map<int, const TIndexRow *> known;
    for (const TIndexRow &row : IndexRows())
        known[row.Index] = &row;
    for (int index = -2; index <= 98; ++index) {
        SCOPED_TRACE(index);
        const auto row = known.find(index);
        if (row == known.end()) {
            const std::string message = "Unknown R3300 Alarm Index " + std::to_string(index);
            EXPECT_EQ(MessageOf([&] { TCvR3kEventAdaptor::GetEventTypeIDByR3kID(index); }), message);
            EXPECT_EQ(MessageOf([&] { TCvR3kEventAdaptor::FindByR3kID(index); }), message);
            EXPECT_EQ(MessageOf([&] { EventOf({.Index = index}); }), message);
            continue;
        }
        EXPECT_EQ(TCvR3kEventAdaptor::GetEventTypeIDByR3kID(index), row->second->EventType);
        EXPECT_EQ(TCvR3kEventAdaptor::FindByR3kID(index)->ClassName(), row->second->ClassName);
        // A new event of the index goes back to it; the charge/discharge
        // alarms need a category that names the mode.
        const int category = index == 1 || index == 10 ? 5 : 2;
        // For indices 1 and 10 a category without a mode would leave Mode empty, and
        // GetAlarmIDbyEventType below would raise instead of giving the index back.
        const std::unique_ptr<TCvEvent> event = EventOf({.Index = index, .Category = category});
        EXPECT_EQ(event->ClassName(), row->second->ClassName);
        EXPECT_EQ(event->GetEventTypeID(), row->second->EventType);
        EXPECT_EQ(TCvR3kEventAdaptor::GetAlarmIDbyEventType(event.get()), index);
    }
}

TEST(R3300EventAdaptor, ReverseMappingRefusals)
{
    // A null event is answered with -1, unlike an event whose mode is unknown, which raises.
    EXPECT_EQ(TCvR3kEventAdaptor::GetAlarmIDbyEventType(nullptr), -1);
    for (const TItemClass itemClass : {&TCvEvChainVoltage::StaticClass(), &TCvEvCurrent::StaticClass(),
                                       &TCvEvMBVoltage::StaticClass(), &TCvEvChain::StaticClass()}) {
        SCOPED_TRACE(itemClass->ClassName());
        const std::unique_ptr<TCvEvent> event = Bare(itemClass);
        // A bare event has an empty Mode, and the message ends in the mode it met, hence the
        // trailing blank.
        EXPECT_EQ(MessageOf([&] { TCvR3kEventAdaptor::GetAlarmIDbyEventType(event.get()); }),
                  "Unknown Alarm mode type. ");
        event->SetFieldByName("Mode", std::string("I"));
        EXPECT_EQ(MessageOf([&] { TCvR3kEventAdaptor::GetAlarmIDbyEventType(event.get()); }),
                  "Unknown Alarm mode type. I");
    }
    // Only a string event knows idle.
    const std::unique_ptr<TCvEvent> chainVoltage = Bare(&TCvEvChainVoltage::StaticClass());
    // L is a valid mode for TCvEvChain, where index 30 produces it, but no string voltage index
    // stands for it.
    chainVoltage->SetFieldByName("Mode", std::string("L"));
    EXPECT_EQ(MessageOf([&] { TCvR3kEventAdaptor::GetAlarmIDbyEventType(chainVoltage.get()); }),
              "Unknown Alarm mode type. L");

    const std::unique_ptr<TCvEvent> memory = Bare(&TCvEvR3300Memory::StaticClass());
    for (const auto &[detail, index] : std::vector<std::pair<int, int>>{{0, -1}, {1, 14}, {5, 18}, {6, -1}}) {
        // Details 1 to 5 map to 13 + detail, so 1 gives 14 and 5 gives 18. Outside that range the
        // answer is -1, not an exception.
        static_cast<TCvEvR3300Memory &>(*memory).SetDetail(detail);
        EXPECT_EQ(TCvR3kEventAdaptor::GetAlarmIDbyEventType(memory.get()), index) << detail;
    }

    // Kinds outside the table go by their event type.
    for (const TItemClass itemClass : {&TCvEvent::StaticClass(), &TCapacityAlarm::StaticClass()}) {
        const std::unique_ptr<TCvEvent> event = Bare(itemClass);
        // Type 7 belongs to four indices (12, 20, 21 and 30) and so names no single one. Type 12,
        // set next, belongs to index 23 alone.
        event->SetEventTypeID(7);
        EXPECT_EQ(MessageOf([&] { TCvR3kEventAdaptor::GetAlarmIDbyEventType(event.get()); }), "Unknown EventTypeId");
        event->SetEventTypeID(12);
        EXPECT_EQ(TCvR3kEventAdaptor::GetAlarmIDbyEventType(event.get()), 23);
    }
}

TEST(R3300EventAdaptor, KindsWithoutAFillAreRefused)
{
    // The fill depends on the event's class, and no index creates either of these. TCapacityAlarm
    // can still be mapped back by its event type, as the test above shows, so the two directions
    // do not cover the same classes.
    for (const TItemClass itemClass : {&TCvEvDownloadError::StaticClass(), &TCapacityAlarm::StaticClass()}) {
        const std::unique_ptr<TCvEvent> event = Bare(itemClass);
        EXPECT_EQ(MessageOf([&] { TCvR3kEventAdaptor::FillItem(*event, {}); }), "no event handler")
            << itemClass->ClassName();
    }
}

TEST(R3300EventAdaptor, CategoryAndModeDecodings)
{
    // Of 1 to 6 the odd categories are low and the even ones high, and the state numbers run the
    // other way round from what one may expect: high is 1, low is 2. 255 keeps the reading passed
    // in, here "was", yet its state is 0 like that of the unknown ones.
    const std::map<int, std::pair<std::string, int>> categories{
        {0, {"U", 0}}, {1, {"L", 2}}, {2, {"H", 1}}, {3, {"L", 2}}, {4, {"H", 1}},
        {5, {"L", 2}}, {6, {"H", 1}}, {7, {"U", 0}}, {254, {"U", 0}}, {255, {"was", 0}},
    };
    for (const auto &[category, expected] : categories) {
        EXPECT_EQ(TCvR3kEventAdaptor::DecodeCategory(category, "was"), expected.first) << category;
        EXPECT_EQ(TCvR3kEventAdaptor::DecodeReadingState(category), expected.second) << category;
    }
    // The whole text must match, case included: "f" and "FF" fall to 6, just as the empty mode
    // does.
    const std::map<std::string, int> modes{{"F", 2}, {"D", 4}, {"C", 3}, {"L", 1},
                                           {"", 6},  {"f", 6}, {"I", 6}, {"FF", 6}};
    for (const auto &[mode, state] : modes)
        EXPECT_EQ(TCvR3kEventAdaptor::StringModeToStringState(mode), state) << mode;
}

TEST(R3300EventAdaptor, ConversionOfADetail)
{
    // Entries are addressed by alarm index. 10 and 96 get the same method, so their different
    // latching below comes from the index itself, while 11 keeps its initial value and does not
    // latch.
    TAutoClearMethods methods{};
    methods[10] = acmSystem;
    methods[96] = acmSystem;
    const std::unique_ptr<TCvEvent> discharge =
        EventOf({.Index = 10, .Category = 4, .R3300ID = 300, .MinLimit = 1150, .MaxLimit = 1300}, methods);
    const auto &chain = As<TCvEvChainVoltage>(discharge);
    // Index 10 serves charge and discharge alike, so the category has to settle both answers: 4
    // gives mode D (string state 4) and reading H (reading state 1).
    EXPECT_EQ(chain.GetMode(), "D");
    EXPECT_EQ(chain.GetReading(), "H");
    EXPECT_EQ(chain.GetReadingState(), 1);
    EXPECT_EQ(chain.GetStringState(), 4);
    // String voltage limits count in steps of 0.04: 1150 * 0.04 = 46 and 1300 * 0.04 = 52. The
    // reading limits repeat the same values as doubles.
    EXPECT_EQ(chain.GetMinLimit(), 46.0f);
    EXPECT_EQ(chain.GetMaxLimit(), 52.0f);
    EXPECT_EQ(chain.GetReadingLimitLow(), 46.0);
    EXPECT_EQ(chain.GetReadingLimitHigh(), 52.0);
    EXPECT_EQ(chain.GetChainIndex(), 2);
    // The common part: the controller's key kept whole, the alarm's time on
    // the controller, the type's row.
    EXPECT_EQ(chain.GetR3300ID(), 300);
    // Index 10 leads to event type 6, and the row of that type supplies system type 4 and severity
    // 1.
    EXPECT_EQ(chain.GetEventTypeID(), 6);
    EXPECT_EQ(chain.GetVeltoAlarmTypeId(), 4);
    EXPECT_EQ(chain.GetEventGroup(), TVeltoAlarmDefinitions().GetGroup(4));
    EXPECT_EQ(chain.GetSeverity(), 1);
    EXPECT_EQ(chain.GetEventTime(), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    EXPECT_EQ(chain.GetMonitorTime(), chain.GetEventTime());
    // Padded to three characters; trimming the two blanks would fail here.
    EXPECT_EQ(chain.GetCurrentEventStateMode(), "N  ");
    EXPECT_EQ(chain.GetEventSource(), 1);
    EXPECT_EQ(chain.GetMonitorType(), 1);
    EXPECT_TRUE(chain.GetIsLatching());
    // The string number comes from ChainNum and the monitor number from Location. MBNum1 fills
    // both the monoblock number and the minimum, MBNum2 the maximum.
    EXPECT_EQ(chain.GetStringNumber(), 2);
    EXPECT_EQ(chain.GetMonoblockNumber(), 7);
    EXPECT_EQ(chain.GetMonoblockNumberMin(), 7);
    EXPECT_EQ(chain.GetMonoblockNumberMax(), 9);
    EXPECT_EQ(chain.GetMonitorNumber(), 3);

    // Category 1 tells low but no mode, so on index 10 Mode stays empty and the string state falls
    // to 6. Such an event cannot be mapped back to its index.
    const std::unique_ptr<TCvEvent> low = EventOf({.Index = 10, .Category = 1}, methods);
    const auto &noMode = As<TCvEvChainVoltage>(low);
    EXPECT_EQ(noMode.GetMode(), "");
    EXPECT_EQ(noMode.GetReading(), "L");
    EXPECT_EQ(noMode.GetReadingState(), 2);
    EXPECT_EQ(noMode.GetStringState(), 6);

    // Input 96 is the one register that never latches.
    EXPECT_FALSE(EventOf({.Index = 96}, methods)->GetIsLatching());
    EXPECT_FALSE(EventOf({.Index = 11}, methods)->GetIsLatching());

    // Monoblock limits are in thousandths, unlike the string's: 11250 becomes 11.25. Category 6
    // means charge and high.
    const std::unique_ptr<TCvEvent> monoblock =
        EventOf({.Index = 1, .Category = 6, .UnitNumber = 2, .MinLimit = 11250, .MaxLimit = 13500});
    const auto &mb = As<TCvEvMBVoltage>(monoblock);
    EXPECT_EQ(mb.GetMinLimit(), 11.25f);
    EXPECT_EQ(mb.GetMaxLimit(), 13.5f);
    EXPECT_EQ(mb.GetReadingLimitLow(), 11.25);
    EXPECT_EQ(mb.GetReadingLimitHigh(), 13.5);
    EXPECT_EQ(mb.GetMode(), "C");
    EXPECT_EQ(mb.GetStringState(), 3);
    // UnitNumber fills R3300Index, which is separate from the controller's key in R3300ID; MBNum1
    // and Location give the other two.
    EXPECT_EQ(mb.GetR3300Index(), 2);
    EXPECT_EQ(mb.GetMBIndex(), 7);
    EXPECT_EQ(mb.GetChanIndex(), 3);
}

// The fields each kind fills from the packet, by the field name.
TEST(R3300EventAdaptor, PerKindFill)
{
    // Expected values are written as text whatever the field's type, and just the fields named are
    // checked.
    struct TCase {
        TDetail Detail;
        std::map<std::string, std::string> Fields;
    };
    // Scales differ by kind. Index 2 divides by 1000 and rounds to two decimals (12345 gives
    // 12.35), index 5 divides by 10, index 3 takes the number as it is, and index 28 subtracts 20
    // (25 gives 5). Index 31 draws its low limit from MaxLimit, 12005 giving 12.01, and ignores
    // the 9999 in MinLimit. Index 6 stores MBNum1 - 1, so 7 becomes 6. A reading limit of -1000000
    // stands for one that is not set; index 29 leaves both so although its Limit is filled.
    const TCase cases[] = {
        {{.Index = 2, .Category = 1, .UnitNumber = 1, .MinLimit = 12345, .MaxLimit = 13999},
         {{"Mode", "F"}, {"StringState", "2"}, {"MinLimit", "12.35"}, {"MaxLimit", "14"}, {"R3300Index", "1"}}},
        {{.Index = 5, .Category = 1, .UnitNumber = 1, .MinLimit = 123, .MaxLimit = 456},
         {{"Mode", "D"}, {"StringState", "4"}, {"MinLimit", "12.3"}, {"MaxLimit", "45.6"}, {"ChanIndex", "3"},
          {"ReadingLimitHigh", "45.6"}}},
        {{.Index = 4}, {{"Mode", "C"}, {"StringState", "3"}}},
        {{.Index = 7}, {{"Mode", "F"}, {"StringState", "2"}}},
        {{.Index = 3, .Category = 6, .MinLimit = 5, .MaxLimit = 40},
         {{"Reading", "H"}, {"MinLimit", "5"}, {"MaxLimit", "40"}, {"ReadingLimitLow", "5"}, {"ChainIndex", "2"}}},
        {{.Index = 13, .Category = 2, .MaxLimit = 1234},
         {{"MinMBIndex", "7"}, {"MaxMBIndex", "9"}, {"Limit", "1.23"}, {"ReadingLimitLow", "-1000000"},
          {"ReadingLimitHigh", "1.23"}}},
        {{.Index = 12}, {{"Mode", "D"}, {"StringState", "4"}, {"StringNumber", "2"}}},
        {{.Index = 20}, {{"Mode", "C"}}},
        {{.Index = 21}, {{"Mode", "F"}}},
        {{.Index = 30}, {{"Mode", "L"}, {"StringState", "1"}}},
        {{.Index = 6, .Category = 9, .UnitNumber = 4},
         {{"MBIndex", "6"}, {"SubCategory", "9"}, {"ChanIndex", "3"}, {"R3300Index", "4"}}},
        {{.Index = 9, .UnitNumber = 3}, {{"R3300Index", "3"}}},
        {{.Index = 17, .UnitNumber = 1}, {{"Detail", "4"}, {"R3300Index", "1"}}},
        {{.Index = 25, .Category = 3, .MinLimit = 100, .MaxLimit = 900},
         {{"MinLimit", "100"}, {"MaxLimit", "900"}, {"MBIndex", "7"}, {"Reading", "L"}, {"ReadingState", "2"}}},
        {{.Index = 26, .MinLimit = 10, .MaxLimit = 30},
         {{"MinMBIndex", "7"}, {"MaxMBIndex", "9"}, {"ReadingLimitHigh", "30"}}},
        {{.Index = 28, .MinLimit = 25, .MaxLimit = 70},
         {{"MinLimit", "5"}, {"MaxLimit", "50"}, {"ReadingLimitLow", "5"}, {"ReadingLimitHigh", "50"}}},
        {{.Index = 29, .MaxLimit = 85},
         {{"Limit", "8.5"}, {"ReadingLimitLow", "-1000000"}, {"ReadingLimitHigh", "-1000000"}}},
        {{.Index = 31, .Category = 1, .MinLimit = 9999, .MaxLimit = 12005},
         {{"MinLimit", "12.01"}, {"ReadingLimitLow", "12.01"}, {"ReadingLimitHigh", "-1000000"}, {"Mode", "L"},
          {"StringState", "1"}, {"Reading", "L"}}},
        // The unit byte, not the controller's key, names the slave.
        {{.Index = 45, .Category = 1, .R3300ID = 5, .UnitNumber = 0, .Location = 12},
         {{"EventTypeID", "14"}, {"InputIndex", "12"}, {"AlarmIndex", "45"}, {"Description", "Input 12"},
          {"State", "O"}, {"R3300Index", "0"}, {"R3300ID", "5"}}},
        {{.Index = 40, .Category = 2, .R3300ID = 5, .UnitNumber = 3, .Location = 4},
         {{"Description", "Slave 3 Input 4"}, {"State", "C"}, {"R3300Index", "3"}}},
        // Wider than the register's bytes: cut to 8 bits.
        {{.Index = 45, .R3300ID = 1000, .UnitNumber = 259, .Location = 268},
         {{"Description", "Slave 3 Input 12"}, {"R3300ID", "1000"}}},
    };
    // In the input cases category 1 gives state O and 2 gives C, and unit 0 drops the slave from
    // the description. The 8-bit cut turns unit 259 into 3 and location 268 into 12, while the key
    // 1000 stays whole.
    for (const TCase &c : cases) {
        const std::unique_ptr<TCvEvent> event = EventOf(c.Detail);
        // The event field's own type picks the comparison: strings must match exactly, while
        // numbers may differ by 1e-5, which absorbs the float rounding of values such as 12.35.
        for (const auto &[name, value] : c.Fields) {
            const TVariant field = event->GetFieldByName(name);
            if (field.Type() != TVariant::TType::String)
                EXPECT_NEAR(field.AsDouble(), std::stod(value), 1e-5) << c.Detail.Index << " " << name;
            else
                EXPECT_EQ(field.AsString(), value) << c.Detail.Index << " " << name;
        }
    }
}
