#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uKroItemAccessPool.h"
#include "model/jobs/uExportRequest.h"
#include "model/uPersistedClasses.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

using namespace std::chrono_literals;

namespace {

// The export watcher of the running server, heard on a notification
// connection: its key lists and change reports as they reach a client.
class ExportKeysPublisher : public R3300HandlerCalls {
protected:
    // This process stores the requests through a database access of its
    // own, which the server then reads.
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite();
        const TFbConnectionParams &params = World().Database().Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
    }
    static void TearDownTestSuite()
    {
        FinalizeDBAccess();
        R3300HandlerCalls::TearDownTestSuite();
    }

    static std::vector<int> KeysOf(const std::string &data)
    {
        std::vector<int> keys;
        std::size_t from = 0;
        while (from < data.size()) {
            const std::size_t comma = std::min(data.find(',', from), data.size());
            keys.push_back(std::stoi(data.substr(from, comma - from)));
            from = comma + 1;
        }
        return keys;
    }
    static bool Holds(const std::vector<int> &keys, int key) { return std::ranges::find(keys, key) != keys.end(); }
    static int AddRequest()
    {
        return Stored<TExportRequest>([](TExportRequest &request) { request.SetExportState(ersRequested); });
    }

    // The keys of the next message of the name, after those of the name
    // already looked at, that satisfy the condition; none within the limit.
    std::optional<std::vector<int>> Next(const std::string &name, const std::function<bool(const std::vector<int> &)> &wanted,
                                         std::chrono::milliseconds limit = 12s)
    {
        std::optional<std::vector<int>> found;
        WaitFor(
            [&] {
                const auto received = FPushed.Received();
                std::size_t &at = FLookedAt[name];
                for (; at < received.size() && !found; ++at)
                    if (received[at].first == name && wanted(KeysOf(received[at].second)))
                        found = KeysOf(received[at].second);
                return found.has_value();
            },
            limit);
        return found;
    }

    TPushedNotifications FPushed{World().LogIn(World().Admin(), true)};
    const std::unique_ptr<TCvClientConnection> FClient = World().LogIn(World().Admin());
    std::map<std::string, std::size_t> FLookedAt;
};

const auto Any = [](const std::vector<int> &) { return true; };

TEST_F(ExportKeysPublisher, ListsNewKeysReportsOnlyTheChangedOnesAndHearsARefreshAtTheNextTick)
{
    const int changing = AddRequest();
    const int still = AddRequest();
    ASSERT_TRUE(Next("MLEVENT_EXPORT_AVAILABLE",
                     [&](const std::vector<int> &keys) { return Holds(keys, changing) && Holds(keys, still); }));

    // Listed, both are known to the clients: a change of one is reported
    // alone, and a request new since then is only listed.
    Change<TExportRequest>(changing, [](TExportRequest &request) { request.SetExportState(ersProcessing); });
    const int fresh = AddRequest();
    EXPECT_EQ(Next("MLEVENT_EXPORT_JOBS_CHANGED", Any), std::vector<int>{changing});
    ASSERT_TRUE(Next("MLEVENT_EXPORT_AVAILABLE", [&](const std::vector<int> &keys) { return Holds(keys, fresh); }));

    // Just after a list the next is 5 s away; a refresh brings it at the
    // next tick, a second later.
    bool answer = false;
    FClient->Call("RPC_REFRESH_EXPORT_REQUESTS", [](auto &w) { w.AddBoolean(false); },
                 [&](auto &r) { answer = r.GetBoolean(); });
    EXPECT_TRUE(answer);
    const auto called = std::chrono::steady_clock::now();
    ASSERT_TRUE(Next("MLEVENT_EXPORT_AVAILABLE", Any, 3s));
    EXPECT_LT(std::chrono::steady_clock::now() - called, 2500ms);
}

} // namespace
