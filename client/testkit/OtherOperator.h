#pragma once

#include "client/testkit/CallSideLogin.h"
#include "protocol/uCvServerModule.h"

#include <memory>
#include <utility>
#include <vector>

// The kit's world with another operator's client logged in as Admin beside
// the one under test, for the changes that reach the client under test
// only through the server's notifications. The other client lives as long
// as the suite; its calls are made from the test's thread.
class TOtherOperatorCalls : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite();
        LogInOtherClient();
    }
    static void SetUpTestSuite(std::vector<TServerDaemon::TSetting> settings, TR3300HandlerWorld::TStoreHook store)
    {
        R3300HandlerCalls::SetUpTestSuite(std::move(settings), std::move(store));
        LogInOtherClient();
    }
    static void TearDownTestSuite()
    {
        FOtherClient.reset();
        R3300HandlerCalls::TearDownTestSuite();
    }

    static TCvServerModule &OtherClient() { return *FOtherClient; }

private:
    static void LogInOtherClient()
    {
        FOtherClient = std::make_unique<TCvServerModule>(LogInCallSide(World(), World().Admin()));
    }

    static inline std::unique_ptr<TCvServerModule> FOtherClient;
};
