/*
 * Runs TR3300Procedures::GetEventMemory against a simulated controller and checks the frames sent,
 * the details filled in and the errors raised. A test builds an input from a connection string and
 * a header whose mode and id select the memory, then calls the procedure; FSimulator supplies the
 * memory and records the requests. Where Holders() is checked afterwards it must be 0, so the
 * borrowed connection has to come back after a success, a refusal and a failed read alike.
 * Recorded requests accumulate, so the loop that compares frames clears them before each case.
 */
#include "server/controllers/tests/MemoryDownloadFixture.h"

#include "model/inputs/uDeviceInputMonoblockVoltageVariation.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "server/controllers/r3300/uR3300Procedures.h"

#include <gtest/gtest.h>

using namespace model;
using namespace server;

namespace {

const TDateTime Start = EncodeDateTime(2024, 5, 2, 8, 30, 0, 0);
constexpr std::uint16_t NoSample = 0xFFFF;

class EventMemory : public MemoryDownload {
protected:
    // A header of the mode for the memory of the trigger id.
    static std::unique_ptr<TDeviceInputDataHeader> Header(const char *mode, int triggerId)
    {
        auto header = TDeviceInputDataHeader::Create();
        header->SetMode(mode);
        // The trigger id travels in the header's own id field, so this number ends up in the load
        // request.
        header->SetDeviceInputDataHeaderID(triggerId);
        header->SetStartDate(Start);
        header->EndUpdate();
        return header;
    }

};

} // namespace

TEST_F(EventMemory, AnArchivedMemorysSamplesAreTimedFromTheHeaderAndLeaveOutThePositionsSample)
{
    // Positions 0-1 one second apart, the others ten; position 3 is the
    // memory's own position.
    std::vector<std::uint16_t> info(13);
    // The sample at position 3 (1315, which would read 52.6) must be missing from the details, yet
    // its ten seconds still count for the position after it.
    info[4] = 3;
    info[5] = MS_Triggered_Full;
    info[6] = 10;
    info[9] = 1;
    info[11] = 2;
    info[12] = 5;
    // Five of the 80 samples get a value below. The other 75 stay NoSample and must give no
    // detail, so four details remain once position 3 is left out.
    std::vector<std::uint16_t> samples(80, NoSample);
    for (std::size_t i = 0; i < 5; ++i)
        samples[i] = static_cast<std::uint16_t>(1300 + 5 * i);
    FSimulator.SetMemory(Slave, {.Type = MT_Capacity, .Kind = MT_StringVoltage, .Channel = 2, .TriggerId = 5,
                                 .Info = info, .Samples = samples});
    const auto input = Input<TDeviceInputStringVoltage>(EncodeConnString(2));
    TDeviceInputDataDetails details;
    // The temporary header lives until the end of this statement, which covers the whole call;
    // nothing may hold on to it afterwards.
    TR3300Procedures::GetEventMemory(Services(), *input, *Header("F", 5), details);

    EXPECT_EQ(FramesStarting("247 16 1310"), std::vector<std::string>{"247 16 1310 0203 0002 0005"});
    EXPECT_EQ(FramesStarting("247 4 16"), std::vector<std::string>{"247 4 1600 n80"});
    // Stored samples are 25 to the unit: 1305 / 25 = 52.2. Position 2 falls at 1 + 1 = 2 s, and
    // two steps of ten seconds, across the omitted position 3, put position 4 at 22 s.
    const struct {
        float Value;
        double Seconds;
    } expected[] = {{52.0F, 0}, {52.2F, 1}, {52.4F, 2}, {52.8F, 22}};
    ASSERT_EQ(details.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        const TDeviceInputDataDetail &detail = *details.GetItem(i);
        // The details do not take over the header's id, which is 5 here.
        EXPECT_EQ(detail.GetDeviceInputDataHeaderID(), 0);
        EXPECT_NEAR(detail.GetValue(), expected[i].Value, 1e-4) << i;
        // TDateTime counts days, so the difference times 86400 gives seconds.
        EXPECT_NEAR((detail.GetRecordedTime() - Start) * 86400, expected[i].Seconds, 1e-3) << i;
    }
    EXPECT_EQ(Holders(), 0);
}

TEST_F(EventMemory, TheHeadersModeChoosesTheMemoryAndItsKeyTheArchive)
{
    const auto input = Input<TDeviceInputStringVoltage>(EncodeConnString(4));
    // Modes A and B load with 0103 and a zero id, while E and F load with 0203 and the header's
    // id. That id has to fit one 16-bit register: 65535 goes out as FFFF, while 65536 and -1 are
    // refused before a load is sent.
    const struct {
        const char *Mode;
        int TriggerId;
        std::string Load; // or the error
    } cases[] = {
        {"A", 0, "247 16 1310 0103 0004 0000"},
        {"B", 0, "247 16 1310 0103 0004 0000"},
        {"E", 9, "247 16 1310 0203 0004 0009"},
        {"F", 65535, "247 16 1310 0203 0004 FFFF"},
        {"F", 65536, "EDeviceInputMemoryDownload: Invalid memory trigger id 65536"},
        {"F", -1, "EDeviceInputMemoryDownload: Invalid memory trigger id -1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Mode) + " " + std::to_string(c.TriggerId));
        FSimulator.ClearRequests();
        TDeviceInputDataDetails details;
        const std::string error = ErrorOf(
            [&] { TR3300Procedures::GetEventMemory(Services(), *input, *Header(c.Mode, c.TriggerId), details); });
        // The expected text also selects the branch: a frame starts with the slave address 247, an
        // error with its class name.
        if (c.Load.starts_with("247")) {
            EXPECT_EQ(error, "no error");
            EXPECT_EQ(FramesStarting("247 16 1310"), std::vector<std::string>{c.Load});
        } else {
            EXPECT_EQ(error, c.Load);
            EXPECT_EQ(FramesStarting("247 16 1310"), TFrames{});
        }
        EXPECT_EQ(Holders(), 0);
    }
}

// A controller the registry does not know makes any borrowing fail, so the
// refusals below come before the connection is borrowed.
TEST_F(EventMemory, AnUnknownModeOrAnInputWithoutReaderIsRefusedBeforeBorrowing)
{
    constexpr int Unknown = 9999;
    const auto stringVoltage = Input<TDeviceInputStringVoltage>(EncodeConnString(1));
    const auto variation = Input<TDeviceInputMonoblockVoltageVariation>(EncodeMBConnString(1, 1));
    // The two inputs have different classes, so both are cast to the common base for the list to
    // have one element type.
    for (TDeviceInput *input : {static_cast<TDeviceInput *>(stringVoltage.get()), static_cast<TDeviceInput *>(variation.get())}) {
        TItemUpdate change(*input);
        input->SetR3300ID(Unknown);
    }
    // The last case passes the mode and reader checks and fails in the connection manager. It
    // shows that the unknown controller does block borrowing, so the other errors must have been
    // raised earlier.
    const struct {
        TDeviceInput *Input;
        const char *Mode;
        std::string Error;
    } cases[] = {
        {stringVoltage.get(), "C", "ER3300Procedures: Unknown DataHeader mode for R3300ID 9999."},
        {stringVoltage.get(), "D", "ER3300Procedures: Unknown DataHeader mode for R3300ID 9999."},
        {stringVoltage.get(), "Z", "ER3300Procedures: Unknown DataHeader mode for R3300ID 9999."},
        {variation.get(), "F", "ER3300Procedures: Download Class cannot be located for TDeviceInputMonoblockVoltageVariation"},
        {stringVoltage.get(), "F", "ECvR3300ConnectionMgr: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Mode);
        TDeviceInputDataDetails details;
        const std::string error =
            ErrorOf([&] { TR3300Procedures::GetEventMemory(Services(), *c.Input, *Header(c.Mode, 0), details); });
        // A prefix is compared because the connection manager's message is given here by its class
        // name alone.
        EXPECT_TRUE(error.starts_with(c.Error)) << error;
    }
    EXPECT_EQ(FSimulator.Requests().size(), 0U);
}

TEST_F(EventMemory, TheConnectionIsGivenBackWhenTheReadFails)
{
    const auto input = Input<TDeviceInputStringVoltage>(EncodeConnString(1));
    // The scripted load statuses end in 6, which surfaces as "String does not exist" in the error
    // expected below.
    FSimulator.SetMemoryLoadStatuses(Slave, {0, 6});
    TDeviceInputDataDetails details;
    EXPECT_EQ(ErrorOf([&] { TR3300Procedures::GetEventMemory(Services(), *input, *Header("B", 0), details); }),
              "ECvR3kGetMemory: Error encountered while attempting to load memory from monitor: String does not exist");
    EXPECT_EQ(details.Count(), 0);
    EXPECT_EQ(Holders(), 0);
}
