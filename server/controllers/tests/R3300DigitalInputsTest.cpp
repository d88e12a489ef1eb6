#include "server/controllers/tests/R3300MessageFixture.h"
#include "server/controllers/r3300/uCvR3kInputs.h"

#include <gtest/gtest.h>

using namespace server;

namespace {

// The inputs whose flag is set, numbered from 1.
std::vector<int> SetFlags(const std::vector<bool> &flags)
{
    std::vector<int> set;
    for (std::size_t k = 0; k < flags.size(); ++k)
        if (flags[k])
            set.push_back(static_cast<int>(k) + 1);
    return set;
}

class DigitalInputs : public R3300Messages {
protected:
    void SetUp() override
    {
        R3300Messages::SetUp();
        Identify(1, LaterGeneration);
        Identify(2, FirstGeneration);
        // Input alarms came with software 3.1.0.
        Identify(3, "3.0.0", "3.0.99");
        for (const int slave : {1, 2, 3})
            FSimulator->SetDigitalInputs(slave, {1, 16, 17, 64}, {2, 33},
                                         {{5, "Door ajar – hall é", 30}, {63, std::string(30, 'z'), 255}});
        FSimulator->ClearRequests();
    }
};

TEST_F(DigitalInputs, StatesAreReadForTheInputsOfTheHardware)
{
    const struct {
        std::uint8_t Slave;
        std::size_t Inputs;
        std::vector<int> States, AlarmStates;
        std::vector<std::string> Frames;
    } cases[] = {
        {1, 64, {1, 16, 17, 64}, {2, 33}, {"1 I 7000 4", "1 I 6002 4"}},
        {2, 16, {1, 16}, {2}, {"2 I 7000 1", "2 I 6002 1"}},
        {3, 0, {}, {}, {}},
    };
    for (const auto &c : cases) {
        FSimulator->ClearRequests();
        TCvR3kInputs inputs(*FConnection, c.Slave);
        inputs.Read();
        inputs.SetDataToRead(idAlarmState);
        // Write reads as well.
        inputs.Write();
        EXPECT_EQ(Frames(), c.Frames) << int{c.Slave};
        EXPECT_EQ(inputs.InputStates().size(), c.Inputs) << int{c.Slave};
        EXPECT_EQ(inputs.AlarmStates().size(), c.Inputs) << int{c.Slave};
        EXPECT_EQ(SetFlags(inputs.InputStates()), c.States) << int{c.Slave};
        EXPECT_EQ(SetFlags(inputs.AlarmStates()), c.AlarmStates) << int{c.Slave};
        EXPECT_EQ(inputs.GetInputState(16), c.Inputs >= 16) << int{c.Slave};
        EXPECT_EQ(inputs.GetInputState(17), c.Inputs >= 17) << int{c.Slave};
        EXPECT_FALSE(inputs.GetInputState(65));
        EXPECT_EQ(inputs.GetAlarmState(2), c.Inputs > 0) << int{c.Slave};
    }
}

TEST_F(DigitalInputs, DescriptionIsTheInputsTextOrItsGenericName)
{
    const struct {
        std::uint8_t Slave;
        int Input;
        std::string Description;
        int AlarmDelay;
        std::vector<std::string> Frames;
    } cases[] = {
        {1, 5, "Door ajar – hall é", 30, {"1 R 7250 16"}},
        {2, 63, std::string(30, 'z'), 255, {"2 R 75F0 16"}},
        {1, 0, "", 0, {"1 R 7200 16"}},
        {3, 5, "Input 6", 0, {}},
        {3, 63, "Input 64", 0, {}},
    };
    for (const auto &c : cases) {
        FSimulator->ClearRequests();
        TCvR3kInputs inputs(*FConnection, c.Slave);
        inputs.SetDataToRead(idDescription);
        inputs.SetInput(c.Input);
        inputs.Read();
        EXPECT_EQ(inputs.Description(), c.Description) << int{c.Slave} << " " << c.Input;
        EXPECT_EQ(inputs.AlarmDelay(), c.AlarmDelay) << int{c.Slave} << " " << c.Input;
        EXPECT_EQ(Frames(), c.Frames) << int{c.Slave} << " " << c.Input;
    }
}

TEST_F(DigitalInputs, InputNumbersAndKindsOutsideTheirRangesAreRefused)
{
    TCvR3kInputs inputs(*FConnection, 1);
    for (const int refused : {-1, 64})
        EXPECT_EQ(ErrorOf([&] { inputs.SetInput(refused); }),
                  "ECvR3kInputInvalid: Invalid input number " + std::to_string(refused));
    inputs.SetInput(63);
    inputs.SetInput(0);
    EXPECT_EQ(inputs.Input(), 0);
    inputs.SetDataToRead(static_cast<TInputDataToRead>(3));
    EXPECT_EQ(ErrorOf([&] { inputs.Read(); }), "ECvR3kInputInvalid: Invalid input data request 3");
    EXPECT_EQ(Frames(), std::vector<std::string>{});
}

} // namespace
