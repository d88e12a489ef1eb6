/*
 * Checks the table that turns stored field values into the captions and texts a view shows. The
 * fixture registers it once with two short alarm lists, and the tests then query it by record
 * class and field, either for the text of one value or for the whole entry. Lookups made through
 * an event kind also reach entries made for the general event class. The table is shared by the
 * whole process and its first registration stays in force, which is why the test with the system's
 * own alarm lists stands outside the fixture.
 */
#include "KroShare/uItemFieldValues.h"
#include "model/events/uCvEvChain.h"
#include "model/events/uCvEvChainVoltage.h"
#include "model/events/uCvEvCurrent.h"
#include "model/events/uCvEvMBIdleVoltage.h"
#include "model/events/uCvEvMBPostTemp.h"
#include "model/events/uCvEvMBVoltage.h"
#include "model/events/uCvEvModuleFailure.h"
#include "model/events/uCvEvR3302.h"
#include "model/events/uCvEvTemperature.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvEventState.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/uCaptionTable.h"
#include "model/users/uCvUser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

// Short lists with gaps in their numbers. The expected alarm texts below are taken from here, so
// they do not depend on the system's own lists.
const TAlarmTypeCaption VeltoAlarmTypes[] = {{1, "String State"}, {6, "Block Voltage"}, {42, "Samsung BMS"}};
const TAlarmTypeCaption R3302Definitions[] = {{98, "Ninety-eight"}, {102, "One hundred and two"}};

class CaptionTable : public ::testing::Test {
protected:
    // Runs once before the first test of the suite and not before each one. Tests must therefore
    // leave the table as they find it.
    static void SetUpTestSuite() { RegisterCaptionTable(VeltoAlarmTypes, R3302Definitions); }

    // What a view shows for the value of the field of a record of the class.
    static std::string Shown(TItemClass itemClass, const char *field, const TVariant &value)
    {
        // The record only tells the lookup which class is meant. The value is handed over beside
        // it and not set in the field, so codes can be tried without a filled record.
        const std::unique_ptr<TItem> record = itemClass->Create();
        record->EndUpdate();
        return GetDisplayData(*record, field, value).AsString();
    }

    // Lists an entry's values in table order as "value=text", for example "6=Block Voltage". A
    // field without an entry gives an empty list, so a missing entry shows up as a failed
    // comparison and not as a null access.
    static std::vector<std::string> ValueTexts(TItemClass itemClass, const char *field)
    {
        std::vector<std::string> texts;
        if (const TItemFieldValues *entry = GetItemFieldbyClass(itemClass, field))
            for (const TItemFieldValue &value : entry->Items())
                texts.push_back(value.FValue.AsString() + "=" + value.FDisplayData.AsString());
        return texts;
    }
};

} // namespace

TEST_F(CaptionTable, EventStatesShowTheirTexts)
{
    // Codes are found with or without trailing blanks, as "N  " and "D" show, but their case
    // counts: "c" is still clearing and "C" is cleared. The first fourteen codes are the ones in
    // the table. "X" is not among them and is shown as it stands.
    const struct {
        const char *Code;
        const char *Text;
    } cases[] = {
        {"N  ", "Critical"},  {"ACK", "Acknowledged"}, {"H  ", "Actioned"},  {"D", "Deferred"},
        {"S", "System"},      {"P", "System"},         {"c  ", "Clearing..."}, {"b", "Clearing..."},
        {"t", "Clearing..."}, {"C", "Cleared"},        {"B", "Cleared"},     {"E", "Externally Cleared"},
        {"A  ", "Active"},    {"T", "Recent"},         {"X", "X"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Shown(&TCvEventState::StaticClass(), "Mode", c.Code), c.Text) << c.Code;
}

// An event kind finds the entries made for TCvEvent.
TEST_F(CaptionTable, EventKindsShowTheEventsNumberedValues)
{
    // All rows below ask through this one kind, although the entries were not made for it.
    const TItemClass chain = &TCvEvChain::StaticClass();
    // Values at and just past the end of the numbered lists: 512 and 513, 32 and 33. The value
    // past the end is shown as its plain number, so a reading beyond the list stays visible. Where
    // no number applies, as with -1 and 0 for a monoblock, the text is "---".
    const struct {
        const char *Field;
        int Value;
        const char *Text;
    } cases[] = {
        {"MonoblockNumber", -1, "---"},  {"MonoblockNumber", 0, "---"},   {"MonoblockNumber", 512, "512"},
        {"MonoblockNumber", 513, "513"}, {"StringNumber", 32, "32"},      {"StringNumber", 33, "33"},
        {"StringState", 4, "Discharge"}, {"StringState", 6, "---"},       {"ReadingState", 2, "Low"},
        {"EventTypeID", 11, "Unknown Error"}, {"EventTypeID", 1009, "System name Difference"},
        {"Severity", 2, "Warning"},      {"MonitorType", 1, "R3300/R3301"}, {"VeltoAlarmTypeId", 42, "Samsung BMS"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Shown(chain, c.Field, c.Value), c.Text) << c.Field << " " << c.Value;

    // 514 is the count of the whole numbers from -1 to 512, which fits the cases above: two that
    // show "---" and 512 that show themselves.
    EXPECT_EQ(GetItemFieldbyClass(chain, "MonoblockNumber")->Items().size(), 514U);
    const std::vector<std::string> types = ValueTexts(chain, "EventTypeID");
    // The size is asserted first because the lines below index up to 32. They also pin the order,
    // which is not numeric throughout: 1008 directly follows 1000, and 1013 stands last. 1013
    // shares its text with 11, so a text does not lead back to one value.
    ASSERT_EQ(types.size(), 33U);
    EXPECT_EQ(types[13], "1000=No Response from Monitor");
    EXPECT_EQ(types[14], "1008=Download Error");
    EXPECT_EQ(types[32], "1013=Unknown Error");
    // Same order and texts as the list handed over at registration. The second list is looked up
    // on TCvEvR3302, the class whose field AlarmDefinitionId it describes.
    EXPECT_EQ(ValueTexts(chain, "VeltoAlarmTypeId"),
              (std::vector<std::string>{"1=String State", "6=Block Voltage", "42=Samsung BMS"}));
    EXPECT_EQ(ValueTexts(&TCvEvR3302::StaticClass(), "AlarmDefinitionId"),
              (std::vector<std::string>{"98=Ninety-eight", "102=One hundred and two"}));
}

TEST_F(CaptionTable, KindsShowTheirOwnCodedValues)
{
    // The same field name has a different list for each kind. Idle is offered for a chain, is
    // absent for a current and is the single choice for an idle voltage, so a lookup must prefer
    // the entry of the class itself.
    EXPECT_EQ(ValueTexts(&TCvEvChain::StaticClass(), "Mode"),
              (std::vector<std::string>{"C=Charge", "F=Float", "D=Discharge", "L=Idle"}));
    EXPECT_EQ(ValueTexts(&TCvEvCurrent::StaticClass(), "Mode"),
              (std::vector<std::string>{"C=Charge", "F=Float", "D=Discharge"}));
    EXPECT_EQ(ValueTexts(&TCvEvMBIdleVoltage::StaticClass(), "Mode"), (std::vector<std::string>{"L=Idle"}));
    EXPECT_EQ(ValueTexts(&TCvEvTemperature::StaticClass(), "Reading"), (std::vector<std::string>{"H=High", "L=Low"}));
    EXPECT_EQ(Shown(&TCvEvModuleFailure::StaticClass(), "SubCategory", 255), "NOT RESPONDING");
    EXPECT_EQ(Shown(&TCvEvModuleFailure::StaticClass(), "SubCategory", 13), "POST TEMP MISSING");
}

TEST_F(CaptionTable, EntriesCarryCaptionEditorAndFormFlags)
{
    // Each row pins one entry, and the same field can differ by class: R3300Index is off the form
    // for TCvEvMBVoltage and on it for TCvEvModuleFailure, under the same caption. SiteName is the
    // one read-only row here, and its hint, checked after the loop, tells the user why.
    const struct {
        TItemClass Class;
        const char *Field;
        const char *Caption;
        int DisplayType;
        bool Visible;
        bool ReadOnly;
    } cases[] = {
        {&TCvEvChain::StaticClass(), "EventTypeID", "Type", 4, false, false},
        {&TCvEvChain::StaticClass(), "MonitorType", "Monitor Type", 4, false, false},
        {&TCvEvChain::StaticClass(), "EventID", "", 6, false, false},
        {&TCvEvChain::StaticClass(), "EventTime", "Monitor (UTC)", 1, true, false},
        {&TCvEvChain::StaticClass(), "StringNumber", "String", 0, true, false},
        {&TCvEvChainVoltage::StaticClass(), "ChainIndex", "String Nº", 0, true, false},
        {&TCvEvMBVoltage::StaticClass(), "ChainIndex", "String Nº", 0, true, false},
        {&TCvEvCurrent::StaticClass(), "ChainIndex", "String Nº", 0, true, false},
        {&TCvEvTemperature::StaticClass(), "ChainIndex", "String Nº", 0, true, false},
        {&TCvEvTemperature::StaticClass(), "MaxLimit", "Max. Limit (°C)", 3, true, false},
        {&TCvEvMBVoltage::StaticClass(), "R3300Index", "Monitor Address", 0, false, false},
        {&TCvEvModuleFailure::StaticClass(), "R3300Index", "Monitor Address", 0, true, false},
        {&TCvEvMBPostTemp::StaticClass(), "Mode", "Mode", 0, false, false},
        {&TCvEvR3302::StaticClass(), "AlarmDefinitionId", "Type", 4, true, false},
        {&TCvEvR3302::StaticClass(), "EventTypeId", "", 4, false, false},
        {&TCvUser::StaticClass(), "AutoSMS", "Automatic Alarm SMS", 5, true, false},
        {&TCvR3300::StaticClass(), "SiteName", "", 0, true, true},
        {&TConnectionInfoSocket::StaticClass(), "Deleted", "", 0, false, false},
        {&TConnectionInfoSocket::StaticClass(), "Port", "Port Number", 0, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Class->ClassName() + "." + c.Field);
        const TItemFieldValues *entry = GetItemFieldbyClass(c.Class, c.Field);
        // Ends the whole test and not just this round, so rows after a missing entry are not
        // checked in that run.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Caption(), c.Caption);
        EXPECT_EQ(entry->DisplayType(), c.DisplayType);
        EXPECT_EQ(entry->VisibleOnForm(), c.Visible);
        EXPECT_EQ(entry->ReadOnly(), c.ReadOnly);
    }
    EXPECT_EQ(GetItemFieldbyClass(&TCvR3300::StaticClass(), "SiteName")->Hint(),
              "Site name will be automatically updated based on the connection data");
    // A field without an entry answers null, which callers have to expect before they use the
    // result.
    EXPECT_EQ(GetItemFieldbyClass(&TCvEvChain::StaticClass(), "Value"), nullptr);
}

TEST_F(CaptionTable, ASecondRegistrationChangesNothing)
{
    // If this list were taken, the alarm types would number one, or four if it were added to the
    // three. The sizes below show that the second call neither replaces nor doubles entries, for
    // the alarm lists as well as for the fixed ones.
    const TAlarmTypeCaption other[] = {{7, "Other"}};
    RegisterCaptionTable(other, other);
    EXPECT_EQ(ValueTexts(&TCvEvent::StaticClass(), "VeltoAlarmTypeId").size(), 3U);
    EXPECT_EQ(ValueTexts(&TCvEventState::StaticClass(), "Mode").size(), 14U);
    EXPECT_EQ(ValueTexts(&TCvEvent::StaticClass(), "StringNumber").size(), 34U);
}

// Each test runs in a process of its own, so this one registers the table
// with the system's own alarm tables.
TEST(SystemCaptionTable, AlarmTypesAndDefinitionsShowTheirDescriptions)
{
    // This has to be the first registration in its process. After the fixture's it would be
    // ignored, and definition 1, which R3302Definitions lacks, would not show "String Idle".
    RegisterCaptionTable();
    auto event = TCvEvR3302::Create();
    EXPECT_EQ(GetDisplayData(*event, "AlarmDefinitionId", TVariant(1)).AsString(), "String Idle");
    EXPECT_EQ(GetDisplayData(*event, "VeltoAlarmTypeId", TVariant(1)).AsString(), "String State");
    event->EndUpdate();
}
