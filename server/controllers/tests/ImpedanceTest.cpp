/*
 * Checks how TCvR3kImpedance reads the time and temperature of a monoblock's impedance measurement
 * and how it forces a new one. Learn() first tells the connection which hardware and software a
 * slave has, and that decides whether the request sends anything at all. The setters choose the
 * monoblock, string or monitor, then Read() or Write() produces the frames that are compared with
 * the simulator's record. Frames accumulate, so they are cleared between cases.
 */
#include "server/controllers/tests/R3300RealTimeFixture.h"
#include "server/controllers/r3300/uCvR3kImpedance.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

using namespace server;

namespace {

TEST_F(R3300RealTimeMessages, ImpedanceTimeCountsFromTheSecondDayOf1970)
{
    Connect();
    Learn(247, LaterGenerationHardware, "5.0.0");
    // A monoblock has three registers from 7C00 on, so number 5 is read at 7C00 + 3 * 4 = 7C0C. A
    // count of 43200 s still means no time, and 43201 s gives 2 January 1970, 12:00:01. The
    // temperature is unsigned tenths, so 0xFFFF reads 6553.5, but 0xFC10 is a code and gives
    // -1000608 instead of a reading.
    const struct {
        int MB;
        std::uint32_t Seconds;
        std::uint16_t Temperature;
        const char *Frame;
        TDateTime Time;
        float ImpTemperature;
    } cases[] = {
        {1, 43200, 215, "247 4 7C00 n3", TDateTime(0), -1000200},
        {5, 43201, 215, "247 4 7C0C n3", EncodeDateTime(1970, 1, 2, 12, 0, 1, 0), 21.5f},
        {1280, 86400, 0xFC10, "247 4 8AFD n3", EncodeDateTime(1970, 1, 3, 0, 0, 0, 0), -1000608},
        {2, 0, 215, "247 4 7C03 n3", TDateTime(0), -1000200},
        {3, 0xFFFFFFFF, 0xFFFF, "247 4 7C06 n3", EncodeDateTime(2106, 2, 8, 6, 28, 15, 0), 6553.5f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("monoblock " + std::to_string(c.MB) + " after " + std::to_string(c.Seconds) + " s");
        FSimulator->SetImpedanceInfo(247, c.MB, c.Seconds, c.Temperature);
        FSimulator->ClearRequests();
        TCvR3kImpedance request(*FConnection, 247);
        request.SetMBNum(c.MB);
        request.Read();
        EXPECT_EQ(Frames(), TFrames{c.Frame});
        // Times are fractions of a day in floating point, so they are compared within a tolerance.
        EXPECT_NEAR(request.ImpTime().Value, c.Time.Value, OneMillisecond);
        EXPECT_FLOAT_EQ(request.ImpTemperature(), c.ImpTemperature);
    }
}

TEST_F(R3300RealTimeMessages, ImpedanceReadsOnlyMonoblocksOfTheInstallation)
{
    Connect();
    Learn(247, FirstGenerationHardware, "5.4.2");
    TCvR3kImpedance request(*FConnection, 247);
    // 0 and 1281 lie just outside the accepted range 1 to 1280. The error comes before any frame
    // is sent, as the empty list below confirms.
    for (int refused : {0, 1281}) {
        request.SetMBNum(refused);
        EXPECT_EQ(ErrorOf([&] { request.Read(); }),
                  "ECvModbSequence: Monoblock number outside range. Value=" + std::to_string(refused));
    }
    EXPECT_EQ(Frames(), TFrames{});
}

TEST_F(R3300RealTimeMessages, ImpedanceMeasurementsAreForcedOnAMonoblockOrAString)
{
    Connect();
    const struct {
        std::uint8_t Slave;
        const char *Hardware;
        const char *Software;
        // Needs both the later hardware and software 5.0.0; 4.9.9 on the same hardware falls
        // short.
        bool BBusII;
    } controllers[] = {
        {1, FirstGenerationHardware, "5.4.2", false},
        {2, LaterGenerationHardware, "4.9.9", false},
        {3, LaterGenerationHardware, "5.0.0", true},
    };
    for (const auto &controller : controllers) {
        SCOPED_TRACE(std::string(controller.Hardware) + " " + controller.Software);
        Learn(controller.Slave, controller.Hardware, controller.Software);
        FSimulator->SetImpedanceInfo(controller.Slave, 1, 86400, 215);
        FSimulator->ClearRequests();
        const std::string slave = std::to_string(controller.Slave);
        // Forcing a monoblock wins when both flags are set, and it goes to the monitor's address 7
        // with channel 85 = 0x55, not to the controller. A string is sent to the controller
        // counted from zero, so 4 becomes 0003, while -1 goes out unchanged as FFFF.
        const struct {
            bool ForceMB, ForceString;
            int StringNum;
            TFrames Frames;
        } cases[] = {
            {true, false, 4, {"7 16 D040 0055"}},
            {true, true, 4, {"7 16 D040 0055"}},
            {false, true, 4, {slave + " 16 7835 0003"}},
            {false, true, 1, {slave + " 16 7835 0000"}},
            {false, true, -1, {slave + " 16 7835 FFFF"}},
            {false, false, 4, {}},
        };
        for (const auto &c : cases) {
            TCvR3kImpedance request(*FConnection, controller.Slave);
            request.SetForceMB(c.ForceMB);
            request.SetForceString(c.ForceString);
            request.SetStringNum(c.StringNum);
            request.SetSlaveMonitorAddress(7);
            request.SetLocalChannel(85);
            request.Write();
            // Without the bus, Write() must stay silent whatever the flags say.
            EXPECT_EQ(Frames(), controller.BBusII ? c.Frames : TFrames{});
            FSimulator->ClearRequests();
        }
        // Without the bus, no time is read either.
        TCvR3kImpedance request(*FConnection, controller.Slave);
        // No monoblock was set, so the request reads the first one, at 7C00.
        request.Read();
        EXPECT_EQ(Frames(), controller.BBusII ? TFrames{slave + " 4 7C00 n3"} : TFrames{});
        // 86400 s is one whole day after 2 January, hence exactly 3 January; without the bus the
        // time stays 0.
        EXPECT_EQ(request.ImpTime().Value, controller.BBusII ? EncodeDate(1970, 1, 3).Value : 0);
        EXPECT_FLOAT_EQ(request.ImpTemperature(), controller.BBusII ? 21.5f : -1000200);
        FSimulator->ClearRequests();
    }
}

} // namespace
