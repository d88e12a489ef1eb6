// Record queries of controllers, connections, sites, battery types, device
// inputs, string and join records, downloaded data, reading-status logs and
// the memory-download queue.

#include "server/engine/uVeltoServerOODB.h"

#include "KroShare/uKroClock.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uReadingStatusDailyLog.h"
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteCommStats.h"
#include "model/sites/uSiteInfo.h"
#include "model/topology/uBatteryType.h"
#include "model/topology/uMonoblockAssetLocationJoin.h"
#include "model/topology/uMonoblockLocationDeviceInputJoin.h"
#include "model/topology/uMonoblockString.h"
#include "model/topology/uMonoblockStringDeviceInputJoin.h"
#include "model/topology/uMonoblockStringGroup.h"
#include "model/topology/uMonoblockStringGroupDeviceInputJoin.h"
#include "model/topology/uR3300DeviceInputJoin.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/engine/uOODBQuery.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <unordered_set>

namespace server {

using namespace OODBQuery;

// ---- controllers, connections, sites, battery types ----

std::unique_ptr<TCvR3300> TVeltoServerOODB::GetR3300(int key)
{
    return LoadByKey<TCvR3300>(Access(), key);
}

TCvR3300 &TVeltoServerOODB::GetR3300(int key, TItems &list)
{
    return LoadByKey<TCvR3300>(Access(), key, list);
}

// The two branches use different paths: the usual case leaves out records marked in their Deleted
// property, the other one reads them all through a plain filter.
void TVeltoServerOODB::GetR3300s(TCvR3300s &list, bool includeDeleted)
{
    if (!includeDeleted) {
        // The last argument asks for the fast scan. GetConnectionInfos passes false in the same
        // place because its class has subclasses, so giving this class a subclass would require
        // the slower way here too.
        GetNonDeletedItems(&TCvR3300::StaticClass(), "Deleted", list, true);
        return;
    }
    // The key condition is there to select everything; only a record with the key -1 would be
    // excluded.
    LoadByFilter(Access(), &TCvR3300::StaticClass(), TOODBFilter().And("R3300ID", ifNotEqual, -1), list);
}

void TVeltoServerOODB::SaveR3300(TCvR3300 &r3300)
{
    Save(Access(), r3300);
}

// Marks the record instead of removing it. GetR3300s stops listing the controller, but still
// returns it when includeDeleted is set.
void TVeltoServerOODB::DeleteR3300(int key)
{
    SoftDelete<TCvR3300>(Access(), key);
}

std::unique_ptr<TConnectionInfo> TVeltoServerOODB::GetConnectionInfo(int key)
{
    return LoadByKey<TConnectionInfo>(Access(), key);
}

TConnectionInfo &TVeltoServerOODB::GetConnectionInfo(int key, TItems &list)
{
    return LoadByKey<TConnectionInfo>(Access(), key, list);
}

// Key by key: the fast scan refuses a class with subclasses.
void TVeltoServerOODB::GetConnectionInfos(TConnectionInfoes &list)
{
    GetNonDeletedItems(&TConnectionInfo::StaticClass(), "Deleted", list, false);
}

void TVeltoServerOODB::SaveConnectionInfo(TConnectionInfo &info)
{
    Save(Access(), info);
}

// The record stays in the store with its mark, and GetConnectionInfos skips it from then on.
// DeleteConnectionInfo is the call that removes it.
void TVeltoServerOODB::MarkConnectionInfoAsDeleted(int key)
{
    SoftDelete<TConnectionInfo>(Access(), key);
}

void TVeltoServerOODB::DeleteConnectionInfo(int key)
{
    DeleteByKey<TConnectionInfo>(Access(), key);
}

std::unique_ptr<TSiteInfo> TVeltoServerOODB::GetSiteInfo(int key)
{
    return LoadByKey<TSiteInfo>(Access(), key);
}

TSiteInfo &TVeltoServerOODB::GetSiteInfo(int key, TItems &list)
{
    return LoadByKey<TSiteInfo>(Access(), key, list);
}

void TVeltoServerOODB::GetSiteInfoes(TSiteInfoes &list)
{
    LoadAll(Access(), list);
}

// Returns null if the controller has no site record. If several records carry the same controller
// id, just one of them comes back, and the filter sets no order that would say which.
std::unique_ptr<TSiteInfo> TVeltoServerOODB::GetSiteInfoForR3300(int r3300Id)
{
    return FirstMatch<TSiteInfo>(Access(), TOODBFilter().And("R3300ID", ifEquals, r3300Id));
}

// The pointer refers to an entry of the list and must not be deleted by the caller. It is null
// when nothing matched.
TSiteInfo *TVeltoServerOODB::GetSiteInfoForR3300(int r3300Id, TItems &list)
{
    return FirstMatch<TSiteInfo>(Access(), TOODBFilter().And("R3300ID", ifEquals, r3300Id), list);
}

void TVeltoServerOODB::SaveSiteInfo(TSiteInfo &info)
{
    Save(Access(), info);
}

// Records marked as deleted are left out, and the fast scan is requested as for the controllers.
void TVeltoServerOODB::GetSiteCommStatses(TSiteCommStatses &list)
{
    GetNonDeletedItems(&TSiteCommStats::StaticClass(), "Deleted", list, true);
}

void TVeltoServerOODB::SetSiteCommStatses(TSiteCommStatses &list)
{
    SaveList(Access(), list);
}

void TVeltoServerOODB::DeleteCommStats(TSiteCommStats &stats)
{
    DeleteRecord(Access(), stats);
}

std::unique_ptr<TBatteryType> TVeltoServerOODB::GetBatteryType(int key)
{
    return LoadByKey<TBatteryType>(Access(), key);
}

void TVeltoServerOODB::GetBatteryTypes(TBatteryTypes &list)
{
    LoadAll(Access(), list);
}

// Both texts have to match for a type to be found, and null is returned otherwise. The same model
// name under another manufacturer does not count.
std::unique_ptr<TBatteryType> TVeltoServerOODB::GetBatteryTypeFromDescription(const std::string &manufacturer,
                                                                              const std::string &model)
{
    return FirstMatch<TBatteryType>(
        Access(), TOODBFilter().And("Manufacturer", ifEquals, manufacturer).And("Model", ifEquals, model));
}

void TVeltoServerOODB::SaveBatteryType(TBatteryType &batteryType)
{
    Save(Access(), batteryType);
}

void TVeltoServerOODB::DeleteBatteryType(int key)
{
    DeleteByKey<TBatteryType>(Access(), key);
}

// ---- device inputs, strings and join records ----

std::unique_ptr<TDeviceInput> TVeltoServerOODB::GetDeviceInputByID(int key)
{
    // Turns a failed load into a null result, so callers can probe for an input without handling
    // exceptions. Null covers any failure derived from std::exception, whether the key is unknown
    // or the access itself failed.
    try {
        return LoadByKey<TDeviceInput>(Access(), key);
    } catch (const std::exception &) {
        return nullptr;
    }
}

TDeviceInput *TVeltoServerOODB::GetDeviceInputByID(int key, TItems &list)
{
    // Same contract as the overload above, except that the list keeps the input and the caller
    // receives a plain pointer to it. The other loaders with a list return a reference and let the
    // exception through.
    try {
        return &LoadByKey<TDeviceInput>(Access(), key, list);
    } catch (const std::exception &) {
        return nullptr;
    }
}

void TVeltoServerOODB::GetDeviceInputIDsForR3300(int r3300Id, TIntegerList &keys)
{
    // The id -2 changes both the operator and the value: 7 gives R3300ID = 7, while -2 gives
    // R3300ID <> -1, which returns the inputs of all controllers at once. The two conditional
    // expressions must stay in step.
    KeyQuery(Access(), &TDeviceInput::StaticClass(),
             TOODBFilter().And("R3300ID", r3300Id == -2 ? ifNotEqual : ifEquals, r3300Id == -2 ? -1 : r3300Id),
             keys);
}

void TVeltoServerOODB::GetDeviceInputIDsForStrings(int r3300Id, const TIntegerList &stringNumbers,
                                                   TIntegerList &keys)
{
    // An empty set of strings is treated as a caller's error, in contrast to
    // GetDeviceInputsDateSpecificSummarys, which returns quietly for an empty list.
    if (stringNumbers.Count() == 0)
        throw EListError("List index out of bounds (0)");
    TKroItemAccess &access = Access();
    // The string numbers are split because a single statement takes only a limited number of
    // values. Every chunk repeats the controller condition, and the keys of all chunks gather in
    // the same list.
    for (const std::vector<TVariant> &numbers : SetChunks(stringNumbers))
        KeyQuery(access, &TDeviceInput::StaticClass(),
                 TOODBFilter().AndAnyOf("MBStringNum", numbers).And("R3300ID", ifEquals, r3300Id), keys);
}

// The device type is stored as text, so the number is converted before the comparison: 3 is looked
// for as "3". The result is -1 if no input matches; GetMBDeviceInputIDForMBNumber offers the same
// lookup with 0 instead.
int TVeltoServerOODB::GetDeviceInputId(int r3300Id, int stringNumber, int monoblockNumber, int deviceType)
{
    return OnlyMatch(Access(), &TDeviceInput::StaticClass(),
                     TOODBFilter()
                         .And("R3300ID", ifEquals, r3300Id)
                         .And("MBStringNum", ifEquals, stringNumber)
                         .And("MBNum", ifEquals, monoblockNumber)
                         .And("DeviceType", ifEquals, std::to_string(deviceType)));
}

// Leaves the monoblock number out of the conditions, so it returns the inputs of this type for all
// monoblocks of the string.
void TVeltoServerOODB::GetMBDevicesForMBString(int r3300Id, int stringNumber, int deviceType, TDeviceInputs &list)
{
    LoadByFilter(Access(), &TDeviceInput::StaticClass(),
                 TOODBFilter()
                     .And("R3300ID", ifEquals, r3300Id)
                     .And("MBStringNum", ifEquals, stringNumber)
                     .And("DeviceType", ifEquals, std::to_string(deviceType)),
                 list);
}

// The type code alone does not make a string-voltage input: only records
// that load as one are kept.
void TVeltoServerOODB::GetMBStringForSite(int r3300Id, TDeviceInputStringVoltages &list)
{
    TKroItemAccess &access = Access();
    TIntegerList keys;
    // The type code is derived from the class itself, so the query and the cast below refer to the
    // same kind of input.
    KeyQuery(access, &TDeviceInput::StaticClass(),
             TOODBFilter()
                 .And("R3300ID", ifEquals, r3300Id)
                 .And("DeviceType", ifEquals, DIClassToStringID(&TDeviceInputStringVoltage::StaticClass())),
             keys);
    for (int i = 0; i < keys.Count(); ++i) {
        // The instance is requested through the base class, and its real class shows only after
        // loading. An input that fails the cast is destroyed at the end of this pass; one that
        // passes is moved into the list, which then owns it.
        std::unique_ptr<TItem> input = access.GetInstance(&TDeviceInput::StaticClass(), keys.Get(i));
        if (dynamic_cast<TDeviceInputStringVoltage *>(input.get()))
            list.InsertItem(std::move(input));
    }
}

// Applies the same test as GetMBStringForSite, but for one string, and stops at the first input
// that passes. It returns 0 if there is none, so 0 must not be taken for a key.
int TVeltoServerOODB::GetMBStringDeviceInputID(int r3300Id, int stringNumber)
{
    TKroItemAccess &access = Access();
    TIntegerList keys;
    KeyQuery(access, &TDeviceInput::StaticClass(),
             TOODBFilter()
                 .And("R3300ID", ifEquals, r3300Id)
                 .And("DeviceType", ifEquals, DIClassToStringID(&TDeviceInputStringVoltage::StaticClass()))
                 .And("MBStringNum", ifEquals, stringNumber),
             keys);
    // Each candidate is loaded only to check its class. The temporary is released at the end of
    // the condition, and the key is then read from the list, not from the released object.
    for (int i = 0; i < keys.Count(); ++i)
        if (dynamic_cast<TDeviceInputStringVoltage *>(
                access.GetInstance(&TDeviceInput::StaticClass(), keys.Get(i)).get()))
            return keys.Get(i);
    return 0;
}

void TVeltoServerOODB::GetDeviceInputIDsByType(int r3300Id, int stringNumber, int deviceType, TIntegerList &keys)
{
    // -1 leaves out the condition on the controller or on the string. The device type is always
    // compared, so the filter has at least one condition even when both ids are -1.
    TOODBFilter filter;
    if (r3300Id != -1)
        filter.And("R3300ID", ifEquals, r3300Id);
    if (stringNumber != -1)
        filter.And("MBStringNum", ifEquals, stringNumber);
    filter.And("DeviceType", ifEquals, std::to_string(deviceType));
    KeyQuery(Access(), &TDeviceInput::StaticClass(), filter, keys);
}

int TVeltoServerOODB::GetMBDeviceInputIDForMBNumber(int r3300Id, int stringNumber, int monoblockNumber,
                                                    int deviceType)
{
    const int key = GetDeviceInputId(r3300Id, stringNumber, monoblockNumber, deviceType);
    // Translates the "not found" value: -1 becomes 0 and any other key passes through unchanged.
    // GetMBDeviceForMBNumber depends on this with its test for a positive key.
    return key == -1 ? 0 : key;
}

void TVeltoServerOODB::GetMBDeviceForMBNumber(int r3300Id, int stringNumber, int monoblockNumber, int deviceType,
                                              TDeviceInputs &list)
{
    const int key = GetMBDeviceInputIDForMBNumber(r3300Id, stringNumber, monoblockNumber, deviceType);
    // If there is no such input the list stays as it is, and no error is raised. A failure while
    // loading an existing key still reaches the caller, because this does not go through
    // GetDeviceInputByID.
    if (key > 0)
        LoadByKey<TDeviceInput>(Access(), key, list);
}

void TVeltoServerOODB::SaveDeviceInput(TDeviceInput &input)
{
    Save(Access(), input);
}

// Accepts the general list type, so inputs of different subclasses can be saved together. It uses
// SaveEach, where the other list saves in this file use SaveList.
void TVeltoServerOODB::SaveDeviceInputs(TItems &list)
{
    SaveEach(Access(), list);
}

void TVeltoServerOODB::DeleteDeviceInput(TDeviceInput &input)
{
    DeleteRecord(Access(), input);
}

std::unique_ptr<TR3300DeviceInputJoin> TVeltoServerOODB::GetR3300DeviceInputJoinByID(int key)
{
    return LoadByKey<TR3300DeviceInputJoin>(Access(), key);
}

TR3300DeviceInputJoin &TVeltoServerOODB::GetR3300DeviceInputJoinByID(int key, TItems &list)
{
    return LoadByKey<TR3300DeviceInputJoin>(Access(), key, list);
}

// The join records are read in two steps: this query collects the keys for one controller, and the
// by-ID calls load the records behind them. The other join classes below follow the same pattern.
void TVeltoServerOODB::GetR3300DeviceInputJoinIDs(int r3300Id, TIntegerList &keys)
{
    KeyQuery(Access(), &TR3300DeviceInputJoin::StaticClass(), TOODBFilter().And("R3300ID", ifEquals, r3300Id), keys);
}

std::unique_ptr<TMonoblockAssetLocationJoin> TVeltoServerOODB::GetMonoblockAssetLocationJoinByID(int key)
{
    return LoadByKey<TMonoblockAssetLocationJoin>(Access(), key);
}

TMonoblockAssetLocationJoin &TVeltoServerOODB::GetMonoblockAssetLocationJoinByID(int key, TItems &list)
{
    return LoadByKey<TMonoblockAssetLocationJoin>(Access(), key, list);
}

// The controller id is matched exactly, with no value for "any" and no equivalent of the -2 in
// GetDeviceInputIDsForR3300.
void TVeltoServerOODB::GetMonoblockAssetLocationJoinIDs(int r3300Id, TIntegerList &keys)
{
    KeyQuery(Access(), &TMonoblockAssetLocationJoin::StaticClass(), TOODBFilter().And("R3300ID", ifEquals, r3300Id),
             keys);
}

std::unique_ptr<TMonoblockLocationDeviceInputJoin> TVeltoServerOODB::GetMonoblockLocationDeviceInputJoinByID(int key)
{
    return LoadByKey<TMonoblockLocationDeviceInputJoin>(Access(), key);
}

TMonoblockLocationDeviceInputJoin &TVeltoServerOODB::GetMonoblockLocationDeviceInputJoinByID(int key, TItems &list)
{
    return LoadByKey<TMonoblockLocationDeviceInputJoin>(Access(), key, list);
}

void TVeltoServerOODB::GetMonoblockLocationDeviceInputJoinIDs(int r3300Id, TIntegerList &keys)
{
    KeyQuery(Access(), &TMonoblockLocationDeviceInputJoin::StaticClass(),
             TOODBFilter().And("R3300ID", ifEquals, r3300Id), keys);
}

std::unique_ptr<TMonoblockString> TVeltoServerOODB::GetMonoblockStringByID(int key)
{
    return LoadByKey<TMonoblockString>(Access(), key);
}

TMonoblockString &TVeltoServerOODB::GetMonoblockStringByID(int key, TItems &list)
{
    return LoadByKey<TMonoblockString>(Access(), key, list);
}

std::unique_ptr<TMonoblockStringDeviceInputJoin> TVeltoServerOODB::GetMonoblockStringDeviceInputJoinByID(int key)
{
    return LoadByKey<TMonoblockStringDeviceInputJoin>(Access(), key);
}

TMonoblockStringDeviceInputJoin &TVeltoServerOODB::GetMonoblockStringDeviceInputJoinByID(int key, TItems &list)
{
    return LoadByKey<TMonoblockStringDeviceInputJoin>(Access(), key, list);
}

void TVeltoServerOODB::GetMonoblockStringDeviceInputJoinIDs(int r3300Id, TIntegerList &keys)
{
    KeyQuery(Access(), &TMonoblockStringDeviceInputJoin::StaticClass(),
             TOODBFilter().And("R3300ID", ifEquals, r3300Id), keys);
}

std::unique_ptr<TMonoblockStringGroup> TVeltoServerOODB::GetMonoblockStringGroupByID(int key)
{
    return LoadByKey<TMonoblockStringGroup>(Access(), key);
}

TMonoblockStringGroup &TVeltoServerOODB::GetMonoblockStringGroupByID(int key, TItems &list)
{
    return LoadByKey<TMonoblockStringGroup>(Access(), key, list);
}

// Returns only the keys of the groups; which inputs belong to them is held in separate join
// records, found through GetMonoblockStringGroupDeviceInputJoinIDs.
void TVeltoServerOODB::GetMonoblockStringGroupIDs(int r3300Id, TIntegerList &keys)
{
    KeyQuery(Access(), &TMonoblockStringGroup::StaticClass(), TOODBFilter().And("R3300ID", ifEquals, r3300Id), keys);
}

std::unique_ptr<TMonoblockStringGroupDeviceInputJoin>
TVeltoServerOODB::GetMonoblockStringGroupDeviceInputJoinByID(int key)
{
    return LoadByKey<TMonoblockStringGroupDeviceInputJoin>(Access(), key);
}

TMonoblockStringGroupDeviceInputJoin &TVeltoServerOODB::GetMonoblockStringGroupDeviceInputJoinByID(int key,
                                                                                                  TItems &list)
{
    return LoadByKey<TMonoblockStringGroupDeviceInputJoin>(Access(), key, list);
}

void TVeltoServerOODB::GetMonoblockStringGroupDeviceInputJoinIDs(int r3300Id, TIntegerList &keys)
{
    KeyQuery(Access(), &TMonoblockStringGroupDeviceInputJoin::StaticClass(),
             TOODBFilter().And("R3300ID", ifEquals, r3300Id), keys);
}

// Takes the general list type, so one method can store the lists of the different join classes.
void TVeltoServerOODB::SaveMonoblockDeviceInputJoins(TItems &list)
{
    SaveList(Access(), list);
}

void TVeltoServerOODB::SaveMonoblockStringGroups(TMonoblockStringGroups &list)
{
    SaveList(Access(), list);
}

// ---- downloaded measurement data, reading-status logs, download queue ----

std::unique_ptr<TDeviceInputDataHeader> TVeltoServerOODB::GetDeviceInputHeaderByID(int key)
{
    return LoadByKey<TDeviceInputDataHeader>(Access(), key);
}

TDeviceInputDataHeader &TVeltoServerOODB::GetDeviceInputHeaderByID(int key, TItems &list)
{
    return LoadByKey<TDeviceInputDataHeader>(Access(), key, list);
}

void TVeltoServerOODB::GetDeviceInputHeaderIDs(int deviceInputId, TIntegerList &keys)
{
    KeyQuery(Access(), &TDeviceInputDataHeader::StaticClass(),
             TOODBFilter().And("DeviceInputID", ifEquals, deviceInputId), keys);
}

// The start is included and the end is not, so adjoining ranges never return a header twice. A
// header dated 2 May 00:00 belongs to the range from 2 May to 3 May, not to the one from 1 May to
// 2 May.
void TVeltoServerOODB::GetDeviceInputHeaderIDsByDateRange(int deviceInputId, TIntegerList &keys, TDateTime start,
                                                          TDateTime end)
{
    KeyQuery(Access(), &TDeviceInputDataHeader::StaticClass(),
             TOODBFilter()
                 .And("DeviceInputID", ifEquals, deviceInputId)
                 .And("StartDate", ifGreaterThanEqual, start)
                 .And("StartDate", ifLessThan, end),
             keys);
}

// The same query with the key list as first argument. Because it only forwards, a change to the
// range rule above applies to both.
void TVeltoServerOODB::GetDeviceInputHeaderIDsByDate(TIntegerList &keys, int deviceInputId, TDateTime start,
                                                     TDateTime end)
{
    GetDeviceInputHeaderIDsByDateRange(deviceInputId, keys, start, end);
}

void TVeltoServerOODB::GetDeviceInputHeadersByFilter(int deviceInputId, const std::string &mode, TDateTime start,
                                                     TDateTime end, TDeviceInputDataHeaders &list)
{
    TOODBFilter filter;
    filter.And("DeviceInputID", ifEquals, deviceInputId)
        .And("StartDate", ifGreaterThanEqual, start)
        .And("StartDate", ifLessThan, end);
    // An empty mode means headers of every mode. GetAllDeviceInputHeaderIDsByMode has no such
    // exception and always compares the mode.
    if (!mode.empty())
        filter.And("Mode", ifEquals, mode);
    LoadByFilter(Access(), &TDeviceInputDataHeader::StaticClass(), filter, list);
}

void TVeltoServerOODB::GetDeviceInputHeadersByFilter(const TIntegerList &deviceInputIds, const std::string &mode,
                                                     TDateTime start, TDateTime end, TDeviceInputDataHeaders &list)
{
    TKroItemAccess &access = Access();
    for (const std::vector<TVariant> &ids : SetChunks(deviceInputIds)) {
        // A new filter is built for each chunk, with the full date and mode conditions. Reusing
        // one filter would join the id sets of successive chunks by "and", and from the second
        // chunk on hardly anything could match.
        TOODBFilter filter;
        filter.AndAnyOf("DeviceInputID", ids)
            .And("StartDate", ifGreaterThanEqual, start)
            .And("StartDate", ifLessThan, end);
        if (!mode.empty())
            filter.And("Mode", ifEquals, mode);
        LoadByFilter(access, &TDeviceInputDataHeader::StaticClass(), filter, list);
    }
}

void TVeltoServerOODB::GetAllDeviceInputHeaderIDsByMode(TIntegerList &keys, const std::string &mode)
{
    KeyQuery(Access(), &TDeviceInputDataHeader::StaticClass(), TOODBFilter().And("Mode", ifEquals, mode), keys);
}

// An input with recent data costs one query: the window starts at the last
// day and reaches one more month back per step, for two years at most.
TDateTime TVeltoServerOODB::GetLastEventTimestamp(int deviceInputId, const std::string &mode)
{
    TKroItemAccess &access = Access();
    // The time is read once, so that the search windows and the two-year limit are measured from
    // the same moment.
    const TDateTime now = Now();
    const TDateTime bound = IncMonth(now, -24);
    TIntegerList keys;
    // On 15 June the windows start on 14 June, 14 May, 14 April and so on. Each one reaches from
    // its start to the present, with no upper limit, and the loop ends with the first window that
    // finds a key. A later window thus runs only while the list is empty, and no key is collected
    // twice.
    for (TDateTime since = now - 1.0; since > bound && keys.Count() == 0; since = IncMonth(since, -1))
        KeyQuery(access, &TDeviceInputDataHeader::StaticClass(),
                 TOODBFilter()
                     .And("DeviceInputID", ifEquals, deviceInputId)
                     .And("Mode", ifEquals, mode)
                     .And("StartDate", ifGreaterThan, since),
                 keys);
    TDeviceInputDataHeaders headers;
    LoadKeys(access, &TDeviceInputDataHeader::StaticClass(), keys, headers);
    // -1 is what callers receive if no header was found within the limit, so it has to be told
    // apart from a real time.
    TDateTime last(-1);
    // The window that matched may hold several headers and the query sets no order, so the latest
    // start date is determined here.
    for (const TDeviceInputDataHeader *header : headers.Records())
        last = std::max(last, header->GetStartDate());
    return last;
}

void TVeltoServerOODB::SaveDeviceInputDataHeader(TDeviceInputDataHeader &header)
{
    Save(Access(), header);
}

void TVeltoServerOODB::DeleteDeviceInputDataHeader(TDeviceInputDataHeader &header)
{
    DeleteRecord(Access(), header);
}

void TVeltoServerOODB::DeleteDeviceInputDataHeaders(TDeviceInputDataHeaders &list)
{
    DeleteList(Access(), list);
}

std::unique_ptr<TDeviceInputDataDetail> TVeltoServerOODB::GetDeviceInputDetailByID(int key)
{
    return LoadByKey<TDeviceInputDataDetail>(Access(), key);
}

TDeviceInputDataDetail &TVeltoServerOODB::GetDeviceInputDetailByID(int key, TItems &list)
{
    return LoadByKey<TDeviceInputDataDetail>(Access(), key, list);
}

// Collects keys only. To read the samples themselves use GetDeviceInputsDetailsByHeader, which
// reads the rows and so keeps apart samples that a load by key could not tell from each other.
void TVeltoServerOODB::GetDeviceInputDetailIDs(int headerId, TIntegerList &keys)
{
    KeyQuery(Access(), &TDeviceInputDataDetail::StaticClass(),
             TOODBFilter().And("DeviceInputDataHeaderID", ifEquals, headerId), keys);
}

// Samples written in bulk may share their lower key half, which is all a load
// by key looks at: each is read from its own row, with both halves.
void TVeltoServerOODB::GetDeviceInputsDetailsByHeader(int headerId, TDeviceInputDataDetails &list)
{
    LoadRows(Access(), &TDeviceInputDataDetail::StaticClass(),
             TOODBFilter().And("DeviceInputDataHeaderID", ifEquals, headerId), list);
}

void TVeltoServerOODB::GetDeviceInputsDetailsByHeaders(const TIntegerList &headerIds, TDeviceInputDataDetails &list)
{
    TKroItemAccess &access = Access();
    // Reads rows for the same reason as the single-header call. The samples of all headers end up
    // in one list without grouping, so a caller has to tell them apart by their header id.
    for (const std::vector<TVariant> &ids : SetChunks(headerIds))
        LoadRows(access, &TDeviceInputDataDetail::StaticClass(),
                 TOODBFilter().AndAnyOf("DeviceInputDataHeaderID", ids), list);
}

void TVeltoServerOODB::SaveDeviceInputDataDetails(TDeviceInputDataDetails &list)
{
    SaveList(Access(), list);
}

void TVeltoServerOODB::DeleteDeviceInputDataDetails(TDeviceInputDataDetails &list)
{
    DeleteList(Access(), list);
}

std::unique_ptr<TDeviceInputSummary> TVeltoServerOODB::GetDeviceInputSummaryByID(int key)
{
    return LoadByKey<TDeviceInputSummary>(Access(), key);
}

TDeviceInputSummary &TVeltoServerOODB::GetDeviceInputSummaryByID(int key, TItems &list)
{
    return LoadByKey<TDeviceInputSummary>(Access(), key, list);
}

// The start is used to the exact time, while the end is moved to the end of its day. From 3 May
// 10:00 to 5 May 08:00, a summary of 3 May 09:00 is left out and one of 5 May 20:00 is included.
void TVeltoServerOODB::GetDeviceInputSummaryIDs(int deviceInputId, TIntegerList &keys, TDateTime start,
                                                TDateTime end)
{
    KeyQuery(Access(), &TDeviceInputSummary::StaticClass(),
             TOODBFilter()
                 .And("DeviceInputID", ifEquals, deviceInputId)
                 .And("InputTime", ifGreaterThanEqual, start)
                 .And("InputTime", ifLessThan, EndOfTheDay(end)),
             keys);
}

// One statement for all the rows: a year of an input's daily summaries read
// key by key cost a statement per day.
void TVeltoServerOODB::GetSummaryData(int deviceInputId, TItems &list, TDateTime start, TDateTime end)
{
    // The list decides which class is read, so it must be created for a class that has the
    // properties DeviceInputID and InputTime. Both days count in full: a start of 3 May 10:00 is
    // moved back to the beginning of 3 May, unlike in GetDeviceInputSummaryIDs.
    LoadRows(Access(), list.GetItemClass(),
                 TOODBFilter()
                     .AndUnlessAny("DeviceInputID", deviceInputId)
                     .And("InputTime", ifGreaterThanEqual, StartOfTheDay(start))
                     .And("InputTime", ifLessThanEqual, EndOfTheDay(end)),
                 list);
}

// A dense set of inputs is read as one key range, which also matches inputs
// between them that were not asked for: those summaries are dropped again.
// A sparse set is asked for value by value, in chunks the database accepts.
void TVeltoServerOODB::GetDeviceInputsDateSpecificSummarys(const TIntegerList &deviceInputIds,
                                                           TDeviceInputSummarys &list, TDateTime day)
{
    // Without inputs there is nothing to look up, and the search for the lowest and highest id
    // below would have no values to work on.
    if (deviceInputIds.Count() == 0)
        return;
    TKroItemAccess &access = Access();
    const TDateTime from = StartOfTheDay(day);
    const TDateTime to = EndOfTheDay(day);
    // Returns a new filter on every call because each use adds its own input condition. A shared
    // filter would keep the conditions of earlier chunks and demand that they all hold at once.
    const auto dayFilter = [&] {
        TOODBFilter filter;
        filter.And("InputTime", ifGreaterThanEqual, from).And("InputTime", ifLessThan, to);
        return filter;
    };
    // Starts at the largest int so that the first id replaces it.
    int low = INT_MAX;
    int high = 0;
    // Gives a quick membership test for the range branch. An id that is listed twice is stored
    // once.
    std::unordered_set<int> wanted;
    for (int i = 0; i < deviceInputIds.Count(); ++i) {
        low = std::min(low, deviceInputIds.Get(i));
        high = std::max(high, deviceInputIds.Get(i));
        wanted.insert(deviceInputIds.Get(i));
    }
    // The set is dense if its span is less than twice the number of ids. For 10, 12 and 15 the
    // span is 5, below 6, so one range is read; for 10, 12 and 16 it is 6, and the ids are asked
    // for individually. The subtraction is done in 64 bits because two distant ints could overflow
    // it.
    if (static_cast<long long>(high) - low < 2LL * deviceInputIds.Count()) {
        // The range goes into a list of its own, so that summaries the caller already has in the
        // target list are not examined or dropped.
        TDeviceInputSummarys range;
        LoadByFilter(access, &TDeviceInputSummary::StaticClass(),
                     dayFilter()
                         .And("DeviceInputID", ifGreaterThanEqual, low)
                         .And("DeviceInputID", ifLessThanEqual, high),
                     range);
        while (!range.IsEmpty()) {
            // Taking out the first item passes its ownership to this pointer and shortens the
            // list, which is what ends the loop. A wanted summary moves on to the caller's list;
            // any other is destroyed at the end of the pass.
            std::unique_ptr<TItem> item = range.Extract(range.GetItem(0));
            if (wanted.contains(static_cast<TDeviceInputSummary &>(*item).GetDeviceInputID()))
                list.InsertItem(std::move(item));
        }
        return;
    }
    // Only reached for a sparse set. The database returns just the inputs asked for, so nothing
    // needs to be filtered out afterwards.
    for (const std::vector<TVariant> &ids : SetChunks(deviceInputIds))
        LoadByFilter(access, &TDeviceInputSummary::StaticClass(), dayFilter().AndAnyOf("DeviceInputID", ids), list);
}

void TVeltoServerOODB::SaveDeviceInputSummaryData(TDeviceInputSummarys &list)
{
    SaveList(Access(), list);
}

void TVeltoServerOODB::DeleteDeviceInputSummaries(TDeviceInputSummarys &list)
{
    DeleteList(Access(), list);
}

std::unique_ptr<TReadingStatusDailyLog> TVeltoServerOODB::GetReadingStatusDailyLog(int key)
{
    return LoadByKey<TReadingStatusDailyLog>(Access(), key);
}

TReadingStatusDailyLog &TVeltoServerOODB::GetReadingStatusDailyLog(int key, TItems &list)
{
    return LoadByKey<TReadingStatusDailyLog>(Access(), key, list);
}

void TVeltoServerOODB::GetReadingStatusDailyLogIds(TIntegerList &keys)
{
    KeyQuery(Access(), &TReadingStatusDailyLog::StaticClass(),
             TOODBFilter().And("ReadingStatusDailyLogID", ifNotEqual, -1), keys);
}

void TVeltoServerOODB::GetReadingStatusDailyLogs(TReadingStatusDailyLogs &list)
{
    LoadAll(Access(), list);
}

// With startIncluded false, a caller can pass the time of the last log it has seen and receive
// only later ones. The end is excluded in both cases.
void TVeltoServerOODB::GetReadingStatusDailyLogIdsByDateRange(TIntegerList &keys, int r3300Id, TDateTime start,
                                                              TDateTime end, bool startIncluded)
{
    KeyQuery(Access(), &TReadingStatusDailyLog::StaticClass(),
             TOODBFilter()
                 .AndUnlessAny("R3300ID", r3300Id)
                 .And("LogDateTime", startIncluded ? ifGreaterThanEqual : ifGreaterThan, start)
                 .And("LogDateTime", ifLessThan, end),
             keys);
}

std::unique_ptr<TReadingStatusPermanentLog> TVeltoServerOODB::GetReadingStatusPermanentLogById(int key)
{
    return LoadByKey<TReadingStatusPermanentLog>(Access(), key);
}

TReadingStatusPermanentLog &TVeltoServerOODB::GetReadingStatusPermanentLogById(int key, TItems &list)
{
    return LoadByKey<TReadingStatusPermanentLog>(Access(), key, list);
}

// The start is included and the end is not, so a log dated exactly at end belongs to the following
// range.
void TVeltoServerOODB::GetReadingStatusPermanentLogIdsByDateRange(TIntegerList &keys, int r3300Id, TDateTime start,
                                                                  TDateTime end)
{
    KeyQuery(Access(), &TReadingStatusPermanentLog::StaticClass(),
             TOODBFilter()
                 .AndUnlessAny("R3300ID", r3300Id)
                 .And("LogDate", ifGreaterThanEqual, start)
                 .And("LogDate", ifLessThan, end),
             keys);
}

void TVeltoServerOODB::GetReadingStatusPermanentLogIDsByFilter(TIntegerList &keys, int r3300Id,
                                                               const TIntegerList &stringNumbers,
                                                               const TIntegerList &readingTypes, TDateTime start,
                                                               TDateTime end)
{
    // Converts a list of ints to the variant values that AndAnyOf takes, keeping their order and
    // any duplicates.
    const auto values = [](const TIntegerList &list) {
        std::vector<TVariant> result;
        for (int i = 0; i < list.Count(); ++i)
            result.emplace_back(list.Get(i));
        return result;
    };
    TOODBFilter filter;
    // Any id of 0 or below drops the controller condition and searches the logs of all
    // controllers.
    if (r3300Id > 0)
        filter.And("R3300ID", ifEquals, r3300Id);
    // The end is moved one day later and included: for an end of 5 May 00:00, logs dated up to and
    // including 6 May 00:00 match. GetReadingStatusPermanentLogIdsByDateRange, in contrast, stops
    // just before its end.
    filter.AndAnyOf("StringNumber", values(stringNumbers))
        .AndAnyOf("ReadingType", values(readingTypes))
        .And("LogDate", ifGreaterThanEqual, start)
        .And("LogDate", ifLessThanEqual, end + 1.0);
    KeyQuery(Access(), &TReadingStatusPermanentLog::StaticClass(), filter, keys);
}

// Loads the whole queue without a filter or a requested order. Entries stay in it until
// DeleteMemoryDownloadQueueItem is called for them; reading does not remove them.
void TVeltoServerOODB::GetMemoryDownloadQueueItems(TCvMemoryDownloadQueueItems &list)
{
    LoadAll(Access(), list);
}

void TVeltoServerOODB::SaveMemoryDownloadQueueItem(TCvMemoryDownloadQueueItem &item)
{
    Save(Access(), item);
}

void TVeltoServerOODB::DeleteMemoryDownloadQueueItem(TCvMemoryDownloadQueueItem &item)
{
    DeleteRecord(Access(), item);
}

} // namespace server
