#include "server/controllers/tests/ModbusLinkFixture.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace server;

namespace {

// A request that reads a register, asks for its slave's capability and
// reads another register, as the messages that depend on one do.
class TAskCapability : public TCvModBSequence {
public:
    TAskCapability(TCvModBConnection &connection, std::uint8_t slave)
        : TCvModBSequence(connection, slave, "TAskCapability")
    {
    }

    const TDeviceCapability *Capability = nullptr;
    std::atomic<bool> Done{false};

protected:
    void DoExecute() override
    {
        TCvModBHelper::ReadHoldingReg(SubFrame(), &Connection(), 0x0100, ModbusAddress());
        Capability = &Connection().Capability(ModbusAddress());
        TCvModBHelper::ReadHoldingReg(SubFrame(), &Connection(), 0x0101, ModbusAddress());
        Done = true;
    }
};

class ConnectionCapability : public ModbusLink {
protected:
    // Each frame as slave, function and first register.
    std::vector<std::string> Frames()
    {
        std::vector<std::string> frames;
        for (const TR3300Request &request : FSimulator->Requests())
            frames.push_back(std::to_string(request.Slave) + " " + std::to_string(request.Function) + " " +
                             request.Raw.substr(5, 4));
        return frames;
    }

    int VersionReads(int slave)
    {
        int reads = 0;
        for (const std::string &frame : Frames())
            reads += frame == std::to_string(slave) + " 4 0C00";
        return reads;
    }

    // A second connection to the same simulated controller.
    std::unique_ptr<TCvModBConnection> ConnectAgain()
    {
        auto socket = TConnectionInfoSocket::Create();
        socket->SetHost("127.0.0.1");
        socket->SetPort(FSimulator->Port());
        socket->SetTimeOut(1000);
        socket->EndUpdate();
        std::unique_ptr<TCvModBConnection> connection = TCvModBConnection::NewModBConnection(*socket, FSettings);
        connection->Open();
        connection->SetActive(true);
        return connection;
    }
};

TEST_F(ConnectionCapability, IsLearntOnceInsideTheRequestThatAsksAndKeptForTheConnection)
{
    Connect();
    FSimulator->SetVersionInfo(247, "3.0.0", "5.2.36");
    TAskCapability first(*FConnection, 247);
    first.Read();
    ASSERT_NE(first.Capability, nullptr);
    EXPECT_EQ(first.Capability->ID(), 247);
    EXPECT_EQ(first.Capability->HardwareVersion(), TVersion(3, 0, 0));
    EXPECT_EQ(first.Capability->SoftwareVersion(), TVersion(5, 2, 36));
    EXPECT_TRUE(first.Capability->HasIntermittentCharging());
    EXPECT_FALSE(first.Capability->HasPostTemperature());
    // The version read ran in the middle of the request.
    EXPECT_EQ(Frames(), (std::vector<std::string>{"247 3 0100", "247 4 0C00", "247 3 0C81", "247 3 0101"}));

    // A firmware update shows on a new connection only.
    FSimulator->SetVersionInfo(247, "3.0.0", "5.4.2");
    TAskCapability second(*FConnection, 247);
    second.Read();
    EXPECT_EQ(second.Capability, first.Capability);
    EXPECT_EQ(&FConnection->Capability(247), first.Capability);
    EXPECT_EQ(VersionReads(247), 1);

    std::unique_ptr<TCvModBConnection> another = ConnectAgain();
    EXPECT_EQ(another->Capability(247).SoftwareVersion(), TVersion(5, 4, 2));
    EXPECT_EQ(VersionReads(247), 2);
    EXPECT_EQ(FConnection->Capability(247).SoftwareVersion(), TVersion(5, 2, 36));
}

TEST_F(ConnectionCapability, EachSlaveHasItsOwn)
{
    Connect();
    FSimulator->SetVersionInfo(247, "3.0.0", "5.4.2");
    FSimulator->SetVersionInfo(1, "2.9.9", "5.4.2");
    for (int round = 0; round < 2; ++round) {
        for (std::uint8_t slave : {247, 1}) {
            TAskCapability ask(*FConnection, slave);
            ask.Read();
            EXPECT_EQ(ask.Capability, &FConnection->Capability(slave));
        }
    }
    const TDeviceCapability &later = FConnection->Capability(247);
    const TDeviceCapability &first = FConnection->Capability(1);
    EXPECT_EQ(later.ID(), 247);
    EXPECT_FALSE(later.IsR3300());
    EXPECT_TRUE(later.BBusII());
    EXPECT_EQ(first.ID(), 1);
    EXPECT_TRUE(first.IsR3300());
    EXPECT_FALSE(first.BBusII());
    EXPECT_EQ(VersionReads(247), 1);
    EXPECT_EQ(VersionReads(1), 1);
}

TEST_F(ConnectionCapability, AFailedVersionReadFailsTheRequestAndTheNextAsksAgain)
{
    Connect();
    FSimulator->SetVersionInfo(247, "3.0.0", "5.4.2");
    // Both attempts of the version read get an exception reply.
    FSimulator->Script({.Function = 4, .Count = 2, .ExceptionCode = 4});
    TAskCapability failing(*FConnection, 247);
    EXPECT_EQ(ErrorOf([&] { failing.Read(); }), "ECvModBHelper: Received invalid response from Battery Monitor");
    EXPECT_FALSE(failing.Done);
    EXPECT_EQ(Frames(), (std::vector<std::string>{"247 3 0100", "247 4 0C00", "247 4 0C00"}));

    // The failed exchange closed the connection, as the pool would find it.
    FConnection->Open();
    FConnection->SetActive(true);
    FSimulator->Script({.Function = 4, .Count = 2, .ExceptionCode = 4});
    EXPECT_EQ(ErrorOf([&] { FConnection->Capability(247); }),
              "ECvModBHelper: Received invalid response from Battery Monitor");

    FConnection->Open();
    FConnection->SetActive(true);
    TAskCapability next(*FConnection, 247);
    next.Read();
    ASSERT_NE(next.Capability, nullptr);
    EXPECT_TRUE(next.Capability->HasExtendedStatsStructure());
    EXPECT_EQ(VersionReads(247), 5);
}

TEST_F(ConnectionCapability, ACallerAndARequestAskingAtOnceShareOneVersionRead)
{
    Connect();
    FSimulator->SetVersionInfo(247, "3.0.0", "5.4.2");
    // The request's first read is slow, so that the caller asks while the
    // request runs and before it asks itself.
    FSimulator->Script({.Function = 3, .DelayMs = 300});
    TAskCapability ask(*FConnection, 247);
    std::jthread requesting([&] { ask.Read(); });
    ASSERT_TRUE(WaitFor([&] { return !Frames().empty(); }));
    const TDeviceCapability *direct = nullptr;
    EXPECT_EQ(ErrorOf([&] { direct = &FConnection->Capability(247); }), "no error");
    requesting.join();
    EXPECT_TRUE(ask.Done);
    EXPECT_EQ(ask.Capability, direct);
    EXPECT_EQ(VersionReads(247), 1);
}

TEST_F(ConnectionCapability, AKnownSlaveIsAnsweredWhileAnotherIsBeingLearnt)
{
    Connect();
    FSimulator->SetVersionInfo(247, "3.0.0", "5.4.2");
    FSimulator->SetVersionInfo(1, "2.9.9", "5.4.2");
    const TDeviceCapability &known = FConnection->Capability(247);
    FSimulator->Script({.Function = 4, .Slave = 1, .DelayMs = 1000});
    TAskCapability slow(*FConnection, 1);
    std::jthread learning([&] { slow.Read(); });
    ASSERT_TRUE(WaitFor([&] { return VersionReads(1) == 1; }));
    EXPECT_EQ(&FConnection->Capability(247), &known);
    // Answered before slave 1's versions were (its second register follows
    // the delayed reply).
    const std::vector<std::string> frames = Frames();
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "1 3 0C81"), 0);
}

} // namespace
