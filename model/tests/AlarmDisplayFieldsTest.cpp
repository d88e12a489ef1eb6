/*
 * Checks which fields of an event reach its alarm e-mail and how they are written there.
 * ShownFieldsByKind is the expected table, and two tests compare it, or rules about it, with
 * GetDisplayType for each field of each listed class. The display type then selects the label and
 * the value conversion in FormatField, which works on plain text. FormatEmailLines joins these
 * steps for a whole event: it goes through the fields in order, leaves out those without a display
 * type, escapes the values and ends each line with a break.
 */
#include "model/events/uAlarmDisplayFields.h"
#include "model/events/uCapacityAlarm.h"
#include "model/events/uCvEvChain.h"
#include "model/events/uCvEvChainVoltage.h"
#include "model/events/uCvEvCurrent.h"
#include "model/events/uCvEvDownloadError.h"
#include "model/events/uCvEvImpedanceBase.h"
#include "model/events/uCvEvImpedanceMedian.h"
#include "model/events/uCvEvMBAmbientT.h"
#include "model/events/uCvEvMBIdleVoltage.h"
#include "model/events/uCvEvMBPostTemp.h"
#include "model/events/uCvEvMBVariation.h"
#include "model/events/uCvEvMBVariationPostTemp.h"
#include "model/events/uCvEvMBVoltage.h"
#include "model/events/uCvEvMissingR3k.h"
#include "model/events/uCvEvModuleFailure.h"
#include "model/events/uCvEvR3300Memory.h"
#include "model/events/uCvEvR3300Offline.h"
#include "model/events/uCvEvR3302.h"
#include "model/events/uCvEvSiteName.h"
#include "model/events/uCvEvTemperature.h"
#include "model/events/uCvEvTestNotStart.h"
#include "model/events/uCvEvTestOverrun.h"
#include "model/events/uCvEvent.h"
#include "model/events/uInputAlarm.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace model;

namespace {

using TShownFields = std::map<std::string, TAlarmDisplayFieldType>;

// One event class and its shown fields, keyed by field name. The order in which a row is written
// has no meaning because the map sorts it, and a field missing from Shown is expected to answer
// ALARM_DISPLAY_TYPE_NIL.
struct TKindFields {
    TItemClass Kind;
    TShownFields Shown;
};

// Every event class with the fields its alarm e-mail shows; the others show
// none.
const std::vector<TKindFields> &ShownFieldsByKind()
{
    // Built on the first call and kept, so both tests walk the same rows. The same field name can
    // have different types in different classes: MBIndex is a plain block number for
    // TCvEvMBVoltage but an incremented one for TCvEvModuleFailure, and MinMBIndex is the block
    // minimum for TCvEvMBVariation but the plain block number for TCvEvImpedanceMedian. A new
    // event class needs a row here, even an empty one, or neither test looks at it.
    static const std::vector<TKindFields> kinds{
        {&TCvEvent::StaticClass(), {}},
        {&TCvEvTestOverrun::StaticClass(), {}},
        {&TCvEvMissingR3k::StaticClass(), {}},
        {&TCvEvR3300Offline::StaticClass(), {{"R3300Index", ALARM_DISPLAY_TYPE_R3300_INDEX}}},
        {&TCvEvTestNotStart::StaticClass(), {}},
        {&TCvEvR3300Memory::StaticClass(), {{"R3300Index", ALARM_DISPLAY_TYPE_R3300_INDEX}}},
        {&TCvEvChain::StaticClass(),
         {{"Mode", ALARM_DISPLAY_TYPE_STRING_STATE}, {"StringNumber", ALARM_DISPLAY_TYPE_STRING_NUMBER}}},
        {&TCvEvTemperature::StaticClass(),
         {{"ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
          {"Reading", ALARM_DISPLAY_TYPE_READING},
          {"MaxLimit", ALARM_DISPLAY_TYPE_LIMIT_MAX},
          {"MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN}}},
        {&TCvEvModuleFailure::StaticClass(),
         {{"ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER}, {"MBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_INCREMENTED}}},
        {&TCvEvMBVariation::StaticClass(),
         {{"Reading", ALARM_DISPLAY_TYPE_READING},
          {"ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
          {"MinMBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_MIN},
          {"MaxMBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_MAX},
          {"Limit", ALARM_DISPLAY_TYPE_LIMIT}}},
        {&TCvEvMBVoltage::StaticClass(),
         {{"Reading", ALARM_DISPLAY_TYPE_READING},
          {"ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
          {"MBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER},
          {"Mode", ALARM_DISPLAY_TYPE_STRING_STATE},
          {"MaxLimit", ALARM_DISPLAY_TYPE_LIMIT_MAX},
          {"MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN}}},
        {&TCvEvCurrent::StaticClass(),
         {{"Mode", ALARM_DISPLAY_TYPE_STRING_STATE},
          {"ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
          {"Reading", ALARM_DISPLAY_TYPE_READING},
          {"MaxLimit", ALARM_DISPLAY_TYPE_LIMIT_MAX},
          {"MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN}}},
        {&TCvEvChainVoltage::StaticClass(),
         {{"MaxLimit", ALARM_DISPLAY_TYPE_LIMIT_MAX},
          {"MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN},
          {"Mode", ALARM_DISPLAY_TYPE_STRING_STATE},
          {"Reading", ALARM_DISPLAY_TYPE_READING},
          {"ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER}}},
        {&TCapacityAlarm::StaticClass(), {}},
        {&TInputAlarm::StaticClass(),
         {{"InputIndex", ALARM_DISPLAY_TYPE_INPUT_INDEX},
          {"State", ALARM_DISPLAY_TYPE_INPUT_STATE},
          {"Description", ALARM_DISPLAY_TYPE_DETAIL}}},
        {&TCvEvImpedanceBase::StaticClass(),
         {{"ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
          {"MBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER},
          {"MaxLimit", ALARM_DISPLAY_TYPE_LIMIT_MAX},
          {"MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN},
          {"Reading", ALARM_DISPLAY_TYPE_READING}}},
        {&TCvEvImpedanceMedian::StaticClass(),
         {{"ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
          {"MinMBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER},
          {"Reading", ALARM_DISPLAY_TYPE_READING},
          {"MaxLimit", ALARM_DISPLAY_TYPE_LIMIT_MAX},
          {"MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN}}},
        {&TCvEvMBAmbientT::StaticClass(),
         {{"ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
          {"MBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER},
          {"Reading", ALARM_DISPLAY_TYPE_READING},
          {"MaxLimit", ALARM_DISPLAY_TYPE_LIMIT_MAX},
          {"MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN}}},
        {&TCvEvMBPostTemp::StaticClass(),
         {{"ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
          {"MBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER},
          {"MaxLimit", ALARM_DISPLAY_TYPE_LIMIT_MAX},
          {"MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN},
          {"Reading", ALARM_DISPLAY_TYPE_READING}}},
        {&TCvEvMBVariationPostTemp::StaticClass(),
         {{"Reading", ALARM_DISPLAY_TYPE_READING},
          {"ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
          {"MinMBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_MIN},
          {"MaxMBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_MAX},
          {"Limit", ALARM_DISPLAY_TYPE_LIMIT}}},
        {&TCvEvMBIdleVoltage::StaticClass(),
         {{"Mode", ALARM_DISPLAY_TYPE_STRING_STATE},
          {"ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
          {"MBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER},
          {"Reading", ALARM_DISPLAY_TYPE_READING},
          {"MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN}}},
        {&TCvEvDownloadError::StaticClass(), {{"Detail", ALARM_DISPLAY_TYPE_DETAIL}}},
        {&TCvEvSiteName::StaticClass(), {{"Detail", ALARM_DISPLAY_TYPE_DETAIL}}},
        {&TCvEvR3302::StaticClass(), {}},
    };
    return kinds;
}

} // namespace

// Each field of each event class against the table; a field is shown only
// for the exact class of its row, and its name matches with case.
TEST(AlarmDisplayFields, DisplayTypeOfEveryEventField)
{
    const TAlarmDisplayFields &display = AlarmDisplayFields();
    for (const TKindFields &kind : ShownFieldsByKind()) {
        SCOPED_TRACE(kind.Kind->ClassName());
        // Counts the row's names that were found among the class's real fields, for the check
        // after the loop.
        std::size_t shown = 0;
        for (const TItemField &field : kind.Kind->Fields()) {
            const auto expected = kind.Shown.find(field.Name);
            // The comparison adds 1 for a field that has an entry and 0 for one without.
            shown += expected != kind.Shown.end();
            EXPECT_EQ(display.GetDisplayType(kind.Kind, field.Name),
                      expected != kind.Shown.end() ? expected->second : ALARM_DISPLAY_TYPE_NIL)
                << field.Name;
        }
        // The loop looks up only names the class has, so a misspelled name in a row would show up
        // just as an unexpected type or not at all. The count catches it: TCvEvTemperature has
        // four entries, and with one misspelled only three would be met.
        EXPECT_EQ(shown, kind.Shown.size()) << "a row names a field the class lacks";
    }
    EXPECT_EQ(display.GetDisplayType(&TCvEvent::StaticClass(), "StringNumber"), ALARM_DISPLAY_TYPE_NIL);
    EXPECT_EQ(display.GetDisplayType(&TCvEvChain::StaticClass(), "stringnumber"), ALARM_DISPLAY_TYPE_NIL);
    // A name that no field has is answered with the nil type, not with an error.
    EXPECT_EQ(display.GetDisplayType(&TCvEvChain::StaticClass(), "Nonexistent"), ALARM_DISPLAY_TYPE_NIL);
}

// The e-mail shows only what a kind adds: nothing of the base event or the
// R3302 kind, no field the base declares but the string state change's
// StringNumber, and never a sub-category or a capacity.
TEST(AlarmDisplayFields, OnlyTheKindsOwnFieldsAreShown)
{
    const TAlarmDisplayFields &display = AlarmDisplayFields();
    for (const TKindFields &kind : ShownFieldsByKind()) {
        SCOPED_TRACE(kind.Kind->ClassName());
        // Classes are compared by the address of their class object, so this matches exactly these
        // two and not the classes derived from them.
        const bool showsNothing = kind.Kind == &TCvEvent::StaticClass() || kind.Kind == &TCvEvR3302::StaticClass();
        for (const TItemField &field : kind.Kind->Fields()) {
            const TAlarmDisplayFieldType type = display.GetDisplayType(kind.Kind, field.Name);
            // These two types still have labels in FormatField, "Category" and "Capacity", but no
            // field of a listed class may be given them.
            EXPECT_NE(type, ALARM_DISPLAY_TYPE_SUB_CATEGORY) << field.Name;
            EXPECT_NE(type, ALARM_DISPLAY_TYPE_CAPACITY) << field.Name;
            // DeclaringClass is the class that introduced a field, so an inherited field still
            // counts as the base event's. The string state change is exempt for StringNumber
            // alone, since that is where its string number is kept; the other kinds show
            // ChainIndex under the same label.
            const bool baseField = field.DeclaringClass == &TCvEvent::StaticClass() &&
                                   !(kind.Kind == &TCvEvChain::StaticClass() && field.Name == "StringNumber");
            if (showsNothing || baseField) {
                EXPECT_EQ(type, ALARM_DISPLAY_TYPE_NIL) << field.Name;
            }
        }
    }
}

TEST(AlarmDisplayFields, FormatFieldWritesLabelAndShownValue)
{
    // Type is a plain int so that the last rows can hold numbers that stand for no display type;
    // they expect an empty text, as the nil type does. The letters depend on the type: "L" is Idle
    // as a string state but Low as a reading. Letters match with case, and an unlisted one is
    // written unchanged, so "f" stays "f". The incremented block number adds one, 4 giving 5, and
    // must count beyond 32 bits, as 2147483647 gives 2147483648. A text that is no whole number,
    // such as "4a" or the empty one, gives a question mark.
    const struct {
        const char *Value;
        int Type;
        const char *Expected;
    } cases[] = {
        {"12.5", ALARM_DISPLAY_TYPE_NIL, ""},
        {"0.2", ALARM_DISPLAY_TYPE_LIMIT, "Limit=0.2"},
        {"1.9", ALARM_DISPLAY_TYPE_LIMIT_MIN, "Low Limit=1.9"},
        {"2.4", ALARM_DISPLAY_TYPE_LIMIT_MAX, "High Limit=2.4"},
        {"3", ALARM_DISPLAY_TYPE_STRING_NUMBER, "String No=3"},
        {"4", ALARM_DISPLAY_TYPE_BLOCK_NUMBER, "Blk No=4"},
        {"4", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_INCREMENTED, "Blk No=5"},
        {"-1", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_INCREMENTED, "Blk No=0"},
        {"2147483647", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_INCREMENTED, "Blk No=2147483648"},
        {"4a", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_INCREMENTED, "Blk No=?"},
        {"", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_INCREMENTED, "Blk No=?"},
        {"2", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_MIN, "Blk Min=2"},
        {"9", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_MAX, "Blk Max=9"},
        {"F", ALARM_DISPLAY_TYPE_STRING_STATE, "String State=Float"},
        {"C", ALARM_DISPLAY_TYPE_STRING_STATE, "String State=Charge"},
        {"D", ALARM_DISPLAY_TYPE_STRING_STATE, "String State=Discharge"},
        {"I", ALARM_DISPLAY_TYPE_STRING_STATE, "String State=Invalid"},
        {"L", ALARM_DISPLAY_TYPE_STRING_STATE, "String State=Idle"},
        {"f", ALARM_DISPLAY_TYPE_STRING_STATE, "String State=f"},
        {"", ALARM_DISPLAY_TYPE_STRING_STATE, "String State="},
        {"L", ALARM_DISPLAY_TYPE_READING, "Reading State=Low"},
        {"H", ALARM_DISPLAY_TYPE_READING, "Reading State=High"},
        {"U", ALARM_DISPLAY_TYPE_READING, "Reading State=U"},
        {"7", ALARM_DISPLAY_TYPE_SUB_CATEGORY, "Category=7"},
        {"1", ALARM_DISPLAY_TYPE_R3300_INDEX, "Monitor=1"},
        {"80", ALARM_DISPLAY_TYPE_CAPACITY, "Capacity=80"},
        {"3", ALARM_DISPLAY_TYPE_INPUT_INDEX, "Input=3"},
        {"O", ALARM_DISPLAY_TYPE_INPUT_STATE, "State=O"},
        {"Input 3", ALARM_DISPLAY_TYPE_DETAIL, "Detail=Input 3"},
        // Plain text: the HTML of the e-mail lines is no concern here.
        {"<1>", ALARM_DISPLAY_TYPE_DETAIL, "Detail=<1>"},
        {"1", 17, ""},
        {"1", -1, ""},
    };
    // The value and type are added to the message because the rows share one expectation and a
    // failure would not tell which of them it was.
    for (const auto &c : cases)
        EXPECT_EQ(AlarmDisplayFields().FormatField(c.Value, static_cast<TAlarmDisplayFieldType>(c.Type)), c.Expected)
            << c.Value << " as " << c.Type;
}

// The lines follow the field order, inherited fields first, and leave out
// the fields without a row.
TEST(AlarmDisplayFields, EmailLinesInFieldOrder)
{
    // StringNumber and R3300Index are set on purpose although this class has no row for them:
    // neither 5 nor the monitor index may appear below.
    auto voltage = TCvEvMBVoltage::Create();
    voltage->SetStringNumber(5);
    voltage->SetMode("F");
    voltage->SetChainIndex(2);
    voltage->SetR3300Index(1);
    voltage->SetMBIndex(7);
    // Both limits have exact binary values, so their text comes out as 1.5 and 2.25 without
    // rounding digits.
    voltage->SetMinLimit(1.5f);
    voltage->SetMaxLimit(2.25f);
    voltage->SetReading("H");
    voltage->EndUpdate();
    // "String No" is 2 from ChainIndex, not 5 from StringNumber. The low limit comes before the
    // high one although the expected table names MaxLimit first, because the order is that of the
    // class's fields. The last line ends with a break like the others.
    EXPECT_EQ(AlarmDisplayFields().FormatEmailLines(*voltage),
              "String State=Float<br/>\r\n"
              "String No=2<br/>\r\n"
              "Blk No=7<br/>\r\n"
              "Low Limit=1.5<br/>\r\n"
              "High Limit=2.25<br/>\r\n"
              "Reading State=High<br/>\r\n");

    // Here StringNumber itself is shown, and it comes before Mode because it is inherited from the
    // base event.
    auto chain = TCvEvChain::Create();
    chain->SetStringNumber(3);
    chain->SetMode("D");
    chain->EndUpdate();
    EXPECT_EQ(AlarmDisplayFields().FormatEmailLines(*chain), "String No=3<br/>\r\nString State=Discharge<br/>\r\n");

    // MBIndex is left unset, yet it gets a line: its default of 0 is incremented to block 1. A
    // field is left out for lacking a display type, not for holding its default.
    auto failure = TCvEvModuleFailure::Create();
    failure->SetChainIndex(1);
    failure->EndUpdate();
    EXPECT_EQ(AlarmDisplayFields().FormatEmailLines(*failure), "String No=1<br/>\r\nBlk No=1<br/>\r\n");

    // DeviceName has no display type in this class, so the result is an empty text, without even a
    // line break.
    auto r3302 = TCvEvR3302::Create();
    r3302->SetDeviceName("Rack 1");
    r3302->EndUpdate();
    EXPECT_EQ(AlarmDisplayFields().FormatEmailLines(*r3302), "");
}

// Values come from controllers: markup in them arrives as text, the labels
// stay as they are.
TEST(AlarmDisplayFields, EmailLinesEscapeValues)
{
    // The description holds all five characters that are escaped. The ampersand must not be
    // escaped after the others, or the "&lt;" made from "<" would turn into "&amp;lt;". Detail
    // comes before State although State was set first, again by field order.
    auto input = TInputAlarm::Create();
    input->SetInputIndex(4);
    input->SetState("<");
    input->SetDescription("<b>\"A&B\"</b> 'x'");
    input->EndUpdate();
    EXPECT_EQ(AlarmDisplayFields().FormatEmailLines(*input),
              "Input=4<br/>\r\n"
              "Detail=&lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt; &#39;x&#39;<br/>\r\n"
              "State=&lt;<br/>\r\n");

    // Only the value is escaped; the break that ends the line has to remain markup.
    auto download = TCvEvDownloadError::Create();
    download->SetDetail("line 1 <script>alert(1)</script>");
    download->EndUpdate();
    EXPECT_EQ(AlarmDisplayFields().FormatEmailLines(*download),
              "Detail=line 1 &lt;script&gt;alert(1)&lt;/script&gt;<br/>\r\n");

    // A state text shown by name is escaped too when it is not one.
    auto current = TCvEvCurrent::Create();
    current->SetReading("<H>");
    current->EndUpdate();
    // Only the reading's line is searched for, because the event's other shown fields add lines of
    // their own with default values.
    EXPECT_NE(AlarmDisplayFields().FormatEmailLines(*current).find("Reading State=&lt;H&gt;<br/>\r\n"),
              std::string::npos);
}
