/*
 * Loads and deletes a controller's stored memories through a simulator and compares the Modbus
 * frames sent and the values decoded with literal expectations. A test plants a memory or a status
 * in FSimulator, sets up a request on FConnection, runs Read or Write and then looks at Frames().
 * A load writes what it wants to register 1310, polls 1312 until the status leaves 0, then reads
 * the information block at 1700, the archive ids at 1780 if the block has a trigger id, and the
 * samples from 1600. Frames pile up across requests, so cases that compare the whole list start
 * from a cleared one.
 */
#include "server/controllers/tests/R3300RealTimeFixture.h"
#include "server/controllers/r3300/uCvR3kDeleteMemory.h"
#include "server/controllers/r3300/uCvR3kGetMemory.h"

#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace server;

namespace {

using namespace std::chrono_literals;

constexpr int Slave = 247;
// The register value of a missing sample. How it decodes depends on the measurement kind: a
// voltage becomes -1000400 and not valid, while a current needs it in both of its registers to
// count as missing.
constexpr std::uint16_t NoSample = 0xFFFF;

// An information block: the memory's samples, state and archive id.
std::vector<std::uint16_t> InfoRegs(std::uint16_t position, std::uint16_t state, std::uint16_t triggerId)
{
    // Thirteen registers, the length the load asks for at 1700. The ones not set below stay 0.
    std::vector<std::uint16_t> regs(13);
    regs[4] = position;
    regs[5] = state;
    // With 0 here the load skips the archive ids and leaves their list empty; any other id makes
    // it read them.
    regs[12] = triggerId;
    return regs;
}

// Takes the value of each sample whether it is valid or not, so the large negative error values
// such as -1000400 show up in the comparison too.
std::vector<double> Values(const TRawMemoryData &data)
{
    std::vector<double> values;
    for (int i = 0; i < data.Count(); ++i)
        values.push_back(data.GetItems(i).Value());
    return values;
}

// Kept apart from Values() because an error value does not imply an invalid sample: a string
// voltage of 0xFFF0 decodes to -1000100 and is still valid.
std::vector<bool> Validity(const TRawMemoryData &data)
{
    std::vector<bool> valid;
    for (int i = 0; i < data.Count(); ++i)
        valid.push_back(data.GetItems(i).Valid());
    return valid;
}

// Gives each test an open connection and a controller already learned as later generation hardware
// with software 5.4.2. What was planted in the simulator before a Read decides what that Read
// finds.
class MemoryRequests : public R3300RealTimeMessages {
protected:
    void SetUp() override
    {
        Connect();
        Learn(Slave, LaterGenerationHardware, "5.4.2");
    }

    // Counts the polls of the load status by their exact frame text. The time-out test calls it
    // over and over while another thread is still inside Read, to see that polling goes on.
    int StatusReads()
    {
        int reads = 0;
        for (const std::string &frame : Frames())
            reads += frame == "247 3 1312 n1";
        return reads;
    }

    // The message and retry flag of the load error the request raised.
    static std::pair<std::string, bool> LoadErrorOf(TCvR3kGetMemory &request)
    {
        // Only the load's own exception type is turned into a result; another type passes through
        // to the caller. A Read that succeeds gives "no error", which no expected message equals.
        try {
            request.Read();
        } catch (const ECvR3kGetMemory &e) {
            return {e.Message(), e.Retry()};
        }
        return {"no error", false};
    }
};

// The first word of the ask frame holds the memory type in its high byte and the measurement kind
// in its low byte, here 0100. The channel, 3, and the trigger id, 0, follow as words of their own.
TEST_F(MemoryRequests, AsksPollsEvery200MillisecondsUntilLoadedThenReadsInformationAndSamples)
{
    FSimulator->SetMemory(Slave, {.Type = MT_Recharge, .Kind = MT_Voltage, .Channel = 3,
                                  .Info = InfoRegs(2, MS_Triggered_Full, 0), .Samples = {12650, NoSample}});
    // 0 means still loading and 1 means loaded, so three polls are expected: two that wait and one
    // that ends the wait.
    FSimulator->SetMemoryLoadStatuses(Slave, {0, 0, 1});
    TCvR3kGetMemory request(*FConnection, Slave);
    request.SetMemoryTypeAsEnum(MT_Recharge);
    request.SetMeasAsEnum(MT_Voltage);
    request.SetChannel(3);
    request.SetSamples(2);
    request.Read();

    const std::string poll = "247 3 1312 n1";
    EXPECT_EQ(Frames(), (TFrames{"247 16 1310 0100 0003 0000", poll, poll, poll, "247 4 1700 n13", "247 4 1600 n2"}));
    std::vector<double> polls;
    for (const TR3300Request &frame : FSimulator->Requests())
        if (DescribeFrame(frame) == poll)
            polls.push_back(frame.TimeMs);
    // Only the lower bound is checked, because the pauses are real and a busy machine can stretch
    // them.
    for (std::size_t i = 1; i < polls.size(); ++i)
        EXPECT_GE(polls[i] - polls[i - 1], 200.0) << "pause " << i;

    // The position and the state come from registers 4 and 5 of the planted block. Its trigger id
    // is 0, so no frame for 1780 was sent and the archive list is empty.
    EXPECT_EQ(request.MemoryInfo().wPosition(), 2);
    EXPECT_EQ(request.MemoryInfo().GetState(), MS_Triggered_Full);
    EXPECT_EQ(request.ArchiveIds().Count(), 0);
    // 12650 becomes 12.65 although no scale was set on the request.
    EXPECT_EQ(Values(request.MemoryData()), (std::vector<double>{12.65, -1000400}));
    EXPECT_EQ(Validity(request.MemoryData()), (std::vector<bool>{true, false}));
    EXPECT_EQ(request.MemoryData().GetItems(1).InvalidReason(), invUnknown);
}

TEST_F(MemoryRequests, SamplesAreConvertedByTheirMeasurementKind)
{
    // Raw registers and what they must decode to. With scale 0 two registers form one IEEE float,
    // high word first: 0x4120 0x0000 is 10.0 and 0xC0A0 0x0000 is -5.0. Other kinds are divided by
    // the scale: 1300 / 25 = 52.0. The MT_MBPostTemp kind also has an offset of 20, so 450 / 10 -
    // 20 = 25.0, whereas a string temperature has none: 235 / 10 = 23.5.
    const struct {
        TMeasurementTypes Kind;
        int Scale;
        std::vector<std::uint16_t> Samples;
        std::vector<double> Values;
        // False only where the sample's registers all hold NoSample. 0xFFFF 0x0000 is not a number
        // as a float and gives the error value -1000300, yet the sample remains valid.
        std::vector<bool> Valid;
    } cases[] = {
        {MT_StringCurrent, 0, {0x4120, 0x0000, NoSample, NoSample}, {10.0, -1000300}, {true, false}},
        {MT_Current, 0, {0xC0A0, 0x0000, NoSample, 0x0000}, {-5.0, -1000300}, {true, true}},
        {MT_MBPostTemp, 10, {450, 150}, {25.0, -5.0}, {true, true}},
        {MT_Voltage, 1000, {12650, NoSample}, {12.65, -1000400}, {true, false}},
        {MT_StringVoltage, 25, {1300, 0xFFF0}, {52.0, -1000100}, {true, true}},
        {MT_StringTemperature, 10, {235, NoSample}, {23.5, -1000200}, {true, false}},
        {MT_Impedance, 1, {4200, 0xFFFD}, {4200, -1000504}, {true, true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        FSimulator->SetMemory(Slave, {.Type = MT_LongTermAvg, .Kind = c.Kind, .Channel = 2, .Samples = c.Samples});
        TCvR3kGetMemory request(*FConnection, Slave);
        request.SetMemoryTypeAsEnum(MT_LongTermAvg);
        request.SetMeasAsEnum(c.Kind);
        request.SetChannel(2);
        request.SetScale(c.Scale);
        request.SetSamples(2);
        request.SetGetInfo(false);
        FSimulator->ClearRequests();
        request.Read();
        // Two samples take four registers as floats and two otherwise.
        EXPECT_EQ(Frames().back(), "247 4 1600 n" + std::to_string(c.Scale == 0 ? 4 : 2));
        const std::vector<double> values = Values(request.MemoryData());
        // Stops here on a different count, since the loop below indexes both lists.
        ASSERT_EQ(values.size(), c.Values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.Values[i], 1e-9) << "sample " << i;
        EXPECT_EQ(Validity(request.MemoryData()), c.Valid);
    }
}

// Statuses 2 to 4 are marked for a retry, the others are not. A status without a text of its own,
// such as 10, is reported with its number.
TEST_F(MemoryRequests, LoadErrorsNameTheControllersConditionAndMarkThoseWorthRetrying)
{
    const std::string head = "Error encountered while attempting to load memory from monitor: ";
    const struct {
        std::uint16_t Status;
        const char *Text;
        bool Retry;
    } cases[] = {
        {2, "Request Error", true},
        {3, "Monitor Offline Error", true},
        {4, "LAN Error", true},
        {5, "Monoblock does not exist", false},
        {6, "String does not exist", false},
        {7, "String does not have a current transducer", false},
        {8, "String does not have a temperature transducer", false},
        {9, "No Monoblocks detected in string", false},
        {10, "Unknown Error:10", false},
        {12, "Unknown Error:12", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Status);
        // The first poll sees 0 and waits, the second sees the error. That is why exactly two
        // status reads are expected below.
        FSimulator->SetMemoryLoadStatuses(Slave, {0, c.Status});
        FSimulator->ClearRequests();
        TCvR3kGetMemory request(*FConnection, Slave);
        EXPECT_EQ(LoadErrorOf(request), std::make_pair(head + c.Text, c.Retry));
        // Nothing is read after the refusal.
        EXPECT_EQ(Frames().back(), "247 3 1312 n1");
        EXPECT_EQ(StatusReads(), 2);
    }
}

// The limit reads the clock rules read; the pauses between polls are real.
TEST_F(MemoryRequests, GivesUpWhenTheTimeoutHasPassedSinceAsking)
{
    // The fake clock has to be in place before Read starts, because the limit is counted from the
    // moment of asking.
    TFakeClock clock(std::chrono::system_clock::now());
    // The simulator goes on answering 0 after the list is used up, so the load never finishes by
    // itself.
    FSimulator->SetMemoryLoadStatuses(Slave, {0});
    TCvR3kGetMemory request(*FConnection, Slave);
    std::pair<std::string, bool> error;
    // The thread stores the error before it sets this flag, and the error is compared only after
    // join, so the two threads never touch it at once.
    std::atomic<bool> done{false};
    std::thread caller([&] {
        error = LoadErrorOf(request);
        done = true;
    });
    // Two polls prove that the request has noted its starting time. If the clock moved earlier,
    // the start would be taken from the advanced time and the limit would not be reached below.
    ASSERT_TRUE(WaitFor([&] { return StatusReads() >= 2; }));
    clock.Advance(19999ms);
    const int before = StatusReads();
    // One poll may already have been under way when the clock moved; a second one shows that the
    // request checked the time at 19999 ms and carried on.
    EXPECT_TRUE(WaitFor([&] { return StatusReads() >= before + 2; }));
    EXPECT_FALSE(done);
    // 19999 + 1 = 20000 ms, the point at which the load gives up.
    clock.Advance(1ms);
    EXPECT_TRUE(WaitFor([&] { return done.load(); }));
    caller.join();
    // The flag is false: a load that timed out is not marked for a retry.
    EXPECT_EQ(error, std::make_pair(std::string("Error encounted while trying to load memory from monitor - Timed out"),
                                    false));
    EXPECT_EQ(Frames().back(), "247 3 1312 n1");
}

// The ids are collected from register 0x63 down to register 0 and zeros in between are left out:
// 5, 9 and 12 come back as 12, 9, 5. With SetZeroLast(true) the entry from the first register, the
// last in the list, is replaced by 0.
TEST_F(MemoryRequests, ArchiveIdsRunFromTheLastRegisterToTheFirstAndTheLastMayBecomeZero)
{
    std::vector<std::uint16_t> ids(100);
    ids[0] = 5;
    ids[1] = 9;
    ids[0x63] = 12;
    FSimulator->SetMemoryArchiveIds(Slave, MT_Capacity, 4, ids);
    // The trigger id 5 is not zero, which is what makes the load read the archive ids.
    FSimulator->SetMemory(Slave, {.Type = MT_Capacity, .Channel = 4, .Info = InfoRegs(0, MS_Armed, 5)});
    for (bool zeroLast : {false, true}) {
        SCOPED_TRACE(zeroLast);
        FSimulator->ClearRequests();
        TCvR3kGetMemory request(*FConnection, Slave);
        request.SetMemoryTypeAsEnum(MT_Capacity);
        request.SetMeasurementType(R3300_MEMORY_INFO_ONLY);
        request.SetChannel(4);
        request.SetGetData(false);
        request.SetZeroLast(zeroLast);
        request.Read();
        // SetGetData(false) leaves out the samples, so no frame for 1600 follows. The low byte 10
        // of the first word is the info-only kind.
        EXPECT_EQ(Frames(), (TFrames{"247 16 1310 0210 0004 0000", "247 3 1312 n1", "247 4 1700 n13",
                                     "247 4 1780 n100"}));
        EXPECT_EQ(request.ArchiveIds().Items(), (std::vector<std::uint16_t>{12, 9, static_cast<std::uint16_t>(zeroLast ? 0 : 5)}));
    }
}

TEST_F(MemoryRequests, AnInformationBlockWithoutTriggerIdEmptiesTheArchiveList)
{
    FSimulator->SetMemoryArchiveIds(Slave, MT_Capacity, 1, {3, 2});
    FSimulator->SetMemory(Slave, {.Type = MT_Capacity, .Info = InfoRegs(0, MS_Armed, 3)});
    TCvR3kGetMemory request(*FConnection, Slave);
    request.SetMemoryTypeAsEnum(MT_Capacity);
    request.SetGetData(false);
    request.Read();
    // Registers 3 and 2 are read backwards as 2, 3, and the last one turns into 0 without a call
    // to SetZeroLast: zeroing is the default.
    ASSERT_EQ(request.ArchiveIds().Items(), (std::vector<std::uint16_t>{2, 0}));

    FSimulator->SetMemory(Slave, {.Type = MT_Capacity, .Info = InfoRegs(0, MS_Armed, 0)});
    FSimulator->ClearRequests();
    // The same request object is read again on purpose. Its list still holds the ids of the first
    // read, and they must go although 1780 is not read this time.
    request.Read();
    EXPECT_EQ(request.ArchiveIds().Count(), 0);
    EXPECT_EQ(Frames().back(), "247 4 1700 n13");
}

// Positions count from 1 while registers count from 0x1600, so position 51 starts at 0x1600 + 50 =
// 0x1632. Without SetSamples a read takes 100 samples.
TEST_F(MemoryRequests, StartPositionsFromOneUpToTheEndOfTheRegisterSpace)
{
    TCvR3kGetMemory request(*FConnection, Slave);
    for (int refused : {0, -1})
        EXPECT_EQ(ErrorOf([&] { request.SetStartPos(refused); }),
                  "ECvR3kGetMemory: Invalid Starting Position (" + std::to_string(refused) + ")");
    request.SetGetInfo(false);
    request.SetStartPos(51);
    request.Read();
    EXPECT_EQ(Frames().back(), "247 4 1632 n100");

    // 100 samples from the last position end at register 0xFFFF.
    const int last = 0x10000 - 0x1600 - 100 + 1;
    // last is 59805: 0x1600 + 59804 = 0xFF9C, and 99 registers further lies 0xFFFF.
    request.SetStartPos(last);
    FSimulator->ClearRequests();
    request.Read();
    EXPECT_EQ(Frames().back(), "247 4 FF9C n100");
    // The setter accepts this value, since where a read ends depends on the number of samples too.
    // Read refuses it before a frame goes out.
    request.SetStartPos(last + 1);
    FSimulator->ClearRequests();
    EXPECT_EQ(ErrorOf([&] { request.Read(); }),
              "ECvR3kGetMemory: Invalid Starting Position (" + std::to_string(last + 1) + ")");
    EXPECT_TRUE(Frames().empty());
}

// The setter refuses a count outside the range at once. 255 samples are split into 100 + 100 + 55
// registers, starting at 0x1600, 0x1664 and 0x16C8, after a single ask and a single poll.
TEST_F(MemoryRequests, AtMost255SamplesPerReadInRequestsOfAHundredRegisters)
{
    TCvR3kGetMemory request(*FConnection, Slave);
    for (int refused : {256, -1})
        EXPECT_EQ(ErrorOf([&] { request.SetSamples(refused); }),
                  "ECvR3kGetMemory: Invalid number of samples (" + std::to_string(refused) + "): at most 255 per read");
    request.SetSamples(255);
    request.SetGetInfo(false);
    request.Read();
    EXPECT_EQ(Frames(), (TFrames{"247 16 1310 0000 0001 0000", "247 3 1312 n1", "247 4 1600 n100", "247 4 1664 n100",
                                 "247 4 16C8 n55"}));
    EXPECT_EQ(request.MemoryData().Count(), 255);
}

// A current sample is a float over two registers, so any scale but 0 would misread it. The check
// matters only when samples are wanted: with SetGetData(false) the same scale of 1 goes through.
TEST_F(MemoryRequests, CurrentSamplesReadWithOneRegisterEachAreRefusedBeforeAsking)
{
    TCvR3kGetMemory request(*FConnection, Slave);
    request.SetMeasAsEnum(MT_StringCurrent);
    request.SetScale(1);
    EXPECT_EQ(ErrorOf([&] { request.Read(); }),
              "ECvR3kGetMemory: Current samples are two registers each: the scale must be 0");
    EXPECT_TRUE(Frames().empty());
    request.SetGetData(false);
    request.Read();
    EXPECT_EQ(Frames().front(), "247 16 1310 0004 0001 0000");
}

// Choosing the impedance memory replaces the kind set before it, here voltage. The frame shows
// type 07 and kind 07 in one word, channel 17 as 0011 and the trigger id unchanged.
TEST_F(MemoryRequests, TheImpedanceMemoryHoldsOhmicValues)
{
    TCvR3kGetMemory request(*FConnection, Slave);
    request.SetMeasAsEnum(MT_Voltage);
    request.SetMemoryTypeAsEnum(MT_LongtermImp);
    EXPECT_EQ(request.GetMeasAsEnum(), MT_Impedance);
    request.SetChannel(17);
    request.SetTriggerId(0x0102);
    request.SetGetData(false);
    request.Write();
    EXPECT_EQ(Frames().front(), "247 16 1310 0707 0011 0102");
}

// The simulator's memories of several inputs, as the memory readers load
// them: each by type, kind, channel and trigger id.
TEST_F(MemoryRequests, MemoriesOfSeveralInputsLoadByTypeKindChannelAndTriggerId)
{
    using TInput = TR3300Simulator::TMemoryInput;
    // The std::nullopt stands for a sample that was not taken and comes back as -1000400, not
    // valid. The inputs differ in length so that the stored position can be told apart for each of
    // them.
    FSimulator->SetChargeMemory(Slave, 2, {.Start = "2025-03-04 05:06:07",
                                           .Inputs = {TInput{MT_StringVoltage, 2, {52.0, 53.04}},
                                                      TInput{MT_Voltage, 5, {12.65, std::nullopt, 13.1}}}});
    // A load with trigger id 0 gets the memory listed last, 8; asking for 3 gets the older one.
    FSimulator->SetCapacityMemories(
        Slave, 2,
        {{.TriggerId = 3, .Inputs = {TInput{MT_StringCurrent, 2, {-20.5}}}},
         {.TriggerId = 8, .Cap1stInterval = 1, .Cap1stSize = 10, .Inputs = {TInput{MT_StringCurrent, 2, {-7.0, 0.25}}}}});
    // Minimum and average belong to one planted record but load as separate memory types with
    // their own positions, 1 and 2.
    FSimulator->SetLongTermMemories(Slave, {.Start = "2025-03-01 00:00:00", .State = MS_Triggered_Logging},
                                    {{.Kind = MT_MBPostTemp, .Channel = 5, .Min = {-5.0}, .Avg = {25.0, 21.5}}});
    FSimulator->SetImpedanceMemory(Slave, {.Inputs = {TInput{0, 5, {4200, 4310}}, TInput{0, 6, {3900}}}});

    const struct {
        TMemoryTypes Type;
        // An int, so that a row can hold either a measurement kind or R3300_MEMORY_INFO_ONLY.
        int Kind;
        int Channel;
        std::uint16_t TriggerId;
        std::vector<double> Values;
        std::vector<bool> Valid;
        // The number of samples the loaded input holds. For the info-only charge memory it is 3,
        // the length of its longer input.
        std::uint16_t Position;
        std::uint16_t StoredTriggerId;
    } cases[] = {
        {MT_Recharge, MT_StringVoltage, 2, 0, {52.0, 53.04}, {true, true}, 2, 0},
        {MT_Recharge, MT_Voltage, 5, 0, {12.65, -1000400, 13.1}, {true, false, true}, 3, 0},
        {MT_Recharge, R3300_MEMORY_INFO_ONLY, 2, 0, {}, {}, 3, 0},
        {MT_Capacity, MT_StringCurrent, 2, 0, {-7.0, 0.25}, {true, true}, 2, 8},
        {MT_Capacity, MT_StringCurrent, 2, 3, {-20.5}, {true}, 1, 3},
        {MT_LongTermMin, MT_MBPostTemp, 5, 0, {-5.0}, {true}, 1, 0},
        {MT_LongTermAvg, MT_MBPostTemp, 5, 0, {25.0, 21.5}, {true, true}, 2, 0},
        {MT_LongtermImp, MT_Impedance, 5, 0, {4200, 4310}, {true, true}, 2, 0},
        {MT_LongtermImp, MT_Impedance, 6, 0, {3900}, {true}, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.Type) + " " + std::to_string(c.Kind) + " " + std::to_string(c.TriggerId));
        TCvR3kGetMemory request(*FConnection, Slave);
        request.SetMemoryTypeAsEnum(c.Type);
        request.SetMeasurementType(static_cast<std::uint8_t>(c.Kind));
        request.SetChannel(static_cast<std::uint16_t>(c.Channel));
        request.SetTriggerId(c.TriggerId);
        // String current is the only kind in the table with two registers for each sample, and
        // Read would refuse it with another scale.
        request.SetScale(c.Kind == MT_StringCurrent ? 0 : 1);
        // The info-only row expects no values and so asks for 0 samples.
        request.SetSamples(static_cast<int>(c.Values.size()));
        request.Read();
        EXPECT_EQ(request.MemoryInfo().wPosition(), c.Position);
        EXPECT_EQ(request.MemoryInfo().wTriggerID(), c.StoredTriggerId);
        const std::vector<double> values = Values(request.MemoryData());
        ASSERT_EQ(values.size(), c.Values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.Values[i], 1e-6) << "sample " << i;
        EXPECT_EQ(Validity(request.MemoryData()), c.Valid);
    }

    TCvR3kGetMemory capacity(*FConnection, Slave);
    capacity.SetMemoryTypeAsEnum(MT_Capacity);
    capacity.SetMeasurementType(R3300_MEMORY_INFO_ONLY);
    capacity.SetChannel(2);
    capacity.SetGetData(false);
    capacity.Read();
    // The simulator lists 8 first and 3 after it. Read backwards that is 3, 8, and the default
    // zeroing turns the 8 into 0.
    EXPECT_EQ(capacity.ArchiveIds().Items(), (std::vector<std::uint16_t>{3, 0}));
    EXPECT_EQ(capacity.MemoryInfo().wCap1stSize(), 10);
    EXPECT_EQ(capacity.MemoryInfo().GetState(), MS_Triggered_Full);

    TCvR3kGetMemory charge(*FConnection, Slave);
    charge.SetMemoryTypeAsEnum(MT_Recharge);
    charge.SetMeasurementType(R3300_MEMORY_INFO_ONLY);
    charge.SetChannel(2);
    charge.SetGetData(false);
    charge.Read();
    // The planted start text comes back as the time stamp of the information block, to the second.
    EXPECT_EQ(charge.MemoryInfo().GetTimestamp(), EncodeDateTime(2025, 3, 4, 5, 6, 7, 0));
}

// Only connects. Each test learns the controller itself, because the software version decides
// which frame deletes an archived capacity memory.
class MemoryDelete : public R3300RealTimeMessages {
protected:
    void SetUp() override { Connect(); }

    // The duration of the delete.
    std::chrono::milliseconds Delete(TMemoryTypes type, std::uint16_t stringIndex, std::uint16_t trigID)
    {
        // A trigger id of 0 deletes the current capacity memory, any other id the archive with
        // that number.
        TCvR3kDeleteMemory request(*FConnection, Slave);
        request.SetMemoryTypes(type);
        request.SetStringIndex(stringIndex);
        request.SetTrigID(trigID);
        // Measured with the steady clock, because the pause after a capacity delete is real time
        // and must not be disturbed by a change of the system time.
        const auto start = std::chrono::steady_clock::now();
        request.Write();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }
};

// Minimum, maximum and average of the long-term memory share register 1A06, so their deletes send
// the same frame. The string index, 3, is the value written.
TEST_F(MemoryDelete, EachTypeHasItsRegisterAndReadSendsNothing)
{
    Learn(Slave, LaterGenerationHardware, "5.4.2");
    const struct {
        TMemoryTypes Type;
        const char *Frame;
    } cases[] = {
        {MT_Recharge, "247 16 1A04 0003"},     {MT_LongTermMin, "247 16 1A06 0003"},
        {MT_LongTermMax, "247 16 1A06 0003"},  {MT_LongTermAvg, "247 16 1A06 0003"},
        {MT_LongtermImp, "247 16 7805 0003"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Type));
        FSimulator->ClearRequests();
        TCvR3kDeleteMemory request(*FConnection, Slave);
        request.SetMemoryTypes(c.Type);
        request.SetStringIndex(3);
        request.Read();
        EXPECT_TRUE(Frames().empty());
        request.Write();
        EXPECT_EQ(Frames(), TFrames{c.Frame});
    }
    // These types have no register to delete them with, which the request shows as address 0.
    for (TMemoryTypes none : {MT_CDF, MT_MediumTerm}) {
        TCvR3kDeleteMemory request(*FConnection, Slave);
        request.SetMemoryTypes(none);
        EXPECT_EQ(request.GetModbusRegAddress(), 0);
    }
}

TEST_F(MemoryDelete, TheCurrentCapacityMemoryGoesOnTheOwnSlaveWithAPause)
{
    Learn(Slave, LaterGenerationHardware, "5.4.2");
    FSimulator->SetMemory(Slave, {.Type = MT_Capacity, .Channel = 2, .Info = InfoRegs(5, MS_Triggered_Full, 0)});
    // Unlike the other types, a capacity memory is deleted with function 6, and Write returns only
    // after at least 1.5 seconds.
    EXPECT_GE(Delete(MT_Capacity, 2, 0), 1500ms);
    EXPECT_EQ(Frames(), TFrames{"247 6 1A05 0002"});

    TCvR3kGetMemory request(*FConnection, Slave);
    request.SetMemoryTypeAsEnum(MT_Capacity);
    request.SetChannel(2);
    request.SetGetData(false);
    request.Read();
    // The planted position was 5; 0 shows that the simulator carried the delete out.
    EXPECT_EQ(request.MemoryInfo().wPosition(), 0);
}

TEST_F(MemoryDelete, AnArchiveGoesByBroadcastWithoutSuperCapacityDeleteElseOnTheOwnSlave)
{
    const struct {
        const char *Software;
        const char *Frame;
        bool Broadcast;
    } cases[] = {
        {"2.5.15", "0 6 0995 0007", true},
        {"2.5.16", "247 6 1A0B 0007", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Software);
        Learn(Slave, LaterGenerationHardware, c.Software);
        FSimulator->SetMemoryArchiveIds(Slave, MT_Capacity, 2, {9, 7, 4});
        FSimulator->SetMemory(Slave, {.Type = MT_Capacity, .Channel = 2, .Info = InfoRegs(0, MS_Armed, 9)});
        const auto took = Delete(MT_Capacity, 2, 7);
        EXPECT_GE(took, 1500ms);
        // A broadcast is never answered: waiting for a reply would take a
        // read time-out (3 s) per attempt.
        if (c.Broadcast) {
            EXPECT_LT(took, 3000ms);
        }
        // Compared before the load below adds frames of its own.
        EXPECT_EQ(Frames(), TFrames{c.Frame});

        TCvR3kGetMemory request(*FConnection, Slave);
        request.SetMemoryTypeAsEnum(MT_Capacity);
        request.SetChannel(2);
        request.SetGetData(false);
        request.SetZeroLast(false);
        request.Read();
        // Of 9, 7 and 4 only the 7 is gone; the rest is listed backwards. Zeroing is off so that
        // the 9 stays visible.
        EXPECT_EQ(request.ArchiveIds().Items(), (std::vector<std::uint16_t>{4, 9}));
        FConnection.reset();
        Connect();
    }
}

// The memory would stay on the controller while the caller deletes what it
// stored.
TEST_F(MemoryDelete, ACapacityDeleteTheOwnSlaveDoesNotAnswerFails)
{
    Learn(Slave, LaterGenerationHardware, "5.4.2");
    // A count of -1 applies the script to every matching request, so the second attempt meets
    // silence as well.
    FSimulator->Script({.Function = 6, .Count = -1, .Silence = true});
    EXPECT_EQ(ErrorOf([&] { Delete(MT_Capacity, 2, 7); }),
              "ECvModBHelper: Received invalid response from Battery Monitor");
    // Two equal frames: the delete and its one retry. After that the error must reach the caller.
    EXPECT_EQ(Frames(), (TFrames{"247 6 1A0B 0007", "247 6 1A0B 0007"}));
}

} // namespace
