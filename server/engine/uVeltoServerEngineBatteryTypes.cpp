// Engine operations on battery types, the site log book with its failure
// types, and the per-controller communication statistics.

#include "server/engine/uVeltoServerEngine.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroStrings.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteCommStats.h"
#include "model/sites/uSiteInfo.h"
#include "model/sites/uSiteLog.h"
#include "model/topology/uBatteryType.h"
#include "server/engine/uVeltoServerOODB.h"

// ---- battery types ----

void TVeltoServerEngine::GetBatteryTypes(TBatteryTypes &list)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetBatteryTypes(list);
}

std::unique_ptr<TBatteryType> TVeltoServerEngine::GetBatteryType(int batteryTypeId)
{
    TOODBTransaction transaction(*FOODB);
    // An unknown id gives null here and never reaches the read below.
    if (!FOODB->KeyExists(&TBatteryType::StaticClass(), batteryTypeId))
        return nullptr;
    return FOODB->GetBatteryType(batteryTypeId);
}

// For callers that do not need the site's Vco; the value is read and dropped.
std::unique_ptr<TBatteryType> TVeltoServerEngine::GetBatteryTypeForR3300(int r3300Id)
{
    double vco = 0;
    return GetBatteryTypeForR3300(r3300Id, vco);
}

std::unique_ptr<TBatteryType> TVeltoServerEngine::GetBatteryTypeForR3300(int r3300Id, double &vco)
{
    TOODBTransaction transaction(*FOODB);
    const std::unique_ptr<TSiteInfo> site = FOODB->GetSiteInfoForR3300(r3300Id);
    if (!site)
        return nullptr;
    // Set as soon as the site is found, so `vco` can be valid although the result is null for want
    // of a battery type. Without a site it keeps the caller's value.
    vco = site->GetVco();
    const int batteryTypeId = site->GetBatteryTypeID();
    // An id of 0 or below counts as no battery type and is not looked up.
    if (batteryTypeId <= 0 || !FOODB->KeyExists(&TBatteryType::StaticClass(), batteryTypeId))
        return nullptr;
    return FOODB->GetBatteryType(batteryTypeId);
}

std::unique_ptr<TBatteryType> TVeltoServerEngine::GetBatteryTypeFromDescription(const std::string &manufacturer,
                                                                                const std::string &model)
{
    TOODBTransaction transaction(*FOODB);
    return FOODB->GetBatteryTypeFromDescription(manufacturer, model);
}

// Looks for another record with the same manufacturer and model. The record's own id is skipped,
// so a stored type does not clash with itself: if type 7 is the only "M1"/"A", checking type 7
// gives false, while a record with another id and those names gives true.
bool TVeltoServerEngine::BatteryTypeExists(const TBatteryType &batteryType)
{
    TBatteryTypes stored;
    GetBatteryTypes(stored);
    for (const TBatteryType *other : stored.Records())
        if (other->GetBatteryTypeID() != batteryType.GetBatteryTypeID() &&
            SameText(other->GetManufacturer(), batteryType.GetManufacturer()) &&
            SameText(other->GetModel(), batteryType.GetModel()))
            return true;
    return false;
}

void TVeltoServerEngine::SaveBatteryType(TBatteryType &batteryType)
{
    if (batteryType.GetManufacturer().empty())
        throw EVeltoServerEngine("Manufacturer name cannot be blank.");
    if (batteryType.GetModel().empty())
        throw EVeltoServerEngine("Model name cannot be blank.");
    // Only new and modified records are compared with the stored ones; in any other state the save
    // goes ahead without reading the list.
    const TItemState state = batteryType.State();
    if ((state == isCreated || state == isPersistentModified) && BatteryTypeExists(batteryType))
        throw EVeltoServerEngine("Battery type already exists");
    TOODBTransaction transaction(*FOODB);
    FOODB->SaveBatteryType(batteryType);
    // Queued while the transaction is open: it goes out after the outermost commit, and not at all
    // if the work fails. The id is read after the save.
    SendAfterCommit("MLEVENT_BATTERYTYPEUPDATED", std::to_string(batteryType.GetBatteryTypeID()));
}

// Refuses to delete a type that a site still uses. The first such site raises, which leaves the
// transaction uncommitted and queues no message.
void TVeltoServerEngine::DeleteBatteryType(int batteryTypeId)
{
    TOODBTransaction transaction(*FOODB);
    TSiteInfoes sites;
    FOODB->GetSiteInfoes(sites);
    if (FOODB->KeyExists(&TBatteryType::StaticClass(), batteryTypeId)) {
        for (const TSiteInfo *site : sites.Records()) {
            if (site->GetBatteryTypeID() != batteryTypeId)
                continue;
            // Loaded only once a site is known to use the type, for the names in the message.
            const std::unique_ptr<TBatteryType> used = FOODB->GetBatteryType(batteryTypeId);
            const int r3300Id = site->GetR3300ID();
            // A site can refer to a controller with no record; the name is then empty and the
            // message ends after "system".
            const std::string siteName =
                FOODB->KeyExists(&TCvR3300::StaticClass(), r3300Id) ? FOODB->GetR3300(r3300Id)->GetSiteName() : "";
            throw EVeltoServerEngine("Cannot delete battery \"" + used->GetManufacturer() + "\" model \"" +
                                     used->GetModel() + "\" because it is used in system " + siteName);
        }
        FOODB->DeleteBatteryType(batteryTypeId);
    }
    // Stands outside the key test, so an id that does not exist is announced as deleted too.
    SendAfterCommit("MLEVENT_BATTERYTYPEDELETED", std::to_string(batteryTypeId));
}

// ---- site logs and failure types ----

std::unique_ptr<TSiteLog> TVeltoServerEngine::GetSiteLog(int siteLogId)
{
    TOODBTransaction transaction(*FOODB);
    // Tested first so that a missing log comes back as null, as for battery types.
    if (!FOODB->KeyExists(&TSiteLog::StaticClass(), siteLogId))
        return nullptr;
    return FOODB->GetSiteLog(siteLogId);
}

void TVeltoServerEngine::SaveSiteLog(TSiteLog &siteLog)
{
    // Unlike a battery type, a log is saved without checks here and without an announcement.
    TOODBTransaction transaction(*FOODB);
    FOODB->SaveSiteLog(siteLog);
}

void TVeltoServerEngine::DeleteSiteLog(int siteLogId)
{
    TOODBTransaction transaction(*FOODB);
    // The id goes straight to the query layer, with no test that the log exists.
    FOODB->DeleteSiteLog(siteLogId);
}

void TVeltoServerEngine::GetSiteLogs(int r3300Id, TSiteLogs &logs, TDateTime start, TDateTime end)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetSiteLogs(r3300Id, logs, start, end);
}

void TVeltoServerEngine::GetSiteLogs(int r3300Id, const TIntegerList &stringNumbers, TSiteLogs &logs,
                                     TDateTime start, TDateTime end)
{
    // An empty list means no filter: logs of every string are returned, not none.
    if (stringNumbers.Count() == 0) {
        GetSiteLogs(r3300Id, logs, start, end);
        return;
    }
    // The period's logs are read into a local list first and filtered here. Matches are added to
    // `logs`, which this overload does not clear itself.
    TSiteLogs all;
    GetSiteLogs(r3300Id, all, start, end);
    while (!all.IsEmpty()) {
        // Extract hands over ownership and shortens the list, so taking item 0 each time ends the
        // loop. With string numbers 1 and 3, logs of strings 1, 2 and 3 are taken in turn; the
        // first and last move to `logs`, and the one of string 2 is freed at the end of its pass.
        std::unique_ptr<TItem> log = all.Extract(all.GetItem(0));
        if (stringNumbers.IndexOf(static_cast<TSiteLog &>(*log).GetStringNumber()) >= 0)
            logs.InsertItem(std::move(log));
    }
}

void TVeltoServerEngine::GetSiteLogFailureTypes(TFailureTypes &list)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetSiteLogFailureTypes(list);
}

std::unique_ptr<TFailureType> TVeltoServerEngine::GetSiteLogFailureType(const std::string &name)
{
    TOODBTransaction transaction(*FOODB);
    return FOODB->GetSiteLogFailureType(name);
}

void TVeltoServerEngine::SaveSiteLogFailureType(TFailureType *failureType)
{
    // Null is accepted and does nothing, not even open a transaction.
    if (!failureType)
        return;
    TOODBTransaction transaction(*FOODB);
    FOODB->SaveSiteLogFailureType(*failureType);
}

// ---- communication statistics ----

void TVeltoServerEngine::GetSiteConnectionStatses(TSiteCommStatses &list)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetSiteCommStatses(list);
}

void TVeltoServerEngine::SetSiteConnectionStatses(TSiteCommStatses &list)
{
    // One transaction covers the whole list, so a failure part-way rolls back the entries already
    // written.
    TOODBTransaction transaction(*FOODB);
    FOODB->SetSiteCommStatses(list);
}

void TVeltoServerEngine::DeleteSiteConnectionStats(TSiteCommStats &stats)
{
    // Nests inside a transaction the caller has open on this layer; the deletion then becomes
    // final only with the caller's commit.
    TOODBTransaction transaction(*FOODB);
    FOODB->DeleteCommStats(stats);
}

void TVeltoServerEngine::ClearMonitorAlarms(int)
{
}
