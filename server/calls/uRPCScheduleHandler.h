#pragma once

#include "KroShare/uKroExceptions.h"
#include "server/calls/uCVRemoteProcHandler.h"
#include "server/settings/uServerNamespace.h"

#include <span>

namespace server {

// A record class name that no registered class has.
KRO_DECLARE_EXCEPTION(EClassNotFound, Exception);

// Answers the client's calls on its planner events, new record keys and the
// memory-download queue of the services' job manager: counting, listing,
// changing and removing queued downloads and dropping the waiting status
// readings. The two summary-timestamp calls answer an empty list.
//
// Not thread-safe: one object serves one call on its connection's thread.
class TRPCScheduleHandler : public TCvCallTableHandler<TRPCScheduleHandler> {
public:
    using TCvCallTableHandler::TCvCallTableHandler;

    static std::span<const TCvCall<TRPCScheduleHandler>> Calls();
    const char *ClassName() const override { return "TRPCScheduleHandler"; }

private:
    void SaveVpEvents();
    void DeleteVpEvents();
    void GetVpEventsByID();
    void GetVpEventIDsByResourceID();
    void GetNextID();
    void CountMemoryDownloadManagerItems();
    void GetMemoryDownloadManagerItems();
    void GetMemoryDownloadKeys();
    void UpdateMemoryDownloadItems();
    void DeleteMemoryDownloadItems();
    void StopStatusReading();
    void GetSummaryTimestamps();
};

} // namespace server
