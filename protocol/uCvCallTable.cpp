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
