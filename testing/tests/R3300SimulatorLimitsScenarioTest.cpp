#include "testing/tests/R3300SimulatorLine.h"
#include "testing/uR3300Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>

namespace {

using TBank = TR3300Simulator::TBank;

bool Refused(const std::string &error)
{
    return error.starts_with("ER3300Simulator: The R3300 simulator refused ");
}

std::vector<std::uint16_t> FloatWords(float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits & 0xFFFF)};
}

TEST(R3300SimulatorLimitsScenarioTest, LimitTablesStringPagesAndTransducersLandInTheirRegisters)
{
    TR3300Simulator simulator;
    simulator.SetMBLimitsTable(247, {TR3300Simulator::TLimitPair{11.0, 13.5}, std::nullopt, {{1.8, 2.4}}});
    std::vector<std::uint16_t> table(32, 0xFFFF);
    table[0] = 13500; // maximum first, in mV
    table[1] = 11000;
    table[4] = 2400;
    table[5] = 1800;
    EXPECT_EQ(simulator.HoldingRegisters(247, 0x08A0, 32), table);

    simulator.SetImpedanceLimitsTable(247, {5, 20, 0, 42, 7});
    std::vector<std::uint16_t> percentages(16, 0);
    percentages[0] = 20 << 8 | 5; // limit 1 in the low byte
    percentages[1] = 42 << 8;
    percentages[2] = 7;
    EXPECT_EQ(simulator.HoldingRegisters(247, 0xD000, 16), percentages);

    simulator.SetSelectedRegisters(247, 0x1010, 7, TBank::Holding, 0x1011, {1, 2, 3, 4, 5, 6, 0, 0, 9, 10});
    simulator.SetMBLimitIndexes(247, 7, 4, 16);
    simulator.SetMBLimitIndexes(247, 8, 1, 2);
    EXPECT_EQ(simulator.SelectedRegisters(247, 0x1010, 7, TBank::Holding, 0x1011),
              (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 4, 16, 9, 10}));
    EXPECT_EQ(simulator.SelectedRegisters(247, 0x1010, 8, TBank::Holding, 0x1011),
              (std::vector<std::uint16_t>{0, 0, 0, 0, 0, 0, 1, 2, 0, 0}));

    simulator.SetStringConfig(247, 2, 5, 8, TR3300Simulator::TTransducer{0, 3});
    simulator.SetStringLimits(247, 2,
                              {.Low = 52, .High = 56, .FloatMin = 54, .MBVariation = 0.5, .MBMinIdle = 11.8,
                               .PostTempVariation = 2.5});
    simulator.SetStringLimits(247, 2, {.High = 57.6});
    const std::vector<std::uint16_t> page{1, 3, 0, 5, 8, 0, 1300, 1440, 500, 1350, 0, 0, 11800, 0, 25, 0};
    EXPECT_EQ(simulator.SelectedRegisters(247, 0x1100, 2, TBank::Holding, 0x1101), page)
        << "the configuration kept, the limits scaled";

    simulator.SetCurrentTransducer(247, 3, 30.5, -80.25, 2.5, -1.5);
    std::vector<std::uint16_t> current(18, 0);
    for (const auto &[at, value] : {std::pair{0, -1.5f}, {10, 30.5f}, {12, -80.25f}, {14, 2.5f}}) {
        const std::vector<std::uint16_t> words = FloatWords(value);
        current[static_cast<std::size_t>(at)] = words[0];
        current[static_cast<std::size_t>(at) + 1] = words[1];
    }
    EXPECT_EQ(simulator.HoldingRegisters(247, 0x0800 + 24 * 2, 18), current);
    simulator.SetTemperatureSensor(247, 2, 40, 5);
    EXPECT_EQ(simulator.HoldingRegisters(247, 0x0880 + 6, 6), (std::vector<std::uint16_t>{1, 40, 5, 1, 0, 0}));

    const std::string refusals[] = {
        ErrorOf([&] { simulator.SetMBLimitsTable(247, std::vector<std::optional<TR3300Simulator::TLimitPair>>(17)); }),
        ErrorOf([&] { simulator.SetMBLimitsTable(247, {TR3300Simulator::TLimitPair{0, 70}}); }),
        ErrorOf([&] { simulator.SetImpedanceLimitsTable(247, std::vector<int>(33, 1)); }),
        ErrorOf([&] { simulator.SetImpedanceLimitsTable(247, {256}); }),
        ErrorOf([&] { simulator.SetMBLimitIndexes(247, 1281, 1, 1); }),
        ErrorOf([&] { simulator.SetStringLimits(247, 17, {.Low = 1}); }),
        ErrorOf([&] { simulator.SetTemperatureSensor(247, 0, 40, 5); }),
    };
    for (const std::string &error : refusals)
        EXPECT_TRUE(Refused(error)) << error;
}

TEST(R3300SimulatorLimitsScenarioTest, TheExtendedConfigurationAnswersTheCustomReadOfItsMonoblock)
{
    TR3300Simulator simulator;
    simulator.CustomReply(247, {0x01, 0xAB});
    simulator.SetMBConfigEx(247, 0x0123,
                            {.Zbase = 0x1234, .Zavg = 0xFFFF, .ZLimit = 21, .ChargeDischarge = 6, .Float = 16,
                             .Unit = 3, .Channel = 85, .PostTempMax = 45, .PostTempMin = std::nullopt});
    simulator.SetMBConfigEx(247, 2, {.Zbase = 900, .Extended = false});

    // The replies as the server reads them: 16-bit fields low byte first.
    std::vector<std::uint8_t> extended(31, 0);
    extended[1] = 0x02;
    extended[3] = 3;     // unit
    extended[4] = 85;    // channel
    extended[13] = 6;    // charge/discharge index
    extended[14] = 16;   // float index
    extended[15] = 0x34; // baseline
    extended[16] = 0x12;
    extended[17] = 21;   // ohmic limit index
    extended[18] = 0xFF; // average
    extended[19] = 0xFF;
    extended[21] = 65;   // 45 degrees + 20
    extended[22] = 255;  // not set
    std::vector<std::uint8_t> shortForm(26, 0);
    shortForm[1] = 0x02;
    shortForm[15] = 900 & 0xFF;
    shortForm[16] = 900 >> 8;
    const auto reply = [](const std::vector<std::uint8_t> &bytes) {
        std::string hex = "F753";
        for (const std::uint8_t byte : bytes) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02X", byte);
            hex += pair;
        }
        return Frame(hex);
    };
    const struct {
        const char *Request;
        std::string Reply;
    } exchanges[] = {
        {"F75300022301", reply(extended)}, // type 0, two bytes, monoblock 0x0123 low byte first
        {"F75300020200", reply(shortForm)},
        // A monoblock without a configuration, another custom read: the slave's reply.
        {"F75300020300", Frame("F75301AB")},
        {"F753010203", Frame("F75301AB")},
    };
    TLine line(ConnectTcp(simulator.Port()));
    for (const auto &exchange : exchanges) {
        SCOPED_TRACE(exchange.Request);
        line.Send(Frame(exchange.Request));
        EXPECT_EQ(line.Receive(exchange.Reply.size()), exchange.Reply);
    }

    const std::string refusals[] = {
        ErrorOf([&] { simulator.SetMBConfigEx(247, 0, {}); }),
        ErrorOf([&] { simulator.SetMBConfigEx(247, 1, {.Zbase = 0x10000}); }),
        ErrorOf([&] { simulator.SetMBConfigEx(247, 1, {.PostTempMax = 235}); }),
        ErrorOf([&] { simulator.SetMBConfigEx(247, 1, {.PostTempMin = -21}); }),
    };
    for (const std::string &error : refusals)
        EXPECT_TRUE(Refused(error)) << error;
}

} // namespace
