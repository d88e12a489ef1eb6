/*
 * Turns a configuration document into device inputs, strings, string details and battery settings,
 * and keeps the system's identity in plain fields. Parse runs the steps in order: the InputKinds
 * table decides which measurement types become device inputs, and the list of those inputs is the
 * state the later steps share. System inputs for lithium are derived from that list, descriptions
 * are then replaced over the whole of it, and the strings are worked out from it at the end. A
 * failure in any step raises and leaves the records made up to then.
 */
#include "server/controllers/r3302/uJSONToConfiguration.h"

#include "KroShare/uKroStrings.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputAmbientToBlockTemp.h"
#include "model/inputs/uDeviceInputChargePeriod.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputCurrentRipple.h"
#include "model/inputs/uDeviceInputDischargePeriod.h"
#include "model/inputs/uDeviceInputHumidity.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputImpedanceVariation.h"
#include "model/inputs/uDeviceInputLithiumCellBalancing.h"
#include "model/inputs/uDeviceInputLithiumDiodeTemperature.h"
#include "model/inputs/uDeviceInputLithiumFuse.h"
#include "model/inputs/uDeviceInputLithiumMCCB.h"
#include "model/inputs/uDeviceInputLithiumMaxCellTemperature1.h"
#include "model/inputs/uDeviceInputLithiumMaxCellTemperature1Location.h"
#include "model/inputs/uDeviceInputLithiumMaxCellTemperature2.h"
#include "model/inputs/uDeviceInputLithiumMaxCellTemperature2Location.h"
#include "model/inputs/uDeviceInputLithiumMaxCellVoltage1.h"
#include "model/inputs/uDeviceInputLithiumMaxCellVoltage2.h"
#include "model/inputs/uDeviceInputLithiumMaxCellVoltage2Location.h"
#include "model/inputs/uDeviceInputLithiumMaxcellVoltage1Location.h"
#include "model/inputs/uDeviceInputLithiumMinCellTemperature1.h"
#include "model/inputs/uDeviceInputLithiumMinCellTemperature1Location.h"
#include "model/inputs/uDeviceInputLithiumMinCellTemperature2.h"
#include "model/inputs/uDeviceInputLithiumMinCellTemperature2Location.h"
#include "model/inputs/uDeviceInputLithiumMinCellVoltage1.h"
#include "model/inputs/uDeviceInputLithiumMinCellVoltage1Location.h"
#include "model/inputs/uDeviceInputLithiumMinCellVoltage2.h"
#include "model/inputs/uDeviceInputLithiumMinCellVoltage2Location.h"
#include "model/inputs/uDeviceInputLithiumModuleSumVoltage.h"
#include "model/inputs/uDeviceInputLithiumModuleTempVariation.h"
#include "model/inputs/uDeviceInputLithiumModuleVoltage.h"
#include "model/inputs/uDeviceInputLithiumModuleVoltageSenseDiff.h"
#include "model/inputs/uDeviceInputLithiumModuleVoltageVariation.h"
#include "model/inputs/uDeviceInputLithiumRackMode.h"
#include "model/inputs/uDeviceInputLithiumStateOfCharge.h"
#include "model/inputs/uDeviceInputLithiumStateOfHealth.h"
#include "model/inputs/uDeviceInputLithiumStringVoltageSenseDiff.h"
#include "model/inputs/uDeviceInputLithiumSumVoltage.h"
#include "model/inputs/uDeviceInputLithiumSystemCurrent.h"
#include "model/inputs/uDeviceInputLithiumSystemMaxCellTemperature.h"
#include "model/inputs/uDeviceInputLithiumSystemMaxCellVoltage.h"
#include "model/inputs/uDeviceInputLithiumSystemMinCellTemperature.h"
#include "model/inputs/uDeviceInputLithiumSystemMinCellVoltage.h"
#include "model/inputs/uDeviceInputLithiumSystemStateOfCharge.h"
#include "model/inputs/uDeviceInputLithiumSystemStateOfHealth.h"
#include "model/inputs/uDeviceInputLithiumSystemVoltage.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMBPostTempVariation.h"
#include "model/inputs/uDeviceInputMBVoltageRipple.h"
#include "model/inputs/uDeviceInputMedianAmbientTemp.h"
#include "model/inputs/uDeviceInputMedianBlockTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputMonoblockVoltageVariation.h"
#include "model/inputs/uDeviceInputOhmicBaseline.h"
#include "model/inputs/uDeviceInputOhmicRise.h"
#include "model/inputs/uDeviceInputOhmicVariation.h"
#include "model/inputs/uDeviceInputSensorFETTemperature.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/inputs/uDeviceInputStringVoltageVariation.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/rules/uDeviceInputUtils.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/controllers/r3302/uJSONUtils.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace server {

namespace {

using json = nlohmann::json;

// Single-precision form of the no-value marker, for the setters below that are given a float.
constexpr float NotSet = static_cast<float>(NoMeasurementValue);

// The lithium module voltage, whose presence brings the system inputs.
constexpr int R3302ModuleVoltage = 140;
// An input of this type also yields a string detail, see ConvertDeviceInputsToStrings.
constexpr int R3302StringVoltage = 7;
// The eight system inputs: R3302 types 69 to 76 with the device types 80 to
// 87, placed at string 0, monoblock 0 under this scope id.
constexpr int LithiumSystemInputs = 8;
// Both number ranges run in step, so one offset k serves for the pair: k = 3 gives R3302 type 72
// and device type 83.
constexpr int FirstLithiumSystemType = 69;
constexpr int FirstLithiumSystemDeviceType = 80;
constexpr int LithiumSystemScopeId = 8;

// One row of the table below. Class holds the address of StaticClass, not its result, so the table
// can be a compile-time constant and the class info is fetched only when a row is used.
struct TInputKind {
    int Type;
    // Level 1 is used for the system inputs, and level 2 makes ConvertDeviceInputsToStrings create
    // a string. Inputs of levels 3 and 4 create no string by themselves.
    int Level;
    const TItemClassInfo &(*Class)();
};

// The device-input class and level of each R3302 measurement type.
constexpr TInputKind InputKinds[] = {
    {1, 3, &TDeviceInputMonoblockVoltage::StaticClass},
    {2, 3, &TDeviceInputMBVoltageRipple::StaticClass},
    {3, 3, &TDeviceInputMBPostTemp::StaticClass},
    {4, 2, &TDeviceInputCurrent::StaticClass},
    {5, 3, &TDeviceInputImpedance::StaticClass},
    {6, 3, &TDeviceInputSensorFETTemperature::StaticClass},
    {7, 2, &TDeviceInputStringVoltage::StaticClass},
    {9, 3, &TDeviceInputOhmicBaseline::StaticClass},
    {17, 2, &TDeviceInputMonoblockVoltageVariation::StaticClass},
    {20, 2, &TDeviceInputMBPostTempVariation::StaticClass},
    {21, 2, &TDeviceInputDischargePeriod::StaticClass},
    {22, 2, &TDeviceInputAmbientTemperature::StaticClass},
    {23, 2, &TDeviceInputStringVoltageVariation::StaticClass},
    {24, 2, &TDeviceInputHumidity::StaticClass},
    {26, 2, &TDeviceInputCurrentRipple::StaticClass},
    {28, 3, &TDeviceInputOhmicRise::StaticClass},
    {32, 2, &TDeviceInputImpedanceVariation::StaticClass},
    {34, 2, &TDeviceInputMedianAmbientTemp::StaticClass},
    {35, 2, &TDeviceInputMedianBlockTemp::StaticClass},
    {36, 2, &TDeviceInputAmbientToBlockTemp::StaticClass},
    {41, 2, &TDeviceInputOhmicVariation::StaticClass},
    {44, 2, &TDeviceInputChargePeriod::StaticClass},
    {63, 4, &TDeviceInputLithiumCellBalancing::StaticClass},
    {64, 4, &TDeviceInputLithiumSumVoltage::StaticClass},
    {65, 2, &TDeviceInputLithiumRackMode::StaticClass},
    {66, 2, &TDeviceInputLithiumStateOfCharge::StaticClass},
    {67, 2, &TDeviceInputLithiumStateOfHealth::StaticClass},
    {68, 2, &TDeviceInputLithiumDiodeTemperature::StaticClass},
    {69, 1, &TDeviceInputLithiumSystemVoltage::StaticClass},
    {70, 1, &TDeviceInputLithiumSystemCurrent::StaticClass},
    {71, 1, &TDeviceInputLithiumSystemStateOfCharge::StaticClass},
    {72, 1, &TDeviceInputLithiumSystemStateOfHealth::StaticClass},
    {73, 1, &TDeviceInputLithiumSystemMaxCellVoltage::StaticClass},
    {74, 1, &TDeviceInputLithiumSystemMinCellVoltage::StaticClass},
    {75, 1, &TDeviceInputLithiumSystemMaxCellTemperature::StaticClass},
    {76, 1, &TDeviceInputLithiumSystemMinCellTemperature::StaticClass},
    {77, 2, &TDeviceInputLithiumMCCB::StaticClass},
    {78, 2, &TDeviceInputLithiumFuse::StaticClass},
    {79, 2, &TDeviceInputLithiumMaxCellVoltage1::StaticClass},
    {80, 2, &TDeviceInputLithiumMaxcellVoltage1Location::StaticClass},
    {81, 2, &TDeviceInputLithiumMaxCellVoltage2::StaticClass},
    {82, 2, &TDeviceInputLithiumMaxCellVoltage2Location::StaticClass},
    {83, 2, &TDeviceInputLithiumMinCellVoltage1::StaticClass},
    {84, 2, &TDeviceInputLithiumMinCellVoltage1Location::StaticClass},
    {85, 2, &TDeviceInputLithiumMinCellVoltage2::StaticClass},
    {86, 2, &TDeviceInputLithiumMinCellVoltage2Location::StaticClass},
    {87, 2, &TDeviceInputLithiumMaxCellTemperature1::StaticClass},
    {88, 2, &TDeviceInputLithiumMaxCellTemperature1Location::StaticClass},
    {89, 2, &TDeviceInputLithiumMaxCellTemperature2::StaticClass},
    {90, 2, &TDeviceInputLithiumMaxCellTemperature2Location::StaticClass},
    {91, 2, &TDeviceInputLithiumMinCellTemperature1::StaticClass},
    {92, 2, &TDeviceInputLithiumMinCellTemperature1Location::StaticClass},
    {93, 2, &TDeviceInputLithiumMinCellTemperature2::StaticClass},
    {94, 2, &TDeviceInputLithiumMinCellTemperature2Location::StaticClass},
    {140, 4, &TDeviceInputLithiumModuleVoltage::StaticClass},
    {141, 2, &TDeviceInputLithiumStringVoltageSenseDiff::StaticClass},
    {142, 4, &TDeviceInputLithiumModuleVoltageSenseDiff::StaticClass},
    {160, 4, &TDeviceInputLithiumModuleVoltageVariation::StaticClass},
    {161, 4, &TDeviceInputLithiumModuleTempVariation::StaticClass},
    {162, 4, &TDeviceInputLithiumModuleSumVoltage::StaticClass},
};

// Linear search, so the rows need no particular order, but a type listed twice would be served by
// its first row. Null means the type has no row, as with 8. The result points into the static
// table and stays valid.
const TInputKind *FindInputKind(int type)
{
    const auto found = std::find_if(std::begin(InputKinds), std::end(InputKinds),
                                    [type](const TInputKind &kind) { return kind.Type == type; });
    return found == std::end(InputKinds) ? nullptr : found;
}

// An optional text member: its string, or `absent` when it is missing or
// null.
std::string OptionalString(const json &object, std::string_view name, std::string_view absent)
{
    // Null and missing are treated alike here, while a present member of another type still raises
    // in StringMember.
    if (!TJSONUtils::CheckJSONFieldByName(&object, name))
        return std::string(absent);
    return TJSONUtils::StringMember(object, name);
}

} // namespace

// The three required members are fetched before any reading starts, so a document that lacks one
// of them fails with no record made. System info has to come before the lithium test, and the
// settings and inputs before the strings that combine them.
void TJSONToConfiguration::Parse()
{
    const json &document = Document();
    const json &items = TJSONUtils::ListMember(document, "scope_hierarchy_items");
    const json &systemInfo = TJSONUtils::ObjectMember(document, "system_info");
    const json &settings = TJSONUtils::ListMember(document, "string_settings");
    ReadSystemInfo(systemInfo);
    ReadStringSettings(settings);
    // Makes the device inputs that all the steps below work on.
    ReadScopeHierarchyItems(items);
    if (FIsLithium)
        CreateVirtualDeviceInputs();
    // The list may be missing, but a null one counts as present and fails. It is applied after the
    // system inputs are created so that they get their short names too.
    if (document.contains("measurement_types"))
        ApplyMeasurementTypeNames(TJSONUtils::ListMember(document, "measurement_types"));
    // Runs last because it needs the complete input list and the battery settings.
    ConvertDeviceInputsToStrings();
}

// Name, both versions and the timezone are required. Address, serial number and capabilities may
// be missing or null.
void TJSONToConfiguration::ReadSystemInfo(const json &systemInfo)
{
    FSitename = TJSONUtils::StringMember(systemInfo, "name");
    // The versions lose surrounding blanks, while the site name and timezone are kept as they are
    // read.
    FSoftwareVersion = std::string(Trim(TJSONUtils::StringMember(systemInfo, "software_version")));
    FHardwareVersion = std::string(Trim(TJSONUtils::StringMember(systemInfo, "hardware_version")));
    FTimezone = TJSONUtils::StringMember(systemInfo, "timezone");
    FIPAddress = OptionalString(systemInfo, "ip_address", "0.0.0.0");
    FSerialNumber = OptionalString(systemInfo, "serial_number", "N/A");
    // Reset first, because the flag is assigned below only when the document carries it; otherwise
    // a second Parse could keep an earlier value.
    FSupportsAlarmWS = false;
    // A missing or null "capabilities", or "ws_alarms" within it, leaves the flag false.
    if (TJSONUtils::CheckJSONFieldByName(&systemInfo, "capabilities")) {
        const json &capabilities = TJSONUtils::ObjectMember(systemInfo, "capabilities");
        if (TJSONUtils::CheckJSONFieldByName(&capabilities, "ws_alarms"))
            FSupportsAlarmWS = TJSONUtils::BooleanMember(capabilities, "ws_alarms");
    }
    // Null is not "absent" here: it fails like any other non-boolean.
    FIsLithium = systemInfo.contains("is_lithium") && TJSONUtils::BooleanMember(systemInfo, "is_lithium");
}

// Adds one record per entry. The members are read before Add, so a bad entry adds nothing itself,
// though the entries before it stay.
void TJSONToConfiguration::ReadStringSettings(const json &settings)
{
    for (const json &entry : settings) {
        const std::string blockType = TJSONUtils::StringMember(entry, "block_type");
        const float blockVoltage = TJSONUtils::SingleMember(entry, "block_voltage");
        const int scopeHierarchyId = TJSONUtils::IntegerMember(entry, "sh_id");
        TR3302BatteryInfo &info = *FBatteryInfoes.Add();
        // Throughout this code a bracket around a record just added is given false, while one
        // around a record changed later leaves that argument out.
        TItemUpdate bracket(info, false);
        // The scope id serves as record key as well as SHID. ConvertDeviceInputsToStrings looks
        // settings up by this key, and of two entries with the same id it uses the first.
        info.SetR3302BatteryInfoID(scopeHierarchyId);
        info.SetBlockType(blockType);
        info.SetBlockVoltage(blockVoltage);
        info.SetSHID(scopeHierarchyId);
    }
}

// Each item is one measurement point with a list of types, and each known type gives one input. An
// item with types [1, 5, 8] gives two inputs, since 8 has no row in InputKinds.
void TJSONToConfiguration::ReadScopeHierarchyItems(const json &items)
{
    for (const json &item : items) {
        const json &types = TJSONUtils::ListMember(item, "measurement_type_ids");
        // The point's own members are read before the loop over its types, so an item with a bad
        // one makes no inputs, and an item without types must still have them all.
        const int scopeHierarchyId = TJSONUtils::IntegerMember(item, "sh_id");
        const int monoblockNumber = TJSONUtils::IntegerMember(item, "monoblock");
        const int stringNumber = TJSONUtils::IntegerMember(item, "string");
        const std::string name = TJSONUtils::StringMember(item, "name");
        for (std::size_t i = 0; i < types.size(); ++i) {
            // The zero-based position is passed as the element's name, since a list element has no
            // member name. A bad element stops the parse after the inputs of the elements before
            // it were made.
            const int type = TJSONUtils::AsInteger(types[i], "element " + std::to_string(i));
            CreateDeviceInputForR3302MeasurementType(stringNumber, name, scopeHierarchyId, type, monoblockNumber);
        }
    }
}

void TJSONToConfiguration::CreateDeviceInputForR3302MeasurementType(int stringNumber, std::string_view name,
                                                                    int scopeHierarchyId, int type,
                                                                    int monoblockNumber)
{
    // Looked up before the limit is tested, so a type without a row is skipped even when the list
    // is full.
    const TInputKind *kind = FindInputKind(type);
    if (kind == nullptr)
        return;
    // Tested before Add, so the limit itself can be reached: with a maximum of 100000 the 100000th
    // input is made and the next one raises. The count covers the whole list, including inputs
    // left by an earlier Parse.
    if (FDeviceInputs.Count() >= FMaxDeviceInputs)
        throw EJSONError("The configuration holds more than " + std::to_string(FMaxDeviceInputs) +
                         " device inputs");
    // The R3300 number gives the display group and, as text, the device type. The R3302 number is
    // stored separately below.
    const int deviceType = ConvertR3302ToR3300MeasurementType(type);
    // The class info from the table selects the concrete class of the new record, which the casts
    // below rely on.
    TDeviceInput &input = *FDeviceInputs.Add(&kind->Class());
    TItemUpdate bracket(input, false);
    // Must come before the type-specific part: the breaker branch replaces some of these limits
    // and would otherwise be overwritten.
    SetDefaultDeviceInputLimits(input);
    // At most one branch runs. The first three mark as unset those values of their class that this
    // reader does not take from the document.
    if (auto *impedance = dynamic_cast<TDeviceInputImpedance *>(&input)) {
        impedance->SetBaseline(NotSet);
        // The percentage is a whole number, hence the marker cast to int instead of NotSet.
        impedance->SetLimitPercent(static_cast<int>(NoMeasurementValue));
        impedance->SetLimit(NotSet);
    } else if (auto *current = dynamic_cast<TDeviceInputCurrent *>(&input)) {
        current->SetDischargeThreshold(NoMeasurementValue);
    } else if (auto *voltage = dynamic_cast<TDeviceInputStringVoltage *>(&input)) {
        voltage->SetMBVariationLimit(NotSet);
    } else if (dynamic_cast<TDeviceInputLithiumMCCB *>(&input) != nullptr) {
        // A breaker reads 1 closed and 0 open: an open one is an alarm in
        // every state.
        input.SetIdleLimitLow(0.5f);
        // The value lies midway between the two readings: 0 is below it and 1 is above it.
        input.SetFloatLimitLow(0.5f);
        input.SetDchgLimitLow(0.5f);
        input.SetChgLimitLow(0.5f);
    }
    // The level comes from the table row, not from the document.
    input.SetDeviceLevel(kind->Level);
    input.SetR3300ID(R3300ID());
    input.SetMBStringNum(stringNumber);
    input.SetMBNum(monoblockNumber);
    input.SetDeviceDisplayGroup(DeviceTypeToDisplayGroup(deviceType));
    input.SetDeviceType(std::to_string(deviceType));
    // Only string and monoblock locate the input; the four remaining arguments are zero.
    input.SetConnectionString(EncodeMBConnStringWithLocation(stringNumber, monoblockNumber, 0, 0, 0, 0));
    input.SetScopeHierarchyId(scopeHierarchyId);
    // The R3302 type is what the later steps match on: 140 for system inputs, 7 for string
    // details, and the ids of the short names.
    input.SetMeasurementTypeId(type);
    input.SetDeviceName(std::string(name));
    // A provisional text, replaced by ApplyMeasurementTypeNames when the document names this type.
    input.SetDeviceDescription(DescribeR3302MeasurementType(type));
}

// One set of system inputs per controller, at string 0, monoblock 0: a
// controller that already has them (from the document itself or an earlier
// parse) gets none of those it has.
void TJSONToConfiguration::CreateVirtualDeviceInputs()
{
    // The controllers already handled, so that only the first module voltage input of each is
    // used.
    std::set<int> done;
    // Taken before the loop, which appends to the same list; the new inputs are therefore not
    // visited.
    const int count = FDeviceInputs.Count();
    for (int i = 0; i < count; ++i) {
        // The reference is still read after the Add calls below, so adding must not move existing
        // records.
        const TDeviceInput &module = *FDeviceInputs.GetItem(i);
        // The order of the two tests matters: a controller is entered in the set only by a module
        // voltage input. Entered for any other type, it would be marked as done before its first
        // module was seen.
        if (module.GetMeasurementTypeId() != R3302ModuleVoltage || !done.insert(module.GetR3300ID()).second)
            continue;
        for (int k = 0; k < LithiumSystemInputs; ++k) {
            const int deviceType = FirstLithiumSystemDeviceType + k;
            // Tested for each type separately, so a partial set is completed: if device type 80 is
            // already there, the remaining seven are added.
            if (FindDeviceInputByType(FDeviceInputs, module.GetR3300ID(), 0, 0, deviceType) != nullptr)
                continue;
            const int type = FirstLithiumSystemType + k;
            // The lookup result is used without a null test, so InputKinds must keep a row for
            // every type from 69 to 76.
            TDeviceInput &input = *FDeviceInputs.Add(&FindInputKind(type)->Class());
            TItemUpdate bracket(input, false);
            SetDefaultDeviceInputLimits(input);
            input.SetR3300ID(module.GetR3300ID());
            input.SetMBStringNum(0);
            input.SetMBNum(0);
            // Display group here and device name below are copied from the module that brought the
            // system inputs about.
            input.SetDeviceDisplayGroup(module.GetDeviceDisplayGroup());
            // Agrees with the level of rows 69 to 76, and keeps these inputs from creating a
            // string 0.
            input.SetDeviceLevel(1);
            input.SetConnectionString(EncodeMBConnStringWithLocation(0, 0, 0, 0, 0, 0));
            input.SetDeviceType(std::to_string(deviceType));
            input.SetScopeHierarchyId(LithiumSystemScopeId);
            input.SetMeasurementTypeId(type);
            input.SetDeviceName(module.GetDeviceName());
            input.SetDeviceDescription(DescribeR3302MeasurementType(type));
        }
    }
}

void TJSONToConfiguration::ApplyMeasurementTypeNames(const json &types)
{
    // Read every entry first, then name the inputs in one pass; a later
    // entry for the same id wins, as it would applied in order.
    std::map<int, std::string> names;
    // Since all entries are read before the first change, a bad entry raises with every
    // description still as it was.
    for (const json &entry : types) {
        const int id = TJSONUtils::IntegerMember(entry, "id");
        names[id] = TJSONUtils::StringMember(entry, "short_name");
    }
    // Matching is by R3302 type alone, so one entry names the inputs of that type at every string
    // and monoblock.
    for (TDeviceInput *input : FDeviceInputs.Records()) {
        const auto found = names.find(input->GetMeasurementTypeId());
        // An input whose type is not named keeps its description, and no update is opened for it.
        if (found != names.end()) {
            TItemUpdate bracket(*input);
            input->SetDeviceDescription(found->second);
        }
    }
}

// Works in two phases: a pass over the inputs collects string numbers, monoblocks and scope ids,
// then details and strings are filled from these. Each Parse handles the whole input list and
// appends its strings and details to those already there.
void TJSONToConfiguration::ConvertDeviceInputsToStrings()
{
    // One pass over the inputs gathers what each string needs, so that a
    // document of many strings costs no more than one of few.
    std::vector<int> stringNumbers;
    // Filters repeats while the vector keeps the order of first appearance: inputs on strings 2,
    // 1, 2 give the strings 2, 1.
    std::set<int> seen;
    // A sorted set per string gives the first, the last and the number of distinct monoblocks at
    // once: 3, 1, 3, 2 gives 1, 3 and a count of 3.
    std::map<int, std::set<int>> monoblocks;
    std::map<int, int> stringScopeIds; // the last string-level input of this controller
    for (const TDeviceInput *input : FDeviceInputs.Records()) {
        const int stringNumber = input->GetMBStringNum();
        // Only an input of level 2 brings a string into being; a string number seen only on
        // monoblock inputs gets no record.
        if (input->GetDeviceLevel() == 2) {
            if (seen.insert(stringNumber).second)
                stringNumbers.push_back(stringNumber);
            // One detail per string voltage input, without a test for repeats. Its monoblock count
            // has to wait, since inputs further on may still add monoblocks.
            if (input->GetMeasurementTypeId() == R3302StringVoltage) {
                TStringDetail &detail = *FStringDetails.Add();
                TItemUpdate bracket(detail, false);
                detail.SetMonitorId(R3300ID());
                detail.SetStringNumber(stringNumber);
                detail.SetStringName(input->GetDeviceName());
            }
        }
        // Monoblock 0 stands for no single block, so it is left out of the range and the count.
        // Inputs of every level are counted.
        if (input->GetMBNum() > 0)
            monoblocks[stringNumber].insert(input->GetMBNum());
        // Selected by monoblock number 0, not by level. Each later match overwrites the one before
        // it.
        if (input->GetR3300ID() == R3300ID() && input->GetMBNum() == 0)
            stringScopeIds[stringNumber] = input->GetScopeHierarchyId();
    }

    // The emplace below leaves an existing key alone, which is what makes the first setting win.
    // The pointers refer to records owned by FBatteryInfoes.
    std::map<int, const TR3302BatteryInfo *> settings; // the first setting of each key
    for (const TR3302BatteryInfo *info : FBatteryInfoes.Records())
        settings.emplace(info->GetR3302BatteryInfoID(), info);

    // Every detail belongs to a string of the walk.
    for (TStringDetail *detail : FStringDetails.Records()) {
        TItemUpdate bracket(*detail);
        // Indexing the map creates an empty set for a string without monoblocks, which gives a
        // count of 0.
        detail->SetMonoblockCount(static_cast<int>(monoblocks[detail->GetStringNumber()].size()));
    }

    for (const int stringNumber : stringNumbers) {
        const std::set<int> &blocks = monoblocks[stringNumber];
        TR3300MBString &string = *FStrings.Add();
        TItemUpdate bracket(string, false);
        string.SetR3300MBStringID(stringNumber);
        string.SetNumber(stringNumber);
        // The test for empty is needed because an empty set has no first or last element to read;
        // -1 in both fields marks a string without monoblocks.
        string.SetMBFirst(blocks.empty() ? -1 : *blocks.begin());
        string.SetMBLast(blocks.empty() ? -1 : *blocks.rbegin());
        const auto scope = stringScopeIds.find(stringNumber);
        // A string without a scope id is looked up under key 0, which finds something only if a
        // setting has that id.
        const auto setting = settings.find(scope == stringScopeIds.end() ? 0 : scope->second);
        // Without a setting the cell type is left as the new record has it.
        if (setting != settings.end()) {
            // The block voltage becomes a whole cell type with halves going to the even neighbour:
            // 12.0 gives 12, 2.5 gives 2 and 3.5 gives 4. A voltage with no result raises, and the
            // strings added so far stay.
            const std::optional<int> cellType = TJSONUtils::RoundHalfEven(setting->second->GetBlockVoltage());
            if (!cellType)
                throw EJSONError("JSON member \"block_voltage\" is out of range");
            string.SetCellType(*cellType);
        }
    }
}

} // namespace server
