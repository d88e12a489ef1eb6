#pragma once

#include "KroShare/uKroDateTime.h"
#include "model/measurements/uDataPoint.h"
#include "server/settings/uServerNamespace.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kroshare {
class TIntegerList;
} // namespace kroshare

namespace server {

// The last live data points read from a controller for one request, so that
// clients showing the same live view within a few seconds cause one read.
// The reader decides when the data is too old: under the entry's lock it
// compares Timestamp with its age limit, refills the data and sets Timestamp.
//
// Thread-safe: the data and Timestamp are used only between LockData and
// UnlockData (or inside a TRealTimeDataLock); the lock is not re-entrant.
class TRealTimeCacheSite {
public:
    // Timestamp one day before now, so that a new entry is stale at once.
    TRealTimeCacheSite();
    TRealTimeCacheSite(const TRealTimeCacheSite &) = delete;
    TRealTimeCacheSite &operator=(const TRealTimeCacheSite &) = delete;

    // Enters the entry's lock and hands out its data until UnlockData.
    TDataPoints &LockData();
    void UnlockData();

    // The time of the last refresh; while the lock is held.
    TDateTime Timestamp() const { return FTimestamp; }
    void SetTimestamp(TDateTime timestamp) { FTimestamp = timestamp; }

private:
    std::mutex FCS;
    // Guarded by FCS.
    TDateTime FTimestamp;
    TDataPoints FData;
};

// Holds an entry's lock for one scope.
class TRealTimeDataLock {
public:
    // `site` must outlive the lock.
    explicit TRealTimeDataLock(TRealTimeCacheSite &site) : FSite(site), FData(site.LockData()) {}
    ~TRealTimeDataLock() { FSite.UnlockData(); }
    TRealTimeDataLock(const TRealTimeDataLock &) = delete;
    TRealTimeDataLock &operator=(const TRealTimeDataLock &) = delete;

    TDataPoints &Data() { return FData; }

private:
    TRealTimeCacheSite &FSite;
    TDataPoints &FData;
};

// The live-data entries of the server by request: kind ("DETAIL" for string
// values, "SUMMARY" for monoblock values), controller and string numbers in
// the order asked. An entry not handed out for EntryIdleLimit is dropped
// (the next request for it makes a new, stale one); one that a caller still
// holds lives on with that caller.
//
// Thread-safe: FCS guards only the key list, each entry has its own lock, so
// requests for different entries run in parallel.
class TRealTimeCache {
public:
    static constexpr std::chrono::minutes EntryIdleLimit{10};

    TRealTimeCache() = default;
    TRealTimeCache(const TRealTimeCache &) = delete;
    TRealTimeCache &operator=(const TRealTimeCache &) = delete;

    // The entry of the request, made when missing; drops the entries idle
    // for longer than EntryIdleLimit by the clock of KroClockNow.
    std::shared_ptr<TRealTimeCacheSite> GetSiteCache(const std::string &kind, int r3300Id,
                                                     const TIntegerList &stringNumbers);

private:
    struct TEntry {
        std::shared_ptr<TRealTimeCacheSite> Site;
        std::chrono::system_clock::time_point LastUsed;
    };

    std::mutex FCS;
    // Guarded by FCS: the entries by request key, e.g. "DETAIL:12:1,2,".
    std::map<std::string, TEntry> FCaches;
};

} // namespace server
