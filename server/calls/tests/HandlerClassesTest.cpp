/*
 * Checks how a call name finds its handler class and what a handler does when something it needs
 * is absent. Each class supplies its names as one text; TCvHandlerClasses searches the classes in
 * the order they were added and hands back the class together with the name as registered. That
 * class then creates the handler for a connection manager, and Execute runs it.
 */
#include "server/calls/uCVRemoteProcHandler.h"
#include "server/calls/uCVTCPConnectionManager.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include "protocol/uCvMemoryTransport.h"

#include <gtest/gtest.h>

using namespace protocol;
using namespace server;

namespace {

// Does not override Execute, so running it reaches the base class's own version.
class TFirstHandler : public TCVRemoteProcHandler {
public:
    using TCVRemoteProcHandler::TCVRemoteProcHandler;
    // Mixes the separators a list may contain: a comma with a space, CR LF, and a bare LF followed
    // by spaces. The names must come out without any of them.
    static std::string Messages() { return "RPC_ONE, RPC_TWO\r\nRPC_THREE\n  RPC_SHARED"; }
};

// Shares one name with TFirstHandler to show which class wins, and spells another in mixed case.
class TSecondHandler : public TCvVeltoServerRPCHandler {
public:
    using TCvVeltoServerRPCHandler::TCvVeltoServerRPCHandler;
    const char *ClassName() const override { return "TSecondHandler"; }
    static std::string Messages() { return CombineRPCMessages({"RPC_SHARED", "Rpc_Mixed"}); }
    // Asking for the engine is enough to make the call fail on a connection manager that has none.
    void Execute() override { GetEngine(); }
};

TEST(HandlerClasses, CombinedNamesAreJoinedByCrLfOnly)
{
    EXPECT_EQ(TCvVeltoServerRPCHandler::CombineRPCMessages({"A", "B", "C"}), "A\r\nB\r\nC");
    EXPECT_EQ(TCvVeltoServerRPCHandler::CombineRPCMessages({"A"}), "A");
}

TEST(HandlerClasses, ANameBelongsToTheFirstClassListingItIgnoringCase)
{
    TCvHandlerClasses classes;
    // The order of the two Add calls decides who gets RPC_SHARED.
    classes.Add(HandlerClass<TFirstHandler>("TFirstHandler"));
    classes.Add(HandlerClass<TSecondHandler>("TSecondHandler"));
    struct TCase {
        const char *Asked;
        const char *Class; // nullptr: none
        const char *Registered;
    };
    // The last three find nothing: the beginning of a name, an empty name, and a piece of the list
    // text that holds two names.
    const TCase cases[] = {
        {"RPC_ONE", "TFirstHandler", "RPC_ONE"},
        {"RPC_TWO", "TFirstHandler", "RPC_TWO"},
        {"RPC_THREE", "TFirstHandler", "RPC_THREE"},
        {"rpc_three", "TFirstHandler", "RPC_THREE"},
        {"RPC_SHARED", "TFirstHandler", "RPC_SHARED"},
        {"RPC_MIXED", "TSecondHandler", "Rpc_Mixed"},
        {"RPC_ON", nullptr, ""},
        {"", nullptr, ""},
        {"RPC_ONE, RPC_TWO", nullptr, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Asked);
        const auto found = classes.Find(c.Asked);
        if (!c.Class) {
            EXPECT_FALSE(found);
            continue;
        }
        // Stops the test here, as the result is dereferenced next.
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Class->ClassName, c.Class);
        EXPECT_EQ(found->RegisteredName, c.Registered);
    }
}

TEST(HandlerClasses, HandlersSayWhatTheyLack)
{
    auto [server, client] = TCvMemoryTransport::CreatePair();
    // A manager of the base class, which carries no engine.
    TCVTCPConnectionManager plain(*server, 1024);
    const TServerServices services(ServerParameters());
    TCvHandlerClasses classes;
    classes.Add(HandlerClass<TFirstHandler>("TFirstHandler"));
    classes.Add(HandlerClass<TSecondHandler>("TSecondHandler"));

    const auto first = classes.Find("RPC_ONE")->Class->Create(services, "RPC_ONE", plain);
    EXPECT_EQ(first->MessageName(), "RPC_ONE");
    try {
        // Must throw; the line after it is reached only if it does not.
        first->Execute();
        ADD_FAILURE() << "the base Execute ran";
    } catch (const ECVRemoteProcHandler &e) {
        EXPECT_STREQ(e.what(), "TCVRemoteProcHandler Please Override TCVRemoteProcHandler.Execute");
    }
    // Looked up in capitals but created under the registered spelling, as the lookup would return
    // it.
    const auto second = classes.Find("RPC_MIXED")->Class->Create(services, "Rpc_Mixed", plain);
    try {
        second->Execute();
        ADD_FAILURE() << "an engine came from a connection without one";
    } catch (const ECVRemoteProcHandler &e) {
        // The prefix names the class that holds the check, although the handler's ClassName
        // returns "TSecondHandler".
        EXPECT_STREQ(e.what(), "TCvVeltoServerRPCHandler: Connection Manager is incorrect class");
    }
}

} // namespace
