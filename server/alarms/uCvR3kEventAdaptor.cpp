/*
 * Turns R3300 alarm packets and cached details into event records, and works out the alarm index
 * of an existing event. Two constant tables drive the forward path: one leads from the alarm index
 * to a record class and event type, the other from the record class to the function that fills its
 * own fields. CreateEventFromDetail creates the record, marks it latching or not, and hands it
 * with a packet to ConvertRecordToEvent, which writes the common fields and then calls FillItem.
 * That order matters, because the fills replace some of the common defaults. The way back relies
 * on what the fills stored, such as mode letter, detail or alarm index.
 */
#include "server/alarms/uCvR3kEventAdaptor.h"

#include "KroShare/uKroClock.h"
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
#include "model/events/uCvEvModuleFailure.h"
#include "model/events/uCvEvR3300Memory.h"
#include "model/events/uCvEvR3300Offline.h"
#include "model/events/uCvEvTemperature.h"
#include "model/events/uCvEvTestNotStart.h"
#include "model/events/uCvEvTestOverrun.h"
#include "model/events/uCvEvent.h"
#include "model/events/uInputAlarm.h"
#include "model/events/uMonitorAlarmDetail.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/rules/uR3300AlarmDefinitions.h"
#include "model/rules/uR3300MeasCodeConv.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace server {

namespace {

// One row of the alarm index table: a range of indexes (most rows hold one),
// the controller's name of the alarm, and the event it becomes.
struct TR3kAlarmIndexRow {
    // Both ends belong to the range; a row for a single index has First equal to Last.
    int First;
    int Last;
    std::string_view ControllerAlarm;
    // The class info is reached through a function pointer, so the table can be constexpr and the
    // info is fetched only when a row is used.
    const TItemClassInfo &(*EventClass)();
    // Key for the group, severity and Velto alarm type lookups in ConvertRecordToEvent. Several
    // indexes may share it: 4, 5 and 7 all give 3.
    int EventType;
};

// Ranges must not overlap, since the first match wins. A new record class here also needs a row in
// FillTable, or FillItem raises, and a branch in GetAlarmIDbyEventType for the way back.
constexpr TR3kAlarmIndexRow AlarmIndexTable[] = {
    {1, 1, "MB Charge/Discharge", &TCvEvMBVoltage::StaticClass, 1},
    {2, 2, "MB Float", &TCvEvMBVoltage::StaticClass, 1},
    {3, 3, "Ambient Temperature", &TCvEvTemperature::StaticClass, 2},
    {4, 4, "Charge Current", &TCvEvCurrent::StaticClass, 3},
    {5, 5, "Discharge Current", &TCvEvCurrent::StaticClass, 3},
    {6, 6, "Module Failure", &TCvEvModuleFailure::StaticClass, 4},
    {7, 7, "Float Current", &TCvEvCurrent::StaticClass, 3},
    {9, 9, "R3300 Offline", &TCvEvR3300Offline::StaticClass, 5},
    {10, 10, "String Charge/Discharge Volts", &TCvEvChainVoltage::StaticClass, 6},
    {11, 11, "String Float Volts", &TCvEvChainVoltage::StaticClass, 6},
    {12, 12, "Discharge", &TCvEvChain::StaticClass, 7},
    {13, 13, "Monoblock Variation", &TCvEvMBVariation::StaticClass, 8},
    // Memory Format, Memory Full, Memory Almost Full, Long-term Memories
    // Full, Long-term Memories Almost Full.
    {14, 18, "Memory", &TCvEvR3300Memory::StaticClass, 9},
    {19, 19, "Mains-failure", &TCvEvent::StaticClass, 10},
    {20, 20, "A string has gone into charge", &TCvEvChain::StaticClass, 7},
    {21, 21, "A string has gone into float", &TCvEvChain::StaticClass, 7},
    {22, 22, "Battery test not started", &TCvEvTestNotStart::StaticClass, 11},
    {23, 23, "Battery test overrun", &TCvEvTestOverrun::StaticClass, 12},
    {24, 24, "Server response", &TCvEvent::StaticClass, 13},
    {25, 25, "Monoblock Ohmic Value", &TCvEvImpedanceBase::StaticClass, 15},
    {26, 26, "Monoblock Ohmic Variation", &TCvEvImpedanceMedian::StaticClass, 16},
    {28, 28, "Monoblock temperature", &TCvEvMBPostTemp::StaticClass, 17},
    {29, 29, "Monoblock temperature variation", &TCvEvMBVariationPostTemp::StaticClass, 18},
    {30, 30, "A string has gone into idle", &TCvEvChain::StaticClass, 7},
    {31, 31, "Monoblock idle voltage", &TCvEvMBIdleVoltage::StaticClass, 19},
    {33, 96, "Digital input", &TInputAlarm::StaticClass, 14},
};

// Linear search with inclusive ends: 16 falls in the row 14 to 18, while 27 matches no row and
// raises. The returned reference points into the constant table, so it stays valid.
const TR3kAlarmIndexRow &IndexRow(int index)
{
    const auto row = std::find_if(std::begin(AlarmIndexTable), std::end(AlarmIndexTable),
                                  [index](const TR3kAlarmIndexRow &r) { return index >= r.First && index <= r.Last; });
    if (row == std::end(AlarmIndexTable))
        throw ECvR3kEventAdaptorException("Unknown R3300 Alarm Index " + std::to_string(index));
    return *row;
}

// Nearest multiple of `step`, halves going away from zero: 13.257 with step 0.01 becomes 1325.7,
// then 1326, then 13.26. The result is still a binary fraction, so don't compare it for exact
// equality.
double RoundTo(double value, double step)
{
    return std::round(value / step) * step;
}

// Categories come in low/high pairs, odd for low and even for high: 1/2 without a mode, 3/4 for
// discharge, 5/6 for charge.
bool IsLow(int category)
{
    return category == 1 || category == 3 || category == 5;
}

bool IsHigh(int category)
{
    return category == 2 || category == 4 || category == 6;
}

// The mode letter of a charge/discharge alarm: categories 3 and 4 mark
// discharge, 5 and 6 charge, any other none (the mode stays as it is).
std::string ChargeOrDischarge(int category, std::string_view current)
{
    if (category == 3 || category == 4)
        return "D";
    if (category == 5 || category == 6)
        return "C";
    return std::string(current);
}

// The reading letter and reading state of every kind that has a Reading.
template <class TEvent>
void FillReading(TEvent &event, const TR3kAlarmPacket &packet)
{
    // The present reading is passed in because category 255 keeps it; the state has no such case
    // and becomes 0.
    event.SetReading(TCvR3kEventAdaptor::DecodeCategory(packet.FCategory, event.GetReading()));
    event.SetReadingState(TCvR3kEventAdaptor::DecodeReadingState(packet.FCategory));
}

// These are the limits common to every event, held as double. They are separate from the MinLimit,
// MaxLimit or Limit that a record class has of its own, so many fills set both.
void SetLimits(TCvEvent &event, double low, double high)
{
    event.SetReadingLimitLow(low);
    event.SetReadingLimitHigh(high);
}

// Keeps mode letter and string state in step: the state is derived from the mode read back from
// the event, and replaces the ssNone that ConvertRecordToEvent put there.
template <class TEvent>
void SetMode(TEvent &event, const std::string &mode)
{
    event.SetMode(mode);
    event.SetStringState(TCvR3kEventAdaptor::StringModeToStringState(event.GetMode()));
}

// Limits are divided by 1000 and rounded to 0.01, so a packet value of 13257 is stored as 13.26.
void FillMBVoltage(TCvEvent &item, const TR3kAlarmPacket &packet)
{
    // The unchecked cast holds because FillItem picks the function by the event's exact class; the
    // other fills rely on the same match. Calling a fill directly with another class would be
    // undefined behaviour.
    auto &event = static_cast<TCvEvMBVoltage &>(item);
    const double low = RoundTo(packet.FMinLimit / 1000.0, 0.01);
    const double high = RoundTo(packet.FMaxLimit / 1000.0, 0.01);
    event.SetR3300Index(packet.FR3300ID);
    event.SetChainIndex(packet.FChainNum);
    event.SetMinLimit(static_cast<float>(low));
    event.SetMaxLimit(static_cast<float>(high));
    event.SetMBIndex(packet.FMBNum1);
    event.SetChanIndex(packet.FLocation);
    FillReading(event, packet);
    SetLimits(event, low, high);
    // Index 2 means float whatever the category. For index 1 the category decides: 4 gives "D", 5
    // gives "C", and 1 or 2 leave the mode as it was.
    SetMode(event, packet.FAlarmIndex == 2 ? std::string("F") : ChargeOrDischarge(packet.FCategory, event.GetMode()));
}

void FillChainVoltage(TCvEvent &item, const TR3kAlarmPacket &packet)
{
    auto &event = static_cast<TCvEvChainVoltage &>(item);
    // Chain limits use a different scale from monoblock limits: 1337 / 25 is 53.48, stored as
    // 53.5.
    const double low = RoundTo(packet.FMinLimit / 25.0, 0.1);
    const double high = RoundTo(packet.FMaxLimit / 25.0, 0.1);
    event.SetChainIndex(packet.FChainNum);
    event.SetMinLimit(static_cast<float>(low));
    event.SetMaxLimit(static_cast<float>(high));
    FillReading(event, packet);
    SetLimits(event, low, high);
    SetMode(event, packet.FAlarmIndex == 11 ? std::string("F") : ChargeOrDischarge(packet.FCategory, event.GetMode()));
}

void FillCurrent(TCvEvent &item, const TR3kAlarmPacket &packet)
{
    auto &event = static_cast<TCvEvCurrent &>(item);
    // One packet step is a tenth, so 125 becomes 12.5.
    const double low = RoundTo(packet.FMinLimit / 10.0, 0.1);
    const double high = RoundTo(packet.FMaxLimit / 10.0, 0.1);
    event.SetR3300Index(packet.FR3300ID);
    event.SetChainIndex(packet.FChainNum);
    event.SetMinLimit(static_cast<float>(low));
    event.SetMaxLimit(static_cast<float>(high));
    event.SetChanIndex(packet.FLocation);
    FillReading(event, packet);
    SetLimits(event, low, high);
    // Unlike the voltage alarms, the mode comes from the alarm index alone; the category only
    // feeds the reading.
    std::string mode = event.GetMode();
    switch (packet.FAlarmIndex) {
    case 7: mode = "F"; break;
    case 5: mode = "D"; break;
    case 4: mode = "C"; break;
    default: break;
    }
    SetMode(event, mode);
}

// Limits are taken unscaled. No mode is set, so the string state stays ssNone.
void FillTemperature(TCvEvent &item, const TR3kAlarmPacket &packet)
{
    auto &event = static_cast<TCvEvTemperature &>(item);
    event.SetR3300Index(packet.FR3300ID);
    event.SetChainIndex(packet.FChainNum);
    event.SetMinLimit(packet.FMinLimit);
    event.SetMaxLimit(packet.FMaxLimit);
    event.SetChanIndex(packet.FLocation);
    FillReading(event, packet);
    SetLimits(event, packet.FMinLimit, packet.FMaxLimit);
}

void FillMBVariation(TCvEvent &item, const TR3kAlarmPacket &packet)
{
    auto &event = static_cast<TCvEvMBVariation &>(item);
    // A variation alarm has a single limit, taken from the high-limit word; the common low limit
    // is set to NoMeasurementValue to show there is none.
    const double limit = RoundTo(packet.FMaxLimit / 1000.0, 0.01);
    event.SetChainIndex(packet.FChainNum);
    event.SetMinMBIndex(packet.FMBNum1);
    event.SetMaxMBIndex(packet.FMBNum2);
    FillReading(event, packet);
    event.SetLimit(static_cast<float>(limit));
    SetLimits(event, NoMeasurementValue, limit);
}

// The letters chosen here are the ones GetAlarmIDbyEventType turns back into 12, 20, 21 and 30, so
// both places must change together. The index table gives this class to those four indexes only;
// "I" would map to ssNone and has no index on the way back.
void FillChain(TCvEvent &item, const TR3kAlarmPacket &packet)
{
    auto &event = static_cast<TCvEvChain &>(item);
    event.SetStringNumber(packet.FChainNum);
    switch (packet.FAlarmIndex) {
    case 12: SetMode(event, "D"); break;
    case 20: SetMode(event, "C"); break;
    case 21: SetMode(event, "F"); break;
    case 30: SetMode(event, "L"); break;
    default: SetMode(event, "I");
    }
}

void FillModuleFailure(TCvEvent &item, const TR3kAlarmPacket &packet)
{
    auto &event = static_cast<TCvEvModuleFailure &>(item);
    event.SetR3300Index(packet.FR3300ID);
    event.SetChainIndex(packet.FChainNum);
    event.SetChanIndex(packet.FLocation);
    // Stored counting from zero, unlike in the other fills: a packet value of 5 gives 4 here,
    // while the common monoblock number set by ConvertRecordToEvent remains 5.
    event.SetMBIndex(packet.FMBNum1 - 1);
    event.SetSubCategory(packet.FCategory);
}

void FillR3300Offline(TCvEvent &item, const TR3kAlarmPacket &packet)
{
    static_cast<TCvEvR3300Offline &>(item).SetR3300Index(packet.FR3300ID);
}

void FillR3300Memory(TCvEvent &item, const TR3kAlarmPacket &packet)
{
    auto &event = static_cast<TCvEvR3300Memory &>(item);
    event.SetR3300Index(packet.FR3300ID);
    // Indexes 14 to 18 become details 1 to 5; GetAlarmIDbyEventType adds the 13 back.
    event.SetDetail(packet.FAlarmIndex - 13);
}

void FillInputAlarm(TCvEvent &item, const TR3kAlarmPacket &packet)
{
    auto &event = static_cast<TInputAlarm &>(item);
    const std::string input = "Input " + std::to_string(packet.FLocation);
    event.SetR3300Index(packet.FR3300ID);
    event.SetInputIndex(packet.FLocation);
    // Unit 0 gives a plain "Input 7"; unit 3 gives "Slave 3 Input 7".
    event.SetDescription(packet.FR3300ID != 0 ? "Slave " + std::to_string(packet.FR3300ID) + " " + input : input);
    // For inputs the category tells the input's state rather than low or high, which is why
    // FillReading is not called: 1 gives "O", any other value "C".
    event.SetState(packet.FCategory == 1 ? "O" : "C");
    // Indexes 33 to 96 share one table row and event type, so the index has to be kept on the
    // event; GetAlarmIDbyEventType returns it from there.
    event.SetAlarmIndex(packet.FAlarmIndex);
}

// Limits go in unscaled, both as the record's own and as the common ones.
void FillImpedanceBase(TCvEvent &item, const TR3kAlarmPacket &packet)
{
    auto &event = static_cast<TCvEvImpedanceBase &>(item);
    event.SetR3300Index(packet.FR3300ID);
    event.SetChainIndex(packet.FChainNum);
    event.SetMinLimit(packet.FMinLimit);
    event.SetMaxLimit(packet.FMaxLimit);
    event.SetMBIndex(packet.FMBNum1);
    FillReading(event, packet);
    SetLimits(event, packet.FMinLimit, packet.FMaxLimit);
}

// Compares two monoblocks: the packet's first number is the minimum one, the second the maximum
// one.
void FillImpedanceMedian(TCvEvent &item, const TR3kAlarmPacket &packet)
{
    auto &event = static_cast<TCvEvImpedanceMedian &>(item);
    event.SetR3300Index(packet.FR3300ID);
    event.SetChainIndex(packet.FChainNum);
    event.SetMinLimit(packet.FMinLimit);
    event.SetMaxLimit(packet.FMaxLimit);
    event.SetMinMBIndex(packet.FMBNum1);
    event.SetMaxMBIndex(packet.FMBNum2);
    FillReading(event, packet);
    SetLimits(event, packet.FMinLimit, packet.FMaxLimit);
}

// Both limits go through ScaleMeasurement with ScalePostTempOffset, whereas FillTemperature takes
// the packet's limits as they are.
void FillMBPostTemp(TCvEvent &item, const TR3kAlarmPacket &packet)
{
    auto &event = static_cast<TCvEvMBPostTemp &>(item);
    const double low = ScaleMeasurement(ScalePostTempOffset, packet.FMinLimit);
    const double high = ScaleMeasurement(ScalePostTempOffset, packet.FMaxLimit);
    event.SetR3300Index(packet.FR3300ID);
    event.SetChainIndex(packet.FChainNum);
    event.SetMinLimit(static_cast<float>(low));
    event.SetMaxLimit(static_cast<float>(high));
    event.SetMBIndex(packet.FMBNum1);
    FillReading(event, packet);
    SetLimits(event, low, high);
}

void FillMBVariationPostTemp(TCvEvent &item, const TR3kAlarmPacket &packet)
{
    auto &event = static_cast<TCvEvMBVariationPostTemp &>(item);
    event.SetChainIndex(packet.FChainNum);
    event.SetMinMBIndex(packet.FMBNum1);
    event.SetMaxMBIndex(packet.FMBNum2);
    // The single limit comes from the high-limit word and is scaled as MT_Temperature, not with
    // the ScalePostTempOffset that FillMBPostTemp uses for its limits.
    event.SetLimit(static_cast<float>(ScaleMeasurement(MT_Temperature, packet.FMaxLimit)));
    FillReading(event, packet);
}

void FillMBIdleVoltage(TCvEvent &item, const TR3kAlarmPacket &packet)
{
    auto &event = static_cast<TCvEvMBIdleVoltage &>(item);
    // The controller gives the idle alarm's one limit in the high-limit word.
    const double low = RoundTo(packet.FMaxLimit / 1000.0, 0.01);
    event.SetR3300Index(packet.FR3300ID);
    event.SetChainIndex(packet.FChainNum);
    event.SetMinLimit(static_cast<float>(low));
    // Only the low side is set; the common high limit keeps the NoMeasurementValue given by
    // ConvertRecordToEvent.
    event.SetReadingLimitLow(low);
    event.SetMBIndex(packet.FMBNum1);
    event.SetChanIndex(packet.FLocation);
    FillReading(event, packet);
    SetMode(event, "L");
}

// For classes that need nothing beyond the common fields. They still need a row in FillTable,
// because FillItem raises for a class it does not find.
void FillNothing(TCvEvent &, const TR3kAlarmPacket &)
{
}

// The fill of each event record class that an alarm index can give.
struct TFillRow {
    // Compared by the address of the class info, so a row matches that very class and not classes
    // derived from it.
    const TItemClassInfo &(*EventClass)();
    void (*Fill)(TCvEvent &, const TR3kAlarmPacket &);
};

// Each record class named in AlarmIndexTable has a row here. Order is irrelevant, as a class
// appears once.
constexpr TFillRow FillTable[] = {
    {&TCvEvMBVoltage::StaticClass, &FillMBVoltage},
    {&TCvEvChainVoltage::StaticClass, &FillChainVoltage},
    {&TCvEvCurrent::StaticClass, &FillCurrent},
    {&TCvEvTemperature::StaticClass, &FillTemperature},
    {&TCvEvMBVariation::StaticClass, &FillMBVariation},
    {&TCvEvChain::StaticClass, &FillChain},
    {&TCvEvModuleFailure::StaticClass, &FillModuleFailure},
    {&TCvEvR3300Offline::StaticClass, &FillR3300Offline},
    {&TCvEvR3300Memory::StaticClass, &FillR3300Memory},
    {&TInputAlarm::StaticClass, &FillInputAlarm},
    {&TCvEvImpedanceBase::StaticClass, &FillImpedanceBase},
    {&TCvEvImpedanceMedian::StaticClass, &FillImpedanceMedian},
    {&TCvEvMBPostTemp::StaticClass, &FillMBPostTemp},
    {&TCvEvMBVariationPostTemp::StaticClass, &FillMBVariationPostTemp},
    {&TCvEvMBIdleVoltage::StaticClass, &FillMBIdleVoltage},
    {&TCvEvent::StaticClass, &FillNothing},
    {&TCvEvTestNotStart::StaticClass, &FillNothing},
    {&TCvEvTestOverrun::StaticClass, &FillNothing},
};

// Being [[noreturn]], it lets IndexOfMode end without a return value.
[[noreturn]] void UnknownMode(std::string_view mode)
{
    throw ECvR3kEventAdaptorException("Unknown Alarm mode type. " + std::string(mode));
}

// The index of a mode letter among the C, D, F (and L) alarms of a kind.
int IndexOfMode(std::string_view mode, int charge, int discharge, int floating, int idle = -1)
{
    if (mode == "C")
        return charge;
    if (mode == "D")
        return discharge;
    if (mode == "F")
        return floating;
    // An `idle` of -1 means the kind has no idle alarm, so "L" is then refused like any unknown
    // letter.
    if (mode == "L" && idle != -1)
        return idle;
    UnknownMode(mode);
}

} // namespace

int TCvR3kEventAdaptor::GetEventTypeIDByR3kID(int index)
{
    return IndexRow(index).EventType;
}

// Yields the same class info address that FillItem later compares with its table.
TItemClass TCvR3kEventAdaptor::FindByR3kID(int index)
{
    return &IndexRow(index).EventClass();
}

// Tests the record class first and falls back to the event type. A dynamic_cast also matches
// derived classes, so a class derived from another one tested here has to come before it.
int TCvR3kEventAdaptor::GetAlarmIDbyEventType(const TCvEvent *event)
{
    if (!event)
        return -1;
    // Charge and discharge share index 10, so both letters lead to it; only "F" leads to 11.
    // Monoblock voltage works alike with 1 and 2.
    if (const auto *e = dynamic_cast<const TCvEvChainVoltage *>(event))
        return IndexOfMode(e->GetMode(), 10, 10, 11);
    if (const auto *e = dynamic_cast<const TCvEvCurrent *>(event))
        return IndexOfMode(e->GetMode(), 4, 5, 7);
    if (const auto *e = dynamic_cast<const TCvEvMBVoltage *>(event))
        return IndexOfMode(e->GetMode(), 1, 1, 2);
    // The one kind with an idle alarm: "L" gives 30.
    if (const auto *e = dynamic_cast<const TCvEvChain *>(event))
        return IndexOfMode(e->GetMode(), 20, 12, 21, 30);
    // Reverses FillR3300Memory: detail 3 gives 16. Details outside 1 to 5 have no index.
    if (const auto *e = dynamic_cast<const TCvEvR3300Memory *>(event))
        return e->GetDetail() >= 1 && e->GetDetail() <= 5 ? e->GetDetail() + 13 : -1;
    if (dynamic_cast<const TCvEvMBVariation *>(event))
        return 13;
    if (dynamic_cast<const TCvEvModuleFailure *>(event))
        return 6;
    if (dynamic_cast<const TCvEvTemperature *>(event))
        return 3;
    if (dynamic_cast<const TCvEvR3300Offline *>(event))
        return 9;
    if (const auto *e = dynamic_cast<const TInputAlarm *>(event))
        return e->GetAlarmIndex();
    if (dynamic_cast<const TCvEvImpedanceMedian *>(event))
        return 26;
    if (dynamic_cast<const TCvEvImpedanceBase *>(event))
        return 25;
    if (dynamic_cast<const TCvEvMBPostTemp *>(event))
        return 28;
    if (dynamic_cast<const TCvEvMBVariationPostTemp *>(event))
        return 29;
    if (dynamic_cast<const TCvEvMBIdleVoltage *>(event))
        return 31;
    // Events of classes not tested above, such as plain TCvEvent, are told apart by event type
    // alone: type 10 was index 19, type 13 was index 24.
    switch (event->GetEventTypeID()) {
    case 10: return 19;
    case 11: return 22;
    case 12: return 23;
    case 13: return 24;
    default: throw ECvR3kEventAdaptorException("Unknown EventTypeId");
    }
}

void TCvR3kEventAdaptor::FillItem(TCvEvent &event, const TR3kAlarmPacket &packet)
{
    // The class the event was created with, so FindByR3kID and this lookup agree when the event
    // was made for the packet's index.
    const TItemClass eventClass = event.ItemClass();
    const auto row = std::find_if(std::begin(FillTable), std::end(FillTable),
                                  [eventClass](const TFillRow &r) { return &r.EventClass() == eventClass; });
    if (row == std::end(FillTable))
        throw ECvR3kEventAdaptorException("no event handler");
    row->Fill(event, packet);
}

std::string TCvR3kEventAdaptor::DecodeCategory(int category, std::string_view current)
{
    if (IsLow(category))
        return "L";
    if (IsHigh(category))
        return "H";
    if (category == 255)
        return std::string(current);
    return "U";
}

// The numbers run opposite to the first two categories: category 1 (low) gives state 2, category 2
// (high) gives state 1.
int TCvR3kEventAdaptor::DecodeReadingState(int category)
{
    if (IsLow(category))
        return 2;
    if (IsHigh(category))
        return 1;
    return 0;
}

// Exact, case-sensitive match on a single letter; an empty mode and the "I" of FillChain both end
// as ssNone.
int TCvR3kEventAdaptor::StringModeToStringState(std::string_view mode)
{
    if (mode == "F")
        return ssFloat;
    if (mode == "D")
        return ssDischarge;
    if (mode == "C")
        return ssCharge;
    if (mode == "L")
        return ssIdle;
    return ssNone;
}

bool RegisterTypeIsLatching(int index, const TAutoClearMethods &methods)
{
    // The range test must come first, because it guards the array access. Index 96 gives false
    // without its method being looked at.
    return index >= 1 && index <= 95 && methods[static_cast<std::size_t>(index)] == acmSystem;
}

// The casts keep only the low eight bits, so a unit number of 260 would become 4. That is why the
// controller's full key travels beside the packet and not in it.
TR3kAlarmPacket ConvertCacheToRecord(const TMonitorAlarmDetail &detail)
{
    TR3kAlarmPacket packet;
    packet.FAlarmIndex = detail.GetAlarmIndex();
    packet.FCategory = static_cast<std::uint8_t>(detail.GetCategory());
    packet.FR3300ID = static_cast<std::uint8_t>(detail.GetUnitNumber());
    packet.FChainNum = static_cast<std::uint8_t>(detail.GetChainNum());
    packet.FLocation = static_cast<std::uint8_t>(detail.GetLocation());
    packet.FdtDateTime = detail.GetdtDateTime();
    packet.FMBNum2 = detail.GetMBNum2();
    packet.FMBNum1 = detail.GetMBNum1();
    packet.FMaxLimit = detail.GetMaxLimit();
    packet.FMinLimit = detail.GetMinLimit();
    return packet;
}

void ConvertRecordToEvent(const TR3kAlarmPacket &packet, int r3300ID, TCvEvent &event)
{
    const TR3300AlarmDefinitions &definitions = R3300AlarmDefinitions();
    // Looked up before the event is touched, so an unknown index raises and leaves the event
    // unchanged.
    const int eventType = TCvR3kEventAdaptor::GetEventTypeIDByR3kID(packet.FAlarmIndex);
    // Covers the common setters and the fill together, as FillItem opens no update of its own.
    TItemUpdate bracket(event);
    event.SetR3300ID(r3300ID);
    event.SetEventTypeID(eventType);
    event.SetEventGroup(definitions.GetGroup(eventType));
    event.SetMonitorTime(packet.FdtDateTime);
    event.SetEventTime(packet.FdtDateTime);
    event.SetSeverity(definitions.GetSeverity(eventType));
    event.SetEventSource(1);
    event.SetCurrentEventStateMode("N  ");
    event.SetR3300State(0);
    // The server's clock at conversion; the monitor and event times above are the packet's.
    event.SetLocalTime(Now());
    event.SetValue("");
    event.SetStringState(ssNone);
    event.SetStringNumber(packet.FChainNum);
    event.SetMonoblockNumber(packet.FMBNum1);
    event.SetMonoblockNumberMin(packet.FMBNum1);
    event.SetMonoblockNumberMax(packet.FMBNum2);
    event.SetMonitorNumber(packet.FLocation);
    event.SetVeltoAlarmTypeId(definitions.GetVeltoAlarmType(eventType));
    // A default for kinds without limits, or with only one. It must stay ahead of FillItem, as
    // must the string state, or it would wipe out what the fill stored.
    SetLimits(event, NoMeasurementValue, NoMeasurementValue);
    TCvR3kEventAdaptor::FillItem(event, packet);
}

std::unique_ptr<TCvEvent> CreateEventFromDetail(const TMonitorAlarmDetail &detail, const TAutoClearMethods &methods)
{
    const int index = detail.GetAlarmIndex();
    std::unique_ptr<TItem> item = TCvR3kEventAdaptor::FindByR3kID(index)->Create();
    // Ownership moves from the base pointer to the event pointer. The static_cast relies on
    // AlarmIndexTable naming only TCvEvent and classes derived from it.
    std::unique_ptr<TCvEvent> event(static_cast<TCvEvent *>(item.release()));
    {
        // The inner block ends this update before ConvertRecordToEvent opens its own. Both fields
        // are set here because the packet carries neither.
        TItemUpdate bracket(*event, false);
        event->SetMonitorType(detail.GetMonitorType());
        event->SetIsLatching(RegisterTypeIsLatching(index, methods));
    }
    // The key comes whole from the detail, next to the packet's one-byte unit number. If the
    // conversion raises, the unique_ptr frees the half-filled event.
    ConvertRecordToEvent(ConvertCacheToRecord(detail), detail.GetR3300ID(), *event);
    return event;
}

} // namespace server
