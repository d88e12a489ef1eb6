/*
 * Keeps reported alarm details in memory, one for each pair of R3300 id and alarm index, with a
 * copy of the event that belongs to each where there is one. Events are found by the primary key
 * that UpdateDetail generates for a new detail, so a detail has at most one event, and removing a
 * detail has to remove its event too. Setting, forgetting or dropping an event also notes the
 * monitor's id in FChangedMonitors. The methods take no lock themselves, so callers on several
 * threads have to hold one around them.
 */
#include "server/alarms/uCvAlarmMgrMonitorThreadCache.h"

#include "KroShare/uKroLog.h"

#include <string>

namespace server {

namespace {

// A separate record for the caller, which stays valid after the cached detail is deleted.
std::unique_ptr<TMonitorAlarmDetail> CopyOf(const TMonitorAlarmDetail &detail)
{
    std::unique_ptr<TMonitorAlarmDetail> copy = TMonitorAlarmDetail::Create();
    copy->Assign(detail);
    copy->EndUpdate();
    return copy;
}

} // namespace

// Two null pointers count as different. The primary key is left out on purpose of the comparison:
// the cached detail carries a generated one, which would make an unchanged report look changed.
bool TCvAlarmMgrMonitorThreadCache::CompareDetails(const TMonitorAlarmDetail *a, const TMonitorAlarmDetail *b)
{
    return a && b && a->GetAlarmIndex() == b->GetAlarmIndex() && a->GetCategory() == b->GetCategory() &&
           a->GetR3300ID() == b->GetR3300ID() && a->GetChainNum() == b->GetChainNum() &&
           a->GetLocation() == b->GetLocation() && a->GetdtDateTime() == b->GetdtDateTime() &&
           a->GetMBNum2() == b->GetMBNum2() && a->GetMBNum1() == b->GetMBNum1() &&
           a->GetMaxLimit() == b->GetMaxLimit() && a->GetMinLimit() == b->GetMinLimit() &&
           a->GetAlarmStatus() == b->GetAlarmStatus();
}

// The first match is the only one, because UpdateDetail adds a detail only when this search finds
// none.
int TCvAlarmMgrMonitorThreadCache::IndexOf(int r3300Id, int alarmIndex) const
{
    for (int i = 0; i < FDetails.Count(); ++i) {
        const TMonitorAlarmDetail &detail = *FDetails.GetItem(i);
        if (detail.GetR3300ID() == r3300Id && detail.GetAlarmIndex() == alarmIndex)
            return i;
    }
    return -1;
}

const TMonitorAlarmDetail *TCvAlarmMgrMonitorThreadCache::GetDetail(int r3300Id, int alarmIndex) const
{
    const int position = IndexOf(r3300Id, alarmIndex);
    // Points into the cache, so it must not be used after the detail is removed.
    return position < 0 ? nullptr : FDetails.GetItem(position);
}

TCvAlarmMgrMonitorThreadCache::TUpdate TCvAlarmMgrMonitorThreadCache::UpdateDetail(const TMonitorAlarmDetail &reported)
{
    TUpdate update;
    const std::string index = std::to_string(reported.GetAlarmIndex());
    if (const TMonitorAlarmDetail *cached = GetDetail(reported.GetR3300ID(), reported.GetAlarmIndex())) {
        // The cached detail keeps its old values. If it holds a maximum of 40 and the report says
        // 42, Changed is set now and again for each such report while that detail stays cached.
        update.Changed = !CompareDetails(cached, &reported);
        if (update.Changed) {
            update.Old = CopyOf(*cached);
            KroLog("[Alarms][AlarmCacheControl]=Has Changed:" + index, kltDebug);
        } else {
            KroLog("[Alarms][AlarmCacheControl]=Alarm has not changed:" + index, kltDebug);
        }
        return update;
    }
    update.New = true;
    TMonitorAlarmDetail &added = *FDetails.Add();
    added.Assign(reported);
    // Set after Assign, so that the generated key is the one that remains; the copy made below
    // then carries it too.
    added.SetPrimaryKey(static_cast<int>(GeneratePrimaryKey()));
    added.EndUpdate();
    update.Added = CopyOf(added);
    KroLog("[Alarms][AlarmCacheControl]=New to cache:" + index, kltDebug);
    return update;
}

void TCvAlarmMgrMonitorThreadCache::Drop(int position)
{
    const TMonitorAlarmDetail &detail = *FDetails.GetItem(position);
    // The event goes first, because its key is read from the detail that Delete removes. The
    // monitor is noted only if there was an event.
    if (FEvents.erase(detail.GetPrimaryKey()) > 0)
        FChangedMonitors.insert(detail.GetR3300ID());
    FDetails.Delete(position);
}

bool TCvAlarmMgrMonitorThreadCache::RemoveDetail(int r3300Id, int alarmIndex)
{
    const int position = IndexOf(r3300Id, alarmIndex);
    if (position < 0)
        return false;
    Drop(position);
    return true;
}

void TCvAlarmMgrMonitorThreadCache::RemoveDetailsForMonitor(int r3300Id, TMonitorAlarmDetails &removed)
{
    // Runs backwards, so that a delete shifts only positions already visited. Going forwards,
    // dropping position 0 would move the next detail there and the loop would pass over it.
    for (int i = FDetails.Count() - 1; i >= 0; --i) {
        const TMonitorAlarmDetail &detail = *FDetails.GetItem(i);
        if (detail.GetR3300ID() != r3300Id)
            continue;
        // Copied before Drop, which ends the record that the reference points to.
        TMonitorAlarmDetail &copy = *removed.Add();
        copy.Assign(detail);
        copy.EndUpdate();
        Drop(i);
    }
}

std::vector<const TMonitorAlarmDetail *> TCvAlarmMgrMonitorThreadCache::DetailsOf(int r3300Id) const
{
    std::vector<const TMonitorAlarmDetail *> details;
    for (const TMonitorAlarmDetail *detail : FDetails.Records())
        if (detail->GetR3300ID() == r3300Id)
            details.push_back(detail);
    return details;
}

void TCvAlarmMgrMonitorThreadCache::SetEvent(int r3300Id, int alarmIndex, const TCvEvent &event)
{
    const TMonitorAlarmDetail *detail = GetDetail(r3300Id, alarmIndex);
    // An event for an alarm that is not cached is ignored, since there is no key to file it under.
    if (!detail)
        return;
    std::unique_ptr<TItem> copy = event.ItemClass()->Create();
    copy->Assign(event);
    copy->EndUpdate();
    // The cast holds because the copy was made from the event's own record class. The map owns it,
    // and an earlier event of the same alarm is freed.
    FEvents[detail->GetPrimaryKey()].reset(static_cast<TCvEvent *>(copy.release()));
    FChangedMonitors.insert(r3300Id);
}

bool TCvAlarmMgrMonitorThreadCache::ForgetEvent(int eventId)
{
    // The map is keyed by detail, not by event id, so it is searched from the start. The detail
    // itself stays cached, and the next report of that alarm is therefore not new.
    for (auto it = FEvents.begin(); it != FEvents.end(); ++it) {
        if (it->second->GetEventID() != eventId)
            continue;
        // Read before the erase, which frees the event.
        FChangedMonitors.insert(it->second->GetR3300ID());
        FEvents.erase(it);
        return true;
    }
    return false;
}

bool TCvAlarmMgrMonitorThreadCache::ForgetEvent(int r3300Id, int alarmIndex)
{
    const TMonitorAlarmDetail *detail = GetDetail(r3300Id, alarmIndex);
    // Erasing nothing means the alarm had no event; the monitor is then not noted as changed.
    if (!detail || FEvents.erase(detail->GetPrimaryKey()) == 0)
        return false;
    FChangedMonitors.insert(r3300Id);
    return true;
}

const TCvEvent *TCvAlarmMgrMonitorThreadCache::EventOf(const TMonitorAlarmDetail &detail) const
{
    const auto found = FEvents.find(detail.GetPrimaryKey());
    return found == FEvents.end() ? nullptr : found->second.get();
}

} // namespace server
