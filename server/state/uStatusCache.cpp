/*
 * Keeps the status texts in one list and finds an entry through an index over controller, type and
 * string. Both writing methods end in Store, which updates or adds an entry under a single time
 * stamp, while the reading methods hand out copies or plain values, so no pointer into the list
 * outlives the lock. Bus messages arrive in OnMessage, which moves the cache's time and drops the
 * entries of a deleted controller. Find and Store take no lock themselves, so their caller must
 * hold it.
 */
#include "server/state/uStatusCache.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"

#include <cstdint>

namespace server {

namespace {

constexpr const char *ControllerDeletedMessage = "MLEVENT_R3300DELETED";
constexpr const char *ConfigurationUpdatedMessage = "MLEVENT_CIUPDATED";

// The cache's lock lives for the whole program, across caches.
TKrCriticalSection &StatusCacheLock()
{
    static TKrCriticalSection lock("StatusCache", true);
    return lock;
}

} // namespace

TStatusCache::TStatusCache()
    : FEntries(FSiteStatuses.NewIndex("Entry", "R3300ID,AlarmType,StringNumber"))
{
    // The callback is set before the names are registered, so no registered message can arrive
    // without one.
    FLocalMessageHandler.SetOnMessage(
        [this](TCVLocalMessage &, const std::string &name, const std::string &data) { OnMessage(name, data); });
    FLocalMessageHandler.Messages().Add(ControllerDeletedMessage);
    FLocalMessageHandler.Messages().Add(ConfigurationUpdatedMessage);
}

TStatusCache::~TStatusCache() = default;

int TStatusCache::BuildKey(int r3300Id, int stringNumber, int statusType)
{
    // Controller 1, type 3, string 2 gives 65536 + 768 + 2 = 66306. Type 2 with string 256 and
    // type 3 with string 0 both add 768, which is why entries are looked up by the index and not
    // by this key.
    const std::uint32_t key = static_cast<std::uint32_t>(static_cast<std::uint16_t>(r3300Id)) * 65536u +
                              static_cast<std::uint32_t>(static_cast<std::uint16_t>(statusType)) * 256u +
                              static_cast<std::uint16_t>(stringNumber);
    return static_cast<int>(key);
}

TSiteStatus *TStatusCache::Find(int r3300Id, int stringNumber, int statusType)
{
    // The values follow the index definition, type before string, the reverse of the parameter
    // order.
    return static_cast<TSiteStatus *>(FEntries->Find({TVariant(r3300Id), TVariant(statusType), TVariant(stringNumber)}));
}

void TStatusCache::Store(int r3300Id, int stringNumber, int statusType, const std::string &status, TDateTime now)
{
    FLastUpdate.store(now);
    if (TSiteStatus *entry = Find(r3300Id, stringNumber, statusType)) {
        TItemUpdate bracket(*entry);
        entry->SetStatus(status);
        entry->SetLastUpdate(now);
        return;
    }
    TListUpdate update(FSiteStatuses);
    TSiteStatus *entry = FSiteStatuses.Add();
    TItemUpdate bracket(*entry, false);
    entry->SetSiteStatusID(BuildKey(r3300Id, stringNumber, statusType));
    entry->SetR3300ID(r3300Id);
    entry->SetStringNumber(stringNumber);
    entry->SetStatus(status);
    entry->SetAlarmType(statusType);
    entry->SetLastUpdate(now);
}

void TStatusCache::UpdateStatusItem(int r3300Id, int stringNumber, int statusType, const std::string &status)
{
    Log("[StatusCache][Update]R3300ID:" + std::to_string(r3300Id) + ", String:" + std::to_string(stringNumber) +
            ", Type:" + std::to_string(statusType) + "=" + status,
        ltDebug);
    TKrLockGuard guard(StatusCacheLock(), "26");
    // The time is taken under the lock, so stamps are given in the order in which the writers got
    // it.
    Store(r3300Id, stringNumber, statusType, status, Now());
}

void TStatusCache::NewStatusItem(int r3300Id, int stringNumber, const std::string &status, int statusType)
{
    TKrLockGuard guard(StatusCacheLock(), "24");
    Store(r3300Id, stringNumber, statusType, status, Now());
}

bool TStatusCache::StatusItemExists(int r3300Id, int stringNumber, int statusType)
{
    TKrLockGuard guard(StatusCacheLock(), "26.B");
    return Find(r3300Id, stringNumber, statusType) != nullptr;
}

bool TStatusCache::GetItem(int r3300Id, int stringNumber, int statusType, TSiteStatus *item)
{
    if (!item)
        return false;
    TKrLockGuard guard(StatusCacheLock(), "25.B");
    // The pointer is good only while the lock is held, since a deletion message may remove the
    // entry afterwards; hence the copy.
    const TSiteStatus *entry = Find(r3300Id, stringNumber, statusType);
    if (!entry)
        return false;
    TItemUpdate bracket(*item);
    item->Assign(*entry);
    return true;
}

void TStatusCache::GetItems(TSiteStatuses &items, TDateTime since)
{
    TKrLockGuard guard(StatusCacheLock(), "25");
    TListUpdate update(items);
    for (const TSiteStatus *entry : FSiteStatuses.Records()) {
        // An entry stamped exactly at since is included, so a caller passing the last time it saw
        // may get an entry twice but does not miss one with an equal stamp.
        if (entry->GetLastUpdate() < since)
            continue;
        TSiteStatus *copy = items.Add();
        TItemUpdate bracket(*copy, false);
        copy->Assign(*entry);
    }
}

int TStatusCache::Count()
{
    TKrLockGuard guard(StatusCacheLock(), "Count");
    return FSiteStatuses.Count();
}

void TStatusCache::OnMessage(const std::string &name, const std::string &data)
{
    TKrLockGuard guard(StatusCacheLock(), "27.A");
    FLastUpdate.store(Now());
    if (!SameText(name, ControllerDeletedMessage))
        return;
    int r3300Id = 0;
    if (!TryStrToInt(data, r3300Id))
        throw EConvertError("'" + data + "' is not a valid integer value");
    TListUpdate update(FSiteStatuses);
    // Runs backwards because a deletion shifts the later entries down: going up, deleting entry 1
    // would move entry 2 into its place and skip it.
    for (int i = FSiteStatuses.Count() - 1; i >= 0; --i)
        if (FSiteStatuses.GetItem(i)->GetR3300ID() == r3300Id)
            FSiteStatuses.Delete(i);
}

} // namespace server
