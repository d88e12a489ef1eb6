#include "testing/uR3300Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

bool Refused(const std::string &error)
{
    return error.starts_with("ER3300Simulator: The R3300 simulator refused ");
}

// Samples live in the window from 0x1600 below the information block at
// 0x1700, and a list of archive ids has 100 slots.
TEST(R3300SimulatorMemoryScenarioTest, MemoriesFitTheirTransferRegisters)
{
    TR3300Simulator simulator;
    const std::vector<std::uint16_t> window(256, 7);
    simulator.SetMemory(1, {.Type = 2, .Samples = window});
    EXPECT_TRUE(Refused(ErrorOf([&] {
        simulator.SetMemory(1, {.Type = 2, .Samples = std::vector<std::uint16_t>(257, 7)});
    })));
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetMemory(1, {.Type = 2, .Info = {1, 2, 3}}); })));
    simulator.SetMemoryArchiveIds(1, 2, 1, std::vector<std::uint16_t>(100, 3));
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetMemoryArchiveIds(1, 2, 1, std::vector<std::uint16_t>(101, 3)); })));

    // 128 currents of two registers fill the window.
    using TInput = TR3300Simulator::TMemoryInput;
    simulator.SetChargeMemory(1, 1, {.Inputs = {TInput{1, 1, std::vector<std::optional<double>>(128, 1.0)}}});
    EXPECT_TRUE(Refused(ErrorOf([&] {
        simulator.SetChargeMemory(1, 1, {.Inputs = {TInput{1, 1, std::vector<std::optional<double>>(129, 1.0)}}});
    })));
    // A monoblock voltage is kept in millivolts, below the no-sample register.
    simulator.SetChargeMemory(1, 1, {.Inputs = {TInput{0, 1, {65.534}}}});
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetChargeMemory(1, 1, {.Inputs = {TInput{0, 1, {65.535}}}}); })));
}

} // namespace
