/*
 * Tests the exchange by which TCvR3kMBStats fetches the statistics of ten monoblocks: it writes
 * the first monoblock's number, polls a status register until the block is ready, then reads 80
 * registers and decodes them. A status of 0 means keep polling, 1 means ready, and the others
 * tried here end the read with an error. How some registers are decoded depends on the hardware
 * and software learned for the slave. The timeout test runs the read on a second thread and moves
 * a fake clock from the first.
 */
#include "server/controllers/tests/R3300RealTimeFixture.h"
#include "server/controllers/r3300/uCvR3kMBStats.h"

#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace server;

namespace {

using namespace std::chrono_literals;

// The eight registers of one monoblock: readings, a signed post
// temperature, a limit that is not set, an ohmic code, status bytes.
std::vector<std::uint16_t> MonoblockRegs(std::uint16_t voltage)
{
    // The voltages are in thousandths, so 10500 is 10.5. 0xFF9C is -100 when signed, giving a post
    // temperature of -10.0, and 0x0203 holds the module status 2 in its high byte and the status 3
    // in its low byte.
    return {voltage, 35, 0xFF9C, 10500, 0, 4200, 0xFFFF, 0x0203};
}

class MBStats : public R3300RealTimeMessages {
protected:
    // Counts the polls recorded since the last clearing; the comparison adds 1 or 0. The frame
    // text is tied to slave 247, so other slaves are not counted.
    int StatusReads()
    {
        int reads = 0;
        for (const std::string &frame : Frames())
            reads += frame == "247 3 1931 n1";
        return reads;
    }
};

TEST_F(MBStats, AskPollEveryTenMillisecondsUntilReadyAndDecodeByBus)
{
    Connect();
    const struct {
        std::uint8_t Slave;
        const char *Hardware;
        const char *Software;
        bool BBusII;
    } cases[] = {
        {1, FirstGenerationHardware, "5.4.2", false},
        {2, LaterGenerationHardware, "4.9.9", false},
        {3, LaterGenerationHardware, "5.0.0", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Hardware) + " " + c.Software);
        Learn(c.Slave, c.Hardware, c.Software);
        std::vector<std::uint16_t> block;
        for (int j = 0; j < 10; ++j)
            for (std::uint16_t reg : MonoblockRegs(static_cast<std::uint16_t>(12000 + j)))
                block.push_back(reg);
        // Register 79 = 9 * 8 + 7 is the last one of the tenth monoblock, so its status bytes
        // differ from the others and a wrong offset would show.
        block[79] = 0x0102;
        FSimulator->SetMBStats(c.Slave, 11, block);
        // Four answers of 0 and then a 1 make the five polls expected below.
        FSimulator->SetMBStatsStatuses(c.Slave, {0, 0, 0, 0, 1});

        TCvR3kMBStats request(*FConnection, c.Slave);
        request.SetMBNum(11);
        request.Read();

        const std::string slave = std::to_string(c.Slave);
        const std::string poll = slave + " 3 1931 n1";
        EXPECT_EQ(Frames(),
                  (TFrames{slave + " 16 1930 000B 0001", poll, poll, poll, poll, poll, slave + " 4 11A0 n80"}));
        std::vector<double> polls;
        for (const TR3300Request &frame : FSimulator->Requests())
            if (DescribeFrame(frame) == poll)
                polls.push_back(frame.TimeMs);
        // Just a lower bound is checked, so a slow machine that stretches the pauses does not fail
        // the test.
        for (std::size_t i = 1; i < polls.size(); ++i)
            EXPECT_GE(polls[i] - polls[i - 1], 10.0) << "pause " << i;

        EXPECT_EQ(request.Regs()[0], 12000);
        EXPECT_EQ(request.Regs()[79], 0x0102);
        const TMBStat &first = request.Stats()[0];
        EXPECT_FLOAT_EQ(first.Voltage, 12.0f);
        EXPECT_FLOAT_EQ(first.VLimLo, 10.5f);
        EXPECT_FLOAT_EQ(first.VLimHi, -1000000);
        EXPECT_EQ(first.Status, 3);
        EXPECT_EQ(first.ModuleStatus, 2);
        // The same two registers have two readings. On the bus, 35 is 0.035 and 0xFF9C a signed
        // temperature; otherwise they are raw unsigned counts and the bus-only values hold
        // negative codes.
        if (c.BBusII) {
            EXPECT_FLOAT_EQ(first.Vac, 0.035f);
            EXPECT_FLOAT_EQ(first.PostTemp, -10.0f);
            EXPECT_FLOAT_EQ(first.Zcomp, 4200);
            EXPECT_FLOAT_EQ(first.ZRaw, -1000500);
            EXPECT_EQ(first.VdcRawCount, 0);
            EXPECT_EQ(first.VdcRefCount, 0);
        } else {
            EXPECT_FLOAT_EQ(first.Vac, -1000000);
            EXPECT_FLOAT_EQ(first.PostTemp, -1000000);
            EXPECT_FLOAT_EQ(first.Zcomp, -1000504);
            EXPECT_FLOAT_EQ(first.ZRaw, -1000504);
            EXPECT_EQ(first.VdcRawCount, 35);
            EXPECT_EQ(first.VdcRefCount, 0xFF9C);
        }
        const TMBStat &last = request.Stats()[9];
        EXPECT_FLOAT_EQ(last.Voltage, 12.009f);
        EXPECT_EQ(last.Status, 2);
        EXPECT_EQ(last.ModuleStatus, 1);
    }
}

TEST_F(MBStats, AStatusOtherThanNotReadyOrReadyRefusesTheMonoblock)
{
    Connect();
    Learn(247, LaterGenerationHardware, "5.4.2");
    TCvR3kMBStats request(*FConnection, 247);
    // Status 2 ends the read at the first poll, without a retry and without the block being read.
    FSimulator->SetMBStatsStatuses(247, {2});
    EXPECT_EQ(ErrorOf([&] { request.Read(); }), "ECvR3kGetMBStats: Invalid MB number");
    EXPECT_EQ(Frames(), (TFrames{"247 16 1930 0001 0001", "247 3 1931 n1"}));
    FSimulator->ClearRequests();
    FSimulator->SetMBStatsStatuses(247, {0, 0xFFFF});
    EXPECT_EQ(ErrorOf([&] { request.Read(); }), "ECvR3kGetMBStats: Invalid MB number");
    EXPECT_EQ(StatusReads(), 2);
}

TEST_F(MBStats, FirstMonoblocksOutsideTheInstallationAreRefusedBeforeAsking)
{
    Connect();
    Learn(247, LaterGenerationHardware, "5.4.2");
    TCvR3kMBStats request(*FConnection, 247);
    // 65537 would become 1 if cut to 16 bits, so the check has to come before any narrowing. The
    // refused numbers leave the current one, 1, unchanged.
    for (int refused : {0, 1281, -1, 65537})
        EXPECT_EQ(ErrorOf([&] { request.SetMBNum(refused); }), "ECvR3kGetMBStats: Invalid MB number");
    EXPECT_EQ(request.MBNum(), 1);
    request.SetMBNum(1280);
    request.Read();
    EXPECT_EQ(Frames().front(), "247 16 1930 0500 0001");
}

// The limit reads the clock rules read; the pauses between polls are real.
TEST_F(MBStats, GivesUpWhenSevenSecondsHavePassedSinceAsking)
{
    Connect();
    Learn(247, LaterGenerationHardware, "5.4.2");
    TFakeClock clock(std::chrono::system_clock::now());
    // The block never becomes ready, so the timeout is the one way out of the read.
    FSimulator->SetMBStatsStatuses(247, {0});
    TCvR3kMBStats request(*FConnection, 247);
    std::string error;
    // Written by the caller thread and polled by this one, hence atomic; error is a plain string
    // and is read after join() only.
    std::atomic<bool> done{false};
    std::thread caller([&] {
        error = ErrorOf([&] { request.Read(); });
        done = true;
    });
    // Three polls prove that the request has been sent and its start time taken. Advancing the
    // clock earlier could move the start along with it, and the limit would never be reached.
    ASSERT_TRUE(WaitFor([&] { return StatusReads() >= 3; }));
    clock.Advance(6999ms);
    const int before = StatusReads();
    // At 6999 ms the read must still go on. Three further polls are awaited because one may
    // already have been under way when the clock moved.
    EXPECT_TRUE(WaitFor([&] { return StatusReads() >= before + 3; }));
    EXPECT_FALSE(done);
    // This brings the total to exactly 7000 ms, at which the read must already give up.
    clock.Advance(1ms);
    EXPECT_TRUE(WaitFor([&] { return done.load(); }, 5s));
    if (!done)
        clock.Advance(1h); // let the caller go all the same
    caller.join();
    EXPECT_EQ(error, "ECvR3kGetMBStats: MBStats Timeout");
    EXPECT_EQ(Frames().back(), "247 3 1931 n1");
}

} // namespace
