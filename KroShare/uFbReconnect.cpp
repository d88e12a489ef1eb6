/*
 * Times the retries after a lost attachment without a lock, and counts outages for the whole
 * process under one, writing the log lines after that lock is released.
 */
#include "KroShare/uFbReconnect.h"

#include "KroShare/uKroLog.h"

#include <algorithm>

namespace kroshare {

void TFbReconnectBackoff::MarkLost()
{
    if (FLost)
        return;
    FLost = true;
    FWait = FOptions.First;
    FNextTry = std::chrono::steady_clock::now();
}

void TFbReconnectBackoff::Failed()
{
    // With the default options the waits are 250, 500, 1000 ms and so on; after 16000 the doubled
    // 32000 is cut to 30000.
    FNextTry = std::chrono::steady_clock::now() + FWait;
    FWait = std::min(FWait * 2, FOptions.Longest);
}

void TFbReconnectBackoff::Renewed()
{
    FLost = false;
    FWait = std::chrono::milliseconds(0);
}

TFbOutageLog &TFbOutageLog::Process()
{
    static TFbOutageLog log;
    return log;
}

std::uint64_t TFbOutageLog::Stamp()
{
    std::lock_guard guard(FLock);
    return FOutages;
}

void TFbOutageLog::Lost(std::uint64_t stamp, const std::string &reason)
{
    {
        std::lock_guard guard(FLock);
        // With FOutages at 1, an attachment stamped 0 stays silent even after that outage has
        // ended, while one stamped 1 opens the second.
        if (FOpen || stamp < FOutages)
            return;
        ++FOutages;
        FOpen = true;
    }
    KroLog("The database connection was lost (" + reason + "); reconnecting", kltError);
}

void TFbOutageLog::Renewed()
{
    {
        std::lock_guard guard(FLock);
        if (!FOpen)
            return;
        FOpen = false;
    }
    KroLog("The database connection is back", kltNormal);
}

bool TFbOutageLog::Open()
{
    std::lock_guard guard(FLock);
    return FOpen;
}

} // namespace kroshare
