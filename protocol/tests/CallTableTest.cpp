/*
 * Checks the table of calls from three sides: the table's own entries, a fixed list of calls with
 * their request and reply flags, and texts that must find nothing. The lookup by name ties them
 * together, as each test goes through FindCallDescriptor.
 */
#include "protocol/uCvCallTable.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace protocol;

namespace {

TEST(CallTable, NamesAreUniqueAndUpperCase)
{
    std::set<std::string_view> names;
    for (const TCvCallDescriptor &call : CvCallDescriptors()) {
        // insert reports false in second for a name already in the set, so a duplicate fails here
        // with its name.
        EXPECT_TRUE(names.insert(call.Name).second) << call.Name;
        EXPECT_EQ(call.Name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789"), std::string_view::npos)
            << call.Name;
        // Compares addresses: the lookup must lead to this very entry, not to an equal one
        // elsewhere.
        EXPECT_EQ(FindCallDescriptor(call.Name), &call);
    }
    // A lower bound, so new calls may be added; the next test alone lists 35 names.
    EXPECT_GE(names.size(), 35u);
}

TEST(CallTable, EventUserAndSecurityCalls)
{
    // The flags cover all four combinations, from RPC_UPDATEEVENT with neither packet to
    // RPC_GETUSER with both.
    const struct {
        const char *name;
        bool request, reply;
    } cases[] = {
        {"RPC_GETCRITICALEVENTIDLIST", false, true},
        {"RPC_GETEVENTKEYSFOREVENTSTATE", true, true},
        {"RPC_GETEVENTSBYID_WITHOUT_CHILDREN", true, true},
        {"RPC_GETHISTORICEVENTS", true, true},
        {"RPC_GETEVENTHISTORY", true, true},
        {"RPC_GETEVENTSBYID", true, true},
        {"RPC_UPDATEEVENT", false, false},
        {"RPC_EMAILEVENT", true, true},
        {"RPC_SMSEVENT", true, true},
        {"RPC_GETEVENTIDSBYDATE", true, true},
        {"RPC_GETEVENTTYPES", true, true},
        {"RPC_SETEVENTTYPENOTIFY", true, true},
        {"RPC_GET_FIRST_EVENT", true, true},
        {"RPC_SAVEEVENT", false, false},
        {"RPC_GETUSERS", false, true},
        {"RPC_GETUSER", true, true},
        {"RPC_SAVEUSER", true, true},
        {"RPC_DELETEUSER", true, true},
        {"RPC_SAVENOTE", true, true},
        {"RPC_GETNOTE", true, true},
        {"RPC_GETPASSWORD", true, true},
        {"RPC_SETPASSWORD", true, true},
        {"RPC_GET_FILE_SIZE", true, true},
        {"RPC_GET_FILE_PART", true, true},
        {"RPC_GET_EMAIL_NOTIFICATIONS_ENABLED", true, true},
        {"RPC_SECURITY_GETVELTOACTIONS", false, true},
        {"RPC_SECURITY_SETVELTOACTION", true, false},
        {"RPC_SECURITY_GETACCESSLEVELS", false, true},
        {"RPC_SECURITY_GETACCESSLEVEL", true, true},
        {"RPC_SECURITY_SETACCESSLEVEL", true, true},
        {"RPC_SECURITY_DELETEACCESSLEVEL", true, false},
        {"RPC_SECURITY_GETVELTOACTIONSETTING", true, true},
        {"RPC_SECURITY_GETVELTOACTIONSETTINGSALL", false, true},
        {"RPC_SECURITY_GETVELTOACTIONSETTINGSFILTERED", true, true},
        {"RPC_SECURITY_SETVELTOACTIONSETTING", true, false},
    };
    for (const auto &c : cases) {
        const TCvCallDescriptor *call = FindCallDescriptor(c.name);
        // ASSERT ends the test here, because the next lines dereference the pointer.
        ASSERT_NE(call, nullptr) << c.name;
        EXPECT_EQ(call->HasRequest, c.request) << c.name;
        EXPECT_EQ(call->HasReply, c.reply) << c.name;
    }
}

TEST(CallTable, OtherTextsFindNothing)
{
    // The match is exact: other case, a trailing space and the login text "#VERIFY" all miss.
    for (const char *name : {"", "rpc_getusers", "RPC_GetUsers", "RPC_GETUSERS ", "RPC_NOSUCHCALL", "#VERIFY"})
        EXPECT_EQ(FindCallDescriptor(name), nullptr) << name;
}

} // namespace
