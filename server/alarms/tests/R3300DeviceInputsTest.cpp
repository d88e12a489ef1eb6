#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputOhmicBaseline.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/topology/uR3300MBString.h"
#include "server/alarms/uR3300DeviceInputs.h"
#include "model/rules/uR3300SHIDGenerator.h"
#include "server/controllers/tests/R3300ProceduresFixture.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace model;
using namespace server;

namespace {

using TTransducer = TR3300Simulator::TTransducer;

// A string as the controller has it configured.
struct TStringSetup {
    int Number = 1;
    int First = 1, Last = 4;
    std::optional<TTransducer> Current, Temperature;
    bool PostTemperaturePresent = false;
    // Monoblocks whose module has a post-temperature sensor.
    std::vector<int> Sensors;
};

// "<string>.<monoblock> <kind>" of a monoblock input, "<string> <kind>" of a
// string-level one: V voltage, Z ohmic value, B ohmic baseline, P post
// temperature, SV string voltage, I current, T ambient temperature.
std::string Label(const TDeviceInput &input)
{
    static const std::map<TItemClass, std::string> kinds = {
        {&TDeviceInputMonoblockVoltage::StaticClass(), "V"},
        {&TDeviceInputImpedance::StaticClass(), "Z"},
        {&TDeviceInputOhmicBaseline::StaticClass(), "B"},
        {&TDeviceInputMBPostTemp::StaticClass(), "P"},
        {&TDeviceInputStringVoltage::StaticClass(), "SV"},
        {&TDeviceInputCurrent::StaticClass(), "I"},
        {&TDeviceInputAmbientTemperature::StaticClass(), "T"},
    };
    const auto kind = kinds.find(input.ItemClass());
    std::string place = std::to_string(input.GetMBStringNum());
    if (input.GetMBNum() != 0)
        place += "." + std::to_string(input.GetMBNum());
    return place + " " + (kind == kinds.end() ? input.ItemClass()->ClassName() : kind->second);
}

std::vector<std::string> Labels(const TDeviceInputs &inputs)
{
    std::vector<std::string> labels;
    for (const TDeviceInput *input : inputs.Records())
        labels.push_back(Label(*input));
    return labels;
}

// The labels of one monoblock's inputs, or of several in turn.
std::vector<std::string> Monoblocks(int string, int first, int last, const std::vector<std::string> &kinds)
{
    std::vector<std::string> labels;
    for (int mb = first; mb <= last; ++mb)
        for (const std::string &kind : kinds)
            labels.push_back(std::to_string(string) + "." + std::to_string(mb) + " " + kind);
    return labels;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The procedures' controller at address 247, with a second controller
// behind it at address 5 on the same link, both on later hardware with bus
// protocol II and the extended statistics.
class R3300DeviceInputsTest : public R3300ProceduresTest {
protected:
    static constexpr int Behind = 5;

    R3300DeviceInputsTest()
        : FGateway(Controller(FR3300, 247)), FBehind(Controller(AddR3300("Behind", FLink, Behind), Behind))
    {
        Identify(LaterHardware, CurrentSoftware);
        FSimulator.SetVersionInfo(Behind, LaterHardware, CurrentSoftware);
    }

    static std::unique_ptr<TCvR3300> Controller(int r3300Id, int modbusAddress)
    {
        std::unique_ptr<TCvR3300> r3300 = TCvR3300::Create();
        r3300->SetR3300ID(r3300Id);
        r3300->SetModBusAddress(modbusAddress);
        r3300->EndUpdate();
        return r3300;
    }

    // Configures exactly these strings on the slave (the others not
    // configured), each monoblock measured on the slave itself at the
    // channel of its number (from 1 again after 160) unless `places` says
    // otherwise (monoblocks beyond the mapping's 1280 nowhere), and the bus
    // protocol.
    void Configure(int slave, const std::vector<TStringSetup> &strings, bool protocolII,
                   const std::map<int, TR3300Simulator::TModulePlace> &places = {})
    {
        for (int number = 1; number <= 16; ++number)
            FSimulator.SetStringConfig(slave, number, 0, 0, {}, {}, 0);
        for (const TStringSetup &string : strings) {
            FSimulator.SetStringConfig(slave, string.Number, string.First, string.Last, string.Current,
                                       string.Temperature);
            FSimulator.SetStringPostTemperaturePresent(slave, string.Number, string.PostTemperaturePresent);
            for (int mb = string.First; mb <= std::min(string.Last, 1280); ++mb) {
                const auto place = places.find(mb);
                TR3300Simulator::TModulePlace at =
                    place != places.end() ? place->second : TR3300Simulator::TModulePlace{0, (mb - 1) % 160 + 1, false};
                at.PostTemperature = std::ranges::find(string.Sensors, mb) != string.Sensors.end();
                FSimulator.SetModuleMappings(slave, mb, {at});
            }
        }
        FSimulator.SetBusProtocolII(slave, protocolII);
    }

    // The controller's inputs as the engine makes them: its configured
    // strings read from it, then the inputs of those.
    void CreateInputs(const TCvR3300 &r3300, TDeviceInputs &inputs)
    {
        TR3300MBStringList strings;
        TR3300Procedures::GetConfiguredStrings(Services(), r3300.GetR3300ID(), strings);
        CreateDevicesForR3300(Services(), r3300, strings, inputs);
    }

    const std::unique_ptr<TCvR3300> FGateway, FBehind;
};

// Per monoblock its voltage, then its ohmic value and baseline when the bus
// measures them, then its post temperature where its module has a sensor and
// its string reports sensors; per string after its monoblocks its voltage,
// then current and ambient temperature where a transducer is on the LAN
// (slave below 16) at a channel.
TEST_F(R3300DeviceInputsTest, InputsFollowWhatTheControllerMeasures)
{
    const struct {
        const char *Name;
        bool ProtocolII;
        std::vector<TStringSetup> Strings;
        std::vector<std::string> Inputs;
    } cases[] = {
        {"ohmic values, no sensors", true, {{1, 1, 4}}, Joined({Monoblocks(1, 1, 4, {"V", "Z", "B"}), {"1 SV"}})},
        {"no ohmic values, both transducers",
         false,
         {{1, 1, 4, TTransducer{0, 1}, TTransducer{2, 3}}},
         Joined({Monoblocks(1, 1, 4, {"V"}), {"1 SV", "1 I", "1 T"}})},
        {"transducers on slaves 15 and 16",
         false,
         {{1, 1, 2, TTransducer{16, 1}, TTransducer{15, 255}}, {2, 3, 3, TTransducer{15, 1}, TTransducer{16, 2}}},
         Joined({Monoblocks(1, 1, 2, {"V"}), {"1 SV", "1 T"}, Monoblocks(2, 3, 3, {"V"}), {"2 SV", "2 I"}})},
        {"sensors on monoblocks 2 and 4",
         true,
         {{1, 1, 4, {}, {}, true, {2, 4}}},
         Joined({Monoblocks(1, 1, 1, {"V", "Z", "B"}), Monoblocks(1, 2, 2, {"V", "Z", "B", "P"}),
                 Monoblocks(1, 3, 3, {"V", "Z", "B"}), Monoblocks(1, 4, 4, {"V", "Z", "B", "P"}), {"1 SV"}})},
        {"sensors, but the string reports none", false, {{1, 1, 3, {}, {}, false, {1, 2, 3}}},
         Joined({Monoblocks(1, 1, 3, {"V"}), {"1 SV"}})},
        {"strings in order, one without monoblocks",
         false,
         {{3, 5, 6, {}, {}, true, {5}}, {1, 1, 2, {}, {}, false, {1}}, {2, 8, 7, {}, {}, true, {}}},
         Joined({Monoblocks(1, 1, 2, {"V"}), {"1 SV", "2 SV", "3.5 V", "3.5 P", "3.6 V", "3 SV"}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Configure(247, c.Strings, c.ProtocolII);
        TDeviceInputs inputs;
        CreateInputs(*FGateway, inputs);
        EXPECT_EQ(Labels(inputs), c.Inputs);
    }
}

// Each input is placed where it is measured: a monoblock at the unit of the
// LAN (0 the controller itself), port, position and channel of its module;
// every limit and warning not set.
TEST_F(R3300DeviceInputsTest, MonoblockInputsCarryTheUnitAndModuleThatMeasureThem)
{
    Configure(247, {{2, 9, 13, {}, {}, true, {11, 13}}}, false,
              {{9, {2, 1}}, {10, {2, 23}}, {11, {3, 85}}, {12, {3, 160}}, {13, {0, 7}}});
    TDeviceInputs inputs;
    CreateInputs(*FGateway, inputs);

    const struct {
        std::string Label, ConnectionString, DeviceType;
    } expected[] = {
        {"2.9 V", "Index=2,MBIndex=9,Mon=2,Port=1,Pos=1,Chan=1", "1"},
        {"2.10 V", "Index=2,MBIndex=10,Mon=2,Port=3,Pos=3,Chan=23", "1"},
        {"2.11 V", "Index=2,MBIndex=11,Mon=3,Port=1,Pos=5,Chan=85", "1"},
        {"2.11 P", "Index=2,MBIndex=11,Mon=3,Port=1,Pos=5,Chan=85", "7"},
        {"2.12 V", "Index=2,MBIndex=12,Mon=3,Port=8,Pos=10,Chan=160", "1"},
        {"2.13 V", "Index=2,MBIndex=13,Mon=0,Port=1,Pos=7,Chan=7", "1"},
        {"2.13 P", "Index=2,MBIndex=13,Mon=0,Port=1,Pos=7,Chan=7", "7"},
        {"2 SV", "Index=2", "3"},
    };
    ASSERT_EQ(inputs.Count(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < inputs.Count(); ++i) {
        const TDeviceInput &input = *inputs.GetItem(i);
        SCOPED_TRACE(expected[i].Label);
        EXPECT_EQ(Label(input), expected[i].Label);
        EXPECT_EQ(input.GetConnectionString(), expected[i].ConnectionString);
        EXPECT_EQ(input.GetDeviceType(), expected[i].DeviceType);
        EXPECT_EQ(input.GetR3300ID(), FGateway->GetR3300ID());
        EXPECT_EQ(input.GetScopeHierarchyId(), 0);
        EXPECT_EQ(input.GetDeviceInputID(), 0);
        EXPECT_FALSE(input.Updating());
        for (const int state : {1, 2, 3, 4})
            EXPECT_FALSE(GetLimitBand(input, state).IsPresent()) << "state " << state;
    }
}

// Inputs of two controllers in one list: each monoblock, and the string
// level of each string, gets the next id at its first appearance.
TEST_F(R3300DeviceInputsTest, ScopeIdsNumberThePlacesOfBothControllersInTurn)
{
    Configure(247, {{1, 1, 2}}, true);
    Configure(Behind, {{1, 1, 2}}, true);
    TDeviceInputs inputs;
    CreateInputs(*FGateway, inputs);
    CreateInputs(*FBehind, inputs);
    TR3300SHIDGenerator::GenerateSHIDs(inputs);

    std::vector<std::pair<int, int>> ids;
    for (const TDeviceInput *input : inputs.Records())
        ids.emplace_back(input->GetR3300ID(), input->GetScopeHierarchyId());
    const int a = FGateway->GetR3300ID();
    const int b = FBehind->GetR3300ID();
    EXPECT_EQ(ids, (std::vector<std::pair<int, int>>{
                       {a, 1}, {a, 1}, {a, 1}, {a, 2}, {a, 2}, {a, 2}, {a, 3},
                       {b, 4}, {b, 4}, {b, 4}, {b, 5}, {b, 5}, {b, 5}, {b, 6},
                   }));
}

// The controller refuses the second string's bus protocol read: the error
// reaches the caller, and the caller's input and the first string's stay.
TEST_F(R3300DeviceInputsTest, AFailedRequestRaisesAndKeepsTheInputsAddedBeforeIt)
{
    Configure(247, {{1, 1, 2}, {2, 3, 3}}, true);
    TR3300MBStringList strings;
    TR3300Procedures::GetConfiguredStrings(Services(), FGateway->GetR3300ID(), strings);
    // With the capabilities known, the bus protocol reads are the only
    // holding-register reads: let the first one through, refuse the next.
    FSimulator.Script({.Function = 3});
    FSimulator.Script({.Function = 3, .ExceptionCode = 4});

    TDeviceInputs inputs;
    inputs.Add(&TDeviceInputCurrent::StaticClass())->EndUpdate();
    EXPECT_EQ(ErrorOf([&] { CreateDevicesForR3300(Services(), *FGateway, strings, inputs); }),
              "ECvModBHelper: Received invalid response from Battery Monitor");
    EXPECT_EQ(Labels(inputs), Joined({{"0 I"}, Monoblocks(1, 1, 2, {"V", "Z", "B"}), {"1 SV"}}));
}

// A string that reaches beyond the 1280 monoblocks of the mapping: the
// monoblock that cannot be placed raises, and no input of it is added.
TEST_F(R3300DeviceInputsTest, AMonoblockBeyondTheMappingRaisesAndAddsNothingOfIt)
{
    Configure(247, {{1, 1279, 1281}}, true);
    TDeviceInputs inputs;
    EXPECT_EQ(ErrorOf([&] { CreateInputs(*FGateway, inputs); }),
              "ERangeError: Monoblock number outside range. Value=1281");
    EXPECT_EQ(Labels(inputs), Monoblocks(1, 1279, 1280, {"V", "Z", "B"}));
    EXPECT_EQ(inputs.GetItem(inputs.Count() - 1)->GetConnectionString(),
              "Index=1,MBIndex=1280,Mon=0,Port=8,Pos=10,Chan=160");
}

} // namespace
