/*
 * Checks which register blocks TCvR3kMBRealTime reads for a list of wanted indexes and which
 * values it keeps. The fixture fills the simulator so that a value reveals its base and index; a
 * test then sets the statistic type and the indexes, calls Read() or Write(), and compares the
 * frames and StatArray(). Optimised requests split the indexes into clusters, unoptimised ones
 * read from index 0 up to the highest, and both send at most 100 registers per frame.
 */
#include "server/controllers/tests/R3300RealTimeFixture.h"
#include "server/controllers/r3300/uCvR3kMBRealTime.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace server;

namespace {

TIntegerList List(std::initializer_list<int> values)
{
    TIntegerList list;
    for (int value : values)
        list.Add(value);
    return list;
}

TIntegerList Range(int first, int last)
{
    TIntegerList list;
    for (int value = first; value <= last; ++value)
        list.Add(value);
    return list;
}

// Every real-time register of the four statistic bases reads as its base's
// tag and its index, so that a value tells where it was read.
class MBRealTime : public R3300RealTimeMessages {
protected:
    void FillRegisters(int slave)
    {
        // The 160 registers of a base end at offset 9F, so those at D000 stop before D100 and no
        // base overwrites another.
        const std::pair<int, int> bases[] = {{0xD000, 0x1000}, {0xD100, 0x7000}, {0xD200, 0x2000}, {0xD600, 0x6000}};
        for (const auto &[base, tag] : bases) {
            std::vector<std::uint16_t> values(160);
            // Index 40 of base D000 holds 0x1000 + 40 = 0x1028. No tag is 0, so a 0 in the result
            // means that the index was not kept.
            std::iota(values.begin(), values.end(), static_cast<std::uint16_t>(tag));
            FSimulator->SetInputRegisters(slave, base, values);
        }
        FSimulator->ClearRequests();
    }
};

TEST_F(MBRealTime, ReadsClustersOrOneBlockAndKeepsOnlyTheIndexesAsked)
{
    Connect();
    FillRegisters(247);
    FillRegisters(3);
    // Indexes may come unsorted or repeated: {7, 7} is read once. A gap of 10 (10 to 20) stays in
    // one read and a gap of 11 (10 to 21) splits it, but the highest index joins the cluster
    // before it: {3, 5, 40} is one read of 38, and adding 41 splits it after 5. A cluster of 121
    // is cut the same way, so 0 to 122 gives 100 + 21 and then 2.
    const struct {
        bool Optimized;
        int StatType;
        std::uint8_t Slave;
        TIntegerList Indexes;
        TFrames Frames;
        std::uint16_t Tag;
    } cases[] = {
        {true, 1, 0, List({40, 3, 5}), {"247 4 D003 n38"}, 0x1000},
        {true, 1, 0, List({3, 5, 40, 41}), {"247 4 D003 n3", "247 4 D028 n2"}, 0x1000},
        {false, 1, 0, List({3, 5, 40, 41}), {"247 4 D000 n42"}, 0x1000},
        {true, 1, 0, List({10, 20, 21}), {"247 4 D00A n12"}, 0x1000},
        {true, 4, 0, List({10, 21, 32}), {"247 4 D10A n1", "247 4 D115 n12"}, 0x7000},
        {true, 2, 0, List({7, 7}), {"247 4 D207 n1"}, 0x2000},
        {false, 0, 0, List({3}), {"247 4 D100 n4"}, 0x7000},
        {true, 3, 3, List({0, 159}), {"3 4 D600 n100", "3 4 D664 n60"}, 0x6000},
        {true, 1, 0, Range(0, 121), {"247 4 D000 n100", "247 4 D064 n22"}, 0x1000},
        {true, 1, 0, Range(0, 122), {"247 4 D000 n100", "247 4 D064 n21", "247 4 D079 n2"}, 0x1000},
        {true, 1, 0, Range(0, 159), {"247 4 D000 n100", "247 4 D064 n21", "247 4 D079 n39"}, 0x1000},
        {false, 1, 0, Range(0, 159), {"247 4 D000 n100", "247 4 D064 n60"}, 0x1000},
        {true, 1, 0, List({}), {}, 0x1000},
        {false, 1, 0, List({}), {}, 0x1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Indexes.GetCommaDelimited() + (c.Optimized ? " optimised" : " unoptimised") + " type " +
                     std::to_string(c.StatType));
        TCvR3kMBRealTime request(*FConnection, 247, c.Optimized);
        // A 0 in the table means that the slave given to the constructor, 247, stays in force.
        if (c.Slave != 0)
            request.SetSlaveAddress(c.Slave);
        request.SetStatType(c.StatType);
        request.SetRegisterIndexes(c.Indexes);
        request.Read();
        EXPECT_EQ(Frames(), c.Frames);
        // The whole array is checked, because a block also brings in registers nobody asked for:
        // index 4 is read between 3 and 5 but must stay 0.
        for (int k = 0; k < TCvR3kMBRealTime::RegisterCount; ++k) {
            const bool wanted = c.Indexes.IndexOf(k) >= 0;
            EXPECT_EQ(request.StatArray()[static_cast<std::size_t>(k)], wanted ? c.Tag + k : 0) << "index " << k;
        }
        FSimulator->ClearRequests();
    }
}

TEST_F(MBRealTime, AnIndexPastTheLastRegisterIsRefusedBeforeAnythingIsSent)
{
    Connect();
    FillRegisters(247);
    TCvR3kMBRealTime request(*FConnection, 247, true);
    request.SetRegisterIndexes(List({159, 4}));
    // One bad index rejects the whole list. The valid 3 is not taken over, and the indexes
    // accepted before, kept in ascending order, remain in force.
    EXPECT_EQ(ErrorOf([&] { request.SetRegisterIndexes(List({3, 160})); }),
              "ECvR3kMBRealTime: Real-time register index outside range. Value=160");
    EXPECT_EQ(ErrorOf([&] { request.SetRegisterIndexes(List({-1})); }),
              "ECvR3kMBRealTime: Real-time register index outside range. Value=-1");
    EXPECT_EQ(request.RegisterIndexes(), (std::vector<int>{4, 159}));
    // Write() performs the same read. Indexes 4 to 159 span 156 registers, sent as 100 and 56, the
    // second block starting at D004 + 0x64 = D068.
    request.Write();
    EXPECT_EQ(Frames(), (TFrames{"247 4 D004 n100", "247 4 D068 n56"}));
    EXPECT_EQ(request.StatArray()[159], 0x1000 + 159);
}

} // namespace
