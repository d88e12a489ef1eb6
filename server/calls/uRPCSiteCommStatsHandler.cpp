#include "server/calls/uRPCSiteCommStatsHandler.h"

#include "model/sites/uSiteCommStats.h"
#include "server/state/uCommStatMgr.h"
#include "server/actions/uCvActionQueue.h"

std::string TRPCSiteCommStatsHandler::Messages()
{
    return CombineRPCMessages({"RPC_SITECONNSTATS_ALL", "RPC_SITECONNSTATS_TIMEOUTCOUNT", "RPC_SITECONNSTATS_BAUDRATE",
                               "RPC_SITECONNSTATS_MODBUSERRORS", "RPC_SITECONNSTATS_LASTTIMEOUT",
                               "RPC_SITECONNSTATS_LASTSUCCESS", "RPC_SITECONNSTATS_UPDATEVERSION",
                               "RPC_SITECONNSTATS_RESETSITE", "RPC_SITECONNSTATS_RESETALL"});
}

void TRPCSiteCommStatsHandler::Execute()
{
    const std::string &name = MessageName();
    if (name == "RPC_SITECONNSTATS_ALL") {
        GetAll();
    } else if (name == "RPC_SITECONNSTATS_TIMEOUTCOUNT") {
        ReplyInteger(TCommStatMgr::Singleton().GetSiteConnectionTimeouts(ReadController()));
    } else if (name == "RPC_SITECONNSTATS_BAUDRATE") {
        ReplyInteger(TCommStatMgr::Singleton().GetSiteConnectionBaudRate(ReadController()));
    } else if (name == "RPC_SITECONNSTATS_MODBUSERRORS") {
        ReplyInteger(TCommStatMgr::Singleton().GetSiteConnectionModBusErrors(ReadController()));
    } else if (name == "RPC_SITECONNSTATS_LASTTIMEOUT") {
        ReplyDateTime(TCommStatMgr::Singleton().GetSiteConnectionLastTimeout(ReadController()));
    } else if (name == "RPC_SITECONNSTATS_LASTSUCCESS") {
        ReplyDateTime(TCommStatMgr::Singleton().GetSiteConnectionLastSuccess(ReadController()));
    } else if (name == "RPC_SITECONNSTATS_UPDATEVERSION") {
        // The reply does not wait for the action.
        AddActionToCommonQueue("ACTION_GET_MONITOR_FIRMWARE_VERSION", false, std::to_string(ReadController()));
        ReplyTrue();
    } else if (name == "RPC_SITECONNSTATS_RESETSITE") {
        TCommStatMgr::Singleton().ResetSiteConnStats(ReadController());
        ReplyTrue();
    } else if (name == "RPC_SITECONNSTATS_RESETALL") {
        TCommStatMgr::Singleton().ResetAllSiteStats();
    }
}

void TRPCSiteCommStatsHandler::GetAll()
{
    // The request's boolean means nothing; it is taken off the stream all the same.
    NewReader()->GetBoolean();
    TSiteCommStatses stats;
    TCommStatMgr::Singleton().GetSiteConnectionAllStatses(stats);
    const auto writer = NewWriter(true);
    writer->AddItems(stats);
    writer->Commit();
}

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
