#pragma once

#include "model/sites/uMonitorSearchResult.h"
#include "server/settings/uServerNamespace.h"

#include <mutex>
#include <string>
#include <vector>

namespace server {

// The controllers the network searches have found, one result per host.
// Thread-safe: every operation holds the lock for its whole length; a caller
// of LockList holds it until UnlockList, and only then may use the two Find
// helpers on the list it got.
class TThreadSafeMonitorSearchResults {
public:
    TThreadSafeMonitorSearchResults() = default;
    TThreadSafeMonitorSearchResults(const TThreadSafeMonitorSearchResults &) = delete;
    TThreadSafeMonitorSearchResults &operator=(const TThreadSafeMonitorSearchResults &) = delete;

    TMonitorSearchResults &LockList();
    void UnlockList();

    // The host's result, made (both times 1970-01-01) when missing.
    static TMonitorSearchResult &FindMonitor(TMonitorSearchResults &list, const std::string &host);
    static TMonitorSearchResult *FindMonitorBySitename(TMonitorSearchResults &list, const std::string &sitename);

    void UpdateMonitor(const std::string &host, int monitorType);
    void SetSitename(bool hasError, const std::string &host, const std::string &firmwareVersion, int platformId,
                     const std::string &sitename);
    std::vector<std::string> ListHosts(int monitorType);
    // A host not known yet is added, so it answers 1970-01-01.
    TDateTime GetLastCommunication(const std::string &host);
    // Leaves `host` as it is when no result has the site name.
    void GetHost(const std::string &sitename, std::string &host);
    // Replaces `list` with copies of all results.
    void ListMonitors(TMonitorSearchResults &list);

private:
    std::mutex FCS;
    TMonitorSearchResults FList;  // guarded by FCS
};

} // namespace server
