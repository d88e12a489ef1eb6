#include "server/state/uRealTimeCacheSite.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"

namespace server {

namespace {

std::string RequestKey(const std::string &kind, int r3300Id, const TIntegerList &stringNumbers)
{
    std::string key = kind + ":" + std::to_string(r3300Id) + ":";
    for (int i = 0; i < stringNumbers.Count(); ++i)
        key += std::to_string(stringNumbers.Get(i)) + ",";
    return key;
}

} // namespace

TRealTimeCacheSite::TRealTimeCacheSite() : FTimestamp(Now() - 1.0) {}

TDataPoints &TRealTimeCacheSite::LockData()
{
    FCS.lock();
    return FData;
}

void TRealTimeCacheSite::UnlockData()
{
    FCS.unlock();
}

std::shared_ptr<TRealTimeCacheSite> TRealTimeCache::GetSiteCache(const std::string &kind, int r3300Id,
                                                                 const TIntegerList &stringNumbers)
{
    const std::string key = RequestKey(kind, r3300Id, stringNumbers);
    const auto now = KroClockNow();
    std::lock_guard guard(FCS);
    std::erase_if(FCaches, [&](const auto &cached) { return now - cached.second.LastUsed > EntryIdleLimit; });
    TEntry &entry = FCaches[key];
    if (!entry.Site)
        entry.Site = std::make_shared<TRealTimeCacheSite>();
    entry.LastUsed = now;
    return entry.Site;
}

} // namespace server
