// Engine operations on limits: the string limits of both controller models
// with their per-state extended rows, the measurement types a string has in
// display order, the limits version, single limits, the R3300's ohmic limit
// table, the digital inputs and the queued limits update.

#include "server/engine/uVeltoServerEngine.h"

#include "KroShare/uIntegerItem.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputMBPostTempVariation.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputMonoblockVoltageVariation.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/inputs/uInputConfiguration.h"
#include "model/inputs/uInputState.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/limits/uStringLimit.h"
#include "model/sites/uCvR3300.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/controllers/r3302/uR3302Procedures.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uDeviceInputTypes.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/actions/uCvActionParams.h"
#include "server/actions/uCvActionQueue.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The values GetMonitorType is compared with. A controller of neither model gets no limits, input
// states or configurations: the switches below leave the caller's list untouched.
constexpr int R3300Model = 1;
constexpr int R3302Model = 2;
// Counts only together with R3302Model; GetSupportedMeasurementTypesForString tests both before it
// treats a system as lithium.
constexpr int LithiumSubType = 1;

// Stands in the place of a string number, and AnyLevel in that of a device level, to switch the
// filter off. The two share a value but belong to different parameters.
constexpr int AllStrings = -2;
constexpr int AnyLevel = -2;
// Marks a limit that does not exist. Zero is a real limit, so fields have to be set to this value
// and compared with it, never with 0.
constexpr double NotSet = NoMeasurementValue;

// Device types these operations look for beside the common ones.
constexpr int BlockVoltageVariationType = 20;
// With BlockVoltageVariationType this is one of the two types left out for lithium systems.
constexpr int PostTemperatureVariationType = 22;

// The order measurement types are shown in; a type's position is its
// DeviceSortingIndex.
constexpr std::array<int, 45> DisplayOrder = {3,  4,  11, 10, 2,  63, 64, 1,  6,  7,  5,  8,  13, 12, 9,
                                              20, 21, 22, 23, 24, 26, 25, 51, 52, 50, 60, 61, 62, 65, 66,
                                              67, 68, 69, 70, 71, 72, 73, 80, 81, 82, 83, 84, 85, 86, 87};

// Extended limits and the limit flags go through the states in this order.
constexpr std::array<int, 4> LimitStates = {ssFloat, ssCharge, ssDischarge, ssIdle};

TDeviceInputControl &Store()
{
    return TDeviceInputControl::Singleton();
}

int DeviceTypeOf(const TDeviceInput &input)
{
    // The device type is stored as text. Text that is no number gives -1, which is not in
    // DisplayOrder, so a measurement type made from it is dropped when the list is sorted.
    return StrToIntDef(input.GetDeviceType(), -1);
}

// The string's first input of the device type in store order; nullptr when
// it has none.
std::unique_ptr<TDeviceInput> FirstInputOfType(int r3300Id, int stringNumber, int deviceType)
{
    TDeviceInputs inputs;
    Store().GetDeviceInputsForMBStringTypes(r3300Id, stringNumber, {deviceType}, inputs);
    if (inputs.IsEmpty())
        return nullptr;
    // Extract takes the input out of the local list, which would otherwise destroy it on return.
    // The pointer is then wrapped again under its own class, and the caller owns it.
    return std::unique_ptr<TDeviceInput>(static_cast<TDeviceInput *>(inputs.Extract(inputs.GetItem(0)).release()));
}

// The string's first input of the device type when it is of the record
// class that measures that type; nullptr otherwise.
template <typename TInputClass>
std::unique_ptr<TDeviceInput> FirstInputOfKind(int r3300Id, int stringNumber, int deviceType)
{
    std::unique_ptr<TDeviceInput> input = FirstInputOfType(r3300Id, stringNumber, deviceType);
    // Only the first input of the type is looked at. If that one is of another class the result is
    // nullptr, even when a later input would fit.
    if (input && dynamic_cast<const TInputClass *>(input.get()) == nullptr)
        return nullptr;
    return input;
}

// For limits taken from the controller's own table, which gives no warnings here: both warning
// values are passed as not set. The input supplies the ids and the type.
void AddExtendedLimitOf(TStringLimit &limit, const TDeviceInput &input, int stringState, double min, double max)
{
    TVeltoServerEngine::AddExtendedLimit(limit, input.GetPrimaryKey(), input.GetDeviceType(),
                                         input.GetScopeHierarchyId(), input.GetMeasurementTypeId(), stringState, min,
                                         max, NotSet, NotSet);
}

// Sets the record's flag of each limit and warning of each state that the
// input has set.
void AddLimitFlags(TSupportedMeasurementType &type, const TDeviceInput &input)
{
    using TSetter = void (TSupportedMeasurementType::*)(bool);
    // Ties a state to the four setters of its flags, so that one loop serves every state. The
    // pointers must stand in the order low, high, low warning, high warning, because a mix-up
    // would still compile.
    struct TStateFlags {
        int State;
        TSetter Low, High, WarnLow, WarnHigh;
    };
    static constexpr TStateFlags Flags[] = {
        {ssIdle, &TSupportedMeasurementType::SetHasIdleLowLimit, &TSupportedMeasurementType::SetHasIdleHighLimit,
         &TSupportedMeasurementType::SetHasIdleLowWarning, &TSupportedMeasurementType::SetHasIdleHighWarning},
        {ssFloat, &TSupportedMeasurementType::SetHasFloatLowLimit, &TSupportedMeasurementType::SetHasFloatHighLimit,
         &TSupportedMeasurementType::SetHasFloatLowWarning, &TSupportedMeasurementType::SetHasFloatHighWarning},
        {ssCharge, &TSupportedMeasurementType::SetHasChargeLowLimit,
         &TSupportedMeasurementType::SetHasChargeHighLimit, &TSupportedMeasurementType::SetHasChargeLowWarning,
         &TSupportedMeasurementType::SetHasChargeHighWarning},
        {ssDischarge, &TSupportedMeasurementType::SetHasDischargeLowLimit,
         &TSupportedMeasurementType::SetHasDischargeHighLimit, &TSupportedMeasurementType::SetHasDischargeLowWarning,
         &TSupportedMeasurementType::SetHasDischargeHighWarning},
    };
    // Flags are switched on and never off, so calls for several inputs add up: one input with a
    // low float limit and another with a high charge limit leave both flags set on the record.
    for (const TStateFlags &flags : Flags) {
        const TLimitBand band = GetLimitBand(input, flags.State);
        if (band.Low != NotSet)
            (type.*flags.Low)(true);
        if (band.High != NotSet)
            (type.*flags.High)(true);
        if (band.WarnLow != NotSet)
            (type.*flags.WarnLow)(true);
        if (band.WarnHigh != NotSet)
            (type.*flags.WarnHigh)(true);
    }
}

// The comma text of the numbers that fit whole into the record's text field:
// a number cut short would name another input or monoblock.
std::string WholeCommaText(const TIntegerList &numbers, std::string_view fieldName)
{
    // The room comes from the field's declared length, so the text follows a change of the record.
    // The name must be that of an existing field, as the lookup result is used at once.
    const std::size_t room =
        static_cast<std::size_t>(TSupportedMeasurementType::StaticClass().FindField(fieldName)->MaxLength);
    std::string text;
    for (int i = 0; i < numbers.Count(); ++i) {
        const std::string number = IntToStr(numbers.Get(i));
        // The comma counts as well. With room for 10 characters, 101, 102 and 103 give "101,102":
        // the third would need 7 + 1 + 3 = 11. The loop stops there and does not try later,
        // shorter numbers, so the text is an unbroken beginning of the list.
        if (text.size() + (text.empty() ? 0 : 1) + number.size() > room)
            break;
        if (!text.empty())
            text += ',';
        text += number;
    }
    return text;
}

} // namespace

// ---- string limits ----

void TVeltoServerEngine::GetStringLimits(int r3300Id, const TIntegerList &stringNumbers, TStringLimits &limits)
{
    switch (TCvR3300Mgr::Singleton().GetMonitorType(r3300Id)) {
    case R3300Model:
        GetR3300StringLimits(r3300Id, stringNumbers, limits);
        break;
    case R3302Model:
        GetR3302StringLimits(r3300Id, stringNumbers, limits);
        break;
    default:
        break;
    }
}

// The controller's limits come first and fill the plain fields; the extended rows are then derived
// from those fields and tied to the string's inputs. A string without an input of some type gets
// no rows for it.
void TVeltoServerEngine::GetR3300StringLimits(int r3300Id, const TIntegerList &stringNumbers, TStringLimits &limits)
{
    TR3300Procedures::GetSiteLimits(r3300Id, stringNumbers, limits);
    // Goes through every record in the list, so limits that were in it before the call would be
    // given extended rows as well.
    for (TStringLimit *limit : limits.Records()) {
        const int stringNumber = limit->GetStringNumber();
        if (const std::unique_ptr<TDeviceInput> voltage =
                FirstInputOfType(r3300Id, stringNumber, StringVoltageType)) {
            AddExtendedLimitOf(*limit, *voltage, ssFloat, limit->GetVoltageMinFloat(), limit->GetVoltageMaxFloat());
            AddExtendedLimitOf(*limit, *voltage, ssCharge, limit->GetVoltageMinCharge(),
                               limit->GetVoltageMaxCharge());
            AddExtendedLimitOf(*limit, *voltage, ssDischarge, limit->GetVoltageMinDischarge(),
                               limit->GetVoltageMaxDischarge());
            AddExtendedLimitOf(*limit, *voltage, ssIdle, limit->GetVoltageMinIdle(), limit->GetVoltageMaxIdle());
        }
        if (const std::unique_ptr<TDeviceInput> current =
                FirstInputOfType(r3300Id, stringNumber, StringCurrentType)) {
            // Current is bounded on one side per state: from above in float and charge, from below
            // in discharge. Idle has no current limit here and so gets no row.
            AddExtendedLimitOf(*limit, *current, ssFloat, NotSet, limit->GetCurrentMaxFloat());
            AddExtendedLimitOf(*limit, *current, ssCharge, NotSet, limit->GetCurrentMaxCharge());
            AddExtendedLimitOf(*limit, *current, ssDischarge, limit->GetCurrentMinDischarge(), NotSet);
        }
        // The table has a single temperature range for the string, so the same minimum and maximum
        // are repeated in a row for each of the four states.
        if (const std::unique_ptr<TDeviceInput> temperature =
                FirstInputOfType(r3300Id, stringNumber, AmbientTemperatureType))
            for (const int state : LimitStates)
                AddExtendedLimitOf(*limit, *temperature, state, limit->GetTempMin(), limit->GetTempMax());
    }
}

// Works the other way round from the R3300: the limits are read from the string's stored inputs,
// with no call to the controller's procedures. Each number in the list gives a record, even if the
// string has no inputs.
void TVeltoServerEngine::GetR3302StringLimits(int r3300Id, const TIntegerList &stringNumbers, TStringLimits &limits)
{
    for (int i = 0; i < stringNumbers.Count(); ++i) {
        TStringLimit &limit = *limits.Add();
        const TItemUpdate bracket(limit, false);
        // The limits an R3302 string does not take from its inputs start not
        // set: a new record's 0 would read as a real limit.
        for (const auto setter : {&TStringLimit::SetTempMax, &TStringLimit::SetTempMin, &TStringLimit::SetMBVoltageVar,
                                  &TStringLimit::SetMBPostTempVariation, &TStringLimit::SetMBMinIdleV})
            (limit.*setter)(NotSet);
        // Has to follow the loop above: it fills the temperature limits from the string's input,
        // and clearing them afterwards would lose them.
        GetR3302StringLimit(r3300Id, stringNumbers.Get(i), limit);
    }
}

// Overwrites the voltage, current and per-state variation fields, but the temperature limits
// change only if a matching input exists. A caller must therefore clear those beforehand, as
// GetR3302StringLimits does.
void TVeltoServerEngine::GetR3302StringLimit(int r3300Id, int stringNumber, TStringLimit &limit)
{
    limit.SetStringNumber(stringNumber);
    // Every field filled per state below starts as not set, so a missing input, or one of an
    // unexpected class, leaves its limits marked as absent.
    for (const auto setter :
         {&TStringLimit::SetCurrentMinDischarge, &TStringLimit::SetCurrentMaxCharge, &TStringLimit::SetCurrentMaxFloat,
          &TStringLimit::SetVoltageMaxCharge, &TStringLimit::SetVoltageMaxFloat, &TStringLimit::SetVoltageMaxDischarge,
          &TStringLimit::SetVoltageMaxIdle, &TStringLimit::SetVoltageMinCharge, &TStringLimit::SetVoltageMinFloat,
          &TStringLimit::SetVoltageMinDischarge, &TStringLimit::SetVoltageMinIdle, &TStringLimit::SetMBVarFloat,
          &TStringLimit::SetMBVarIdle, &TStringLimit::SetMBVarCharge, &TStringLimit::SetMBVarDischarge,
          &TStringLimit::SetPostTempVarFloat, &TStringLimit::SetPostTempVarIdle, &TStringLimit::SetPostTempVarCharge,
          &TStringLimit::SetPostTempVarDischarge})
        (limit.*setter)(NotSet);

    if (const auto voltage = FirstInputOfKind<TDeviceInputStringVoltage>(r3300Id, stringNumber, StringVoltageType)) {
        limit.SetVoltageMinCharge(voltage->GetChgLimitLow());
        limit.SetVoltageMaxCharge(voltage->GetChgLimitHigh());
        limit.SetVoltageMinDischarge(voltage->GetDchgLimitLow());
        limit.SetVoltageMaxDischarge(voltage->GetDchgLimitHigh());
        limit.SetVoltageMinFloat(voltage->GetFloatLimitLow());
        limit.SetVoltageMaxFloat(voltage->GetFloatLimitHigh());
        limit.SetVoltageMinIdle(voltage->GetIdleLimitLow());
        limit.SetVoltageMaxIdle(voltage->GetIdleLimitHigh());
    }
    // A variation has an upper bound only, so just the high limits are taken. The input's low ones
    // can still appear in the extended rows.
    if (const auto variation = FirstInputOfKind<TDeviceInputMonoblockVoltageVariation>(r3300Id, stringNumber,
                                                                                        BlockVoltageVariationType)) {
        limit.SetMBVarFloat(variation->GetFloatLimitHigh());
        limit.SetMBVarIdle(variation->GetIdleLimitHigh());
        limit.SetMBVarCharge(variation->GetChgLimitHigh());
        limit.SetMBVarDischarge(variation->GetDchgLimitHigh());
    }
    if (const auto current = FirstInputOfKind<TDeviceInputCurrent>(r3300Id, stringNumber, StringCurrentType)) {
        limit.SetCurrentMinDischarge(current->GetDchgLimitLow());
        limit.SetCurrentMaxCharge(current->GetChgLimitHigh());
        limit.SetCurrentMaxFloat(current->GetFloatLimitHigh());
    }
    // The record has one temperature range for all states, and the float limits stand for it.
    // Limits that differ in charge, discharge or idle are found in the extended rows alone.
    if (const auto temperature =
            FirstInputOfKind<TDeviceInputAmbientTemperature>(r3300Id, stringNumber, AmbientTemperatureType)) {
        limit.SetTempMax(temperature->GetFloatLimitHigh());
        limit.SetTempMin(temperature->GetFloatLimitLow());
    }
    if (const auto variation = FirstInputOfKind<TDeviceInputMBPostTempVariation>(r3300Id, stringNumber,
                                                                                  PostTemperatureVariationType)) {
        limit.SetPostTempVarFloat(variation->GetFloatLimitHigh());
        limit.SetPostTempVarIdle(variation->GetIdleLimitHigh());
        limit.SetPostTempVarCharge(variation->GetChgLimitHigh());
        limit.SetPostTempVarDischarge(variation->GetDchgLimitHigh());
    }

    // The fields above cover the first input of five types. This pass takes every input of the
    // string, whatever its type or class, so blocks and further inputs show their limits in
    // extended rows.
    TDeviceInputs inputs;
    Store().GetDeviceInputsForMBString(r3300Id, stringNumber, inputs);
    for (const TDeviceInput *input : inputs.Records())
        AddExtendedLimits(limit, *input);
}

// Gives up to four rows for an input, one per state, in the order of LimitStates. A state whose
// band is not present gets none, and a band that is keeps its unset sides as NotSet.
void TVeltoServerEngine::AddExtendedLimits(TStringLimit &limit, const TDeviceInput &input)
{
    for (const int state : LimitStates) {
        const TLimitBand band = GetLimitBand(input, state);
        if (band.IsPresent())
            AddExtendedLimit(limit, input.GetPrimaryKey(), input.GetDeviceType(), input.GetScopeHierarchyId(),
                             input.GetMeasurementTypeId(), state, band.Low, band.High, band.WarnLow, band.WarnHigh);
    }
}

void TVeltoServerEngine::AddExtendedLimit(TStringLimit &limit, int deviceInputId, const std::string &deviceType,
                                          int scopeHierarchyId, int measurementTypeId, int stringState, double min,
                                          double max, double warnMin, double warnMax)
{
    // The new row belongs to the limit's own list. Nothing looks for an earlier row of the same
    // input and state, so adding an input twice gives its rows twice.
    TExtendedStringLimit &extended = *limit.GetExtendedStringLimits().Add();
    const TItemUpdate bracket(extended, false);
    extended.SetDeviceInputId(deviceInputId);
    extended.SetDeviceInputType(deviceType);
    extended.SetSHID(scopeHierarchyId);
    extended.SetMTID(measurementTypeId);
    extended.SetStringState(stringState);
    extended.SetMin(min);
    extended.SetMax(max);
    extended.SetWarnMin(warnMin);
    extended.SetWarnMax(warnMax);
}

// ---- versions and single limits ----

int TVeltoServerEngine::GetLimitsVersionFromDatabase(int r3300Id)
{
    TIntegerList strings;
    TIntegerList blockRanges;
    Store().GetStringsAndMonoblockForSite(r3300Id, strings, blockRanges);
    // The first string that has a voltage input answers for the whole site; later strings are not
    // compared with it. -1 means that no string has such an input.
    for (int i = 0; i < strings.Count(); ++i)
        if (const std::unique_ptr<TDeviceInput> voltage = FirstInputOfType(r3300Id, strings.Get(i), StringVoltageType))
            return voltage->GetVersion();
    return -1;
}

// The string's lowest block speaks for all its blocks. The result is NotSet as a float when the
// block has no unique voltage input or the record is of another class, so callers must test for it
// before using it as a voltage.
float TVeltoServerEngine::GetMBIdleVoltageLimit(int r3300Id, int stringNumber)
{
    int lowest = 0;
    int highest = 0;
    GetMonoblockRangeForString(r3300Id, stringNumber, lowest, highest);
    // -1 unless exactly one input sits there.
    const int key = GetDeviceInputId(r3300Id, stringNumber, lowest, BlockVoltageType);
    if (key < 0)
        return static_cast<float>(NotSet);
    const std::unique_ptr<TDeviceInput> input = Store().GetDeviceInputById(key);
    // Also catches an input that was not found: the cast of a null pointer is null, and the
    // function returns before input is used.
    if (dynamic_cast<const TDeviceInputMonoblockVoltage *>(input.get()) == nullptr)
        return static_cast<float>(NotSet);
    return input->GetIdleLimitLow();
}

// ---- supported measurement types ----

void TVeltoServerEngine::GetSupportedMeasurementTypes(int r3300Id, TIntegerList &stringNumbers, int deviceLevel,
                                                      TSupportedMeasurementTypes &types)
{
    // An empty list means the whole site. The marker is added to the caller's own list and stays
    // there after the call.
    if (stringNumbers.Count() == 0)
        stringNumbers.Add(AllStrings);
    // Records of all strings collect in the same list, which is sorted again after each string.
    // The final order is thus by type first and, within a type, by the order of the strings.
    for (int i = 0; i < stringNumbers.Count(); ++i)
        GetSupportedMeasurementTypesForString(r3300Id, stringNumbers.Get(i), deviceLevel, types);
}

// Works in two passes over the same inputs: the first finds which types occur and counts them, the
// second gathers ids, channels and limit flags for each type's record. Records are added to those
// already in the list.
void TVeltoServerEngine::GetSupportedMeasurementTypesForString(int r3300Id, int stringNumber, int deviceLevel,
                                                               TSupportedMeasurementTypes &types,
                                                               TDeviceInputs *inputs)
{
    bool lithium = false;
    {
        // The inner block ends this transaction before the inputs are fetched. An unknown
        // controller is no error here and simply counts as not lithium.
        TOODBTransaction transaction(*FOODB);
        if (FOODB->KeyExists(&TCvR3300::StaticClass(), r3300Id)) {
            const std::unique_ptr<TCvR3300> r3300 = FOODB->GetR3300(r3300Id);
            lithium = r3300->GetMonitorType() == R3302Model && r3300->GetMonitorSubType() == LithiumSubType;
        }
    }

    TDeviceInputs candidates;
    if (stringNumber == AllStrings)
        Store().GetDeviceInputsForR3300(r3300Id, candidates);
    else
        Store().GetDeviceInputsForMBString(r3300Id, stringNumber, candidates);
    // The copy is made before any filter, so a caller that asks for the inputs also gets those of
    // other levels and the variations of a lithium system.
    if (inputs != nullptr)
        inputs->Assign(candidates);

    // The string number is tested even when the inputs were fetched for one string, so an input
    // that comes back with another number is neither counted nor listed.
    const auto ofString = [&](const TDeviceInput &input) {
        return stringNumber == AllStrings || input.GetMBStringNum() == stringNumber;
    };
    // Each type as it first counts, with that input's level, and how many
    // inputs count for it.
    struct TFound {
        int Type;
        int Level;
        int Count;
    };
    // Kept in the order in which the types are first met, which is also the order the records are
    // made in until the sort at the end.
    std::vector<TFound> found;
    for (const TDeviceInput *input : candidates.Records()) {
        const int type = DeviceTypeOf(*input);
        // A lithium system's block readings have no variations.
        if (lithium && (type == BlockVoltageVariationType || type == PostTemperatureVariationType))
            continue;
        // Without a level filter, a type may occur at several levels. It still gets a single
        // entry, which keeps the level of its first input.
        if (!ofString(*input) || (deviceLevel != AnyLevel && input->GetDeviceLevel() != deviceLevel))
            continue;
        const auto at = std::ranges::find(found, type, &TFound::Type);
        if (at == found.end())
            found.push_back({type, input->GetDeviceLevel(), 1});
        else
            ++at->Count;
    }

    for (const TFound &each : found) {
        TSupportedMeasurementType &record = *types.Add();
        const TItemUpdate bracket(record, false);
        record.SetSupportedMeasurementTypeID(each.Type);
        record.SetDeviceType(each.Type);
        record.SetDeviceLevel(each.Level);
        record.SetDeviceDisplayGroup(DeviceTypeToDisplayGroup(each.Type));
        record.SetDeviceCount(each.Count);
        // Holds the number asked for, so a record made for the whole site carries -2 and not the
        // number of a real string.
        record.SetDeviceString(stringNumber);
        record.SetDoesEventDownload(DoesEventDownload(each.Type));
        record.SetDoesTrendDownload(DoesTrendDownload(each.Type));
        record.SetDescription(GetName(each.Type));
        record.SetDescriptionShort(GetShortName(each.Type));
        record.SetDescriptionUnit(GetMeasurementUnit(each.Type));
        record.SetDescriptionSymbol(GetMeasurementSymbol(each.Type));
        record.SetIsGraphable(IsGraphable(each.Type));
        TIntegerList keys;
        TIntegerList channels;
        // Selects by string and type but not by level, unlike the count above. For a request
        // limited to one level, the ids, channels and flags cover the type's inputs at its other
        // levels too.
        for (const TDeviceInput *input : candidates.Records()) {
            if (!ofString(*input) || DeviceTypeOf(*input) != each.Type)
                continue;
            // The id and the block number of an input are added together, so equal places in the
            // two lists mean the same input.
            keys.Add(input->GetPrimaryKey());
            channels.Add(input->GetMBNum());
            AddLimitFlags(record, *input);
        }
        // Each text is cut to its own field's room, so the two may end at different places, and
        // DeviceCount may be larger than the number of entries in either. Readers must not take
        // the text's length for the count.
        if (channels.Count() > 0)
            record.SetDeviceChannels(WholeCommaText(channels, "DeviceChannels"));
        if (keys.Count() > 0)
            record.SetDeviceInputIds(WholeCommaText(keys, "DeviceInputIds"));
    }
    // Also removes records whose type is not in DisplayOrder, so a new device type has to be
    // entered there before it can appear.
    SortSupportedMeasurementTypes(types);
}

// Empties the list and fills it again in display order. Records of the same type keep their order
// among themselves, which is what keeps the strings in sequence.
void TVeltoServerEngine::SortSupportedMeasurementTypes(TSupportedMeasurementTypes &types)
{
    std::vector<std::unique_ptr<TItem>> taken;
    taken.reserve(static_cast<std::size_t>(types.Count()));
    // Records are taken from the end, so they arrive backwards; the reversal below restores the
    // order they had. From here on `taken` owns them.
    while (!types.IsEmpty())
        taken.push_back(types.Extract(types.GetItem(types.Count() - 1)));
    std::ranges::reverse(taken);

    const TListUpdate update(types);
    // One pass over the records for each place in DisplayOrder. Types 11, 3 and 4 come out as 3,
    // 4, 11 with the indexes 0, 1 and 2.
    for (std::size_t position = 0; position < DisplayOrder.size(); ++position)
        for (std::unique_ptr<TItem> &record : taken) {
            auto *type = static_cast<TSupportedMeasurementType *>(record.get());
            // A record already put back leaves a null pointer in `taken`, which must be passed
            // over in the later rounds.
            if (type == nullptr || type->GetDeviceType() != DisplayOrder[position])
                continue;
            // The index is the place in DisplayOrder, not the place in the list, so gaps are
            // normal: if a list has only types 3 and 2, their indexes are 0 and 4.
            type->SetDeviceSortingIndex(static_cast<int>(position));
            types.InsertItem(std::move(record));
        }
    // What is left in `taken` is of types not shown, and goes.
}

// ---- R3300 tables and digital inputs ----

void TVeltoServerEngine::GetImpedanceLimitsTable(int r3300Id, TIntegerItems &items)
{
    TR3300Procedures::GetImpedanceTableLimits(r3300Id, items);
}

// Digital inputs are reached through each model's own procedures. The states go into the caller's
// list, which stays as it is for a controller of neither model.
void TVeltoServerEngine::GetInputsStatus(int r3300Id, TInputStates &states)
{
    switch (TCvR3300Mgr::Singleton().GetMonitorType(r3300Id)) {
    case R3300Model:
        TR3300Procedures::GetInputs(r3300Id, states);
        break;
    case R3302Model:
        TR3302Procedures::GetInputStates(r3300Id, states);
        break;
    default:
        break;
    }
}

void TVeltoServerEngine::GetInputConfigurations(int r3300Id, int, int, TInputConfigurations &configurations)
{
    switch (TCvR3300Mgr::Singleton().GetMonitorType(r3300Id)) {
    case R3300Model:
        GetR3300InputConfigurations(r3300Id, configurations);
        break;
    case R3302Model:
        TR3302Procedures::GetInputConfigurations(r3300Id, configurations);
        break;
    default:
        break;
    }
}

void TVeltoServerEngine::GetR3300InputConfigurations(int r3300Id, TInputConfigurations &configurations)
{
    // This is a second, finer test: the caller has established the model, while here the monitor
    // type reported by the R3300 procedures must be mtR3301. Other types add no configurations.
    if (TR3300Procedures::GetMonitorType(r3300Id) != mtR3301)
        return;
    TIntegerList units;
    TR3300Procedures::GetOnlineMonitors(r3300Id, units);
    constexpr int InputsPerUnit = 4;
    // Input numbers run on across the units, four to each, and follow from the unit's number
    // rather than its place in the list. Unit 2 has inputs 8 to 11 even if unit 1 is offline and
    // absent.
    for (int i = 0; i < units.Count(); ++i)
        for (int input = 0; input < InputsPerUnit; ++input)
            TR3300Procedures::GetInputConfiguration(r3300Id, units.Get(i) * InputsPerUnit + input, configurations);
}

// ---- limits update ----

void TVeltoServerEngine::AddUpdateLimitsJob(int r3300Id)
{
    // Puts the update on the common action queue instead of carrying it out in this call. The
    // controller's id travels in the same encoded form as the parameters for getting events, so
    // whatever handles this action must decode that form.
    AddActionToCommonQueue("ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE", false, EncodeActnGetEventsParams(r3300Id, false));
}
