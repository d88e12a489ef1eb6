#include "server/calls/tests/CallServerFixture.h"
#include "server/calls/uCvServerHandlerClasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace server;

namespace {

// Answers a call of the call table and one the table lacks.
class TStrayHandler : public TCvCallTableHandler<TStrayHandler> {
public:
    using TCvCallTableHandler::TCvCallTableHandler;
    static std::span<const TCvCall<TStrayHandler>> Calls()
    {
        static const TCvCall<TStrayHandler> calls[] = {{"RPC_GETUSERS", nullptr}, {"RPC_NOT_IN_THE_TABLE", nullptr}};
        return calls;
    }
};

// Answers a call the user handler answers as well.
class TUsersAgain : public TCvCallTableHandler<TUsersAgain> {
public:
    using TCvCallTableHandler::TCvCallTableHandler;
    static std::span<const TCvCall<TUsersAgain>> Calls()
    {
        static const TCvCall<TUsersAgain> calls[] = {{"RPC_GETUSERS", nullptr}};
        return calls;
    }
};

// What the call server's start says of the handler classes it is given: the
// server's own, less or more.
class CallTableCheck : public CallServerFixture {
protected:
    // The check's refusal; empty when it passes.
    std::string Refusal(const std::function<void(TTestCallServer &)> &registerClasses)
    {
        TTestCallServer server(FServices, LoopbackOptions(), FCache);
        try {
            registerClasses(server);
            server.CheckEveryCallAnswered();
        } catch (const ERemoteProcManager &e) {
            return e.what();
        }
        return "";
    }

    // The server's classes but the one named.
    static std::function<void(TTestCallServer &)> ServerClassesBut(const std::string &left)
    {
        return [left](TTestCallServer &server) {
            for (TCvHandlerClass &handlerClass : ServerHandlerClasses())
                if (handlerClass.ClassName != left)
                    server.AddHandlerClass(std::move(handlerClass));
        };
    }
};

TEST_F(CallTableCheck, AClassAnsweringANameTheCallTableLacksIsRefusedWhenItIsRegistered)
{
    TTestCallServer server(FServices, LoopbackOptions(), FCache);
    try {
        server.AddHandlerClass(HandlerClass<TStrayHandler>("TStrayHandler"));
        ADD_FAILURE() << "the class was registered";
    } catch (const ERemoteProcManager &e) {
        EXPECT_STREQ(e.what(), "RPC_NOT_IN_THE_TABLE of TStrayHandler is not in the call table");
    }
    EXPECT_FALSE(server.FindHandlerClass("RPC_GETUSERS")) << "a part of the class was registered";
}

TEST_F(CallTableCheck, EachCallOfTheTableIsAnsweredByExactlyOneClass)
{
    const std::string heading = "The handler classes must answer each call of the call table once:";
    const struct {
        const char *Label;
        std::function<void(TTestCallServer &)> Register;
        std::string Refusal;
    } cases[] = {
        {"the server's classes", ServerClassesBut(""), ""},
        {"without the log-file class", ServerClassesBut("TRPCLogFileHandler"),
         heading + "\nRPC_VIEWSERVERLOGFILE is answered by no handler class"
                   "\nRPC_SETLOGGINGFLAG is answered by no handler class"},
        {"with a second class answering a user call",
         [](TTestCallServer &server) {
             ServerClassesBut("")(server);
             server.AddHandlerClass(HandlerClass<TUsersAgain>("TUsersAgain"));
         },
         heading + "\nRPC_GETUSERS is answered by TRPCUserHandler, TUsersAgain"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(Refusal(c.Register), c.Refusal);
    }
}

} // namespace
