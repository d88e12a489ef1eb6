#include "model/sites/uConnectionInfoSocket.h"
#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/controllers/r3300/uCvR3kAlarmStatus.h"
#include "server/controllers/r3300/uModBTransports.h"
#include "testing/uR3300Fleet.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

using namespace model;
using namespace server;

namespace {

using ::testing::HasSubstr;
using TClock = std::chrono::steady_clock;

// Controllers of one fleet simulator reached through the server's own
// links, each on its own port.
class R3300Fleet : public ::testing::Test {
protected:
    R3300Fleet() { RegisterModBTransports(); }
    ~R3300Fleet() override { UnRegisterModBTransports(); }

    std::unique_ptr<TCvModBConnection> Link(int controller)
    {
        auto socket = TConnectionInfoSocket::Create();
        socket->SetHost("127.0.0.1");
        socket->SetPort(FFleet.Port(controller));
        socket->SetTimeOut(1000);
        socket->EndUpdate();
        std::unique_ptr<TCvModBConnection> connection = TCvModBConnection::NewModBConnection(*socket, FSettings);
        connection->SetR3300ID(100 + controller);
        connection->Open();
        connection->SetActive(true);
        return connection;
    }

    static std::string Letters(std::initializer_list<int> active)
    {
        std::string letters(TCvR3kAlarmStatus::MaxAlarms, 'I');
        for (int index : active)
            letters[static_cast<std::size_t>(index - 1)] = 'A';
        return letters;
    }

    TR3300Fleet FFleet{3};
    TModBLinkSettings FSettings{.Retries = 1};
};

TEST_F(R3300Fleet, EachControllerAnswersOnItsOwnPortWithItsOwnAlarms)
{
    ASSERT_EQ(FFleet.Count(), 3);
    EXPECT_NE(FFleet.Port(0), FFleet.Port(1));
    for (int controller : {0, 1})
        FFleet.SetVersionInfo(controller, 1, "3.0.0", "5.4.2");
    FFleet.SetActiveAlarms(1, 1, {3, 40});

    const std::unique_ptr<TCvModBConnection> first = Link(0);
    const std::unique_ptr<TCvModBConnection> second = Link(1);
    TCvR3kAlarmStatus quiet(*first, 1);
    TCvR3kAlarmStatus raised(*second, 1);
    quiet.Read();
    raised.Read();
    EXPECT_EQ(quiet.Alarms(), Letters({}));
    EXPECT_EQ(quiet.State(), asInActive);
    EXPECT_EQ(raised.Alarms(), Letters({3, 40}));
    EXPECT_EQ(raised.State(), asActive);

    const auto reads = FFleet.AlarmStatusReads({0, 1, 2});
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].size(), 1u);
    EXPECT_EQ(reads[1].size(), 1u);
    EXPECT_TRUE(reads[2].empty());
}

TEST_F(R3300Fleet, ARefusedControllerClosesItsPortAndASilentOneNeverAnswers)
{
    FFleet.SetMode(2, TR3300FleetMode::Refused);
    const std::unique_ptr<TCvModBConnection> refused = [&] {
        auto socket = TConnectionInfoSocket::Create();
        socket->SetHost("127.0.0.1");
        socket->SetPort(FFleet.Port(2));
        socket->SetTimeOut(1000);
        socket->EndUpdate();
        return TCvModBConnection::NewModBConnection(*socket, FSettings);
    }();
    EXPECT_THAT(ErrorOf([&] { refused->Open(); }), HasSubstr("refused"));
    EXPECT_FALSE(refused->GetConnected());

    FFleet.SetMode(2, TR3300FleetMode::Silent);
    const std::unique_ptr<TCvModBConnection> silent = Link(2);
    TCvR3kAlarmStatus request(*silent, 1);
    const TClock::time_point start = TClock::now();
    EXPECT_EQ(ErrorOf([&] { request.Read(); }), "ECvModBHelper: Received invalid response from Battery Monitor");
    EXPECT_GE(TClock::now() - start, std::chrono::milliseconds(2900)) << "the read time-out, never below 3 s";

    FFleet.SetMode(2, TR3300FleetMode::Alive);
    FFleet.SetActiveAlarms(2, 1, {5});
    const std::unique_ptr<TCvModBConnection> back = Link(2);
    TCvR3kAlarmStatus again(*back, 1);
    again.Read();
    EXPECT_EQ(again.Alarms(), Letters({5})) << "alive again on the same port";
}

}  // namespace
