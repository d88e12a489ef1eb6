/*
 * Tests the alarm status, clear and detail requests against the fixture's simulated controllers,
 * and the order in which the connection's queue runs them. A test connects, where needed has the
 * fixture learn a slave's hardware and software, sets the simulator's alarms, runs a request, and
 * compares the values read and often the frames sent. A frame is written as slave, function and
 * hex address, then "n" and the register count for a read, or the hex words for a write. The
 * simulator records requests until ClearRequests, so tests that compare frames case by case call
 * it between cases.
 */
#include "server/controllers/tests/R3300RealTimeFixture.h"
#include "server/controllers/r3300/uCvR3kAlarmDetails.h"
#include "server/controllers/r3300/uCvR3kAlarmStatus.h"
#include "server/controllers/r3300/uCvR3kStringState.h"
#include "server/controllers/r3300/uCvR3kStringStats.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace server;

namespace {

using namespace std::chrono_literals;

// The letters of the given active alarms.
std::string Letters(std::initializer_list<int> active, std::size_t size = 96)
{
    // Alarm indexes count from 1 while the string counts from 0: Letters({1, 3}) begins with
    // "AIAI". Indexes must lie within 1 to size.
    std::string letters(size, 'I');
    for (int index : active)
        letters[static_cast<std::size_t>(index - 1)] = 'A';
    return letters;
}

// Controllers with and without input alarms, of both generations.
struct TAlarmController {
    std::uint8_t Slave;
    const char *Hardware;
    const char *Software;
    bool InputAlarms;
};
// InputAlarms selects the block the tests expect: six registers at 6000 for 96 alarms, or two at
// 1003 of which 24 alarms count. Slave 4 shows that later hardware alone does not bring input
// alarms; with software 3.0.9 it is read like slave 3.
constexpr TAlarmController AlarmControllers[] = {
    {1, FirstGenerationHardware, "3.1.0", true},
    {2, LaterGenerationHardware, "5.4.2", true},
    {3, FirstGenerationHardware, "3.0.9", false},
    {4, LaterGenerationHardware, "3.0.9", false},
};

TEST_F(R3300RealTimeMessages, AlarmStatusReadsTheBitsOfTheControllersAlarms)
{
    Connect();
    for (const TAlarmController &c : AlarmControllers) {
        SCOPED_TRACE(std::string(c.Hardware) + " " + c.Software);
        Learn(c.Slave, c.Hardware, c.Software);
        const std::string slave = std::to_string(c.Slave);
        TCvR3kAlarmStatus request(*FConnection, c.Slave);
        // Before the first read the request already holds a full string of 96 inactive letters.
        EXPECT_EQ(request.Alarms(), Letters({}));
        EXPECT_EQ(request.State(), asInActive);

        // The indexes sit on the edges: 16 and 17 on either side of a register boundary, 24 and 25
        // around the count without input alarms, 32 and 33 around the end of the two-register
        // block, and 96 the last alarm.
        FSimulator->SetActiveAlarms(c.Slave, {1, 3, 16, 17, 24, 25, 32, 33, 96});
        request.Read();
        EXPECT_EQ(Frames(), TFrames{c.InputAlarms ? slave + " 4 6000 n6" : slave + " 4 1003 n2"});
        // The two registers at 1003 carry 32 bits, but only the first 24 are alarms, so 25 and 32
        // are dropped although their bits arrive.
        EXPECT_EQ(request.Alarms(),
                  c.InputAlarms ? Letters({1, 3, 16, 17, 24, 25, 32, 33, 96}) : Letters({1, 3, 16, 17, 24}));
        EXPECT_EQ(request.State(), asActive);

        // Only alarms past the controller's count: none of its own.
        FSimulator->SetActiveAlarms(c.Slave, c.InputAlarms ? std::vector<int>{} : std::vector<int>{25, 32});
        request.Read();
        EXPECT_EQ(request.Alarms(), Letters({}));
        EXPECT_EQ(request.State(), asInActive);
        FSimulator->ClearRequests();
    }
}

TEST_F(R3300RealTimeMessages, AStatusSequenceAnswersOneListPerReadOfEitherBlockThenClearsApply)
{
    Connect();
    for (const TAlarmController &c : AlarmControllers)
        Learn(c.Slave, c.Hardware, c.Software);
    // Each status read takes the next list, and the last one stays in force once the sequence is
    // used up.
    for (const TAlarmController &c : AlarmControllers)
        FSimulator->SetAlarmStatusSequence(c.Slave, {{3, 7}, {3, 24, 25, 40}, {1, 96}});
    for (const TAlarmController &c : AlarmControllers) {
        SCOPED_TRACE(std::string(c.Hardware) + " " + c.Software);
        TCvR3kAlarmStatus request(*FConnection, c.Slave);
        EXPECT_EQ(FSimulator->InputRegisters(c.Slave, 0x6000, 1), std::vector<std::uint16_t>{0})
            << "the fixture's own reads take nothing of the sequence";
        // The last list is expected twice for that reason. Without input alarms each list is cut
        // at 24: {3, 24, 25, 40} reads as {3, 24} and {1, 96} as {1}.
        const std::vector<std::string> expected =
            c.InputAlarms ? std::vector{Letters({3, 7}), Letters({3, 24, 25, 40}), Letters({1, 96}), Letters({1, 96})}
                          : std::vector{Letters({3, 7}), Letters({3, 24}), Letters({1}), Letters({1})};
        for (const std::string &letters : expected) {
            request.Read();
            EXPECT_EQ(request.Alarms(), letters);
        }
        // Clears alarm 1 of the last list {1, 96}: alarm 96 is left where it can be read, and
        // nothing where the count ends at 24.
        request.SetAlarms(Letters({1}));
        request.Write();
        request.Read();
        EXPECT_EQ(request.Alarms(), c.InputAlarms ? Letters({96}) : Letters({})) << "a clear after the last list";
    }

    // A new sequence replaces the status at the next read; active alarms set end it.
    TCvR3kAlarmStatus request(*FConnection, 1);
    FSimulator->SetAlarmStatusSequence(1, {{5}, {6}});
    request.Read();
    EXPECT_EQ(request.Alarms(), Letters({5}));
    // Set while the list {6} is still waiting. Both reads below give 9, so the rest of the
    // sequence is gone and not merely delayed.
    FSimulator->SetActiveAlarms(1, {9});
    for (int read = 0; read < 2; ++read) {
        request.Read();
        EXPECT_EQ(request.Alarms(), Letters({9}));
    }
    FSimulator->SetAlarmStatusSequence(1, {{5}, {6}});
    // No read came between the two calls, so nothing of {5} was taken and the status is still the
    // 9 set before.
    FSimulator->SetAlarmStatusSequence(1, {});
    request.Read();
    EXPECT_EQ(request.Alarms(), Letters({9})) << "an empty sequence ends the one set";
    // Indexes 0 and 97 lie just outside 1 to 96. In the second sequence the first list is valid,
    // yet it must not be applied either.
    for (const std::vector<std::vector<int>> &refused : {std::vector<std::vector<int>>{{0}}, {{1}, {97}}})
        EXPECT_TRUE(ErrorOf([&] { FSimulator->SetAlarmStatusSequence(1, refused); })
                        .starts_with("ER3300Simulator: The R3300 simulator refused "));
    request.Read();
    EXPECT_EQ(request.Alarms(), Letters({9})) << "a refused sequence changes nothing";
}

TEST_F(R3300RealTimeMessages, AlarmClearsSendTheMaskOfTheActiveLettersUpToTheLastRegisterInUse)
{
    Connect();
    // Alarm n is bit (n - 1) % 16 of word (n - 1) / 16: alarm 20 gives 0008 in the second word,
    // alarm 40 gives 0080 in the third. The write stops at the last word with a bit set but has at
    // least one word. Alarms past the controller's count set no bit, so 25 and 96 on slave 3 give
    // a single 0000. Clearing all fills every word, two or six of them. Strings shorter than 96
    // letters are accepted, the empty one included.
    const struct {
        std::uint8_t Slave;
        std::string Alarms;
        bool All;
        const char *Frame;
    } cases[] = {
        {3, Letters({1, 20}), false, "3 16 1982 0001 0008"},
        {3, Letters({1}), false, "3 16 1982 0001"},
        {3, Letters({}), false, "3 16 1982 0000"},
        {3, Letters({17}), false, "3 16 1982 0000 0001"},
        {3, Letters({25, 96}), false, "3 16 1982 0000"},
        {3, Letters({}), true, "3 16 1982 FFFF FFFF"},
        {3, "A", false, "3 16 1982 0001"},
        {3, "", false, "3 16 1982 0000"},
        {1, Letters({1, 20}, 20), false, "1 16 6020 0001 0008"},
        {1, Letters({1, 40}), false, "1 16 6020 0001 0000 0080"},
        {1, Letters({96}), false, "1 16 6020 0000 0000 0000 0000 0000 8000"},
        {1, Letters({16}), false, "1 16 6020 8000"},
        {1, Letters({}), false, "1 16 6020 0000"},
        {1, Letters({}), true, "1 16 6020 FFFF FFFF FFFF FFFF FFFF FFFF"},
        {2, Letters({2, 33}), false, "2 16 6020 0002 0000 0001"},
        {4, Letters({2, 33}), false, "4 16 1982 0002"},
    };
    for (const TAlarmController &c : AlarmControllers)
        Learn(c.Slave, c.Hardware, c.Software);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Frame);
        TCvR3kAlarmStatus request(*FConnection, c.Slave);
        request.SetAlarms(c.Alarms);
        request.SetClearAllAlarms(c.All);
        request.Write();
        EXPECT_EQ(Frames(), TFrames{c.Frame});

        // The simulator's record of clears holds the same write, taken after the frame came.
        const std::vector<TR3300Request> requests = FSimulator->Requests();
        // The argument true empties the record after returning it, so each case finds exactly one
        // clear.
        const std::vector<TR3300Simulator::TAlarmClear> clears = FSimulator->AlarmClears(true);
        ASSERT_EQ(clears.size(), 1u);
        // Rebuilds the data of a function 16 request from the record: address, high byte first,
        // then three zeros in the places of the register count and the byte count, which the
        // frame's description does not show, then the words.
        std::vector<std::uint8_t> data = {static_cast<std::uint8_t>(clears[0].Address >> 8),
                                          static_cast<std::uint8_t>(clears[0].Address), 0, 0, 0};
        for (std::uint16_t word : clears[0].Values)
            data.insert(data.end(), {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)});
        EXPECT_EQ(DescribeFrame({.Slave = clears[0].Slave, .Function = 16, .Data = data}), c.Frame);
        ASSERT_EQ(requests.size(), 1u);
        // Equal times are allowed, since the frame and its clear can fall in the same millisecond.
        EXPECT_GE(clears[0].TimeMs, requests[0].TimeMs);
        FSimulator->ClearRequests();
    }
    EXPECT_TRUE(FSimulator->AlarmClears().empty()) << "a reset empties the record";
}

TEST_F(R3300RealTimeMessages, TheRecordOfClearsNamesTheIndexesOfEachWriteInOrder)
{
    Connect();
    Learn(3, FirstGenerationHardware, "3.0.9");
    Learn(1, LaterGenerationHardware, "5.4.2");
    // The cases alternate between the slaves, so the record has to keep one common order and not
    // one per slave.
    const struct {
        std::uint8_t Slave;
        std::string Alarms;
        bool All;
        std::vector<int> Indexes;
    } cases[] = {
        {3, Letters({1, 20}), false, {1, 20}},
        {1, Letters({2, 40, 96}), false, {2, 40, 96}},
        {3, Letters({}), false, {}},
        {3, Letters({}), true, {}},  // every bit of both registers: 1 to 32
    };
    // Clearing all writes FFFF FFFF, so the record names 32 indexes even though this controller's
    // status ends at alarm 24.
    std::vector<int> all;
    for (int i = 1; i <= 32; ++i)
        all.push_back(i);
    for (const auto &c : cases) {
        TCvR3kAlarmStatus request(*FConnection, c.Slave);
        request.SetAlarms(c.Alarms);
        request.SetClearAllAlarms(c.All);
        request.Write();
    }
    // Called without an argument the record is kept, which the last check of this test relies on.
    const std::vector<TR3300Simulator::TAlarmClear> clears = FSimulator->AlarmClears();
    ASSERT_EQ(clears.size(), std::size(cases));
    for (std::size_t i = 0; i < clears.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clears[i].Slave, cases[i].Slave);
        EXPECT_EQ(clears[i].Address, cases[i].Slave == 3 ? 0x1982 : 0x6020);
        EXPECT_EQ(clears[i].Indexes(), cases[i].All ? all : cases[i].Indexes);
        if (i > 0) {
            EXPECT_GE(clears[i].TimeMs, clears[i - 1].TimeMs);
        }
    }
    EXPECT_EQ(FSimulator->AlarmClears().size(), clears.size()) << "reading the record keeps it";
}

TEST_F(R3300RealTimeMessages, AClearedAlarmReadsInactive)
{
    Connect();
    Learn(247, LaterGenerationHardware, "5.4.2");
    // Alarms 40 and 41 are neighbouring bits of the third register, so clearing 40 must act on its
    // bit and not on the whole word. Alarm 2 lies in the first register, which the same write
    // covers with 0000.
    FSimulator->SetActiveAlarms(247, {2, 40, 41});
    TCvR3kAlarmStatus request(*FConnection, 247);
    request.SetAlarms(Letters({40}));
    request.Write();
    request.Read();
    EXPECT_EQ(request.Alarms(), Letters({2, 41}));
}

// A detail slot: 31 December 2025 14:30:45, category 3 at location 7,
// string 2 on slave 5, monoblocks 17 and 18, limits 10500 and 13800.
const std::vector<std::uint16_t> DetailSlot = {0x1E2D, 0x000E, 0x0B1E, 0x007D, 0x0307, 0x0205,
                                               17,     18,     10500,  13800,  0xEEEE, 0xEEEE};

TEST_F(R3300RealTimeMessages, AlarmDetailReadsTheSlotOfItsIndexInOneFrame)
{
    Connect();
    // A slot has 12 registers, and the slots lie in two runs: 1 to 32 from 0x1010 and 33 to 96
    // from 0x6280. Index 32 is at 0x1010 + 31 * 12 = 0x1184, index 96 at 0x6280 + 63 * 12 =
    // 0x6574. The four cases are the ends of both runs.
    const struct {
        int Index;
        const char *Frame;
    } cases[] = {
        {1, "247 4 1010 n12"},
        {32, "247 4 1184 n12"},
        {33, "247 4 6280 n12"},
        {96, "247 4 6574 n12"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Index);
        FSimulator->SetAlarmDetail(247, c.Index, DetailSlot);
        FSimulator->ClearRequests();
        TCvR3kAlarmDetail request(*FConnection, 247);
        request.SetAlarmIndex(c.Index);
        request.Read();
        EXPECT_EQ(Frames(), TFrames{c.Frame});
        ASSERT_TRUE(request.HasAlarm());
        const TR3kAlarmPacket &packet = request.Packet();
        EXPECT_EQ(packet.FAlarmIndex, c.Index);
        // Category and location share one register, high byte first: 0x0307 is category 3 at
        // location 7. The string and the unit share the next one in the same way.
        EXPECT_EQ(packet.FCategory, 3);
        EXPECT_EQ(packet.FLocation, 7);
        EXPECT_EQ(packet.FChainNum, 2);
        EXPECT_EQ(packet.FR3300ID, 5);
        EXPECT_EQ(packet.FMBNum1, 17);
        EXPECT_EQ(packet.FMBNum2, 18);
        EXPECT_EQ(packet.FMinLimit, 10500);
        EXPECT_EQ(packet.FMaxLimit, 13800);
        EXPECT_EQ(DateTimeToStr(packet.FdtDateTime), "31/12/2025 14:30:45");
    }
}

TEST_F(R3300RealTimeMessages, AlarmDetailSlotsSetByTheirFieldsReadBackThroughTheDetailRequest)
{
    Connect();
    using TSlot = TR3300Simulator::TAlarmDetailSlot;
    // Index 7 lies in the first run of slots, 33 and 96 in the second. The second case holds the
    // largest value of each numeric field, 255 for the byte fields and 65535 for the full
    // registers. The third shows that a category other than 0 is enough for an alarm, with the
    // other numbers all 0.
    const struct {
        int Index;
        TSlot Slot;
        const char *Time;
    } cases[] = {
        {7, {3, 7, 2, 5, "2025-12-31 14:30:45", 17, 18, 10500, 13800}, "31/12/2025 14:30:45"},
        {33, {255, 255, 255, 255, "2000-01-01 00:00:01", 65535, 65535, 65535, 65535}, "01/01/2000 00:00:01"},
        {96, {1, 0, 0, 0, "2026-02-28 23:59:59", 0, 0, 0, 0}, "28/02/2026 23:59:59"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Index);
        FSimulator->SetAlarmDetail(247, c.Index, c.Slot);
        TCvR3kAlarmDetail request(*FConnection, 247);
        request.SetAlarmIndex(c.Index);
        request.Read();
        ASSERT_TRUE(request.HasAlarm());
        const TR3kAlarmPacket &packet = request.Packet();
        EXPECT_EQ(packet.FCategory, c.Slot.Category);
        EXPECT_EQ(packet.FLocation, c.Slot.Location);
        EXPECT_EQ(packet.FChainNum, c.Slot.String);
        EXPECT_EQ(packet.FR3300ID, c.Slot.Unit);
        EXPECT_EQ(packet.FMBNum1, c.Slot.MBNum1);
        EXPECT_EQ(packet.FMBNum2, c.Slot.MBNum2);
        EXPECT_EQ(packet.FMinLimit, c.Slot.MinLimit);
        EXPECT_EQ(packet.FMaxLimit, c.Slot.MaxLimit);
        EXPECT_EQ(DateTimeToStr(packet.FdtDateTime), c.Time);
    }

    // Category 0 (the default) leaves the slot without an alarm.
    FSimulator->SetAlarmDetail(247, 8, TSlot{.Location = 7, .String = 2, .Time = "2025-12-31 14:30:45"});
    TCvR3kAlarmDetail empty(*FConnection, 247);
    empty.SetAlarmIndex(8);
    empty.Read();
    EXPECT_FALSE(empty.HasAlarm());
}

TEST_F(R3300RealTimeMessages, AlarmDetailOfCategoryZeroHoldsNoAlarm)
{
    Connect();
    std::vector<std::uint16_t> slot = DetailSlot;
    TCvR3kAlarmDetail request(*FConnection, 247);
    request.SetAlarmIndex(5);
    // The first read fills the packet with a real alarm, so that the checks below can tell fields
    // read anew from fields left over.
    FSimulator->SetAlarmDetail(247, 5, slot);
    request.Read();
    ASSERT_TRUE(request.HasAlarm());
    // Category 0 with location 7 kept, and 9 for both the string and the unit, values that must
    // not reach the packet.
    slot[4] = 0x0007;
    slot[5] = 0x0909;
    FSimulator->SetAlarmDetail(247, 5, slot);
    // Write fetches the slot as Read does: the packet's category changes from 3 to 0. The string
    // number stays 2 from the first read, because reading the slot stops at category 0.
    request.Write();
    EXPECT_FALSE(request.HasAlarm());
    EXPECT_EQ(request.Packet().FCategory, 0);
    EXPECT_EQ(request.Packet().FLocation, 7);
    EXPECT_EQ(request.Packet().FChainNum, 2) << "the rest of the slot is not read";
}

TEST_F(R3300RealTimeMessages, AlarmDetailRefusesAFailedExchangeAReplyOfTheWrongSizeAndIndexesOutsideTheAlarms)
{
    Connect();
    TCvR3kAlarmDetail request(*FConnection, 247);
    for (int refused : {0, 97})
        EXPECT_EQ(ErrorOf([&] { request.SetAlarmIndex(refused); }),
                  "ECvR3kAlarmDetail: Invalid alarm index " + std::to_string(refused) + ".");
    // A refused index leaves the one held before, here the 1 that a new request starts with.
    EXPECT_EQ(request.AlarmIndex(), 1);

    const std::string invalid = "ECvR3kAlarmDetail: Received invalid R3300 Alarm detail reply.";
    // One register fewer and one more than the 12 of a slot. The leading byte count, 22 or 26,
    // agrees with the data that follows, so only the size is wrong for this request.
    for (std::size_t registers : {11u, 13u}) {
        std::vector<std::uint8_t> data = {static_cast<std::uint8_t>(2 * registers)};
        data.resize(1 + 2 * registers, 0x03);
        FSimulator->Script({.Function = 4, .ReplyRaw = FrameText(4, data)});
        EXPECT_EQ(ErrorOf([&] { request.Read(); }), invalid) << registers;
    }
    // An exception reply is met with one more try, so the script answers two requests for this
    // single Read.
    FSimulator->Script({.Function = 4, .Count = 2, .ExceptionCode = 2});
    EXPECT_EQ(ErrorOf([&] { request.Read(); }), invalid);
    // One request for each of the two replies of the wrong size, which are not tried again, and
    // two for the exception.
    EXPECT_EQ(Received(4).size(), 4u);
}

// Holds the queue thread, without the wire, until the test opens it (or
// for 10 s at most, should the test fail first).
class TGate : public TCvModBSequence {
public:
    explicit TGate(TCvModBConnection &connection) : TCvModBSequence(connection, 247, "TGate") {}
    std::atomic<bool> Started{false};
    void Open() { FOpen.set_value(); }

protected:
    void DoExecute() override
    {
        // Tells the test that the queue's thread has taken the gate, so requests made from now on
        // wait behind it.
        Started = true;
        FOpened.wait_for(10s);
    }

private:
    std::promise<void> FOpen;
    // Must stay declared after FOpen, which it is initialized from; a promise gives out its future
    // only once.
    std::shared_future<void> FOpened = FOpen.get_future().share();
};

TEST_F(R3300RealTimeMessages, AlarmRequestsRunAheadOfOrdinaryOnesTheLaterFirst)
{
    Connect();
    Learn(247, LaterGenerationHardware, "5.4.2");
    // While the gate runs, the four requests below gather in the queue. Without it the first would
    // be sent at once and the order would show nothing.
    TGate gate(*FConnection);
    TCvR3kStringState states(*FConnection, 247);
    TCvR3kStringStats stats(*FConnection, 247);
    TCvR3kAlarmStatus status(*FConnection, 247);
    TCvR3kAlarmDetail detail(*FConnection, 247);
    std::vector<std::jthread> callers;
    // Sized before the threads start and not resized afterwards, since they hold references to its
    // elements. Element 0 is the gate's.
    std::vector<std::string> errors(5);
    callers.emplace_back([&] { errors[0] = ErrorOf([&] { gate.Read(); }); });
    // The gate must have left the queue before the lengths below are counted, or each would be one
    // too high.
    ASSERT_TRUE(WaitFor([&] { return gate.Started.load(); }));
    int queued = 0;
    for (TCvModBSequence *request : std::initializer_list<TCvModBSequence *>{&states, &stats, &status, &detail}) {
        ++queued;
        std::string &error = errors[static_cast<std::size_t>(queued)];
        // Both captures belong to this pass of the loop: the reference to its own element and a
        // copy of the pointer, as the loop variable changes.
        callers.emplace_back([&error, request] { error = ErrorOf([&] { request->Read(); }); });
        // The next caller starts only when this request is in the queue, which fixes the order of
        // arrival as states, stats, status, detail.
        ASSERT_TRUE(WaitFor([&] { return FConnection->QueueLength() == queued; }));
    }
    gate.Open();
    // Destroying the jthreads joins them, so all the errors and frames are in place for the
    // checks.
    callers.clear();
    EXPECT_EQ(errors, std::vector<std::string>(5, "no error"));
    // The detail request arrived last and goes first, reading slot 1, its index from the start.
    // The status request follows, and then the two ordinary requests that had been waiting
    // longest.
    EXPECT_EQ(Frames(), (TFrames{"247 4 1010 n12", "247 4 6000 n6", "247 4 1005 n4", "247 4 1200 n32"}));
}

} // namespace
