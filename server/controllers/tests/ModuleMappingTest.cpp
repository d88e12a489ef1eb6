/*
 * Checks how a request finds the measuring unit, port, module and circuit behind each monoblock.
 * The request walks the mapping table of the controller in blocks of ten and, on meeting a unit
 * for the first time, reads that unit's 80 module words; unit 0 is the controller itself, asked
 * under its own address. The getters then answer from what the walk stored. The tests set up the
 * simulator's tables, run the walk and compare both the frames sent and the derived values.
 */
#include "server/controllers/tests/R3300RealTimeFixture.h"
#include "server/controllers/r3300/uCvR3kDetectedMonoblocks.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

using namespace server;

namespace {

// Ten monoblocks on one unit, on consecutive channels.
std::vector<std::pair<int, int>> OnUnit(int unit, int firstChannel, int count = 10)
{
    std::vector<std::pair<int, int>> mappings;
    for (int i = 0; i < count; ++i)
        mappings.emplace_back(unit, firstChannel + i);
    return mappings;
}

// A module block whose module k (from 1) carries flags k in its high byte
// and a low byte that is no flag.
std::vector<std::uint16_t> NumberedModules()
{
    std::vector<std::uint16_t> modules;
    // Module 3 gives 0x03A5 and module 80 gives 0x50A5, so each word tells which module it belongs
    // to.
    for (int k = 1; k <= 80; ++k)
        modules.push_back(static_cast<std::uint16_t>(k << 8 | 0xA5));
    return modules;
}

TEST_F(R3300RealTimeMessages, MappingWalkReadsEachMeasuringUnitsModulesOnce)
{
    Connect();
    // Monoblocks 1 to 10 and 21 to 30 lie on unit 0, 11 to 20 on unit 3. The walk therefore meets
    // unit 0 twice, with another unit in between.
    FSimulator->SetMonoblockMappings(247, 1, OnUnit(0, 1));
    FSimulator->SetMonoblockMappings(247, 11, OnUnit(3, 81));
    FSimulator->SetMonoblockMappings(247, 21, OnUnit(0, 11));
    FSimulator->SetDetectedModules(247, {0x0100, 0x0200});
    FSimulator->SetDetectedModules(3, NumberedModules());
    FSimulator->ClearRequests();

    TCvR3kDetectedMonoblocks request(*FConnection, 247);
    request.SetStartMB(1);
    request.SetEndMB(20);
    request.SetStringNumber(4);
    request.SetR3300(77);
    request.Read();
    EXPECT_EQ(Frames(), (TFrames{"247 4 1800 n10", "247 4 0000 n80", "247 4 180A n10", "3 4 0000 n80"}));
    EXPECT_EQ(request.StringNumber(), 4);
    EXPECT_EQ(request.R3300(), 77);
    EXPECT_EQ(request.GetR3300(5), 0);
    EXPECT_EQ(request.GetLocalChannel(5), 5);
    EXPECT_EQ(request.GetR3300(12), 3);
    EXPECT_EQ(request.GetLocalChannel(12), 82);
    // A mapping word holds the unit in its high byte and the channel in its low byte: unit 3 and
    // channel 82 (0x52) give 0x0352.
    EXPECT_EQ(request.MappedMonoblock(12), 0x0352);
    EXPECT_EQ(request.MappedMonoblock(21), 0) << "beyond the walk";
    EXPECT_EQ(request.GetModuleFlags(2), 2);
    // Channel 82 lies past the first 80, so it comes back to module 2, whose flags are 2.
    EXPECT_EQ(request.GetModuleFlags(12), 2);
    for (int slave = 0; slave < 16; ++slave)
        EXPECT_EQ(request.RetrievedModules(slave), slave == 0 || slave == 3) << slave;
    const TCvR3kDetectedMonoblocks::TModuleBlock &modules = request.DetectedModules(3);
    EXPECT_EQ(std::vector<std::uint16_t>(modules.begin(), modules.end()), NumberedModules());

    // A unit seen before another is not read again when it comes back.
    FSimulator->ClearRequests();
    request.SetEndMB(21);
    // Write runs the same walk as Read and starts it over: the modules of units 0 and 3 are
    // fetched again, but once each within the walk.
    request.Write();
    EXPECT_EQ(Frames(), (TFrames{"247 4 1800 n10", "247 4 0000 n80", "247 4 180A n10", "3 4 0000 n80",
                                 "247 4 1814 n10"}));
    EXPECT_EQ(request.GetLocalChannel(21), 11);
}

TEST_F(R3300RealTimeMessages, MappingPlacesAMonoblockOnPortModuleAndCircuit)
{
    Connect();
    const std::vector<std::pair<int, int>> mappings = {
        {3, 85}, {3, 80}, {3, 1}, {3, 81}, {3, 160}, {3, 0}, {3, 161}, {16, 5}, {255, 5}, {3, 10},
    };
    FSimulator->SetMonoblockMappings(247, 1, mappings);
    std::vector<std::uint16_t> modules(80, 0);
    modules[4] = 0x04FF;  // module 5: post temperature on circuit 1 only
    modules[79] = 0x01FF; // module 80: on circuit 2 only
    modules[0] = 0x0500;  // module 1: both
    modules[9] = 0xFB00;  // module 10: all flags but bit 2
    FSimulator->SetDetectedModules(3, modules);
    // The units around unit 3 have flags in the modules next to its block,
    // where no monoblock of unit 3 may look.
    FSimulator->SetMonoblockMappings(247, 11, {{2, 1}, {4, 1}});
    std::vector<std::uint16_t> others(80, 0);
    others[0] = others[79] = 0xFF00;
    FSimulator->SetDetectedModules(2, others);
    FSimulator->SetDetectedModules(4, others);
    FSimulator->ClearRequests();

    TCvR3kDetectedMonoblocks request(*FConnection, 247);
    request.SetStartMB(1);
    // Ending at 11 still takes in the whole second block, 11 to 20. Unit 4 at monoblock 12 is read
    // for that reason, and so is the controller itself for the entries after it.
    request.SetEndMB(11);
    request.Read();
    // Units above 15 are not on the LAN: nothing is read from them.
    EXPECT_EQ(Frames(), (TFrames{"247 4 1800 n10", "3 4 0000 n80", "247 4 180A n10", "2 4 0000 n80",
                                 "4 4 0000 n80", "247 4 0000 n80"}));

    // Channels 1 to 80 are circuit 2 and 81 to 160 circuit 1 of the same modules, ten modules to a
    // port. Channel 85 is module 85 - 80 = 5, so port 1, index 5; channel 80 is module 80, so port
    // 8, index 10. Flag bit 2 stands for a post temperature on circuit 1, bit 0 for one on circuit
    // 2. Channels 0 and 161 and units above 15 have no module word and give flags 0.
    const struct {
        int MB;
        int Channel, Unit, Port, Index, Module, Circuit, Flags;
        bool PostTemperature;
    } cases[] = {
        {1, 85, 3, 1, 5, 5, 1, 0x04, true},
        {2, 80, 3, 8, 10, 80, 2, 0x01, true},
        {3, 1, 3, 1, 1, 1, 2, 0x05, true},
        {4, 81, 3, 1, 1, 1, 1, 0x05, true},
        {5, 160, 3, 8, 10, 80, 1, 0x01, false},
        {6, 0, 3, 1, 0, 0, 2, 0, false},
        {7, 161, 3, 9, 1, 81, 1, 0, false},
        {8, 5, 16, 1, 5, 5, 2, 0, false},
        {9, 5, 255, 1, 5, 5, 2, 0, false},
        {10, 10, 3, 1, 10, 10, 2, 0xFB, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("monoblock " + std::to_string(c.MB));
        EXPECT_EQ(request.GetLocalChannel(c.MB), c.Channel);
        EXPECT_EQ(request.GetR3300(c.MB), c.Unit);
        EXPECT_EQ(request.GetPortNumber(c.MB), c.Port);
        EXPECT_EQ(request.GetModuleIndex(c.MB), c.Index);
        EXPECT_EQ(request.GetModuleNumber(c.MB), c.Module);
        EXPECT_EQ(request.GetCircuit(c.MB), c.Circuit);
        EXPECT_EQ(request.GetModuleFlags(c.MB), c.Flags);
        EXPECT_EQ(request.GetPostTemperature(c.MB), c.PostTemperature);
    }
    EXPECT_EQ(ErrorOf([&] { request.GetLocalChannel(0); }), "ERangeError: Monoblock number outside range. Value=0");
    EXPECT_EQ(ErrorOf([&] { request.GetModuleFlags(1281); }),
              "ERangeError: Monoblock number outside range. Value=1281");
}

TEST_F(R3300RealTimeMessages, MappingWalkStaysWithinTheMonoblocks)
{
    Connect();
    // The table starts at 0x1800 for monoblock 1, so 1261 is read at 0x1800 + 1260 = 0x1CEC. A
    // block is cut short at monoblock 1280: from 1275 only 6 words are left. An end before the
    // start still reads one block, an end past 1280 is cut back, and a start outside 1 to 1280
    // fails before any frame is sent.
    const struct {
        int Start, End;
        TFrames Frames;
        std::string Error;
    } cases[] = {
        {1, 1, {"247 4 1800 n10", "247 4 0000 n80"}, "no error"},
        {5, 2, {"247 4 1804 n10", "247 4 0000 n80"}, "no error"},
        {1261, 5000, {"247 4 1CEC n10", "247 4 0000 n80", "247 4 1CF6 n10"}, "no error"},
        {1271, 1281, {"247 4 1CF6 n10", "247 4 0000 n80"}, "no error"},
        {1275, 1290, {"247 4 1CFA n6", "247 4 0000 n80"}, "no error"},
        {1280, 1280, {"247 4 1CFF n1", "247 4 0000 n80"}, "no error"},
        {0, 10, {}, "ECvModbSequence: Monoblock number outside range. Value=0"},
        {1281, 1290, {}, "ECvModbSequence: Monoblock number outside range. Value=1281"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.Start) + " to " + std::to_string(c.End));
        TCvR3kDetectedMonoblocks request(*FConnection, 247);
        request.SetStartMB(c.Start);
        request.SetEndMB(c.End);
        EXPECT_EQ(ErrorOf([&] { request.Read(); }), c.Error);
        EXPECT_EQ(Frames(), c.Frames);
        FSimulator->ClearRequests();
    }
}

} // namespace
