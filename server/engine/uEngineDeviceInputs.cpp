// Engine operations on device inputs, answered from the device-input store
// or read from the database, and on the records that join inputs to
// strings, string groups and monoblock locations.
//
// Engine operations that bring a controller's stored device inputs in step
// with the controller's own configuration, and the small maintenance
// operations on a controller's inputs.
//
// The engine's build of a new R3300's site structure.

#include "server/engine/uEngineDeviceInputs.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uIntegerValuePair.h"
#include "KroShare/uKroLog.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/rules/uDeviceInputUtils.h"
#include "model/sites/uCvR3300.h"
#include "model/topology/uMonoblockAssetLocationJoin.h"
#include "model/topology/uMonoblockLocationDeviceInputJoin.h"
#include "model/topology/uMonoblockString.h"
#include "model/topology/uMonoblockStringDeviceInputJoin.h"
#include "model/topology/uMonoblockStringGroup.h"
#include "model/topology/uMonoblockStringGroupDeviceInputJoin.h"
#include "model/topology/uR3300DeviceInputJoin.h"
#include "model/topology/uR3300MBString.h"
#include "model/topology/uStringDetail.h"
#include "server/alarms/uR3300DeviceInputs.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/controllers/r3302/uR3302Procedures.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uCvVirtualSiteManagement.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uDeviceInputTypes.h"
#include "server/engine/uDeviceInputsUpgrader.h"
#include "server/engine/uMergeDeviceInputs.h"
#include "server/engine/uR3300VirtualSiteAdapter.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/engine/uVirtualSiteJoinManager.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <algorithm>
#include <set>

namespace server {

namespace {

// GetMonoblockRangeForString's start values: above any monoblock number,
// and below.
constexpr int NoLowestMonoblock = 1281;
constexpr int NoHighestMonoblock = 0;

// Loads each key with load(key) into the list, skipping a key that does not
// load: a join record or input removed meanwhile must not hide the others.
template <typename TLoad>
void LoadEachSkippingFailures(const TIntegerList &keys, TLoad load)
{
    for (int i = 0; i < keys.Count(); ++i) {
        try {
            load(keys.Get(i));
        } catch (const Exception &e) {
            KroLogExcept(e, "Load of key " + std::to_string(keys.Get(i)));
        }
    }
}

} // namespace

// ---- from the store ----

TDeviceInput *TEngineDeviceInputs::GetDeviceInputByID(int key, TItems &list)
{
    return FServices.DeviceInputs().GetDeviceInputById(key, list);
}

std::unique_ptr<TDeviceInput> TEngineDeviceInputs::GetDeviceInputByID(int key)
{
    return FServices.DeviceInputs().GetDeviceInputById(key);
}

void TEngineDeviceInputs::GetDeviceInputsForR3300(int r3300Id, TItems &list)
{
    FServices.DeviceInputs().GetDeviceInputsForR3300(r3300Id, list);
}

void TEngineDeviceInputs::GetDeviceInputsForR3300ByType(int r3300Id, int deviceType, TItems &list)
{
    FServices.DeviceInputs().GetDeviceInputsForMBStringTypes(r3300Id, -2, {deviceType}, list);
}

void TEngineDeviceInputs::GetDeviceInputsForMBString(int r3300Id, int stringNumber, TItems &list)
{
    FServices.DeviceInputs().GetDeviceInputsForMBString(r3300Id, stringNumber, list);
}

void TEngineDeviceInputs::GetAllDeviceInputsForMBString(int r3300Id, int stringNumber, TItems &list)
{
    FServices.DeviceInputs().GetDeviceInputsForMBString(r3300Id, stringNumber, list);
}

void TEngineDeviceInputs::GetDeviceInputsForMBString(int r3300Id, int stringNumber, TItems &list, int deviceType)
{
    FServices.DeviceInputs().GetDeviceInputsForMBStringTypes(r3300Id, stringNumber, {deviceType}, list);
}

void TEngineDeviceInputs::GetDeviceInputsForMBStringTypes(int r3300Id, int stringNumber, TItems &list,
                                                         const std::vector<int> &deviceTypes)
{
    FServices.DeviceInputs().GetDeviceInputsForMBStringTypes(r3300Id, stringNumber, deviceTypes, list);
}

void TEngineDeviceInputs::GetDeviceInputsForMBStrings(int r3300Id, const TIntegerList &stringNumbers, TItems &list)
{
    FServices.DeviceInputs().GetDeviceInputsForMBStrings(r3300Id, stringNumbers, list);
}

void TEngineDeviceInputs::GetStringDetails(int r3300Id, TStringDetails &details)
{
    FServices.DeviceInputs().GetStringDetails(r3300Id, details);
}

void TEngineDeviceInputs::GetStringsAndMonoblockForSite(int r3300Id, TIntegerList &stringNumbers,
                                                       TIntegerList &blockRanges)
{
    FServices.DeviceInputs().GetStringsAndMonoblockForSite(r3300Id, stringNumbers, blockRanges);
}

void TEngineDeviceInputs::GetShidDetails(int r3300Id, int scopeHierarchyId, int &stringNumber, int &monoblockNumber,
                                        std::string &deviceName)
{
    FServices.DeviceInputs().GetShidDetails(r3300Id, scopeHierarchyId, stringNumber, monoblockNumber, deviceName);
}

void TEngineDeviceInputs::SaveDeviceInput(TDeviceInput &input, bool rebuild)
{
    FServices.DeviceInputs().SaveDeviceInput(FOODB, input, rebuild);
}

void TEngineDeviceInputs::SaveDeviceInputs(TDeviceInputs &list)
{
    FServices.DeviceInputs().SaveDeviceInputs(FOODB, list);
}

int TEngineDeviceInputs::CountDeviceInputType(int r3300Id, int deviceType)
{
    TDeviceInputs inputs;
    FServices.DeviceInputs().GetDeviceInputsForMBStringTypes(r3300Id, -2, {deviceType}, inputs);
    return inputs.Count();
}

void TEngineDeviceInputs::GetStringDetails(int r3300Id, const TIntegerList &stringNumbers, TStringDetails &details)
{
    for (int i = 0; i < stringNumbers.Count(); ++i) {
        const int stringNumber = stringNumbers.Get(i);
        TDeviceInputs stringVoltages;
        TDeviceInputs blockVoltages;
        FServices.DeviceInputs().GetDeviceInputsForMBStringTypes(r3300Id, stringNumber, {StringVoltageType},
                                                                 stringVoltages);
        FServices.DeviceInputs().GetDeviceInputsForMBStringTypes(r3300Id, stringNumber, {BlockVoltageType},
                                                                 blockVoltages);
        TStringDetail &detail = *details.Add();
        if (!stringVoltages.IsEmpty()) {
            const TDeviceInput &input = *stringVoltages.GetItem(0);
            detail.SetMonitorId(r3300Id);
            detail.SetStringNumber(input.GetMBStringNum());
            detail.SetStringName(input.GetDeviceName());
        }
        detail.SetMonoblockCount(blockVoltages.Count());
        detail.EndUpdate();
    }
}

// ---- from the database ----

void TEngineDeviceInputs::GetDeviceInputsByID(const TIntegerList &keys, TDeviceInputs *list, bool fromDatabase)
{
    if (!list)
        throw EVeltoServerEngine("Owner of TDeviceInput must be assigned");
    if (!fromDatabase) {
        FServices.DeviceInputs().GetDeviceInputsById(keys, *list);
        return;
    }
    TOODBTransaction transaction(FOODB);
    for (int i = 0; i < keys.Count(); ++i)
        FOODB.GetDeviceInputByID(keys.Get(i), *list); // nothing for a key that does not load
}

void TEngineDeviceInputs::GetDeviceInputIDsForR3300(int r3300Id, TIntegerList &keys, bool fromDatabase)
{
    if (!fromDatabase) {
        FServices.DeviceInputs().GetDeviceInputIDsForR3300(r3300Id, keys);
        return;
    }
    TOODBTransaction transaction(FOODB);
    FOODB.GetDeviceInputIDsForR3300(r3300Id, keys);
}

void TEngineDeviceInputs::DeleteDeviceInputsForSite(int r3300Id)
{
    TDeviceInputs inputs;
    FServices.DeviceInputs().GetDeviceInputsForR3300(r3300Id, inputs);
    TOODBTransaction transaction(FOODB);
    for (TDeviceInput *input : inputs.Records())
        FOODB.DeleteDeviceInput(*input);
}

void TEngineDeviceInputs::GetDeviceInputIDsForStrings(int r3300Id, const TIntegerList &stringNumbers,
                                                     TIntegerList &keys)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetDeviceInputIDsForStrings(r3300Id, stringNumbers, keys);
}

int TEngineDeviceInputs::GetDeviceInputId(int r3300Id, int stringNumber, int monoblockNumber, int deviceType)
{
    TOODBTransaction transaction(FOODB);
    return FOODB.GetDeviceInputId(r3300Id, stringNumber, monoblockNumber, deviceType);
}

bool TEngineDeviceInputs::HasDeviceInputType(int r3300Id, int deviceType)
{
    const TItemClass inputClass = &TDeviceInput::StaticClass();
    TOODBTransaction transaction(FOODB);
    const std::string deviceTypeColumn = FOODB.GetFieldName(inputClass, "DeviceType");
    const TVariant count = FOODB.ExecuteQuery(
        "SELECT COUNT(" + deviceTypeColumn + ") FROM " + FOODB.GetTableName(inputClass) + " WHERE " +
            FOODB.GetFieldName(inputClass, "R3300ID") + " = :R3300ID AND " + deviceTypeColumn + " = :DEVICETYPE",
        {{"R3300ID", r3300Id}, {"DEVICETYPE", std::to_string(deviceType)}});
    return !count.IsEmpty() && count.AsInteger() > 0;
}

bool TEngineDeviceInputs::GetSiteImpedance(int r3300Id)
{
    return HasDeviceInputType(r3300Id, OhmicValueType);
}

bool TEngineDeviceInputs::GetSitePostTemperature(int r3300Id)
{
    return HasDeviceInputType(r3300Id, BlockTemperatureType);
}

void TEngineDeviceInputs::GetNumOfStrings(int r3300Id, TIntegerList &stringNumbers)
{
    TDeviceInputStringVoltages inputs;
    {
        TOODBTransaction transaction(FOODB);
        FOODB.GetMBStringForSite(r3300Id, inputs);
    }
    for (const TDeviceInputStringVoltage *input : inputs.Records())
        stringNumbers.Add(DecodeConnString(input->GetConnectionString()));
    std::set<std::string> distinct;
    for (int i = 0; i < stringNumbers.Count(); ++i)
        distinct.insert(std::to_string(stringNumbers.Get(i)));
    if (static_cast<int>(distinct.size()) == stringNumbers.Count())
        return;
    KroLog("TVeltoServerEngine.GetNumOfStrings duplicate strings found. List values=" +
               stringNumbers.GetCommaDelimited(),
           kltError);
    stringNumbers.Clear();
    for (const std::string &number : distinct)
        stringNumbers.Add(std::stoi(number));
}

void TEngineDeviceInputs::GetMonoblockRangeForString(int r3300Id, int stringNumber, int &lowest, int &highest)
{
    TDeviceInputs inputs;
    {
        TOODBTransaction transaction(FOODB);
        FOODB.GetMBDevicesForMBString(r3300Id, stringNumber, BlockVoltageType, inputs);
    }
    lowest = NoLowestMonoblock;
    highest = NoHighestMonoblock;
    for (const TDeviceInput *input : inputs.Records()) {
        const int monoblock = GetMBIndexFromConnString(input->GetConnectionString());
        lowest = std::min(lowest, monoblock);
        highest = std::max(highest, monoblock);
    }
}

void TEngineDeviceInputs::GetDeviceInputIDsByType(int r3300Id, int stringNumber, int deviceType, TIntegerList &keys)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetDeviceInputIDsByType(r3300Id, stringNumber, deviceType, keys);
}

int TEngineDeviceInputs::GetMBDeviceInputIDForMBNumber(int r3300Id, int stringNumber, int monoblockNumber,
                                                      int deviceType)
{
    TOODBTransaction transaction(FOODB);
    return FOODB.GetMBDeviceInputIDForMBNumber(r3300Id, stringNumber, monoblockNumber, deviceType);
}

void TEngineDeviceInputs::GetMBDeviceForMBNumber(int r3300Id, int stringNumber, int monoblockNumber, int deviceType,
                                                TDeviceInputs &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetMBDeviceForMBNumber(r3300Id, stringNumber, monoblockNumber, deviceType, list);
}

// ---- join records ----

namespace {

void RequireOwner(const TItems *list)
{
    if (!list)
        throw EVeltoServerEngine("Owner must be assigned");
}

} // namespace

void TEngineDeviceInputs::GetR3300DeviceInputJoinIDs(int r3300Id, TIntegerList &keys)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetR3300DeviceInputJoinIDs(r3300Id, keys);
}

void TEngineDeviceInputs::GetR3300DeviceInputJoinsByID(const TIntegerList &keys, TR3300DeviceInputJoins *list)
{
    RequireOwner(list);
    TOODBTransaction transaction(FOODB);
    LoadEachSkippingFailures(keys, [&](int key) { FOODB.GetR3300DeviceInputJoinByID(key, *list); });
}

void TEngineDeviceInputs::GetMonoblockAssetLocationJoinIDs(int r3300Id, TIntegerList &keys)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetMonoblockAssetLocationJoinIDs(r3300Id, keys);
}

void TEngineDeviceInputs::GetMonoblockAssetLocationJoinsByID(const TIntegerList &keys,
                                                            TMonoblockAssetLocationJoins *list)
{
    RequireOwner(list);
    TOODBTransaction transaction(FOODB);
    LoadEachSkippingFailures(keys, [&](int key) { FOODB.GetMonoblockAssetLocationJoinByID(key, *list); });
}

void TEngineDeviceInputs::GetMonoblockLocationDeviceInputJoinIDs(int r3300Id, TIntegerList &keys)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetMonoblockLocationDeviceInputJoinIDs(r3300Id, keys);
}

void TEngineDeviceInputs::GetMonoblockLocationDeviceInputJoinsByID(const TIntegerList &keys,
                                                                  TMonoblockLocationDeviceInputJoins *list)
{
    RequireOwner(list);
    TOODBTransaction transaction(FOODB);
    LoadEachSkippingFailures(keys, [&](int key) { FOODB.GetMonoblockLocationDeviceInputJoinByID(key, *list); });
}

void TEngineDeviceInputs::GetMonoblockStringDeviceInputJoinIDs(int r3300Id, TIntegerList &keys)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetMonoblockStringDeviceInputJoinIDs(r3300Id, keys);
}

void TEngineDeviceInputs::GetMonoblockStringDeviceInputJoinsByID(const TIntegerList &keys,
                                                                TMonoblockStringDeviceInputJoins *list)
{
    RequireOwner(list);
    TOODBTransaction transaction(FOODB);
    LoadEachSkippingFailures(keys, [&](int key) { FOODB.GetMonoblockStringDeviceInputJoinByID(key, *list); });
}

void TEngineDeviceInputs::GetMonoblockStringGroupDeviceInputJoinIDs(int r3300Id, TIntegerList &keys)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetMonoblockStringGroupDeviceInputJoinIDs(r3300Id, keys);
}

void TEngineDeviceInputs::GetMonoblockStringGroupDeviceInputJoinsByID(const TIntegerList &keys,
                                                                     TMonoblockStringGroupDeviceInputJoins *list)
{
    RequireOwner(list);
    TOODBTransaction transaction(FOODB);
    LoadEachSkippingFailures(keys,
                             [&](int key) { FOODB.GetMonoblockStringGroupDeviceInputJoinByID(key, *list); });
}

void TEngineDeviceInputs::GetMonoblockStringGroupIDs(int r3300Id, TIntegerList &keys)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetMonoblockStringGroupIDs(r3300Id, keys);
}

void TEngineDeviceInputs::GetMonoblockStringGroupsByID(const TIntegerList &keys, TMonoblockStringGroups *list)
{
    RequireOwner(list);
    TOODBTransaction transaction(FOODB);
    LoadEachSkippingFailures(keys, [&](int key) { FOODB.GetMonoblockStringGroupByID(key, *list); });
}

void TEngineDeviceInputs::GetMonoblockStringsByID(const TIntegerList &keys, TMonoblockStrings *list)
{
    RequireOwner(list);
    TOODBTransaction transaction(FOODB);
    LoadEachSkippingFailures(keys, [&](int key) { FOODB.GetMonoblockStringByID(key, *list); });
}

namespace {

constexpr int R3300Model = 1;
constexpr int R3302Model = 2;
constexpr int StringLevel = 2;
// Stored inputs are listed in this order when they are counted.
constexpr const char *InputOrder = "MBStringNum,MBNum,DeviceType";

} // namespace

void TEngineDeviceInputs::SynchVeltoToMonitor(int r3300Id, bool apply, TIntegerValuePairs &newCounts,
                                             TIntegerValuePairs &storedCounts)
{
    switch (FServices.Controllers().GetMonitorType(r3300Id)) {
    case R3300Model:
        SynchVeltoToR3300(r3300Id, apply, newCounts, storedCounts);
        break;
    case R3302Model:
        SynchVeltoToR3302(r3300Id, apply, newCounts, storedCounts);
        break;
    default:
        break;
    }
}

void TEngineDeviceInputs::SynchVeltoToR3300(int r3300Id, bool apply, TIntegerValuePairs &newCounts,
                                           TIntegerValuePairs &storedCounts)
{
    std::unique_ptr<TCvR3300> r3300;
    {
        TOODBTransaction transaction(FOODB);
        r3300 = FOODB.GetR3300(r3300Id);
    }
    TR3300MBStringList strings;
    TR3300Procedures::GetConfiguredStrings(FServices, r3300Id, strings);
    TDeviceInputs controllerInputs;
    CreateDevicesForR3300(FServices, *r3300, strings, controllerInputs);
    TDeviceInputs storedInputs;
    GetDeviceInputsForR3300(r3300Id, storedInputs);

    std::vector<std::string> log;
    TDeviceInputs merged;
    TMergeDeviceInputs::MergeR3300DeviceInputs(controllerInputs, storedInputs, log, merged);
    for (const std::string &line : log)
        KroLog(line, kltNormal);
    storedInputs.SetSortFields(InputOrder);
    storedInputs.Sort();
    CountDeviceInputTypes(storedInputs, storedCounts);
    CountDeviceInputTypes(merged, newCounts);
    for (const std::string &line : log)
        KroLog("[SynchVeltoToR3300]" + line, kltNormal);

    if (!apply)
        return;
    TDeviceInputsUpgrader::UpgradeDeviceInputs(merged, true);
    SaveDeviceInputs(merged);
    for (const TR3300MBString *string : strings.Records())
        FEngine.Commands().ForceSiteMemoryDownloadForConnectionStrings(r3300Id, string->GetNumber());
}

void TEngineDeviceInputs::SynchVeltoToR3302(int r3300Id, bool apply, TIntegerValuePairs &newCounts,
                                           TIntegerValuePairs &storedCounts)
{
    TDeviceInputs storedInputs;
    GetDeviceInputsForR3300(r3300Id, storedInputs);
    TDeviceInputs controllerInputs;
    TR3302Identity identity;
    TR3302Procedures::GetConfiguration(FServices, r3300Id, &controllerInputs, nullptr, nullptr, identity);

    // The controller's descriptive fields follow its configuration even in a
    // preview.
    {
        TOODBTransaction transaction(FOODB);
        const std::unique_ptr<TCvR3300> r3300 = FOODB.GetR3300(r3300Id);
        {
            TItemUpdate bracket(*r3300);
            r3300->SetSiteName(identity.Sitename);
            r3300->SetSoftwareVersion(identity.SoftwareVersion);
            r3300->SetHardwareVersion(identity.HardwareVersion);
            r3300->SetTimeZone(identity.Timezone);
            r3300->SetReadingStatusEnabled(!identity.SupportsAlarmWS);
        }
        FEngine.Sites().SaveR3300Raw(*r3300, true);
    }

    TDeviceInputs merged;
    TMergeDeviceInputs::MergeControllerDeviceInputs(controllerInputs, storedInputs, merged);
    storedInputs.SetSortFields(InputOrder);
    storedInputs.Sort();
    CountDeviceInputTypes(storedInputs, storedCounts);
    CountDeviceInputTypes(merged, newCounts);
    if (apply)
        SaveDeviceInputs(merged);
}

void TEngineDeviceInputs::CountDeviceInputTypes(const TDeviceInputs &inputs, TIntegerValuePairs &pairs)
{
    for (const TDeviceInput *input : inputs.Records()) {
        const int code = DeviceTypeCode(*input);
        TIntegerValuePair *pair = nullptr;
        for (TIntegerValuePair *candidate : pairs.Records())
            if (candidate->GetIntegerValuePairID() == code) {
                pair = candidate;
                break;
            }
        if (!pair) {
            pair = pairs.Add();
            pair->SetIntegerValuePairID(code);
            pair->SetValue(0);
            pair->EndUpdate();
        }
        pair->SetValue(pair->GetValue() + 1);
    }
}

bool TEngineDeviceInputs::IsDeviceInputsUpgraded(int r3300Id)
{
    TDeviceInputs stringVoltages;
    GetDeviceInputsForR3300ByType(r3300Id, StringVoltageType, stringVoltages);
    for (const TDeviceInput *input : stringVoltages.Records())
        if (input->GetDeviceLevel() != StringLevel)
            return false;
    return true;
}

void TEngineDeviceInputs::UpgradeDeviceInputs(int r3300Id)
{
    TDeviceInputs inputs;
    GetDeviceInputsForR3300(r3300Id, inputs);
    TDeviceInputsUpgrader::UpgradeDeviceInputs(inputs, true);
    SaveDeviceInputs(inputs);
}

void TEngineDeviceInputs::ResetConnectionStrings(int r3300Id)
{
    TDeviceInputs inputs;
    GetDeviceInputsForR3300(r3300Id, inputs);
    const bool logMapping = FServices.Settings().Log.LogMapping.load();
    for (TDeviceInput *input : inputs.Records()) {
        const std::string connection = EncodeMBConnString(input->GetMBStringNum(), input->GetMBNum());
        if (logMapping)
            KroLog("Reset Connection String:" + std::to_string(input->GetDeviceInputID()) + "=" +
                       input->GetConnectionString() + ">" + connection,
                   kltDebug);
        TItemUpdate bracket(*input);
        input->SetConnectionString(connection);
    }
    SaveDeviceInputs(inputs);
}

void TEngineDeviceInputs::RefetchDeviceInputs(TDeviceInputs &inputs)
{
    TIntegerList keys;
    for (const TDeviceInput *input : inputs.Records())
        keys.Add(input->GetDeviceInputID());
    inputs.Clear();
    FServices.DeviceInputs().GetDeviceInputsById(keys, inputs);
}

void TEngineDeviceInputs::BuildSiteForR3300(int r3300Id)
{
    try {
        std::unique_ptr<TCvR3300> r3300;
        TCvVirtualSiteManagement siteMgr(FServices);
        {
            TOODBTransaction transaction(FOODB);
            r3300 = FOODB.GetR3300(r3300Id);
            siteMgr.SetOODB(FOODB);
            siteMgr.SetR3300(*r3300);
        }
        if (!siteMgr.StringGroups().IsEmpty())
            throw EVeltoServerEngine("System: " + r3300->GetSiteName() + " already configured ");
        TVirtualSiteJoinManagerServer joinMgr(FEngine);
        joinMgr.SetR3300ID(r3300Id);
        TR3300VirtualSiteAdapter(siteMgr).Build();
    } catch (const std::exception &e) {
        Log(r3300Id, std::string("Unable to add system to database. Exception=") + e.what(), ltError);
        throw;
    }
}

} // namespace server
