#include "protocol/uCvCallTable.h"
#include "server/calls/uCvCallPolicy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace protocol;
using namespace server;

namespace {

// Whether the name says by its verb that the call only reads: after the
// family prefix ("RPC_" or "RPG_", then "SECURITY_"), it opens with GET,
// READ, COUNT, VIEW, LIST or FETCH, or with the word IS or HAS. Every other
// name counts as changing what the server stores or does.
bool ReadsByItsVerb(std::string_view name)
{
    for (const std::string_view prefix : {"RPC_", "RPG_"})
        if (name.starts_with(prefix))
            name.remove_prefix(prefix.size());
    if (name.starts_with("SECURITY_"))
        name.remove_prefix(std::string_view("SECURITY_").size());
    return std::ranges::any_of(std::initializer_list<std::string_view>{"GET", "READ", "COUNT", "VIEW", "LIST", "FETCH",
                                                                        "IS_", "HAS_"},
                               [&](std::string_view verb) { return name.starts_with(verb); });
}

// The calls that count as changing state by their names yet have no row of
// the policy: each is open to every logged-in user on purpose, for the
// reason beside it.
const std::map<std::string_view, std::string_view> OpenOnPurpose = {
    {"RPC_TEST", "answers made-up data points to exercise a large reply; reads and stores nothing"},
    {"RPC_CONNECT_TO_SITE", "opens the stored controller's connection, as every read of the controller does"},
    {"RPC_R3300CONNECTED", "reads whether the controller's connection is open"},
    {"RPC_CHECK_SITE_COMMS", "reads the stored controller over its connection"},
    {"RPC_CHECKALLSTRINGSINFLOAT", "reads the stored controller's string states"},
    {"RPC_CHECK_MONITOR_HAS_DISCHARGES", "reads whether the stored controller holds discharge memories"},
    {"RPC_CHECK_STATUS_DOWNLOAD_RUNNING", "reads the job manager's state"},
    {"RPC_CHECK_READINGSTATUSRUNNING", "reads the job manager's state"},
    {"RPC_SITE_CHECK_GET_RESULT", "reads the site check's published result"},
    {"RPC_MONITOR_SEARCH", "searches the local network for controllers not configured yet; stores nothing"},
    {"RPC_R3300TCPSEARCH", "searches the local network for controllers not configured yet; stores nothing"},
    {"RPC_REQUEST_EVENT_CACHE", "has the present alarms pushed to the clients, which are shown them anyway"},
    {"CLEAR_MONITOR_ALARMS", "refused by its handler as not supported; changes nothing"},
    {"RPC_DEFERALARM_V2", "refused by its handler as not supported; changes nothing"},
    {"RPC_ARCHIVEENTIRESITE_V2", "refused by its handler as not supported; changes nothing"},
    {"RPC_ARCHIVEAUTOCLEARED_V2", "refused by its handler as not supported; changes nothing"},
    {"RPC_FORCEAUTOCLEAR", "refused by its handler as not supported; changes nothing"},
    {"RPC_CLEARINPUTALARMS", "has no effect: the alarms are cleared through the alarm calls"},
    {"RPC_CLEARGENERALALARMS", "has no effect: the alarms are cleared through the alarm calls"},
    {"RPC_FORCEALLSITESMEMORYCHECK", "listed without an operation: nothing is done"},
    {"RPC_WRITE_RELAY", "listed without an operation: nothing is done"},
    {"RPC_REPORTSITETESTSUMMARY", "listed without an operation: nothing is done"},
    {"RPC_UPDATEEVENT", "stores nothing: events are the alarm manager's"},
    {"RPC_SAVEEVENT", "stores nothing: events are the alarm manager's"},
    {"RPC_FORCEIMPEDANCE", "no permission of the seeding governs impedance tests"},
    {"RPC_SAVEVPEVENTS", "the planner's entries: no permission of the seeding governs the planner"},
    {"RPC_DELETEVPEVENTS", "the planner's entries: no permission of the seeding governs the planner"},
    {"RPC_REFRESH_EXPORT_REQUESTS", "answers True and changes nothing"},
    {"DOWNLOAD_FILE_BYNAME", "reads a file of the server's transfer folders, to which its handler confines it"},
    {"COMPARE_SITE_CONFIGURATION", "compares a site configuration with the database; stores nothing"},
    {"RPC_EMAILSERVERSTATUS", "reads the state of the mail service"},
    {"RPC_SERVERVERSION", "reads the server's version"},
    {"RPC_SERVERISLAPTOPEDITION", "reads the server's edition"},
    {"RPC_SITECONNSTATS_ALL", "reads the communication statistics"},
    {"RPC_SITECONNSTATS_TIMEOUTCOUNT", "reads the communication statistics"},
    {"RPC_SITECONNSTATS_BAUDRATE", "reads the communication statistics"},
    {"RPC_SITECONNSTATS_MODBUSERRORS", "reads the communication statistics"},
    {"RPC_SITECONNSTATS_LASTTIMEOUT", "reads the communication statistics"},
    {"RPC_SITECONNSTATS_LASTSUCCESS", "reads the communication statistics"},
};

// The names that count as changing state but have neither a row nor a
// place in the open list, one a line.
std::string Unguarded(const std::vector<std::string_view> &names, const TCvCallPolicy &policy)
{
    std::string text;
    for (const std::string_view name : names)
        if (!ReadsByItsVerb(name) && policy.Rule(name).Right == TCvCallRight::Open && !OpenOnPurpose.contains(name))
            text += std::string(name) + "\n";
    return text;
}

std::vector<std::string_view> CallTableNames()
{
    std::vector<std::string_view> names;
    for (const TCvCallDescriptor &call : CvCallDescriptors())
        names.push_back(call.Name);
    return names;
}

TEST(CallPolicyCoverage, EveryCallThatChangesStateHasARowOrIsOpenOnPurpose)
{
    EXPECT_EQ(Unguarded(CallTableNames(), TCvCallPolicy::ServerPolicy()), "");
}

TEST(CallPolicyCoverage, ANewCallThatChangesStateWithoutARowFailsTheCheck)
{
    std::vector<std::string_view> names = CallTableNames();
    names.insert(names.end(), {"RPC_PURGE_SITE", "SAVEWIDGET", "RPC_SECURITY_RESETALL", "RPC_GET_WIDGETS",
                               "RPC_IS_WIDGET_VALID", "READWIDGET"});
    EXPECT_EQ(Unguarded(names, TCvCallPolicy::ServerPolicy()), "RPC_PURGE_SITE\nSAVEWIDGET\nRPC_SECURITY_RESETALL\n");
}

// The list stays what it says: calls of the table that count as changing
// state, have no row and have a reason.
TEST(CallPolicyCoverage, TheOpenListHoldsOnlyCallsOfTheTableThatChangeStateWithoutARow)
{
    const TCvCallPolicy policy = TCvCallPolicy::ServerPolicy();
    for (const auto &[name, reason] : OpenOnPurpose) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(FindCallDescriptor(name));
        EXPECT_FALSE(ReadsByItsVerb(name));
        EXPECT_EQ(policy.Rule(name).Right, TCvCallRight::Open);
        EXPECT_FALSE(reason.empty());
    }
}

} // namespace
