#include "testing/tests/R3300SimulatorLine.h"
#include "testing/uR3300Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

bool Refused(const std::string &error)
{
    return error.starts_with("ER3300Simulator: The R3300 simulator refused ");
}

// The frame's reply, as the line receives it.
std::string Exchange(const TLine &line, const std::string &request, const std::string &reply)
{
    line.Send(request);
    return line.Receive(reply.size());
}

TEST(R3300SimulatorDownloadScenarioTest, TheClockMovesOnByItsStepAfterEachReadAndAWriteSetsIt)
{
    TR3300Simulator simulator;
    TLine line(ConnectTcp(simulator.Port()));
    const std::string readClock = Frame("F7030D000004");
    // Until set, the registers read as stored.
    const std::string zeros = Frame("F703080000000000000000");
    EXPECT_EQ(Exchange(line, readClock, zeros), zeros);
    EXPECT_EQ(simulator.Clock(247), "");

    simulator.SetClock(247, "2024-03-01 23:59:50", 30);
    // 23:59:50 on 1 March, then 00:00:20 on the 2nd.
    const std::string beforeMidnight = Frame("F703083B3200170200007C");
    const std::string afterMidnight = Frame("F70308001400000201007C");
    EXPECT_EQ(Exchange(line, readClock, beforeMidnight), beforeMidnight);
    EXPECT_EQ(Exchange(line, readClock, afterMidnight), afterMidnight);
    EXPECT_EQ(simulator.Clock(247), "2024-03-02 00:00:50");
    EXPECT_EQ(simulator.Clock(3), "") << "each slave has its own";

    // 31 December 2025 14:30:45 written, then the clock-set command.
    const std::string write = Frame("F7100D000004081E2D000E0B1E007D");
    EXPECT_EQ(Exchange(line, write, Frame("F7100D000004")), Frame("F7100D000004"));
    EXPECT_EQ(simulator.Clock(247), "2024-03-02 00:00:50") << "not set before the command";
    EXPECT_EQ(Exchange(line, Frame("F70619840001"), Frame("F70619840001")), Frame("F70619840001"));
    EXPECT_EQ(simulator.Clock(247), "2025-12-31 14:30:45");

    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetClock(247, "31/12/2025 14:30"); })));
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetClock(247, "2025-12-31 14:30:45", -1); })));
}

// Loads of one memory type and channel answer statuses of their own; a
// stored memory's state can be changed; the delete commands are recorded.
TEST(R3300SimulatorDownloadScenarioTest, LoadStatusesAndStatesPerMemoryAndTheRecordOfDeletes)
{
    TR3300Simulator simulator;
    TLine line(ConnectTcp(simulator.Port()));
    // Capacity memories (type 2) of channels 1 and 3, any kind.
    simulator.SetMemory(247, {.Type = 2, .Channel = 1});
    simulator.SetMemory(247, {.Type = 2, .Channel = 3});
    simulator.SetMemoryState(247, 2, 3, 5);
    simulator.SetMemoryLoadStatuses(247, 2, 3, {5});
    const auto load = [&](int channel) {
        const std::string request =
            Frame("F71013100003060210000" + std::to_string(channel) + "0000");
        EXPECT_EQ(Exchange(line, request, Frame("F71013100003")), Frame("F71013100003"));
    };
    const std::string readStatus = Frame("F70313120001");
    const std::string readState = Frame("F70417050001");
    load(3);
    EXPECT_EQ(Exchange(line, readStatus, Frame("F703020005")), Frame("F703020005"));
    EXPECT_EQ(Exchange(line, readState, Frame("F704020005")), Frame("F704020005"));
    load(1);
    EXPECT_EQ(Exchange(line, readStatus, Frame("F703020001")), Frame("F703020001"));
    EXPECT_EQ(Exchange(line, readState, Frame("F704020000")), Frame("F704020000"));
    simulator.SetMemoryLoadStatuses(247, 2, 3, {});
    load(3);
    EXPECT_EQ(Exchange(line, readStatus, Frame("F703020001")), Frame("F703020001"));
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetMemoryState(247, 2, 2, 5); })));
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetMemoryState(247, 2, 3, 5, 0, 1); })))
        << "no memory of that kind";

    // A charge memory's delete, then an archive's as a broadcast.
    EXPECT_EQ(Exchange(line, Frame("F7061A040001"), Frame("F7061A040001")), Frame("F7061A040001"));
    line.Send(Frame("000609950009"));
    ASSERT_TRUE(WaitFor([&] { return simulator.MemoryDeletes().size() == 2; }));
    const std::vector<TR3300Simulator::TMemoryDelete> deletes = simulator.MemoryDeletes(true);
    EXPECT_EQ(deletes[0].Slave, 247);
    EXPECT_EQ(deletes[0].Address, 0x1A04);
    EXPECT_EQ(deletes[0].Values, std::vector<std::uint16_t>{1});
    EXPECT_EQ(deletes[1].Slave, 0);
    EXPECT_EQ(deletes[1].Address, 0x0995);
    EXPECT_EQ(deletes[1].Values, std::vector<std::uint16_t>{9});
    EXPECT_LE(deletes[0].TimeMs, deletes[1].TimeMs);
    EXPECT_TRUE(simulator.MemoryDeletes().empty());
}

// A script may wait for the request that names its register, letting the
// others of the same function pass.
TEST(R3300SimulatorDownloadScenarioTest, AScriptWithAnAddressTakesOnlyRequestsOfThatRegister)
{
    TR3300Simulator simulator;
    TLine line(ConnectTcp(simulator.Port()));
    simulator.Script({.Function = 6, .ExceptionCode = 4, .Address = 0x1A06});
    EXPECT_EQ(Exchange(line, Frame("F7061A040001"), Frame("F7061A040001")), Frame("F7061A040001"));
    EXPECT_EQ(Exchange(line, Frame("F7031A060001"), Frame("F703020000")), Frame("F703020000"))
        << "another function";
    EXPECT_EQ(Exchange(line, Frame("F7061A060001"), Frame("F78604")), Frame("F78604"));
    EXPECT_EQ(Exchange(line, Frame("F7061A060001"), Frame("F7061A060001")), Frame("F7061A060001")) << "used up";
    // A function without a register never matches.
    simulator.Script({.ExceptionCode = 4, .Address = 0});
    EXPECT_EQ(Exchange(line, ":F71100F8\r\n", ":F7910177\r\n"), ":F7910177\r\n");
    simulator.ClearScripts();
}

} // namespace
