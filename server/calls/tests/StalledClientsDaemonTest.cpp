// The running program among clients that misbehave: sockets that connect
// and send nothing, peers that reconnect at once in a loop, and logged-in
// clients that ask for large replies and stop reading. A normal client still
// logs in and is answered at once, and an administrator still gets in while
// users hold every other place.

#include "server/calls/tests/HostilePeers.h"
#include "server/calls/tests/R3300HandlerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace server;

namespace fs = std::filesystem;

namespace {

using TClients = std::vector<std::unique_ptr<TCvClientConnection>>;
constexpr int MaxConnections = 32;

class StalledClients : public R3300HandlerCalls {
protected:
    // The controllers the world stores, as a logged-in client reads them.
    static void ExpectControllers(TCvClientConnection &client)
    {
        TCvR3300s r3300s;
        client.Call(
            "RPC_GETALLR3300S", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
            [&](TCvParamRIndyCompression &r) { r.GetItems(r3300s); });
        EXPECT_EQ(r3300s.Count(), 2);
    }
};

TEST_F(StalledClients, AnAdministratorLogsInWhileUsersHoldEveryOtherPlace)
{
    TClients users;
    for (int i = 0; i < MaxConnections; ++i)
        users.push_back(World().LogIn(World().User()));
    try {
        World().LogIn(World().User());
        ADD_FAILURE() << "a login beyond the cap passed";
    } catch (const ECvLoginRefused &e) {
        EXPECT_EQ(e.Message(), "The server has the most connections allowed at once");
    }
    const auto admin = World().LogIn(World().Admin());
    ExpectControllers(*admin);
    ExpectControllers(*users.back());
}

TEST_F(StalledClients, ANormalClientLogsInAndIsAnsweredWithinTwoSecondsAmongAHundredHostilePeers)
{
    const int port = World().Daemon().Port();
    // Random bytes: the replies do not shrink in the packets.
    const std::string file = "stall.bin";
    {
        std::mt19937 random(63);
        std::string bytes(1024 * 1024, '\0');
        for (char &byte : bytes)
            byte = static_cast<char>(random());
        const fs::path exports = World().Daemon().Home() / "Exports" / "Complete";
        fs::create_directories(exports);
        std::ofstream(exports / file, std::ios::binary) << bytes;
    }

    // 20 users that log in, ask for 16 MiB each and read nothing.
    TClients stalled;
    for (int i = 0; i < 20; ++i) {
        stalled.push_back(World().LogIn(World().User()));
        AskForFilePartsAndStopReading(*stalled.back(), file, 1024 * 1024, 16);
    }
    // 40 sockets that connect and send nothing, 8 from each of five other
    // addresses, and 40 that reconnect at once, 8 from each of five more.
    std::vector<std::unique_ptr<TLoopbackAddress>> addresses;
    for (int i = 0; i < 10; ++i)
        addresses.push_back(std::make_unique<TLoopbackAddress>(std::vector<int>{}));
    std::vector<std::unique_ptr<TSilentPeer>> silent;
    for (int i = 0; i < 40; ++i)
        silent.push_back(std::make_unique<TSilentPeer>(addresses[i / 8]->Text(), port));
    std::vector<std::unique_ptr<TReconnectingPeers>> reconnecting;
    for (int i = 5; i < 10; ++i)
        reconnecting.push_back(std::make_unique<TReconnectingPeers>(addresses[i]->Text(), port, 8));

    std::vector<double> seconds;
    for (int i = 0; i < 10; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto client = World().LogIn(World().User());
        ExpectControllers(*client);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::ranges::sort(seconds);
    std::cout << "login and first answer among 100 hostile peers: median " << seconds[seconds.size() / 2]
              << " s, worst " << seconds.back() << " s; reconnects " << [&] {
                     std::size_t connects = 0;
                     for (const auto &peers : reconnecting)
                         connects += peers->Connects();
                     return connects;
                 }() << "\n";
    EXPECT_LE(seconds.back(), 2.0);
}

} // namespace
