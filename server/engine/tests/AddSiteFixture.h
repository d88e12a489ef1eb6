#pragma once

#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/sites/uSiteInfo.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/engine/tests/BusRecorder.h"
#include "server/engine/tests/EngineControllersFixture.h"
#include "server/engine/tests/NewBundle.h"
#include "server/engine/uCvAddSiteMgr.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

using namespace model;
using namespace server;

// Failures name states and results.
inline void PrintTo(TAddSiteState state, std::ostream *out)
{
    *out << AddSiteStateName(state);
}
inline void PrintTo(TAddSiteResult result, std::ostream *out)
{
    *out << "result " << static_cast<int>(result);
}
inline void PrintTo(TSiteCheckResult result, std::ostream *out)
{
    *out << "site check result " << static_cast<int>(result);
}

// The states an add-site worker told of, in order, and what a test does at
// each on the worker's thread. Thread-safe: the worker records, the test reads.
class TAddSiteStates {
public:
    // Set before the job starts: the test's step at each state.
    std::function<void(TAddSiteState)> Then;

    void Record(TAddSiteState state)
    {
        {
            const std::lock_guard guard(FLock);
            FStates.push_back(state);
        }
        if (Then)
            Then(state);
    }

    std::vector<int> Taken()
    {
        const std::lock_guard guard(FLock);
        return {FStates.begin(), FStates.end()};
    }

    void Clear()
    {
        const std::lock_guard guard(FLock);
        FStates.clear();
    }

private:
    std::mutex FLock;
    std::vector<TAddSiteState> FStates; // guarded by FLock
};

// The engine's controller services over a scratch database (the job
// manager lists download requests without running them; the common action
// queue records the actions it runs), the bus's messages, an address where
// nothing listens and an add-site manager the test makes with its options.
class AddSiteFixture : public EngineControllers {
protected:
    ~AddSiteFixture() override { StopWorkers(); }

    // The workers end before the pools, and the pool's connections while
    // the simulator still answers: a fixture with a simulator calls this
    // first in its destructor.
    void StopWorkers()
    {
        FManager.reset();
        FServices.CloseR3300Pool();
    }

    // Short polls and pauses; every state is recorded.
    TAddSiteOptions Options()
    {
        TAddSiteOptions options;
        options.SiteCheck.IdlePoll = std::chrono::milliseconds(10);
        options.Worker.IdlePoll = std::chrono::milliseconds(10);
        options.Worker.UndoPause = std::chrono::milliseconds(10);
        options.Worker.OnState = [this](TAddSiteState state) { FStates.Record(state); };
        return options;
    }

    TCvAddSiteMgr &Manager(TAddSiteOptions options)
    {
        FManager = std::make_unique<TCvAddSiteMgr>(FServices, std::move(options));
        return *FManager;
    }

    // A new site as the add-system wizard sends it: controller, enabled
    // socket settings of the model and a site record.
    static std::unique_ptr<TR3300AndConnection> Bundle(const std::string &siteName, int model, const std::string &host,
                                                       int port)
    {
        return NewBundle(siteName, NewSocketSettings(host, port, model, model == 1 ? 1000 : 3000), true);
    }

    // A site whose controller cannot be reached: its job fails at once.
    std::unique_ptr<TR3300AndConnection> UnreachableBundle(int model = 1)
    {
        return Bundle("Nowhere", model, FNowhere.Text(), 10001);
    }

    // Waits for the job the manager answers for to end.
    static bool WaitForEnd(const TCvAddSiteMgr &manager)
    {
        return WaitFor(
            [&] {
                return manager.GetAddSiteState() == ADD_SITE_STATE_IDLE &&
                       manager.GetAddSiteResult() != ADD_SITE_RESULT_PROCESSING;
            },
            std::chrono::seconds(30));
    }

    static std::vector<int> States(std::initializer_list<TAddSiteState> states)
    {
        return {states.begin(), states.end()};
    }

    // The states of a job that runs every stage to its end.
    static std::vector<int> CompleteRun()
    {
        return States({ADD_SITE_STATE_SAVE_NEW_R3300, ADD_SITE_STATE_PRE_STAGE, ADD_SITE_STATE_CREATE_DEVICE_INPUTS,
                       ADD_SITE_STATE_UPDATE_VERSION_INFO, ADD_SITE_STATE_POST_STAGE, ADD_SITE_STATE_CHECK_MEMORY,
                       ADD_SITE_STATE_COMPLETE});
    }

    static std::string LastError(const TCvAddSiteMgr &manager)
    {
        std::string text = "untouched";
        manager.GetLastError(text);
        return text;
    }

    std::vector<std::string> MessagesNamed(const std::string &name)
    {
        std::vector<std::string> kept;
        for (const std::string &message : FBus.Messages())
            if (message.starts_with(name + ":"))
                kept.push_back(message);
        return kept;
    }

    TBusRecorder FBus;
    TLoopbackAddress FNowhere{{}};
    TAddSiteStates FStates;
    // Last: its threads record into the fields above.
    std::unique_ptr<TCvAddSiteMgr> FManager;
};
