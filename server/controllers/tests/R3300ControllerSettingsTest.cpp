#include "server/controllers/tests/R3300MessageFixture.h"
#include "server/controllers/r3300/uCvR3kBBUSProtocol.h"
#include "server/controllers/r3300/uCvR3kChargingRegime.h"
#include "server/controllers/r3300/uCvR3kLANStats.h"
#include "server/controllers/r3300/uCvR3kMaintenanceFlag.h"
#include "server/controllers/r3300/uCvR3kNotificationConfig.h"

#include <gtest/gtest.h>

using namespace server;

namespace {

TEST_F(R3300Messages, NotificationConfigReadsAndWritesItsTwoBits)
{
    const struct {
        bool Alarm, Timed;
        std::uint16_t Register;
    } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 3}};
    for (const auto &c : cases) {
        // Other bits of the register are not the server's.
        FSimulator->SetInputRegisters(5, 0x5152, {static_cast<std::uint16_t>(c.Register | 0xFF00)});
        TCvR3kNotificationConfig config(*FConnection, 5);
        config.Read();
        EXPECT_EQ(config.Alarm(), c.Alarm) << c.Register;
        EXPECT_EQ(config.Timed(), c.Timed) << c.Register;

        TCvR3kNotificationConfig write(*FConnection, 5);
        write.SetAlarm(c.Alarm);
        write.SetTimed(c.Timed);
        write.Write();
        EXPECT_EQ(FSimulator->HoldingRegisters(5, 0x5152, 1), std::vector<std::uint16_t>{c.Register});
    }
    const std::vector<std::string> frames = Frames();
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames[0], "5 I 5152 1");
    EXPECT_EQ(frames[7], "5 W 5152 0003");
}

TEST_F(R3300Messages, ChargingRegimeIsReadOnlyFromControllersWithIntermittentCharging)
{
    Identify(1, "3.0.0", "5.2.36");
    Identify(2, "3.0.0", "5.2.35");
    for (const std::uint8_t slave : {1, 2})
        FSimulator->SetHoldingRegisters(slave, 0x7700, {4});
    TCvR3kChargingRegime with(*FConnection, 1);
    with.Read();
    EXPECT_EQ(with.ChargingRegime(), 4);
    TCvR3kChargingRegime without(*FConnection, 2);
    without.SetChargingRegime(9);
    without.Read();
    EXPECT_EQ(without.ChargingRegime(), 0);
    EXPECT_EQ(Frames(), std::vector<std::string>{"1 R 7700 1"});

    // Any controller is written, the low 16 bits.
    without.SetChargingRegime(0x12345);
    without.Write();
    EXPECT_EQ(Frames().back(), "2 W 7700 2345");
}

TEST_F(R3300Messages, BusProtocolIsReadOnlyFromControllersThatCanSpeakII)
{
    Identify(1, "3.0.0", "5.0.0");
    Identify(2, "3.0.0", "4.15.255");
    Identify(3, FirstGeneration);
    const struct {
        std::uint8_t Slave;
        std::uint16_t Register;
        bool BBusII;
    } cases[] = {{1, 2, true}, {1, 0, false}, {2, 2, false}, {3, 2, false}};
    for (const auto &c : cases) {
        FSimulator->SetHoldingRegisters(c.Slave, 0x7800, {c.Register});
        TCvR3kBBUSProtocol protocol(*FConnection, c.Slave);
        protocol.Read();
        EXPECT_EQ(protocol.BBusII(), c.BBusII) << int{c.Slave} << " " << c.Register;
        // Write reads the same.
        protocol.Write();
        EXPECT_EQ(protocol.BBusII(), c.BBusII) << int{c.Slave} << " " << c.Register;
    }
    EXPECT_EQ(Frames(), (std::vector<std::string>{"1 R 7800 1", "1 R 7800 1", "1 R 7800 1", "1 R 7800 1"}));
}

TEST_F(R3300Messages, MaintenanceFlagIsTheWordDoneInAnyCase)
{
    const struct {
        const char *Text;
        bool Flag;
    } cases[] = {
        {"done", true}, {"DONE", true}, {"Done1234", true}, {"doNe    ", true},
        {"don", false}, {"", false},    {" done", false},   {"undone", false},
    };
    for (const auto &c : cases) {
        FSimulator->SetInputRegisters(5, 0x5000, TextRegs(c.Text, 4));
        TCvR3kMaintenanceFlag flag(*FConnection, 5);
        flag.Read();
        EXPECT_EQ(flag.MaintenanceFlag(), c.Flag) << c.Text;
        // Writing forgets the flag and sends nothing.
        flag.Write();
        EXPECT_FALSE(flag.MaintenanceFlag());
    }
    EXPECT_EQ(Frames(), std::vector<std::string>(std::size(cases), "5 I 5000 4"));
}

TEST_F(R3300Messages, LANStatsTellTheUnitsThatAnswer)
{
    FSimulator->SetLanStats(5, {{0, {12, 1, 2, 3}}, {3, {1, 0, 0, 0}}, {7, {0, 9, 9, 9}}, {15, {0xFFFF, 5, 0, 0}}});
    TCvR3kLANStats stats(*FConnection, 5);
    stats.Read();
    EXPECT_EQ(Frames(), std::vector<std::string>{"5 I 1400 64"});
    TIntegerList responding;
    responding.Add(99);
    stats.GetResponding(responding);
    EXPECT_EQ(Values(responding), (std::vector<int>{0, 3, 15}));
    EXPECT_EQ(stats.LanStats()[0], (TCvR3kLANStats::TLanStat{12, 1}));
    EXPECT_EQ(stats.LanStats()[7], (TCvR3kLANStats::TLanStat{0, 9}));
    EXPECT_EQ(stats.LanStats()[15], (TCvR3kLANStats::TLanStat{0xFFFF, 5}));
    EXPECT_EQ(stats.LanStats()[1], (TCvR3kLANStats::TLanStat{0, 0}));

    // Write reads as well.
    FSimulator->SetLanStats(5, {{4, {1, 1, 1, 1}}});
    stats.Write();
    stats.GetResponding(responding);
    EXPECT_EQ(Values(responding), std::vector<int>{4});
}

} // namespace
