/*
 * Holds the alarm details last known for each controller and works out, from a fresh report, which
 * alarms began and which ended. CheckCache takes the ended ones out of the list itself, while new
 * ones enter only through InjectDetail, so the caller decides what becomes cached. CheckCache
 * matches alarms through CompareDetails, whereas RemoveByKey goes by the key alone.
 */
#include "server/alarms/uCvAlarmMgrR3302ThreadCache.h"

#include "server/alarms/uAlarmThreadSupport.h"

namespace server {

bool TCvAlarmMgrR3302ThreadCache::CompareDetails(const TR3302EventDetail &a, const TR3302EventDetail &b)
{
    return a.GetR3302ID() == b.GetR3302ID() && a.GetAlarmDefinitionId() == b.GetAlarmDefinitionId() &&
           a.GetScopeHierarchyId() == b.GetScopeHierarchyId() && a.GetTimestamp() == b.GetTimestamp();
}

bool TCvAlarmMgrR3302ThreadCache::DetailInList(const TR3302EventDetail &detail, const TR3302EventDetails &list)
{
    for (const TR3302EventDetail *item : list.Records())
        if (CompareDetails(detail, *item))
            return true;
    return false;
}

void TCvAlarmMgrR3302ThreadCache::RemoveFromList(const TR3302EventDetail &detail, TR3302EventDetails &list)
{
    for (int i = list.Count() - 1; i >= 0; --i)
        if (CompareDetails(detail, *list.GetItem(i))) {
            list.Delete(i);
            return;
        }
}

void TCvAlarmMgrR3302ThreadCache::AddToList(const TR3302EventDetail &detail, TR3302EventDetails &list)
{
    AppendCopy(detail, list);
}

void TCvAlarmMgrR3302ThreadCache::RemoveMonitorFromList(int r3302Id, TR3302EventDetails &output)
{
    // Runs backwards because Delete shifts the later items down; those have been visited already.
    // The copy is taken before its item goes.
    for (int i = FList.Count() - 1; i >= 0; --i)
        if (FList.GetItem(i)->GetR3302ID() == r3302Id) {
            AddToList(*FList.GetItem(i), output);
            FList.Delete(i);
        }
}

void TCvAlarmMgrR3302ThreadCache::GetCacheCopy(TR3302EventDetails &list) const
{
    list.Clear();
    for (const TR3302EventDetail *detail : FList.Records())
        AddToList(*detail, list);
}

// Appends to whatever the list holds, unlike GetCacheCopy, which empties it first.
void TCvAlarmMgrR3302ThreadCache::GetMonitorCopy(int r3302Id, TR3302EventDetails &list) const
{
    for (const TR3302EventDetail *detail : FList.Records())
        if (detail->GetR3302ID() == r3302Id)
            AddToList(*detail, list);
}

void TCvAlarmMgrR3302ThreadCache::InjectDetail(const TR3302EventDetail &detail)
{
    AddToList(detail, FList);
}

void TCvAlarmMgrR3302ThreadCache::RemoveByKey(int eventId)
{
    for (int i = 0; i < FList.Count(); ++i)
        if (FList.GetItem(i)->GetR3302EventDetailID() == eventId) {
            FList.Delete(i);
            return;
        }
}

void TCvAlarmMgrR3302ThreadCache::CheckCache(int r3302Id, const TR3302EventDetails &reported,
                                             TR3302EventDetails &removed, TR3302EventDetails &added)
{
    // With A and B cached and B and C reported, `added` gets C, `removed` gets A and the cache
    // keeps B. Until C is injected, each further report of it yields it as added again.
    for (const TR3302EventDetail *detail : reported.Records())
        if (!DetailInList(*detail, FList))
            AddToList(*detail, added);
    for (const TR3302EventDetail *cached : FList.Records())
        if (cached->GetR3302ID() == r3302Id && !DetailInList(*cached, reported))
            AddToList(*cached, removed);
    // Deleting waits until the loop over FList has ended, as it would disturb that loop.
    for (const TR3302EventDetail *gone : removed.Records())
        RemoveFromList(*gone, FList);
}

} // namespace server
