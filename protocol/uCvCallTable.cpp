#include "protocol/uCvCallTable.h"

#include <algorithm>
#include <array>

namespace {

constexpr bool Request = true, NoRequest = false;
constexpr bool Reply = true, NoReply = false;

constexpr std::array Calls{
    // Events and event types.
    TCvCallDescriptor{"RPC_GETCRITICALEVENTIDLIST", NoRequest, Reply},
    TCvCallDescriptor{"RPC_GETEVENTKEYSFOREVENTSTATE", Request, Reply},
    TCvCallDescriptor{"RPC_GETEVENTSBYID_WITHOUT_CHILDREN", Request, Reply},
    TCvCallDescriptor{"RPC_GETHISTORICEVENTS", Request, Reply},
    TCvCallDescriptor{"RPC_GETEVENTHISTORY", Request, Reply},
    TCvCallDescriptor{"RPC_GETEVENTSBYID", Request, Reply},
    // Listed by the server and answered by nothing: neither side sends more
    // than the name.
    TCvCallDescriptor{"RPC_UPDATEEVENT", NoRequest, NoReply},
    TCvCallDescriptor{"RPC_EMAILEVENT", Request, Reply},
    TCvCallDescriptor{"RPC_SMSEVENT", Request, Reply},
    TCvCallDescriptor{"RPC_GETEVENTIDSBYDATE", Request, Reply},
    // The request holds one boolean, which the server ignores.
    TCvCallDescriptor{"RPC_GETEVENTTYPES", Request, Reply},
    TCvCallDescriptor{"RPC_SETEVENTTYPENOTIFY", Request, Reply},
    TCvCallDescriptor{"RPC_GET_FIRST_EVENT", Request, Reply},
    TCvCallDescriptor{"RPC_SAVEEVENT", NoRequest, NoReply},
    // Users, notes, passwords and file pieces.
    TCvCallDescriptor{"RPC_GETUSERS", NoRequest, Reply},
    TCvCallDescriptor{"RPC_GETUSER", Request, Reply},
    TCvCallDescriptor{"RPC_SAVEUSER", Request, Reply},
    TCvCallDescriptor{"RPC_DELETEUSER", Request, Reply},
    TCvCallDescriptor{"RPC_SAVENOTE", Request, Reply},
    TCvCallDescriptor{"RPC_GETNOTE", Request, Reply},
    TCvCallDescriptor{"RPC_GETPASSWORD", Request, Reply},
    TCvCallDescriptor{"RPC_SETPASSWORD", Request, Reply},
    TCvCallDescriptor{"RPC_GET_FILE_SIZE", Request, Reply},
    TCvCallDescriptor{"RPC_GET_FILE_PART", Request, Reply},
    // The request holds one boolean, which the server ignores.
    TCvCallDescriptor{"RPC_GET_EMAIL_NOTIFICATIONS_ENABLED", Request, Reply},
    // Planner events, new keys and the memory-download queue.
    TCvCallDescriptor{"RPC_SAVEVPEVENTS", Request, Reply},
    TCvCallDescriptor{"RPC_COUNT_MEMORY_DOWNLOAD_MANAGER_ITEMS", Request, Reply},
    TCvCallDescriptor{"RPC_GETMEMORYDOWNLOADMANAGERITEMS", Request, Reply},
    // Sent without waiting: the client reads no reply, also after a failure.
    TCvCallDescriptor{"RPC_UPDATE_MEMORYDOWNLOAD_ITEM", Request, NoReply},
    TCvCallDescriptor{"RPC_DELETE_MEMORYDOWNLOAD_ITEM", Request, NoReply},
    // The request holds one boolean, which the server ignores.
    TCvCallDescriptor{"RPC_GET_MEMORYDOWNLOAD_KEYS", Request, Reply},
    TCvCallDescriptor{"RPC_DELETEVPEVENTS", Request, Reply},
    TCvCallDescriptor{"RPC_GETVPEVENTSBYID", Request, Reply},
    TCvCallDescriptor{"RPC_GETNEXTID", Request, Reply},
    TCvCallDescriptor{"RPC_GETVPEVENTIDSBYRESOURCEID", Request, Reply},
    TCvCallDescriptor{"RPC_STOP_STATUSREADING", NoRequest, NoReply},
    // The request's three values are ignored; the reply is an empty list.
    TCvCallDescriptor{"RPC_GET_R3302_DATABASE_SUMMARY_TIMESTAMPS", Request, Reply},
    TCvCallDescriptor{"RPC_GET_R3302_MONITOR_SUMMARY_TIMESTAMPS", Request, Reply},
    // The server's log view and its run-time logging switches.
    TCvCallDescriptor{"RPC_VIEWSERVERLOGFILE", NoRequest, Reply},
    TCvCallDescriptor{"RPC_SETLOGGINGFLAG", Request, Reply},
    // Controllers' communication statistics.
    // The request holds one boolean, which the server ignores.
    TCvCallDescriptor{"RPC_SITECONNSTATS_ALL", Request, Reply},
    TCvCallDescriptor{"RPC_SITECONNSTATS_TIMEOUTCOUNT", Request, Reply},
    TCvCallDescriptor{"RPC_SITECONNSTATS_BAUDRATE", Request, Reply},
    TCvCallDescriptor{"RPC_SITECONNSTATS_MODBUSERRORS", Request, Reply},
    TCvCallDescriptor{"RPC_SITECONNSTATS_LASTTIMEOUT", Request, Reply},
    TCvCallDescriptor{"RPC_SITECONNSTATS_LASTSUCCESS", Request, Reply},
    TCvCallDescriptor{"RPC_SITECONNSTATS_UPDATEVERSION", Request, Reply},
    TCvCallDescriptor{"RPC_SITECONNSTATS_RESETSITE", Request, Reply},
    TCvCallDescriptor{"RPC_SITECONNSTATS_RESETALL", NoRequest, NoReply},
    // Access levels and action rights.
    TCvCallDescriptor{"RPC_SECURITY_GETVELTOACTIONS", NoRequest, Reply},
    TCvCallDescriptor{"RPC_SECURITY_SETVELTOACTION", Request, NoReply},
    TCvCallDescriptor{"RPC_SECURITY_GETACCESSLEVELS", NoRequest, Reply},
    TCvCallDescriptor{"RPC_SECURITY_GETACCESSLEVEL", Request, Reply},
    TCvCallDescriptor{"RPC_SECURITY_SETACCESSLEVEL", Request, Reply},
    TCvCallDescriptor{"RPC_SECURITY_DELETEACCESSLEVEL", Request, NoReply},
    TCvCallDescriptor{"RPC_SECURITY_GETVELTOACTIONSETTING", Request, Reply},
    TCvCallDescriptor{"RPC_SECURITY_GETVELTOACTIONSETTINGSALL", NoRequest, Reply},
    TCvCallDescriptor{"RPC_SECURITY_GETVELTOACTIONSETTINGSFILTERED", Request, Reply},
    TCvCallDescriptor{"RPC_SECURITY_SETVELTOACTIONSETTING", Request, NoReply},
};

} // namespace

std::span<const TCvCallDescriptor> CvCallDescriptors()
{
    return Calls;
}

const TCvCallDescriptor *FindCallDescriptor(std::string_view name)
{
    const auto found = std::find_if(Calls.begin(), Calls.end(), [&](const auto &call) { return call.Name == name; });
    return found == Calls.end() ? nullptr : &*found;
}
