// Record queries of controllers, connections, sites, battery types, device
// inputs, string and join records, downloaded data, reading-status logs and
// the memory-download queue.

#include "uVeltoServerOODB.h"

#include "uBatteryType.h"
#include "uConnectionInfo.h"
#include "uCvR3300.h"
#include "uDeviceInput.h"
#include "uDeviceInputDataHeader.h"
#include "uDeviceInputSummary.h"
#include "uOODBQuery.h"
#include "uSiteInfo.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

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

void TVeltoServerOODB::GetR3300s(TCvR3300s &list, bool includeDeleted)
{
    if (!includeDeleted) {
        GetNonDeletedItems(&TCvR3300::StaticClass(), "Deleted", list, true);
        return;
    }
    LoadByFilter(Access(), &TCvR3300::StaticClass(), TOODBFilter().And("R3300ID", ifNotEqual, -1), list);
}

void TVeltoServerOODB::SaveR3300(TCvR3300 &r3300)
{
    Save(Access(), r3300);
}

void TVeltoServerOODB::SaveConnectionInfo(TConnectionInfo &info)
{
    Save(Access(), info);
}

void TVeltoServerOODB::SaveSiteInfo(TSiteInfo &info)
{
    Save(Access(), info);
}

void TVeltoServerOODB::SaveBatteryType(TBatteryType &batteryType)
{
    Save(Access(), batteryType);
}

// ---- device inputs, strings and join records ----

void TVeltoServerOODB::GetMBDevicesForMBString(int r3300Id, int stringNumber, int deviceType, TDeviceInputs &list)
{
    LoadByFilter(Access(), &TDeviceInput::StaticClass(),
                 TOODBFilter()
                     .And("R3300ID", ifEquals, r3300Id)
                     .And("MBStringNum", ifEquals, stringNumber)
                     .And("DeviceType", ifEquals, std::to_string(deviceType)),
                 list);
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

void TVeltoServerOODB::GetAllDeviceInputHeaderIDsByMode(TIntegerList &keys, const std::string &mode)
{
    KeyQuery(Access(), &TDeviceInputDataHeader::StaticClass(), TOODBFilter().And("Mode", ifEquals, mode), keys);
}

void TVeltoServerOODB::DeleteDeviceInputDataHeaders(TDeviceInputDataHeaders &list)
{
    DeleteList(Access(), list);
}

// A dense set of inputs is read as one key range, which also matches inputs
// between them that were not asked for: those summaries are dropped again.
// A sparse set is asked for value by value, in chunks the database accepts.
void TVeltoServerOODB::GetDeviceInputsDateSpecificSummarys(const TIntegerList &deviceInputIds,
                                                           TDeviceInputSummarys &list, TDateTime day)
{
    if (deviceInputIds.Count() == 0)
        return;
    TKroItemAccess &access = Access();
    const TDateTime from = TDateTime(static_cast<double>(static_cast<long long>(day.Value)));
    const TDateTime to = SetToEndOfDay(day);
    const auto dayFilter = [&] {
        TOODBFilter filter;
        filter.And("InputTime", ifGreaterThanEqual, from).And("InputTime", ifLessThan, to);
        return filter;
    };
    int low = INT_MAX;
    int high = 0;
    std::unordered_set<int> wanted;
    for (int i = 0; i < deviceInputIds.Count(); ++i) {
        low = std::min(low, deviceInputIds.Get(i));
        high = std::max(high, deviceInputIds.Get(i));
        wanted.insert(deviceInputIds.Get(i));
    }
    if (static_cast<long long>(high) - low < 2LL * deviceInputIds.Count()) {
        TDeviceInputSummarys range;
        LoadByFilter(access, &TDeviceInputSummary::StaticClass(),
                     dayFilter()
                         .And("DeviceInputID", ifGreaterThanEqual, low)
                         .And("DeviceInputID", ifLessThanEqual, high),
                     range);
        while (!range.IsEmpty()) {
            std::unique_ptr<TItem> item = range.Extract(range.GetItem(0));
            if (wanted.contains(static_cast<TDeviceInputSummary &>(*item).GetDeviceInputID()))
                list.InsertItem(std::move(item));
        }
        return;
    }
    for (int first = 0; first < deviceInputIds.Count(); first += MaxSetTerms) {
        std::vector<TVariant> ids;
        for (int i = first; i < std::min(deviceInputIds.Count(), first + MaxSetTerms); ++i)
            ids.emplace_back(deviceInputIds.Get(i));
        LoadByFilter(access, &TDeviceInputSummary::StaticClass(), dayFilter().AndAnyOf("DeviceInputID", ids), list);
    }
}
