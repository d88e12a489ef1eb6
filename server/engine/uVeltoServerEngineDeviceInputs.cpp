// Engine operations on device inputs, answered from the device-input store
// or read from the database, and on the records that join inputs to
// strings, string groups and monoblock locations.

#include "server/engine/uVeltoServerEngine.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroLog.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/topology/uMonoblockAssetLocationJoin.h"
#include "model/topology/uMonoblockLocationDeviceInputJoin.h"
#include "model/topology/uMonoblockString.h"
#include "model/topology/uMonoblockStringDeviceInputJoin.h"
#include "model/topology/uMonoblockStringGroup.h"
#include "model/topology/uMonoblockStringGroupDeviceInputJoin.h"
#include "model/topology/uR3300DeviceInputJoin.h"
#include "model/topology/uStringDetail.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uDeviceInputTypes.h"
#include "server/engine/uVeltoServerOODB.h"

#include <algorithm>
#include <set>

namespace {

// GetMonoblockRangeForString's start values: above any monoblock number,
// and below.
constexpr int NoLowestMonoblock = 1281;
// Starting below any real number lets the first input raise it. If it is still 0 afterwards, the
// string had no block-voltage inputs.
constexpr int NoHighestMonoblock = 0;

// The one store of the process, shared by all engine objects. The methods that use it need no
// transaction of their own.
TDeviceInputControl &Store()
{
    return TDeviceInputControl::Singleton();
}

// Loads each key with load(key) into the list, skipping a key that does not
// load: a join record or input removed meanwhile must not hide the others.
template <typename TLoad>
void LoadEachSkippingFailures(const TIntegerList &keys, TLoad load)
{
    // With keys 4, 9 and 12, where 9 fails to load, the list receives 4 and 12 and the log names
    // 9. Only Exception and types derived from it are skipped; anything else ends the loop and
    // reaches the caller.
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

TDeviceInput *TVeltoServerEngine::GetDeviceInputByID(int key, TItems &list)
{
    // The result comes by way of the caller's list. The overload below returns a record that the
    // caller owns.
    return Store().GetDeviceInputById(key, list);
}

std::unique_ptr<TDeviceInput> TVeltoServerEngine::GetDeviceInputByID(int key)
{
    return Store().GetDeviceInputById(key);
}

void TVeltoServerEngine::GetDeviceInputsForR3300(int r3300Id, TItems &list)
{
    Store().GetDeviceInputsForR3300(r3300Id, list);
}

void TVeltoServerEngine::GetDeviceInputsForR3300ByType(int r3300Id, int deviceType, TItems &list)
{
    // The -2 stands in the place of a string number and means every string of the controller.
    Store().GetDeviceInputsForMBStringTypes(r3300Id, -2, {deviceType}, list);
}

void TVeltoServerEngine::GetDeviceInputsForMBString(int r3300Id, int stringNumber, TItems &list)
{
    Store().GetDeviceInputsForMBString(r3300Id, stringNumber, list);
}

void TVeltoServerEngine::GetAllDeviceInputsForMBString(int r3300Id, int stringNumber, TItems &list)
{
    // Makes the same store call as the three-argument GetDeviceInputsForMBString, so the two give
    // the same inputs, without a filter on the device type.
    Store().GetDeviceInputsForMBString(r3300Id, stringNumber, list);
}

void TVeltoServerEngine::GetDeviceInputsForMBString(int r3300Id, int stringNumber, TItems &list, int deviceType)
{
    // A single type is passed as a set of one, so this overload and
    // GetDeviceInputsForMBStringTypes share one lookup.
    Store().GetDeviceInputsForMBStringTypes(r3300Id, stringNumber, {deviceType}, list);
}

void TVeltoServerEngine::GetDeviceInputsForMBStringTypes(int r3300Id, int stringNumber, TItems &list,
                                                         const std::vector<int> &deviceTypes)
{
    Store().GetDeviceInputsForMBStringTypes(r3300Id, stringNumber, deviceTypes, list);
}

void TVeltoServerEngine::GetDeviceInputsForMBStrings(int r3300Id, const TIntegerList &stringNumbers, TItems &list)
{
    Store().GetDeviceInputsForMBStrings(r3300Id, stringNumbers, list);
}

void TVeltoServerEngine::GetStringDetails(int r3300Id, TStringDetails &details)
{
    Store().GetStringDetails(r3300Id, details);
}

void TVeltoServerEngine::GetStringsAndMonoblockForSite(int r3300Id, TIntegerList &stringNumbers,
                                                       TIntegerList &blockRanges)
{
    Store().GetStringsAndMonoblockForSite(r3300Id, stringNumbers, blockRanges);
}

void TVeltoServerEngine::GetShidDetails(int r3300Id, int scopeHierarchyId, int &stringNumber, int &monoblockNumber,
                                        std::string &deviceName)
{
    Store().GetShidDetails(r3300Id, scopeHierarchyId, stringNumber, monoblockNumber, deviceName);
}

void TVeltoServerEngine::SaveDeviceInput(TDeviceInput &input, bool rebuild)
{
    // The store does the saving and is handed this engine's database for it. Writing to the
    // database directly would leave the store to be reloaded, as CreateDeviceInputs does.
    Store().SaveDeviceInput(*FOODB, input, rebuild);
}

void TVeltoServerEngine::SaveDeviceInputs(TDeviceInputs &list)
{
    Store().SaveDeviceInputs(*FOODB, list);
}

int TVeltoServerEngine::CountDeviceInputType(int r3300Id, int deviceType)
{
    // Counts by collecting the matching inputs in a temporary list, so the figure is the store's.
    // HasDeviceInputType puts its question to the database instead.
    TDeviceInputs inputs;
    Store().GetDeviceInputsForMBStringTypes(r3300Id, -2, {deviceType}, inputs);
    return inputs.Count();
}

void TVeltoServerEngine::GetStringDetails(int r3300Id, const TIntegerList &stringNumbers, TStringDetails &details)
{
    // Each requested number adds one detail, in the order of the request. A number given twice is
    // answered twice, and one without inputs still gets its entry.
    for (int i = 0; i < stringNumbers.Count(); ++i) {
        const int stringNumber = stringNumbers.Get(i);
        TDeviceInputs stringVoltages;
        TDeviceInputs blockVoltages;
        Store().GetDeviceInputsForMBStringTypes(r3300Id, stringNumber, {StringVoltageType}, stringVoltages);
        Store().GetDeviceInputsForMBStringTypes(r3300Id, stringNumber, {BlockVoltageType}, blockVoltages);
        TStringDetail &detail = *details.Add();
        // Monitor id, string number and name come from the first string-voltage input. Without
        // such an input these three keep the values of a new detail, so a caller can't rely on the
        // string number being set.
        if (!stringVoltages.IsEmpty()) {
            const TDeviceInput &input = *stringVoltages.GetItem(0);
            detail.SetMonitorId(r3300Id);
            detail.SetStringNumber(input.GetMBStringNum());
            detail.SetStringName(input.GetDeviceName());
        }
        // Each monoblock counts through its block-voltage input: 24 such inputs give a count of
        // 24, and none gives 0.
        detail.SetMonoblockCount(blockVoltages.Count());
        // Closes the update on the added detail once all its fields are set.
        detail.EndUpdate();
    }
}

// ---- from the database ----

void TVeltoServerEngine::GetDeviceInputsByID(const TIntegerList &keys, TDeviceInputs *list, bool fromDatabase)
{
    // Checked first, before the source is chosen, because both branches dereference the list.
    if (!list)
        throw EVeltoServerEngine("Owner of TDeviceInput must be assigned");
    if (!fromDatabase) {
        Store().GetDeviceInputsById(keys, *list);
        return;
    }
    // One transaction covers all the keys. Since a key that does not load adds nothing, the list
    // may end up shorter than the keys and must not be matched to them by position.
    TOODBTransaction transaction(*FOODB);
    for (int i = 0; i < keys.Count(); ++i)
        FOODB->GetDeviceInputByID(keys.Get(i), *list); // nothing for a key that does not load
}

void TVeltoServerEngine::GetDeviceInputIDsForR3300(int r3300Id, TIntegerList &keys, bool fromDatabase)
{
    // The store answers unless the caller insists on the database. Both branches fill the caller's
    // list, and the store branch opens no transaction.
    if (!fromDatabase) {
        Store().GetDeviceInputIDsForR3300(r3300Id, keys);
        return;
    }
    TOODBTransaction transaction(*FOODB);
    FOODB->GetDeviceInputIDsForR3300(r3300Id, keys);
}

void TVeltoServerEngine::DeleteDeviceInputsForSite(int r3300Id)
{
    // The store supplies the inputs before the transaction opens. The deletions then share that
    // one transaction, so they are committed together.
    TDeviceInputs inputs;
    Store().GetDeviceInputsForR3300(r3300Id, inputs);
    TOODBTransaction transaction(*FOODB);
    for (TDeviceInput *input : inputs.Records())
        FOODB->DeleteDeviceInput(*input);
}

void TVeltoServerEngine::GetDeviceInputIDsForStrings(int r3300Id, const TIntegerList &stringNumbers,
                                                     TIntegerList &keys)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetDeviceInputIDsForStrings(r3300Id, stringNumbers, keys);
}

int TVeltoServerEngine::GetDeviceInputId(int r3300Id, int stringNumber, int monoblockNumber, int deviceType)
{
    TOODBTransaction transaction(*FOODB);
    return FOODB->GetDeviceInputId(r3300Id, stringNumber, monoblockNumber, deviceType);
}

bool TVeltoServerEngine::HasDeviceInputType(int r3300Id, int deviceType)
{
    // Table and column names come from the mapping of the class and not from literals, so the
    // query follows a change in the mapping. The values themselves are bound as parameters, the
    // device type as text.
    const TItemClass inputClass = &TDeviceInput::StaticClass();
    TOODBTransaction transaction(*FOODB);
    const std::string deviceTypeColumn = FOODB->GetFieldName(inputClass, "DeviceType");
    const TVariant count = FOODB->ExecuteQuery(
        "SELECT COUNT(" + deviceTypeColumn + ") FROM " + FOODB->GetTableName(inputClass) + " WHERE " +
            FOODB->GetFieldName(inputClass, "R3300ID") + " = :R3300ID AND " + deviceTypeColumn + " = :DEVICETYPE",
        {{"R3300ID", r3300Id}, {"DEVICETYPE", std::to_string(deviceType)}});
    // An empty result counts as "none", the same as a count of 0.
    return !count.IsEmpty() && count.AsInteger() > 0;
}

bool TVeltoServerEngine::GetSiteImpedance(int r3300Id)
{
    // A controller counts as measuring impedance as soon as one input of the ohmic type is stored
    // for it. No reading is looked at.
    return HasDeviceInputType(r3300Id, OhmicValueType);
}

bool TVeltoServerEngine::GetSitePostTemperature(int r3300Id)
{
    // Decided in the same way, from the presence of a block-temperature input.
    return HasDeviceInputType(r3300Id, BlockTemperatureType);
}

void TVeltoServerEngine::GetNumOfStrings(int r3300Id, TIntegerList &stringNumbers)
{
    TDeviceInputStringVoltages inputs;
    {
        // Only the query needs the transaction. The decoding and the check for duplicates run
        // after it has ended.
        TOODBTransaction transaction(*FOODB);
        FOODB->GetMBStringForSite(r3300Id, inputs);
    }
    // The numbers are appended to the caller's list, and the check below covers whatever it
    // already held. Pass an empty list to get the strings of this controller alone.
    for (const TDeviceInputStringVoltage *input : inputs.Records())
        stringNumbers.Add(DecodeConnString(input->GetConnectionString()));
    // The set holds the numbers as text, so it both removes duplicates and sorts by characters,
    // which matters for the order of the repaired list below.
    std::set<std::string> distinct;
    for (int i = 0; i < stringNumbers.Count(); ++i)
        distinct.insert(std::to_string(stringNumbers.Get(i)));
    // The usual case: as many distinct numbers as entries, so the list keeps the order in which
    // the database returned the inputs.
    if (static_cast<int>(distinct.size()) == stringNumbers.Count())
        return;
    // Logged before the list is cleared, so that the entry shows the duplicates.
    KroLog("TVeltoServerEngine.GetNumOfStrings duplicate strings found. List values=" +
               stringNumbers.GetCommaDelimited(),
           kltError);
    // Rebuilt from the set in text order: 2, 10, 2, 1 becomes 1, 10, 2. A caller that needs
    // numeric order has to sort the list itself.
    stringNumbers.Clear();
    for (const std::string &number : distinct)
        stringNumbers.Add(std::stoi(number));
}

void TVeltoServerEngine::GetMonoblockRangeForString(int r3300Id, int stringNumber, int &lowest, int &highest)
{
    TDeviceInputs inputs;
    {
        // Only block-voltage inputs are read, so a monoblock that has inputs of other types alone
        // does not widen the range.
        TOODBTransaction transaction(*FOODB);
        FOODB->GetMBDevicesForMBString(r3300Id, stringNumber, BlockVoltageType, inputs);
    }
    // Both results are set even when no input is found. Lowest is then 1281 and highest 0, and
    // lowest being above highest is how a caller recognises an empty string.
    lowest = NoLowestMonoblock;
    highest = NoHighestMonoblock;
    // Inputs may come in any order: indexes 5, 3 and 8 give lowest 3 and highest 8. Gaps between
    // them are not reported.
    for (const TDeviceInput *input : inputs.Records()) {
        const int monoblock = GetMBIndexFromConnString(input->GetConnectionString());
        lowest = std::min(lowest, monoblock);
        highest = std::max(highest, monoblock);
    }
}

void TVeltoServerEngine::GetDeviceInputIDsByType(int r3300Id, int stringNumber, int deviceType, TIntegerList &keys)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetDeviceInputIDsByType(r3300Id, stringNumber, deviceType, keys);
}

int TVeltoServerEngine::GetMBDeviceInputIDForMBNumber(int r3300Id, int stringNumber, int monoblockNumber,
                                                      int deviceType)
{
    // Returns only the key of the input. GetMBDeviceForMBNumber takes the same four criteria and
    // loads the records.
    TOODBTransaction transaction(*FOODB);
    return FOODB->GetMBDeviceInputIDForMBNumber(r3300Id, stringNumber, monoblockNumber, deviceType);
}

void TVeltoServerEngine::GetMBDeviceForMBNumber(int r3300Id, int stringNumber, int monoblockNumber, int deviceType,
                                                TDeviceInputs &list)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetMBDeviceForMBNumber(r3300Id, stringNumber, monoblockNumber, deviceType, list);
}

// ---- join records ----

namespace {

// Called before the transaction is opened. The load lambdas dereference the list, so a null has to
// be stopped here.
void RequireOwner(const TItems *list)
{
    if (!list)
        throw EVeltoServerEngine("Owner must be assigned");
}

} // namespace

void TVeltoServerEngine::GetR3300DeviceInputJoinIDs(int r3300Id, TIntegerList &keys)
{
    // First of two steps: the keys collected here are meant for GetR3300DeviceInputJoinsByID. A
    // join removed between the two calls is skipped there.
    TOODBTransaction transaction(*FOODB);
    FOODB->GetR3300DeviceInputJoinIDs(r3300Id, keys);
}

void TVeltoServerEngine::GetR3300DeviceInputJoinsByID(const TIntegerList &keys, TR3300DeviceInputJoins *list)
{
    RequireOwner(list);
    TOODBTransaction transaction(*FOODB);
    // Because failed keys are skipped, the list can be shorter than the keys. Identify the records
    // by their own key and not by their position.
    LoadEachSkippingFailures(keys, [&](int key) { FOODB->GetR3300DeviceInputJoinByID(key, *list); });
}

void TVeltoServerEngine::GetMonoblockAssetLocationJoinIDs(int r3300Id, TIntegerList &keys)
{
    // Same two steps for the joins of monoblock locations and assets: keys here, records by key
    // below.
    TOODBTransaction transaction(*FOODB);
    FOODB->GetMonoblockAssetLocationJoinIDs(r3300Id, keys);
}

void TVeltoServerEngine::GetMonoblockAssetLocationJoinsByID(const TIntegerList &keys,
                                                            TMonoblockAssetLocationJoins *list)
{
    RequireOwner(list);
    TOODBTransaction transaction(*FOODB);
    // The whole batch runs in the transaction opened above. A key that fails is logged and the
    // loop goes on inside that same transaction.
    LoadEachSkippingFailures(keys, [&](int key) { FOODB->GetMonoblockAssetLocationJoinByID(key, *list); });
}

void TVeltoServerEngine::GetMonoblockLocationDeviceInputJoinIDs(int r3300Id, TIntegerList &keys)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetMonoblockLocationDeviceInputJoinIDs(r3300Id, keys);
}

void TVeltoServerEngine::GetMonoblockLocationDeviceInputJoinsByID(const TIntegerList &keys,
                                                                  TMonoblockLocationDeviceInputJoins *list)
{
    RequireOwner(list);
    TOODBTransaction transaction(*FOODB);
    LoadEachSkippingFailures(keys, [&](int key) { FOODB->GetMonoblockLocationDeviceInputJoinByID(key, *list); });
}

void TVeltoServerEngine::GetMonoblockStringDeviceInputJoinIDs(int r3300Id, TIntegerList &keys)
{
    TOODBTransaction transaction(*FOODB);
    // Only keys are read, so the cost stays small for a controller with many strings. The records
    // follow in a separate call and a separate transaction.
    FOODB->GetMonoblockStringDeviceInputJoinIDs(r3300Id, keys);
}

void TVeltoServerEngine::GetMonoblockStringDeviceInputJoinsByID(const TIntegerList &keys,
                                                                TMonoblockStringDeviceInputJoins *list)
{
    RequireOwner(list);
    TOODBTransaction transaction(*FOODB);
    LoadEachSkippingFailures(keys, [&](int key) { FOODB->GetMonoblockStringDeviceInputJoinByID(key, *list); });
}

void TVeltoServerEngine::GetMonoblockStringGroupDeviceInputJoinIDs(int r3300Id, TIntegerList &keys)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetMonoblockStringGroupDeviceInputJoinIDs(r3300Id, keys);
}

void TVeltoServerEngine::GetMonoblockStringGroupDeviceInputJoinsByID(const TIntegerList &keys,
                                                                     TMonoblockStringGroupDeviceInputJoins *list)
{
    RequireOwner(list);
    TOODBTransaction transaction(*FOODB);
    // The lambda captures the list by reference and is used only during this call, so the caller's
    // pointer needs to stay valid no longer than that.
    LoadEachSkippingFailures(keys,
                             [&](int key) { FOODB->GetMonoblockStringGroupDeviceInputJoinByID(key, *list); });
}

void TVeltoServerEngine::GetMonoblockStringGroupIDs(int r3300Id, TIntegerList &keys)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetMonoblockStringGroupIDs(r3300Id, keys);
}

void TVeltoServerEngine::GetMonoblockStringGroupsByID(const TIntegerList &keys, TMonoblockStringGroups *list)
{
    RequireOwner(list);
    TOODBTransaction transaction(*FOODB);
    // Groups are loaded like the joins: a group that fails to load is missing from the list, and
    // the log is the only trace of it.
    LoadEachSkippingFailures(keys, [&](int key) { FOODB->GetMonoblockStringGroupByID(key, *list); });
}

void TVeltoServerEngine::GetMonoblockStringsByID(const TIntegerList &keys, TMonoblockStrings *list)
{
    RequireOwner(list);
    TOODBTransaction transaction(*FOODB);
    // An empty key list opens the transaction, loads nothing and leaves the caller's list as it
    // was.
    LoadEachSkippingFailures(keys, [&](int key) { FOODB->GetMonoblockStringByID(key, *list); });
}
