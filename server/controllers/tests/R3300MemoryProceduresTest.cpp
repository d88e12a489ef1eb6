#include "server/controllers/tests/R3300ProceduresFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "server/controllers/r3300/uModbusRtti.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using TCapture = TR3300Simulator::TMemoryCapture;

constexpr int CapacityType = MT_Capacity;

// An information block: started 4 March 2025 05:06:07, with the state and
// the trigger id the block names.
std::vector<std::uint16_t> InfoRegs(std::uint16_t state, std::uint16_t position = 3, std::uint16_t trigger = 0)
{
    return {6 << 8 | 7, 5, 2 << 8 | 3, 125, position, state, 1, 0, 0, 0, 0, 0, trigger};
}

TRttiMemoryInfo Info(std::uint16_t state, std::uint16_t trigger = 1)
{
    TRttiMemoryInfo info;
    info.FromRegs(InfoRegs(state, 3, trigger));
    return info;
}

class MemoryProcedures : public R3300ProceduresTest {
protected:
    void SetUp() override { Identify(LaterHardware, CurrentSoftware); }

    // The string voltage input of string 1.
    std::unique_ptr<TDeviceInput> StringInput() const
    {
        std::unique_ptr<TDeviceInput> input = TDeviceInputStringVoltage::Create();
        input->SetDeviceInputID(77);
        input->SetR3300ID(FR3300);
        input->SetConnectionString("Index=1");
        input->EndUpdate();
        return input;
    }

    // The string's current charge memory, or the archived one of the
    // trigger id.
    void SetChargeInfo(std::uint16_t state, std::uint16_t position = 3, std::uint16_t trigger = 0)
    {
        FSimulator.SetMemory(
            247, {.Type = MT_Recharge, .Channel = 1, .TriggerId = trigger, .Info = InfoRegs(state, position, trigger)});
    }

    bool HasWrite(std::string_view startOfFrame)
    {
        const TFrames frames = Frames();
        return std::any_of(frames.begin(), frames.end(),
                           [&](const std::string &frame) { return frame.starts_with(startOfFrame); });
    }

    static std::vector<std::pair<int, std::string>> KeysAndModes(const TDeviceInputDataHeaders &headers)
    {
        std::vector<std::pair<int, std::string>> found;
        for (const TDeviceInputDataHeader *header : headers.Records())
            found.emplace_back(header->GetDeviceInputDataHeaderID(), header->GetMode());
        return found;
    }
};

TEST(R3300MemoryHeaderMode, ModeLettersByStateAndKind)
{
    const struct {
        std::uint16_t State;
        const char *Charge, *Capacity;
    } cases[] = {
        {MS_Triggered_Logging, "A", "E"}, {MS_Triggering, "A", "E"}, {MS_Triggered_Full, "B", "F"},
        {MS_Armed, "Z", "Z"},             {MS_Armed_Paused, "Z", "Z"}, {MS_Delete_Pending, "Z", "Z"},
        {MS_Invalid, "Z", "Z"},           {0x82, "B", "F"}, // the low 7 bits
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TR3300Procedures::MemoryStateToHeaderMode(Info(c.State), 1), c.Charge) << c.State;
        EXPECT_EQ(TR3300Procedures::MemoryStateToHeaderMode(Info(c.State), 2), c.Capacity) << c.State;
    }
    // Armed without a trigger id but holding samples: full.
    EXPECT_EQ(TR3300Procedures::MemoryStateToHeaderMode(Info(MS_Armed, 0), 1), "B");
    for (const int refused : {10, 32, 0x8A})
        EXPECT_EQ(ErrorOf([&] { TR3300Procedures::MemoryStateToHeaderMode(Info(static_cast<std::uint16_t>(refused)), 1); }),
                  "ER3300Procedures: Unknown monitor memory state. Value=" + std::to_string(refused & 0x7F));
}

TEST(R3300MemoryHeaderMode, DownloadTypesAreTheFourMemories)
{
    EXPECT_EQ(TR3300Procedures::ConvertMemDownLoadType(0), MT_Recharge);
    EXPECT_EQ(TR3300Procedures::ConvertMemDownLoadType(1), MT_Capacity);
    EXPECT_EQ(TR3300Procedures::ConvertMemDownLoadType(2), MT_LongTermMin);
    EXPECT_EQ(TR3300Procedures::ConvertMemDownLoadType(3), MT_LongtermImp);
    for (const int refused : {-1, 4})
        EXPECT_EQ(ErrorOf([&] { TR3300Procedures::ConvertMemDownLoadType(refused); }),
                  "ER3300Procedures: MemoryDownload type not supported.");
}

TEST_F(MemoryProcedures, MemoryStateByTheControllersState)
{
    const struct {
        std::uint16_t State;
        TR3300MemoryState Expected;
    } cases[] = {
        {MS_Armed, msArmed},
        {MS_Triggered_Logging, msLogging},
        {MS_Triggering, msLogging},
        {MS_Triggered_Full, msComplete},
        {MS_Armed_Paused, msPaused},
        {MS_Triggered_Logging_Paused, msPaused},
        {MS_Triggered_Full_paused, msPaused},
        {MS_Triggering_Paused, msPaused},
        {MS_Delete_Pending, msDeletePending},
        {MS_Invalid, msInvalid},
        {MS_ConfigError, msConfigError},
        {11, msInvalid},
    };
    for (const auto &c : cases) {
        SetChargeInfo(c.State, 3, 4);
        TMemoryInfo info;
        TR3300Procedures::GetMemoryState(Services(), FR3300, 1, 0, 4, info);
        EXPECT_EQ(info.State, c.Expected) << c.State;
        EXPECT_EQ(info.Position, 3) << c.State;
        EXPECT_EQ(info.Trigid, 4) << c.State;
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", info.StartDateTime), "2025-03-04 05:06:07") << c.State;
    }
    // A memory the controller has not set up: the state alone.
    SetChargeInfo(32, 3, 4);
    TMemoryInfo unset;
    TR3300Procedures::GetMemoryState(Services(), FR3300, 1, 0, 4, unset);
    EXPECT_EQ(unset.State, msInvalid);
    EXPECT_EQ(unset.Position, 0);
    EXPECT_EQ(unset.Trigid, 0);
    EXPECT_EQ(Holders(), 0);
}

TEST_F(MemoryProcedures, LoadErrorsWithoutRetryAreLoggedAndGiveNoInformation)
{
    TLogCapture log;
    SetChargeInfo(MS_Triggered_Full);
    FSimulator.SetMemoryLoadStatuses(247, {6});
    EXPECT_EQ(TR3300Procedures::GetInternalMemoryInfo(Services(), FR3300, 3, MT_Recharge, 0), nullptr);
    TMemoryInfo info;
    info.State = msComplete;
    TR3300Procedures::GetMemoryState(Services(), FR3300, 3, 0, 0, info);
    EXPECT_EQ(info.State, msInvalid);
    const std::vector<TLogCapture::TLine> lines = TLogCapture::Containing("String 3. ");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Level, kltError);
    EXPECT_NE(lines[0].Message.find("String does not exist"), std::string::npos) << lines[0].Message;

    // One worth trying again reaches the caller.
    FSimulator.SetMemoryLoadStatuses(247, {3});
    EXPECT_EQ(ErrorOf([&] { TR3300Procedures::GetMemoryState(Services(), FR3300, 3, 0, 0, info); }),
              "ECvR3kGetMemory: Error encountered while attempting to load memory from monitor: Monitor Offline "
              "Error");
    EXPECT_EQ(Holders(), 0);
}

TEST_F(MemoryProcedures, DeletingAMemoryOnlyOnceItIsReady)
{
    const struct {
        const char *Name;
        std::uint16_t ChargeState;
        int Type, TrigId;
        bool Result;
        const char *Delete; // the delete frame; none when empty
    } cases[] = {
        {"a logging charge memory", MS_Triggered_Logging, 0, 0, false, ""},
        {"a full charge memory", MS_Triggered_Full, 0, 0, true, "247 16 1A04 0001"},
        {"an archived capacity memory", 0, 1, 5, true, "247 6 1A0B 0005"},
        // Not complete, but with an archive beside it: the current memory.
        {"the current capacity memory", 0, 1, 0, true, "247 6 1A05 0001"},
        {"the long-term memories", 0, 2, 9, true, "247 16 1A06 0001"},
        {"the ohmic value memory", 0, 3, 9, true, "247 16 7805 0001"},
        {"an unknown download type", 0, 7, 0, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SetChargeInfo(c.ChargeState);
        FSimulator.SetCapacityMemories(
            247, 1,
            {{.TriggerId = 5, .Start = "2025-03-01 00:00:00", .State = MS_Triggered_Full},
             {.TriggerId = 6, .Start = "2025-03-02 00:00:00", .State = MS_Triggered_Logging}});
        FSimulator.ClearRequests();
        EXPECT_EQ(TR3300Procedures::DeleteMemory(Services(), FR3300, c.Type, 1, c.TrigId), c.Result);
        const TFrames frames = Frames();
        const auto deletes = std::count_if(frames.begin(), frames.end(), [](const std::string &frame) {
            return frame.find(" 1A0") != std::string::npos || frame.find(" 7805") != std::string::npos;
        });
        EXPECT_EQ(deletes, *c.Delete ? 1 : 0);
        if (*c.Delete) {
            EXPECT_TRUE(HasWrite(c.Delete)) << testing::PrintToString(frames);
        }
        if (c.Type == 7) {
            EXPECT_EQ(frames, TFrames{});
        }
        if (c.Type == 0 && !c.Result) {
            EXPECT_EQ(frames, (TFrames{"247 16 1310 0110 0001 0000", "247 3 1312 n1", "247 4 1700 n13"}));
        }
    }
    EXPECT_EQ(Holders(), 0);
}

TEST_F(MemoryProcedures, ALoneCapacityMemoryThatIsNotCompleteStays)
{
    FSimulator.SetCapacityMemories(247, 1, {{.TriggerId = 6, .Start = "2025-03-02 00:00:00", .State = 1}});
    EXPECT_FALSE(TR3300Procedures::DeleteMemory(Services(), FR3300, 1, 1, 0));
    EXPECT_FALSE(HasWrite("247 6"));
}

TEST_F(MemoryProcedures, ArchiveIdsOfTheCapacityMemories)
{
    FSimulator.SetMemoryArchiveIds(247, CapacityType, 2, {9, 7, 4});
    FSimulator.SetMemory(247, {.Type = CapacityType, .Channel = 2, .Info = InfoRegs(2, 3, 9)});
    for (const bool zeroLast : {true, false}) {
        TIntegerList ids;
        TR3300Procedures::GetCapacityMemoryTrigIDs(Services(), FR3300, 2, ids, zeroLast);
        EXPECT_EQ(Values(ids), (std::vector<int>{4, 7, zeroLast ? 0 : 9}));
    }
}

TEST_F(MemoryProcedures, AChargeHeaderOnlyForAMemoryWithSamples)
{
    const std::unique_ptr<TDeviceInput> input = StringInput();
    const struct {
        std::uint16_t State;
        const char *Mode; // none when empty
        std::uint16_t Position;
    } cases[] = {{MS_Triggered_Logging, "A", 3}, {MS_Triggered_Full, "B", 3}, {MS_Armed, "", 0}, {MS_ConfigError, "", 3}};
    TLogCapture log;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.State);
        SetChargeInfo(c.State, c.Position);
        TDeviceInputDataHeaders headers;
        TR3300Procedures::GetChargeMemoryHeader(Services(), *input, headers);
        if (!*c.Mode) {
            EXPECT_EQ(headers.Count(), 0);
            continue;
        }
        ASSERT_EQ(headers.Count(), 1);
        const TDeviceInputDataHeader &header = *headers.GetItem(0);
        EXPECT_EQ(header.GetDeviceInputDataHeaderID(), 0);
        EXPECT_EQ(header.GetDeviceInputID(), 77);
        EXPECT_EQ(header.GetMode(), c.Mode);
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", header.GetStartDate()), "2025-03-04 05:06:07");
        EXPECT_FALSE(header.Updating());
    }
    // The state the header cannot name is logged for the controller.
    const std::vector<TLogCapture::TLine> lines = TLogCapture::Containing("Unknown monitor memory state. Value=10");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Level, kltError);
    EXPECT_NE(lines[0].Message.find("R3300ID=" + std::to_string(FR3300)), std::string::npos);
}

TEST_F(MemoryProcedures, CapacityHeadersKeyedByArchiveIdSkippingAStateTheyCannotName)
{
    FSimulator.SetCapacityMemories(247, 1,
                                   {{.TriggerId = 5, .Start = "2025-03-01 00:00:00", .State = MS_Triggered_Full},
                                    {.TriggerId = 6, .Start = "2025-03-02 00:00:00", .State = MS_ConfigError},
                                    {.TriggerId = 8, .Start = "2025-03-03 00:00:00", .State = MS_Triggered_Logging}});
    TLogCapture log;
    TDeviceInputDataHeaders headers;
    TR3300Procedures::GetCapacityMemoryHeaders(Services(), *StringInput(), headers);
    // The newest memory is the current one, read and keyed as 0.
    EXPECT_EQ(KeysAndModes(headers), (std::vector<std::pair<int, std::string>>{{5, "F"}, {0, "E"}}));
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", headers.GetItem(0)->GetStartDate()), "2025-03-01");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", headers.GetItem(1)->GetStartDate()), "2025-03-03");
    EXPECT_EQ(TLogCapture::Containing("Unknown monitor memory state. Value=10").size(), 1u);
    EXPECT_EQ(Holders(), 0);
}

// An archived memory whose information block names no trigger id empties
// the request's archive list when it is read; the walk goes on over the ids
// read first, and each header keeps the id whose memory was read.
TEST_F(MemoryProcedures, CapacityHeadersWalkTheArchiveIdsReadBeforeTheWalk)
{
    FSimulator.SetCapacityMemories(247, 1,
                                   {{.TriggerId = 5, .Start = "2025-03-01 00:00:00", .State = MS_Triggered_Full},
                                    {.TriggerId = 8, .Start = "2025-03-03 00:00:00", .State = MS_Triggered_Full}});
    FSimulator.SetMemory(247, {.Type = CapacityType, .Channel = 1, .TriggerId = 7, .Info = InfoRegs(2, 3, 0)});
    FSimulator.SetMemoryArchiveIds(247, CapacityType, 1, {8, 7, 5});
    TDeviceInputDataHeaders headers;
    TR3300Procedures::GetCapacityMemoryHeaders(Services(), *StringInput(), headers);
    EXPECT_EQ(KeysAndModes(headers), (std::vector<std::pair<int, std::string>>{{5, "F"}, {7, "F"}, {0, "F"}}));
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", headers.GetItem(1)->GetStartDate()), "2025-03-04");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", headers.GetItem(2)->GetStartDate()), "2025-03-03");
}

} // namespace
