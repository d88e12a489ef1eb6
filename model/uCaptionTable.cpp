/*
 * Describes how the client shows the fields of events, users, monitors and connections: caption,
 * editor kind, visibility, hint and the texts of coded values. Entries holds one row per
 * "Class.Field" key, and a row names its value list instead of holding it. RegisterCaptionTable()
 * gathers the two lists of alarm types and passes them to the two-argument overload, which walks
 * the table once per process, fills the entry ItemFieldValues returns for each key and lets
 * AddValues append the list. Later calls change nothing, so the alarm lists of the first
 * successful call stay.
 */
#include "model/uCaptionTable.h"

#include "KroShare/uItemFieldValues.h"
#include "model/events/uCvEvent.h"
#include "model/events/uR3302AlarmDefinitions.h"
#include "model/events/uVeltoAlarmDefinitions.h"

#include <initializer_list>
#include <iterator>
#include <mutex>
#include <string_view>
#include <vector>

namespace model {

namespace {

// The program's texts, in English.
namespace Text {
constexpr const char *Acknowledged = "Acknowledged";
constexpr const char *Actioned = "Actioned";
constexpr const char *Active = "Active";
constexpr const char *AlarmType = "Alarm Type";
constexpr const char *AutomaticAlarmEmails = "Automatic Alarm Emails";
constexpr const char *AutomaticAlarmSMS = "Automatic Alarm SMS";
constexpr const char *Capacity = "Estimated Capacity %";
constexpr const char *Charge = "Charge";
constexpr const char *Cleared = "Cleared";
// Shown with "..." appended, which AddValues does once for the three event state codes that use
// it.
constexpr const char *Clearing = "Clearing";
constexpr const char *Closed = "Closed";
constexpr const char *ConnectTimeout = "Connect Timeout (ms)";
// Serves both the event state "N" and severity 1, so rewording it changes both lists.
constexpr const char *Critical = "Critical";
constexpr const char *Date = "Date";
constexpr const char *Deferred = "Deferred";
constexpr const char *Description = "Description";
constexpr const char *Detail = "Detail";
constexpr const char *Discharge = "Discharge";
constexpr const char *DischargeStartTime = "Discharge Start Time";
constexpr const char *ExternallyCleared = "Externally Cleared";
constexpr const char *Float = "Float";
constexpr const char *High = "High";
constexpr const char *HostIPAddress = "Host IP Address";
// Coded "L" in the mode lists but 1 in the string states; in the reading list "L" is Low.
constexpr const char *Idle = "Idle";
constexpr const char *Info = "Info";
constexpr const char *Input = "Input";
// The degree sign is outside ASCII, so the bytes of this narrow literal depend on the source and
// execution character sets; saving the file in another encoding can change the caption.
constexpr const char *LimitCelsius = "Limit (°C)";
constexpr const char *LimitVolts = "Limit (V)";
constexpr const char *Low = "Low";
constexpr const char *LowLimitPercent = "Low Limit %";
constexpr const char *MaxLimitAmps = "Max. Limit (A)";
constexpr const char *MaxLimitCelsius = "Max. Limit (°C)";
constexpr const char *MaxLimitMicroOhms = "Max. Limit (uOhm)";
constexpr const char *MaxLimitVolts = "Max. Limit (V)";
constexpr const char *MaxMonoblock = "Max. Monoblock";
constexpr const char *MinLimitAmps = "Min. Limit (A)";
constexpr const char *MinLimitCelsius = "Min. Limit (°C)";
constexpr const char *MinLimitMicroOhms = "Min. Limit (uOhm)";
constexpr const char *MinLimitVolts = "Min. Limit (V)";
constexpr const char *MinMonoblock = "Min. Monoblock";
constexpr const char *MobileNumber = "Mobile Number";
constexpr const char *Mode = "Mode";
constexpr const char *MonitorAddress = "Monitor Address";
// Captions TCvEvent.MonitorTime, while MonitorUTC captions EventTime and ReceivedTime captions
// LocalTime; the field names alone do not tell the three times apart.
constexpr const char *MonitorLocal = "Monitor (Local Timezone)";
constexpr const char *MonitorType = "Monitor Type";
constexpr const char *MonitorUTC = "Monitor (UTC)";
// Also captions TCvEvImpedanceMedian.MinMBIndex, whose partner MaxMBIndex is hidden, unlike the
// variation events, which show both ends.
constexpr const char *MonoblockNo = "Monoblock Nº";
// Shown for codes that carry no value: -1 and 0 in the reading state, string state and counted
// number lists, and string state 6.
constexpr const char *NoValue = "---";
// Captions TCvEvent.MonoblockNumber, although the text does not say which number is meant.
constexpr const char *Number = "Number";
constexpr const char *Open = "Open";
constexpr const char *PhoneNumber = "Phone Number";
constexpr const char *PortNumber = "Port Number";
constexpr const char *Reading = "Reading";
constexpr const char *ReadingState = "Reading State";
constexpr const char *ReceivedTime = "Received Time";
constexpr const char *Recent = "Recent";
constexpr const char *Severity = "Severity";
// The only hint in the table; its row, TCvR3300.SiteName, is also the only read-only one.
constexpr const char *SiteNameHint = "Site name will be automatically updated based on the connection data";
constexpr const char *State = "State";
// Captions the StringNumber of TCvEvChain and TCapacityAlarm; the ChainIndex fields and
// TCvEvent.StringNumber use StringNo instead.
constexpr const char *String = "String";
constexpr const char *StringNo = "String Nº";
constexpr const char *StringState = "String State";
constexpr const char *SubCategory = "Sub Category";
// Shown for two event state codes, "S" and "P", so the text alone does not tell them apart.
constexpr const char *System = "System";
constexpr const char *SystemName = "System Name";
constexpr const char *Timeout = "Timeout (ms)";
constexpr const char *Type = "Type";
// Text of string state 5, kept distinct from state 6, which shows dashes.
constexpr const char *Unknown = "Unknown";
constexpr const char *UserID = "User ID";
constexpr const char *Warning = "Warning";
// One monitor type covers both models: code 1 shows this text and code 2 the R3302 one.
constexpr const char *R3300Monitor = "R3300/R3301";
constexpr const char *R3302Monitor = "R3302";

// The five texts of TCvEvR3300Memory.Detail, coded 1 to 5 in this order.
constexpr const char *MemoryFormat = "Memory Format";
constexpr const char *CapacityFull = "Capacity Full";
constexpr const char *CapacityAlmostFull = "Capacity Almost Full";
constexpr const char *LongTermFull = "Long-term Full";
constexpr const char *LongTermAlmostFull = "Long-term Almost Full";

// Texts of TCvEvModuleFailure.SubCategory, coded 1 to 11 in this order, then 255 for
// NotResponding, and 12 and 13 for the last two.
constexpr const char *WrongHarness = "WRONG HARNESS";
constexpr const char *SupplyFault = "SUPPLY FAULT";
constexpr const char *VoltMathsOverflow = "VOLT MATHS OVERFLOW";
constexpr const char *OhmMathsOverflow = "OHM. MATHS OVERFLOW";
constexpr const char *TempMathsOverflow = "TEMP MATHS OVERFLOW";
constexpr const char *AdcOverrange = "ADC OVERRANGE";
constexpr const char *CalOutOfRange = "CAL. OUT OF RANGE";
constexpr const char *AcTooHigh = "AC TOO HIGH";
constexpr const char *CalFailure = "CAL. FAILURE";
constexpr const char *ModuleTooHot = "MODULE TOO HOT";
constexpr const char *ModuleTooCold = "MODULE TOO COLD";
constexpr const char *NotResponding = "NOT RESPONDING";
constexpr const char *FetTempTooHigh = "FET TEMP TOO HIGH";
constexpr const char *PostTempMissing = "POST TEMP MISSING";
} // namespace Text

// Editor kinds of the client.
constexpr int dtDefault = 0;
// The value 2 has no name here. These numbers leave the file as the second argument of
// ItemFieldValues, so closing the gap would ask for other editors.
constexpr int dtDateTime = 1;
constexpr int dtFloat = 3;
constexpr int dtText = 4;
constexpr int dtBoolean = 5;
constexpr int dtInteger = 6;

// Separate bits, so a row may combine them; TEntry keeps them as unsigned because joining two with
// | yields an integer, not a TFlags.
enum TFlags : unsigned { fNone = 0, fHidden = 1, fReadOnly = 2 };

// Names the value list of a row; AddValues has one case for each. The enum is scoped because
// several names, such as Reading and Severity, are also caption constants that "using namespace
// Text" brings in.
enum class TValues {
    None,
    EventStateMode,
    ChainMode,
    ChargeModes,
    IdleMode,
    Reading,
    InputState,
    MemoryDetail,
    SubCategory,
    EventType,
    ReadingState,
    StringState,
    MonoblockNumber,
    StringNumber,
    VeltoAlarmType,
    R3302AlarmDefinition,
    MonitorType,
    Severity,
};

// One row of the table. Rows are written by position, so the order of the members is part of the
// table's format and a new member belongs at the end. Adding or removing a row also means changing
// the count in the static_assert that follows the table.
struct TEntry {
    // Class and field name joined by a dot, passed to ItemFieldValues as it stands; a misspelt key
    // still compiles.
    std::string_view Key;
    const char *Caption = nullptr; // none: the field name shows
    int DisplayType = dtDefault;
    // A combination of TFlags bits; fNone leaves both visibility and read-only state untouched.
    unsigned Flags = fNone;
    // Lists are shared by naming the same value: Reading, for instance, serves the voltage,
    // current, temperature and impedance rows alike.
    TValues Values = TValues::None;
    // Last because it is rarest: a row with a hint has to spell out every member before it, as
    // TCvR3300.SiteName does.
    const char *Hint = nullptr;
};

using namespace Text;

// Keys naming a field the class lacks (TCvR3300.Connection) are entered all
// the same; they are never looked up.
constexpr TEntry Entries[] = {
    {"TCvEventType.Description", Description, dtText},
    {"TCvEvDownloadError.Detail", Detail, dtText},
    {"TCvEvSiteName.Detail", Detail, dtText},
    {"TCvEvMissingR3k.SiteName", SystemName},
    {"TCvEventState.StateTime", Date, dtDateTime},
    {"TCvEventState.UserID", UserID, dtInteger},
    {"TCvEventState.Mode", Mode, dtDefault, fNone, TValues::EventStateMode},
    {"TCvEvChain.StringNumber", String},
    {"TCvEvChain.Mode", Mode, dtDefault, fNone, TValues::ChainMode},
    {"TCvEvR3300Memory.Detail", Detail, dtText, fNone, TValues::MemoryDetail},
    {"TCvEvR3300Memory.R3300Index", MonitorAddress},

    {"TCvEvent.EventTypeID", Type, dtText, fHidden, TValues::EventType},
    {"TCvEvent.ReadingState", ReadingState, dtText, fNone, TValues::ReadingState},
    {"TCvEvent.StringState", StringState, dtText, fNone, TValues::StringState},
    {"TCvEvent.MonoblockNumber", Number, dtText, fNone, TValues::MonoblockNumber},
    {"TCvEvent.StringNumber", StringNo, dtText, fNone, TValues::StringNumber},
    {"TCvEvent.VeltoAlarmTypeId", AlarmType, dtText, fNone, TValues::VeltoAlarmType},
    {"TCvEvent.EventID", nullptr, dtInteger, fHidden},
    {"TCvEvent.NoteID", nullptr, dtInteger, fHidden},
    {"TCvEvent.EventTime", MonitorUTC, dtDateTime},
    {"TCvEvent.MonitorTime", MonitorLocal, dtDateTime},
    {"TCvEvent.LocalTime", ReceivedTime, dtDateTime},
    {"TCvEvent.CurrentEventStateMode", nullptr, dtDefault, fHidden},
    {"TCvEvent.EventStates", nullptr, dtDefault, fHidden},
    {"TCvEvent.R3300ID", nullptr, dtDefault, fHidden},
    {"TCvEvent.R3300State", nullptr, dtDefault, fHidden},
    {"TCvEvent.PendingStart", nullptr, dtDefault, fHidden},
    {"TCvEvent.PendingDuration", nullptr, dtDefault, fHidden},
    {"TCvEvent.EventSource", nullptr, dtDefault, fHidden},
    {"TCvEvent.EventGroup", nullptr, dtDefault, fHidden},
    {"TCvEvent.IsLatching", nullptr, dtDefault, fHidden},
    {"TCvEvent.MonitorNumber", nullptr, dtDefault, fHidden},
    {"TCvEvent.MonitorType", MonitorType, dtText, fHidden, TValues::MonitorType},
    {"TCvEvent.Severity", Severity, dtText, fNone, TValues::Severity},

    {"TCvUser.UserID", nullptr, dtInteger, fHidden},
    {"TCvUser.AutoEmail", AutomaticAlarmEmails, dtBoolean},
    {"TCvUser.AutoSMS", AutomaticAlarmSMS, dtBoolean},
    {"TCvUser.SMSNumber", MobileNumber, dtText},
    {"TCvUser.PhoneNumber", PhoneNumber, dtText},

    {"TCvR3300.R3300ID", nullptr, dtDefault, fHidden},
    {"TCvR3300.Deleted", nullptr, dtDefault, fHidden},
    {"TCvR3300.Connection", nullptr, dtDefault, fHidden},
    {"TCvR3300.SiteName", nullptr, dtDefault, fReadOnly, TValues::None, SiteNameHint},

    {"TConnectionInfo.ConnectionInfoID", nullptr, dtDefault, fHidden},
    {"TConnectionInfo.Deleted", nullptr, dtDefault, fHidden},
    {"TConnectionInfo.ConnectTimeOut", ConnectTimeout},
    {"TConnectionInfo.Timeout", Timeout},
    {"TConnectionInfoSocket.Host", HostIPAddress},
    {"TConnectionInfoSocket.Port", PortNumber},

    {"TCvEvChainVoltage.Mode", Mode, dtDefault, fNone, TValues::ChargeModes},
    {"TCvEvChainVoltage.MinLimit", MinLimitVolts, dtFloat},
    {"TCvEvChainVoltage.MaxLimit", MaxLimitVolts, dtFloat},
    {"TCvEvChainVoltage.ChainIndex", StringNo},
    {"TCvEvChainVoltage.Reading", Reading, dtDefault, fNone, TValues::Reading},

    {"TCvEvMBVoltage.R3300Index", MonitorAddress, dtDefault, fHidden},
    {"TCvEvMBVoltage.ChainIndex", StringNo},
    {"TCvEvMBVoltage.MinLimit", MinLimitVolts, dtFloat},
    {"TCvEvMBVoltage.MaxLimit", MaxLimitVolts, dtFloat},
    {"TCvEvMBVoltage.MBIndex", MonoblockNo},
    {"TCvEvMBVoltage.ChanIndex", nullptr, dtDefault, fHidden},
    {"TCvEvMBVoltage.Reading", Reading, dtDefault, fNone, TValues::Reading},
    {"TCvEvMBVoltage.Mode", Mode, dtDefault, fNone, TValues::ChargeModes},

    {"TCvEvMBVariation.ChainIndex", StringNo},
    {"TCvEvMBVariation.MinMBIndex", MinMonoblock},
    {"TCvEvMBVariation.MaxMBIndex", MaxMonoblock},
    {"TCvEvMBVariation.Limit", LimitVolts, dtFloat},
    {"TCvEvMBVariation.Reading", Reading, dtDefault, fNone, TValues::Reading},

    {"TCvEvCurrent.R3300Index", MonitorAddress, dtDefault, fHidden},
    {"TCvEvCurrent.ChainIndex", StringNo},
    {"TCvEvCurrent.MinLimit", MinLimitAmps, dtFloat},
    {"TCvEvCurrent.MaxLimit", MaxLimitAmps, dtFloat},
    {"TCvEvCurrent.ChanIndex", nullptr, dtDefault, fHidden},
    {"TCvEvCurrent.Reading", Reading, dtDefault, fNone, TValues::Reading},
    {"TCvEvCurrent.Mode", Mode, dtDefault, fNone, TValues::ChargeModes},

    {"TCvEvTemperature.R3300Index", MonitorAddress, dtDefault, fHidden},
    {"TCvEvTemperature.ChainIndex", StringNo},
    {"TCvEvTemperature.MinLimit", MinLimitCelsius, dtFloat},
    {"TCvEvTemperature.MaxLimit", MaxLimitCelsius, dtFloat},
    {"TCvEvTemperature.ChanIndex", nullptr, dtDefault, fHidden},
    {"TCvEvTemperature.Reading", Reading, dtDefault, fNone, TValues::Reading},

    {"TCvEvModuleFailure.R3300Index", MonitorAddress},
    {"TCvEvModuleFailure.ChainIndex", StringNo},
    {"TCvEvModuleFailure.MBIndex", MonoblockNo},
    {"TCvEvModuleFailure.ChanIndex", nullptr, dtDefault, fHidden},
    {"TCvEvModuleFailure.SubCategory", SubCategory, dtText, fNone, TValues::SubCategory},

    {"TCvEvR3300Offline.R3300Index", MonitorAddress},

    {"TCapacityAlarm.StringNumber", String},
    {"TCapacityAlarm.Capacity", Capacity},
    {"TCapacityAlarm.Limit", LowLimitPercent},
    {"TCapacityAlarm.DischargeStartTime", DischargeStartTime},

    {"TInputAlarm.R3300Index", MonitorAddress},
    {"TInputAlarm.InputIndex", Input},
    {"TInputAlarm.AlarmIndex", nullptr, dtDefault, fHidden},
    {"TInputAlarm.State", State, dtDefault, fNone, TValues::InputState},

    {"TCvEvImpedanceBase.R3300Index", MonitorAddress, dtDefault, fHidden},
    {"TCvEvImpedanceBase.Reading", Reading, dtDefault, fNone, TValues::Reading},
    {"TCvEvImpedanceBase.MinLimit", MinLimitMicroOhms, dtFloat},
    {"TCvEvImpedanceBase.MaxLimit", MaxLimitMicroOhms, dtFloat},
    {"TCvEvImpedanceBase.ChainIndex", StringNo},
    {"TCvEvImpedanceBase.MBIndex", MonoblockNo},

    {"TCvEvImpedanceMedian.R3300Index", MonitorAddress, dtDefault, fHidden},
    {"TCvEvImpedanceMedian.MinMBIndex", MonoblockNo},
    {"TCvEvImpedanceMedian.MaxMBIndex", MaxMonoblock, dtDefault, fHidden},
    {"TCvEvImpedanceMedian.Reading", Reading, dtDefault, fNone, TValues::Reading},
    {"TCvEvImpedanceMedian.MinLimit", MinLimitMicroOhms, dtFloat},
    {"TCvEvImpedanceMedian.MaxLimit", MaxLimitMicroOhms, dtFloat},
    {"TCvEvImpedanceMedian.ChainIndex", StringNo},
    {"TCvEvImpedanceMedian.MBIndex", MonoblockNo},

    {"TCvEvMBAmbientT.R3300Index", MonitorAddress, dtDefault, fHidden},
    {"TCvEvMBAmbientT.Reading", Reading, dtDefault, fNone, TValues::Reading},
    {"TCvEvMBAmbientT.MinLimit", MinLimitCelsius, dtFloat},
    {"TCvEvMBAmbientT.MaxLimit", MaxLimitCelsius, dtFloat},
    {"TCvEvMBAmbientT.ChainIndex", StringNo},
    {"TCvEvMBAmbientT.MBIndex", MonoblockNo},

    {"TCvEvMBPostTemp.R3300Index", MonitorAddress, dtDefault, fHidden},
    {"TCvEvMBPostTemp.ChainIndex", StringNo},
    {"TCvEvMBPostTemp.MinLimit", MinLimitCelsius, dtFloat},
    {"TCvEvMBPostTemp.MaxLimit", MaxLimitCelsius, dtFloat},
    {"TCvEvMBPostTemp.MBIndex", MonoblockNo},
    {"TCvEvMBPostTemp.ChanIndex", nullptr, dtDefault, fHidden},
    {"TCvEvMBPostTemp.Reading", Reading, dtDefault, fNone, TValues::Reading},
    {"TCvEvMBPostTemp.Mode", Mode, dtDefault, fHidden},

    {"TCvEvMBVariationPostTemp.ChainIndex", StringNo},
    {"TCvEvMBVariationPostTemp.MinMBIndex", MinMonoblock},
    {"TCvEvMBVariationPostTemp.MaxMBIndex", MaxMonoblock},
    {"TCvEvMBVariationPostTemp.Limit", LimitCelsius, dtFloat},
    {"TCvEvMBVariationPostTemp.Reading", Reading, dtDefault, fNone, TValues::Reading},
    {"TCvEvMBVariationPostTemp.Mode", nullptr, dtDefault, fHidden},

    {"TCvEvMBIdleVoltage.R3300Index", MonitorAddress, dtDefault, fHidden},
    {"TCvEvMBIdleVoltage.ChainIndex", StringNo},
    {"TCvEvMBIdleVoltage.MinLimit", MinLimitVolts, dtFloat},
    {"TCvEvMBIdleVoltage.MBIndex", MonoblockNo},
    {"TCvEvMBIdleVoltage.ChanIndex", nullptr, dtDefault, fHidden},
    {"TCvEvMBIdleVoltage.Reading", Reading, dtDefault, fNone, TValues::Reading},
    {"TCvEvMBIdleVoltage.Mode", Mode, dtDefault, fNone, TValues::IdleMode},

    {"TCvEvR3302.AlarmDefinitionId", Type, dtText, fNone, TValues::R3302AlarmDefinition},
    {"TCvEvR3302.ScopeHierarchyId", nullptr, dtDefault, fHidden},
    {"TCvEvR3302.Misc", nullptr, dtDefault, fHidden},
    {"TCvEvR3302.EventTypeId", nullptr, dtText, fHidden},
};
// One entry per field the views describe.
static_assert(std::size(Entries) == 139);

// A letter code with its text. The text is a std::string, unlike in TNumberText, because one of
// them, "Clearing...", is built at run time.
struct TCodeText {
    const char *Code;
    std::string Text;
};

// A numeric code with its text, taken straight from the constants; numbers whose text is computed
// are added to the entry directly instead.
struct TNumberText {
    int Number;
    const char *Text;
};

// Appends the codes in the order written, so the braces at the call decide the order in which
// items are added.
void AddCodes(TItemFieldValues &entry, std::initializer_list<TCodeText> codes)
{
    for (const TCodeText &code : codes)
        entry.AddItem(code.Code, code.Text);
}

// The counterpart of AddCodes for numeric codes, which go to AddItem as integers and not as text.
void AddNumbers(TItemFieldValues &entry, std::initializer_list<TNumberText> numbers)
{
    for (const TNumberText &number : numbers)
        entry.AddItem(number.Number, number.Text);
}

// "---" for -1 and 0, then each number from 1 to last as its decimal text.
void AddCountedNumbers(TItemFieldValues &entry, int last)
{
    // Both codes get the same dashes, so a field holding either has a text to show.
    AddNumbers(entry, {{-1, NoValue}, {0, NoValue}});
    // The upper bound is included: a last of 32 gives 34 items, the two dashed ones and 1 to 32.
    for (int number = 1; number <= last; ++number)
        entry.AddItem(number, std::to_string(number));
}

// Appends the alarm types in the order of the span; an empty span adds nothing.
void AddAlarmTypes(TItemFieldValues &entry, std::span<const TAlarmTypeCaption> types)
{
    for (const TAlarmTypeCaption &type : types)
        entry.AddItem(type.Id, type.Description);
}

// Event type codes in the order the event views list them.
constexpr int EventTypeOrder[] = {1,    2,    3,    4,    5,    6,    7,    8,    9,  10, 11, 12, 13, 1000, 1008, 1011,
                                  1012, 1009, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 14, 15, 16, 17, 18,   19,   1010,
                                  1013};

// Appends the list a row names to its entry. The two spans matter only to the VeltoAlarmType and
// R3302AlarmDefinition cases, since those texts come from the caller and the others are fixed
// here.
void AddValues(TItemFieldValues &entry, TValues values, std::span<const TAlarmTypeCaption> veltoAlarmTypes,
               std::span<const TAlarmTypeCaption> r3302AlarmDefinitions)
{
    // Built before the switch because a variable initialised under one case label could not be
    // jumped over by the labels after it.
    const std::string clearing = std::string(Clearing) + "...";
    // There is no default, so a TValues member added without a case here would compile and leave
    // its field without value texts.
    switch (values) {
    // Rows without coded values end here and keep an entry with no items added.
    case TValues::None: break;
    case TValues::EventStateMode:
        // Case matters in these codes: "c" and "b" show "Clearing..." while "C" and "B" show
        // "Cleared", and "t" turns into "Recent" as "T". Comparing them without regard to case
        // would mix up the states.
        AddCodes(entry, {{"N", Critical},
                         {"ACK", Acknowledged},
                         {"H", Actioned},
                         {"D", Deferred},
                         {"S", System},
                         {"c", clearing},
                         {"C", Cleared},
                         {"b", clearing},
                         {"B", Cleared},
                         {"E", ExternallyCleared},
                         {"A", Active},
                         {"t", clearing},
                         {"T", Recent},
                         {"P", System}});
        break;
    // The letters have a meaning only within their own list: "C" is Charge here, Closed for an
    // input and Cleared for an event state.
    case TValues::ChainMode: AddCodes(entry, {{"C", Charge}, {"F", Float}, {"D", Discharge}, {"L", Idle}}); break;
    // ChainMode without Idle, for the limits on string voltage, monoblock voltage and current.
    case TValues::ChargeModes: AddCodes(entry, {{"C", Charge}, {"F", Float}, {"D", Discharge}}); break;
    // A list of one, for TCvEvMBIdleVoltage.Mode, so any other mode letter there has no text.
    case TValues::IdleMode: AddCodes(entry, {{"L", Idle}}); break;
    // Letters for the Reading field of the single events; TCvEvent.ReadingState expresses the same
    // two texts as numbers 1 and 2.
    case TValues::Reading: AddCodes(entry, {{"H", High}, {"L", Low}}); break;
    case TValues::InputState: AddCodes(entry, {{"O", Open}, {"C", Closed}}); break;
    case TValues::MemoryDetail:
        AddNumbers(entry, {{1, MemoryFormat},
                           {2, CapacityFull},
                           {3, CapacityAlmostFull},
                           {4, LongTermFull},
                           {5, LongTermAlmostFull}});
        break;
    case TValues::SubCategory:
        // Code 255 stands between 11 and 12 because the items are added in this order, not by
        // number.
        AddNumbers(entry, {{1, WrongHarness},
                           {2, SupplyFault},
                           {3, VoltMathsOverflow},
                           {4, OhmMathsOverflow},
                           {5, TempMathsOverflow},
                           {6, AdcOverrange},
                           {7, CalOutOfRange},
                           {8, AcTooHigh},
                           {9, CalFailure},
                           {10, ModuleTooHot},
                           {11, ModuleTooCold},
                           {255, NotResponding},
                           {12, FetTempTooHigh},
                           {13, PostTempMissing}});
        break;
    case TValues::EventType:
        // Follows EventTypeOrder and not the numbers, so 1008 comes before 1001. A new event type
        // is listed only once its code is in that array, and its text comes from
        // EventTypeIDToName.
        for (const int code : EventTypeOrder)
            entry.AddItem(code, EventTypeIDToName(code));
        break;
    case TValues::ReadingState: AddNumbers(entry, {{-1, NoValue}, {0, NoValue}, {1, High}, {2, Low}}); break;
    case TValues::StringState:
        // Three codes, -1, 0 and 6, show dashes, while 5 says Unknown in words.
        AddNumbers(entry, {{-1, NoValue},
                           {0, NoValue},
                           {1, Idle},
                           {2, Float},
                           {3, Charge},
                           {4, Discharge},
                           {5, Unknown},
                           {6, NoValue}});
        break;
    // Gives 514 items with the two dashed ones; a monoblock number above 512 has no text.
    case TValues::MonoblockNumber: AddCountedNumbers(entry, 512); break;
    case TValues::StringNumber: AddCountedNumbers(entry, 32); break;
    // The texts depend on the list passed to the registration that ran, not on constants in this
    // file.
    case TValues::VeltoAlarmType: AddAlarmTypes(entry, veltoAlarmTypes); break;
    case TValues::R3302AlarmDefinition: AddAlarmTypes(entry, r3302AlarmDefinitions); break;
    case TValues::MonitorType: AddNumbers(entry, {{1, R3300Monitor}, {2, R3302Monitor}}); break;
    // Numbered from the gravest, 1, to the mildest, 3; there is no text for 0 or -1, unlike in the
    // state lists.
    case TValues::Severity: AddNumbers(entry, {{1, Critical}, {2, Warning}, {3, Info}}); break;
    }
}

} // namespace

// Fills the shared field entries from the table with the caller's alarm types. Only the first call
// that completes has an effect, so a later call with other lists is ignored without notice.
void RegisterCaptionTable(std::span<const TAlarmTypeCaption> veltoAlarmTypes,
                          std::span<const TAlarmTypeCaption> r3302AlarmDefinitions)
{
    // Static, so one flag covers all callers for the life of the process.
    static std::once_flag registered;
    // A thread that calls meanwhile waits until the table is complete. If filling throws, the flag
    // stays unset and the next call starts again from the first row, passing over entries that
    // were already filled. Capturing by reference is enough because the lambda runs before
    // call_once returns.
    std::call_once(registered, [&] {
        // The row TCvR3300.SiteName, for example, asks for the default editor, leaves visibility
        // and caption alone, sets read-only and the hint, and adds no values.
        for (const TEntry &definition : Entries) {
            // Bound as a reference so that the calls below change the entry ItemFieldValues hands
            // out and not a copy of it.
            TItemFieldValues &entry = ItemFieldValues(definition.Key, definition.DisplayType);
            // Hiding does not skip the rest: TCvEvent.EventTypeID is hidden and still gets its
            // caption and its 33 event type names.
            if (definition.Flags & fHidden)
                entry.SetVisibleOnForm(false);
            // A null caption must not reach SetCaption; leaving the call out keeps what the entry
            // had.
            if (definition.Caption)
                entry.SetCaption(definition.Caption);
            if (definition.Flags & fReadOnly)
                entry.SetReadOnly(true);
            if (definition.Hint)
                entry.SetHint(definition.Hint);
            AddValues(entry, definition.Values, veltoAlarmTypes, r3302AlarmDefinitions);
        }
    });
}

// Collects the alarm types of both definition classes and registers the table with them. The once
// flag sits in the other overload, so a repeated call still builds both lists before it finds
// nothing to do.
void RegisterCaptionTable()
{
    const TVeltoAlarmDefinitions veltoDefinitions;
    std::vector<TAlarmTypeCaption> veltoTypes;
    // Goes by position to reach each id and then by id to its description, since ids need not
    // match positions.
    for (int i = 0; i < veltoDefinitions.CountDefinitions(); ++i) {
        const int id = veltoDefinitions.GetAlarmTypeAtIndex(i);
        veltoTypes.push_back({id, veltoDefinitions.DescribeAlarm(id)});
    }
    // Same gathering as above, except that the id comes from GetDefinitionId and the text from
    // GetDescription.
    const TR3302AlarmDefinitions r3302Definitions;
    std::vector<TAlarmTypeCaption> r3302Types;
    for (int i = 0; i < r3302Definitions.CountDefinitions(); ++i) {
        const int id = r3302Definitions.GetDefinitionId(i);
        r3302Types.push_back({id, r3302Definitions.GetDescription(id)});
    }
    // The vectors convert to spans that own nothing; they stay valid because both vectors live
    // until this call has returned.
    RegisterCaptionTable(veltoTypes, r3302Types);
}

} // namespace model
