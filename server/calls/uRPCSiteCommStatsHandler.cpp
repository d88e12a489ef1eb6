/*
 * Serves and resets the communication statistics of site controllers, which are held by the
 * statistics manager shared through the services. A call about one controller takes its number
 * from the request with ReadController, and small reply helpers write a single value back. The
 * firmware call differs: it only places an action in the common queue. No state is kept here
 * between calls.
 */
#include "server/calls/uRPCSiteCommStatsHandler.h"

#include "model/sites/uSiteCommStats.h"
#include "server/settings/uServerServices.h"
#include "server/state/uCommStatMgr.h"
#include "server/actions/uCvActionQueue.h"

namespace server {

std::span<const TCvCall<TRPCSiteCommStatsHandler>> TRPCSiteCommStatsHandler::Calls()
{
    using H = TRPCSiteCommStatsHandler;
    // Resetting: the right to reset all covers one controller as well.
    static const TCvCall<H> calls[] = {
        {"RPC_SITECONNSTATS_ALL", &H::GetAll},
        {"RPC_SITECONNSTATS_TIMEOUTCOUNT", &H::GetTimeoutCount},
        {"RPC_SITECONNSTATS_BAUDRATE", &H::GetBaudRate},
        {"RPC_SITECONNSTATS_MODBUSERRORS", &H::GetModBusErrors},
        {"RPC_SITECONNSTATS_LASTTIMEOUT", &H::GetLastTimeout},
        {"RPC_SITECONNSTATS_LASTSUCCESS", &H::GetLastSuccess},
        {"RPC_SITECONNSTATS_UPDATEVERSION", &H::UpdateVersion, ForAnyAction({ACTION_COMMS_FORCE_UPDATE})},
        {"RPC_SITECONNSTATS_RESETSITE", &H::ResetSite, ForAnyAction({ACTION_COMMS_RESET_SITE, ACTION_COMMS_RESET})},
        {"RPC_SITECONNSTATS_RESETALL", &H::ResetAll, ForAnyAction({ACTION_COMMS_RESET})},
    };
    return calls;
}

void TRPCSiteCommStatsHandler::GetTimeoutCount()
{
    // ReadController runs as an argument, so the request has been read and the lookup finished
    // before the helper opens the writer. The other single-value getters rely on the same order.
    ReplyInteger(Services().CommStats().GetSiteConnectionTimeouts(ReadController()));
}

void TRPCSiteCommStatsHandler::GetBaudRate()
{
    ReplyInteger(Services().CommStats().GetSiteConnectionBaudRate(ReadController()));
}

void TRPCSiteCommStatsHandler::GetModBusErrors()
{
    ReplyInteger(Services().CommStats().GetSiteConnectionModBusErrors(ReadController()));
}

void TRPCSiteCommStatsHandler::GetLastTimeout()
{
    ReplyDateTime(Services().CommStats().GetSiteConnectionLastTimeout(ReadController()));
}

void TRPCSiteCommStatsHandler::GetLastSuccess()
{
    ReplyDateTime(Services().CommStats().GetSiteConnectionLastSuccess(ReadController()));
}

void TRPCSiteCommStatsHandler::UpdateVersion()
{
    // The reply does not wait for the action.
    AddActionToCommonQueue("ACTION_GET_MONITOR_FIRMWARE_VERSION", false, std::to_string(ReadController()));
    // True means that the action was handed to the queue, not that the version has been fetched.
    ReplyTrue();
}

void TRPCSiteCommStatsHandler::ResetSite()
{
    // An exception from the reset skips the reply below, so the client never reads true for a
    // reset that failed that way.
    Services().CommStats().ResetSiteConnStats(ReadController());
    ReplyTrue();
}

void TRPCSiteCommStatsHandler::ResetAll()
{
    Services().CommStats().ResetAllSiteStats();
}

void TRPCSiteCommStatsHandler::GetAll()
{
    // The request's boolean means nothing; it is taken off the stream all the same.
    NewReader()->GetBoolean();
    TSiteCommStatses stats;
    // The list is filled completely before a writer exists, so a failure here leaves no half-built
    // reply.
    Services().CommStats().GetSiteConnectionAllStatses(stats);
    const auto writer = NewWriter(true);
    writer->AddItems(stats);
    writer->Commit();
}

// Creates a reader of its own and takes one integer from it, so a method calls this once per
// request. The number is passed on unchecked; what an unknown controller yields is up to the
// statistics manager.
int TRPCSiteCommStatsHandler::ReadController()
{
    return NewReader()->GetInteger();
}

void TRPCSiteCommStatsHandler::ReplyInteger(int value)
{
    const auto writer = NewWriter(true);
    writer->AddInteger(value);
    writer->Commit();
}

// Kept apart from ReplyInteger because a time is written with its own writer call, and the client
// has to read it back as that type.
void TRPCSiteCommStatsHandler::ReplyDateTime(TDateTime value)
{
    const auto writer = NewWriter(true);
    writer->AddDateTime(value);
    writer->Commit();
}

void TRPCSiteCommStatsHandler::ReplyTrue()
{
    const auto writer = NewWriter(true);
    writer->AddBoolean(true);
    writer->Commit();
}

} // namespace server
