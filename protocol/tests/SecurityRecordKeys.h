#pragma once

// The keys of security records as a running server lists them to a logged-in
// client (a TCvClientConnection or an ICvRemoteProcClient), for the tests
// that set up users through its calls.

#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "protocol/uCvClientConnection.h"

#include <string>

using namespace model;
using namespace protocol;

// The key of the access level of that name; 0 when there is none.
template <class TClient>
int AccessLevelKey(TClient &client, const std::string &name)
{
    TAccessLevels levels;
    client.Call("RPC_SECURITY_GETACCESSLEVELS", {}, [&](TCvParamRIndyCompression &r) { r.GetItems(levels); });
    for (const TAccessLevel *level : levels.Records())
        if (level->GetName() == name)
            return level->GetAccessLevelID();
    return 0;
}

// The key of the password record of the user of that name (the server keeps
// user names in upper case); 0 when there is none.
template <class TClient>
int PasswordRecordOf(TClient &client, const std::string &name)
{
    TCvUsers users;
    client.Call("RPC_GETUSERS", {}, [&](TCvParamRIndyCompression &r) { r.GetItems(users); });
    for (const TCvUser *user : users.Records())
        if (user->GetUserName() == name)
            return user->GetUserPasswordID();
    return 0;
}
