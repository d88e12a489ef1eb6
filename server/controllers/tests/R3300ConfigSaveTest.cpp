/*
 * Checks three requests to the controller by the frames they send: saving the configuration, the
 * flag for a changed configuration, and the clock. A save writes its command to address 0 for all
 * units and then to the slave, and polls the same register until it reads as done, failed or the
 * polls run out. The clock request packs date and time into four registers and follows a write
 * with a second command.
 */
#include "server/controllers/tests/R3300MessageFixture.h"
#include "server/controllers/r3300/uCvR3kConfig.h"
#include "server/controllers/r3300/uCvR3kConfigFlag.h"
#include "server/controllers/r3300/uCvR3kTime.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace server;

namespace {

using std::chrono::steady_clock;

constexpr int SaveRegister = 0x0E02;

class ConfigSave : public R3300Messages {
protected:
    // Runs a save on slave 5, which answers the polls with `results`, and
    // checks the frames: the broadcast command, the command to the slave,
    // and `polls` reads of the result, each followed by a 300 ms pause.
    std::string Save(const std::vector<std::uint16_t> &results, int polls)
    {
        // The last value of the sequence goes on being read once the others are used up; that is
        // how a single 0 serves thirty polls.
        FSimulator->SetReadSequence(5, TR3300Simulator::TBank::Holding, SaveRegister, results);
        TCvR3kConfig save(*FConnection, 5);
        const auto start = steady_clock::now();
        const std::string error = ErrorOf([&] { save.Write(); });
        const auto elapsed = steady_clock::now() - start;

        std::vector<std::string> expected = {"0 W 0E02 FFFF", "5 W 0E02 FFFF"};
        expected.insert(expected.end(), static_cast<std::size_t>(polls), "5 R 0E02 1");
        EXPECT_EQ(Frames(), expected);
        const std::vector<TR3300Request> requests = FSimulator->Requests();
        // Requests 0 and 1 are the writes and 2 is the first poll, so the first gap between polls
        // ends at request 3. The limit of 299 leaves a millisecond for measuring.
        for (std::size_t i = 3; i < requests.size(); ++i)
            EXPECT_GE(requests[i].TimeMs - requests[i - 1].TimeMs, 299.0) << "poll " << i - 1;
        // Covers the pause after the last poll too, which no gap shows: three polls have two gaps,
        // but must take 900 ms.
        EXPECT_GE(elapsed, polls * std::chrono::milliseconds(300));
        return error;
    }
};

TEST_F(ConfigSave, PollsTheResultUntilTheControllerHasSaved)
{
    EXPECT_EQ(Save({0, 0, 1}, 3), "no error");
    // The broadcast reached every unit of the LAN.
    EXPECT_EQ(FSimulator->HoldingRegisters(9, SaveRegister, 1), std::vector<std::uint16_t>{0xFFFF});
}

TEST_F(ConfigSave, AFailedSaveEndsThePolling)
{
    EXPECT_EQ(Save({3}, 1), "ECvR3kConfig: Unable to save Battery monitor configuration to non volatile memory");
}

TEST_F(ConfigSave, TheThirtiethPollMayStillFindTheSaveDone)
{
    // 29 polls read 0 and the 30th reads 1, the last chance before the save gives up.
    std::vector<std::uint16_t> results(29, 0);
    results.push_back(1);
    EXPECT_EQ(Save(results, 30), "no error");
}

TEST_F(ConfigSave, ThirtyPollsWithoutAResultFail)
{
    EXPECT_EQ(Save({0}, 30),
              "ECvR3kConfig: Unable to complete Battery monitor configuration save to non volatile memory.");
}

TEST_F(R3300Messages, ConfigFlagTellsAChangeAndWriteClearsIt)
{
    TCvR3kConfigFlag flag(*FConnection, 5);
    FSimulator->SetInputRegisters(5, 0x0F00, {0x0100});
    FSimulator->SetHoldingRegisters(5, 0x0F00, {1});
    flag.Read();
    EXPECT_TRUE(flag.HasConfigChanged());
    // Write sends 0 to the holding register and clears the flag in the request itself:
    // HasConfigChanged turns false with no read in between.
    flag.Write();
    EXPECT_FALSE(flag.HasConfigChanged());
    EXPECT_EQ(FSimulator->HoldingRegisters(5, 0x0F00, 1), std::vector<std::uint16_t>{0});
    FSimulator->SetInputRegisters(5, 0x0F00, {0});
    flag.Read();
    EXPECT_FALSE(flag.HasConfigChanged());
    EXPECT_EQ(Frames(), (std::vector<std::string>{"5 I 0F00 1", "5 W 0F00 0000", "5 I 0F00 1"}));
}

TEST_F(R3300Messages, TimeReadsTheClockLeniently)
{
    TCvR3kTime time(*FConnection, 247);
    // 0x1E2D is minute 30 and second 45, 0x000E hour 14. 0x0B1E is month index 11 and day index
    // 30, both counted from 0, so 31 December. 0x007D is 125 years after 1900, so 2025.
    FSimulator->SetHoldingRegisters(247, 0x0D00, {0x1E2D, 0x000E, 0x0B1E, 0x007D});
    time.Read();
    EXPECT_EQ(DateTimeToStr(time.Time()), "31/12/2025 14:30:45");
    // Month index 12 reads as January.
    FSimulator->SetHoldingRegisters(247, 0x0D02, {0x0C05});
    time.Read();
    EXPECT_EQ(DateTimeToStr(time.Time()), "06/01/2025 14:30:45");
    EXPECT_EQ(Frames(), (std::vector<std::string>{"247 R 0D00 4", "247 R 0D00 4"}));
}

TEST_F(R3300Messages, TimeWritesTheClockThenTellsTheControllerToTakeIt)
{
    TCvR3kTime time(*FConnection, 247);
    // Packs to 0x0509, 0x000D, 0x011C (month index 1, day index 28) and 0x007C (124); the
    // milliseconds are dropped.
    time.SetTime(EncodeDateTime(2024, 2, 29, 13, 5, 9, 789));
    time.Write();
    EXPECT_EQ(Frames(), (std::vector<std::string>{"247 W 0D00 0509 000D 011C 007C", "247 W 1984 0001"}));

    // A time the clock cannot hold is refused before anything is sent.
    FSimulator->ClearRequests();
    for (const TDateTime refused : {TDateTime(0), EncodeDate(1899, 12, 31)}) {
        time.SetTime(refused);
        EXPECT_EQ(ErrorOf([&] { time.Write(); }), "ECvR3kTime: Could not convert time and date.");
    }
    // The earliest date the registers can hold: every field is 0.
    time.SetTime(EncodeDate(1900, 1, 1));
    time.Write();
    EXPECT_EQ(Frames(), (std::vector<std::string>{"247 W 0D00 0000 0000 0000 0000", "247 W 1984 0001"}));
}

} // namespace
