/*
 * Keeps one list of found controllers that several threads can update and query. Most methods hold
 * FCS for a single operation, while LockList and UnlockList let a caller hold it over several.
 * Entries are keyed by host: the search reports a detection first and the site name later, and
 * both go to the same entry through FindMonitor, which creates it when needed.
 */
#include "server/controllers/uThreadSafeMonitorSearchResults.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"

namespace server {

// The lock stays held on return. The same thread must call UnlockList once, on error paths too,
// and must not use the reference afterwards.
TMonitorSearchResults &TThreadSafeMonitorSearchResults::LockList()
{
    FCS.lock();
    return FList;
}

void TThreadSafeMonitorSearchResults::UnlockList()
{
    FCS.unlock();
}

// Finds or adds, so it always yields an entry. It takes no lock itself; callers hold FCS while
// they use the result. The 1970 dates make a new entry look long unheard of, so its site name is
// due at once.
TMonitorSearchResult &TThreadSafeMonitorSearchResults::FindMonitor(TMonitorSearchResults &list,
                                                                   const std::string &host)
{
    for (int i = 0; i < list.Count(); ++i) {
        auto *result = static_cast<TMonitorSearchResult *>(list[i]);
        if (result->GetHost() == host)
            return *result;
    }
    TMonitorSearchResult *result = list.Add();
    result->SetHost(host);
    result->SetLastCommunication(EncodeDate(1970, 1, 1));
    result->SetLastDetection(EncodeDate(1970, 1, 1));
    return *result;
}

// Unlike the search by host this adds nothing: it gives the first match in list order, or null.
TMonitorSearchResult *TThreadSafeMonitorSearchResults::FindMonitorBySitename(TMonitorSearchResults &list,
                                                                             const std::string &sitename)
{
    for (int i = 0; i < list.Count(); ++i) {
        auto *result = static_cast<TMonitorSearchResult *>(list[i]);
        if (result->GetSitename() == sitename)
            return result;
    }
    return nullptr;
}

void TThreadSafeMonitorSearchResults::UpdateMonitor(const std::string &host, int monitorType)
{
    const std::lock_guard lock(FCS);
    TMonitorSearchResult &result = FindMonitor(FList, host);
    result.SetMonitorType(monitorType);
    // LastCommunication is left alone, so repeated detections do not put off the next site-name
    // read.
    result.SetLastDetection(Now());
}

void TThreadSafeMonitorSearchResults::SetSitename(bool hasError, const std::string &host,
                                                  const std::string &firmwareVersion, int platformId,
                                                  const std::string &sitename)
{
    const std::lock_guard lock(FCS);
    TMonitorSearchResult &result = FindMonitor(FList, host);
    result.SetHasError(hasError);
    // Stamped on success and failure alike, since the search uses this time to space its attempts.
    result.SetLastCommunication(Now());
    result.SetSitename(sitename);
    result.SetPlatformId(platformId);
    result.SetFirmwareVersion(firmwareVersion);
}

// Returns copies of the names, so the caller can walk through them after the lock is released,
// even while entries change.
std::vector<std::string> TThreadSafeMonitorSearchResults::ListHosts(int monitorType)
{
    const std::lock_guard lock(FCS);
    std::vector<std::string> hosts;
    for (int i = 0; i < FList.Count(); ++i) {
        const auto *result = static_cast<const TMonitorSearchResult *>(FList[i]);
        if (result->GetMonitorType() == monitorType)
            hosts.push_back(result->GetHost());
    }
    return hosts;
}

// Asking for an unknown host adds an entry for it and returns the 1970 date.
TDateTime TThreadSafeMonitorSearchResults::GetLastCommunication(const std::string &host)
{
    const std::lock_guard lock(FCS);
    return FindMonitor(FList, host).GetLastCommunication();
}

// When no entry has the site name, host keeps its value, so a caller can recognize a miss by
// clearing it beforehand.
void TThreadSafeMonitorSearchResults::GetHost(const std::string &sitename, std::string &host)
{
    const std::lock_guard lock(FCS);
    if (const TMonitorSearchResult *result = FindMonitorBySitename(FList, sitename))
        host = result->GetHost();
}

// The lock covers the shared list during the copy, but not the caller's own list, which no other
// thread may use meanwhile.
void TThreadSafeMonitorSearchResults::ListMonitors(TMonitorSearchResults &list)
{
    const std::lock_guard lock(FCS);
    list.Assign(FList);
}

} // namespace server
