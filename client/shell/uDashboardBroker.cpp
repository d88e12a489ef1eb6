/*
 * Keeps the latest states of the registered systems in FStatus and counts them for the header.
 * Status entries come in through UpdateDatas, which passes them one by one to UpdateData, and that
 * picks an Update method by the entry's kind. A system has to be registered first: the updates
 * look it up with Find and drop the value when there is no record. GetStatus hands one record out,
 * and CalculateStatistics walks all records afresh on each call, so no count has to be kept in
 * step.
 */
#include "client/shell/uDashboardBroker.h"

#include "KroShare/uKroClock.h"
#include "model/sites/uCvR3300.h"

#include <algorithm>

using namespace kroshare;
using namespace model;

namespace {

// For strings, a plain "Warning" is not an alarm; CalculateStatistics counts it separately.
bool IsAlarm(const std::string &status)
{
    return status == "Alarm" || status == "Alarm+Warning";
}

// Wider than IsAlarm: system alarms have a single count, so a plain "Warning" belongs in it too.
bool IsSystemAlarm(const std::string &status)
{
    return status == "Alarm" || status == "Warning" || status == "Alarm+Warning";
}

TDashboardStringStatus *FindString(const TDashboardStatus &status, int stringNumber)
{
    return status.GetStringStatuses().GetItemByPrimaryKey(stringNumber);
}

} // namespace

TDashboardBroker::TDashboardBroker() = default;

TDashboardStatus *TDashboardBroker::Find(int r3300Id) const
{
    return FStatus.GetItemByPrimaryKey(r3300Id);
}

void TDashboardBroker::RaiseHighestStringNumber(int stringNumber)
{
    FHighestStringNumber = std::max(FHighestStringNumber, stringNumber);
}

void TDashboardBroker::RegisterR3300(const TCvR3300 &r3300, const TIntegerList &stringNumbers)
{
    const int key = r3300.GetR3300ID();
    // A second registration does not refresh the site name or add strings; the system has to be
    // unregistered first for that.
    if (Find(key))
        return;
    {
        TDashboardStatus *status = FStatus.Add();
        TItemUpdate bracket(*status, false);
        // The key must be set before the loop below, because UpdateString finds the new record by
        // it.
        status->SetDashboardStatusID(key);
        status->SetR3300ID(key);
        status->SetSiteName(r3300.GetSiteName());
    }
    const TDateTime now = Now();
    for (int i = 0; i < stringNumbers.Count(); ++i) {
        const int stringNumber = stringNumbers.Get(i);
        RaiseHighestStringNumber(stringNumber);
        UpdateString(key, stringNumber, now, "Unknown");
    }
}

void TDashboardBroker::UnregisterR3300(int r3300Id)
{
    // FHighestStringNumber stays as it is, even if this system alone had that string.
    if (TDashboardStatus *status = Find(r3300Id))
        FStatus.Remove(status);
}

void TDashboardBroker::UpdateString(int r3300Id, int stringNumber, TDateTime changed, const std::string &status)
{
    TDashboardStatus *system = Find(r3300Id);
    if (!system)
        return;
    TDashboardStringStatuses &strings = system->GetStringStatuses();
    TDashboardStringStatus *entry = FindString(*system, stringNumber);
    // A string that was not listed at registration gets its entry with its first status.
    if (!entry) {
        entry = strings.Add();
        TItemUpdate bracket(*entry, false);
        entry->SetDashboardStringStatusID(stringNumber);
        entry->SetStringNumber(stringNumber);
    }
    TItemUpdate bracket(*entry);
    entry->SetStringLastUpdate(Now());
    // The change time is the caller's. TDashboardPanel::UpdateStatus compares it to tell a new
    // state from a repeated one, so Now() must not be used here.
    entry->SetStringLastChange(changed);
    entry->SetStringStatus(status);
}

void TDashboardBroker::UpdateSystemStatus(int r3300Id, const std::string &status)
{
    if (TDashboardStatus *system = Find(r3300Id)) {
        TItemUpdate bracket(*system);
        system->SetSystemStatus(status);
    }
}

void TDashboardBroker::UpdateMonitorAlarmStatus(int r3300Id, const std::string &status, TDateTime changed)
{
    if (TDashboardStatus *system = Find(r3300Id)) {
        TItemUpdate bracket(*system);
        system->SetAlarmStatus(status);
        system->SetAlarmStatusLastChange(changed);
        system->SetAlarmStatusLastUpdate(Now());
    }
}

void TDashboardBroker::UpdateMaintenanceStatus(int r3300Id, const std::string &status)
{
    if (TDashboardStatus *system = Find(r3300Id)) {
        TItemUpdate bracket(*system);
        system->SetMaintenanceStatus(status);
    }
}

void TDashboardBroker::UpdateData(const TSiteStatus &entry)
{
    const int key = entry.GetR3300ID();
    switch (entry.GetAlarmType()) {
    case SiteStatusSystem:
        UpdateSystemStatus(key, entry.GetStatus());
        break;
    case SiteStatusString:
        // Raised even when the system is not registered and UpdateString then drops the entry.
        RaiseHighestStringNumber(entry.GetStringNumber());
        UpdateString(key, entry.GetStringNumber(), entry.GetLastUpdate(), entry.GetStatus());
        break;
    case SiteStatusSystemAlarm:
        UpdateMonitorAlarmStatus(key, entry.GetStatus(), entry.GetLastUpdate());
        break;
    case SiteStatusMaintenance:
        UpdateMaintenanceStatus(key, entry.GetStatus());
        break;
    default:
        break;
    }
}

void TDashboardBroker::UpdateDatas(const TSiteStatuses &entries)
{
    for (const TSiteStatus *entry : entries.Records())
        UpdateData(*entry);
}

bool TDashboardBroker::GetStatus(int r3300Id, TDashboardStatus &status) const
{
    const TDashboardStatus *system = Find(r3300Id);
    // The caller's record is left untouched in this case.
    if (!system)
        return false;
    TItemUpdate bracket(status);
    status.Assign(*system);
    return true;
}

TDashboardStatistics TDashboardBroker::CalculateStatistics() const
{
    TDashboardStatistics counts;
    for (const TDashboardStatus *system : FStatus.Records()) {
        ++counts.Total;
        const std::string &state = system->GetSystemStatus();
        if (state == "Offline")
            ++counts.Offline;
        else if (state == "Disabled")
            ++counts.Disabled;
        // A system in a state other than these three counts in Total alone.
        if (state != "Online")
            continue;
        ++counts.Online;
        if (IsSystemAlarm(system->GetAlarmStatus()))
            ++counts.SystemAlarms;
        bool updating = false, alarm = false, warning = false, okay = false;
        for (const TDashboardStringStatus *string : system->GetStringStatuses().Records()) {
            const std::string &text = string->GetStringStatus();
            updating = updating || text == "Updating";
            alarm = alarm || IsAlarm(text);
            warning = warning || text == "Warning";
            okay = okay || text == "Okay";
        }
        // The first match decides, so the order is the ranking. Strings "Okay", "Warning" and
        // "Alarm+Warning" together add 1 to Alarm only; a system whose strings are all "Unknown"
        // adds to none of the four.
        if (updating)
            ++counts.Updating;
        else if (alarm)
            ++counts.Alarm;
        else if (warning)
            ++counts.Warning;
        else if (okay)
            ++counts.Okay;
    }
    return counts;
}
