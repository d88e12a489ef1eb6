/*
 * Runs the engine's download, delete and notification commands against a simulated R3300 and
 * checks both what was sent to it and what was queued. The fixture scripts the unit's memories,
 * the test stores headers that mark some of them as downloaded, and a command then compares the
 * two. Results are read back as job lists, as captured log lines or as the simulator's recorded
 * requests. The store and the simulator keep their state within a test, so later cases build on
 * earlier ones, and requests and jobs are reset where a fresh count is needed.
 */
#include "server/engine/tests/EngineControllersFixture.h"

#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "server/controllers/tests/R3300RealTimeFixture.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/settings/uServerParameters.h"
#include "testing/uLogCapture.h"
#include "testing/uR3300Simulator.h"

#include <gtest/gtest.h>

#include <set>

using namespace model;
using namespace server;

namespace {

using TCapture = TR3300Simulator::TMemoryCapture;

// A simulated R3300 at address 247 as controller FR3300, with two
// configured strings.
class EngineR3300Downloads : public EngineControllers {
protected:
    // The unit's version and strings are set up first, and FR3300 then keeps the key that
    // AddController returns. The commands are given that key, while the simulator is addressed by
    // unit number 247.
    EngineR3300Downloads()
    {
        FSimulator.SetVersionInfo(247, "3.0.0", "5.4.2");
        FSimulator.SetStringConfig(247, 1, 1, 24);
        FSimulator.SetStringConfig(247, 2, 25, 48);
        FR3300 = AddController("North", 1, "127.0.0.1", FSimulator.Port());
    }

    // String 1's capacity memories 7, 8 and 9 (the current one), complete
    // unless the state says otherwise, started on 1, 2 and 3 March 2025.
    void SetCapacityMemories(int stateOf7 = MS_Triggered_Full)
    {
        // The last entry is the current memory. The commands report it as trigger id 0, not 9,
        // while 7 and 8 keep their own ids.
        FSimulator.SetCapacityMemories(247, 1,
                                       {{.TriggerId = 7, .Start = "2025-03-01 10:00:00", .State = stateOf7},
                                        {.TriggerId = 8, .Start = "2025-03-02 10:00:00", .State = MS_Triggered_Full},
                                        {.TriggerId = 9, .Start = "2025-03-03 10:00:00", .State = MS_Triggered_Full}});
    }

    // A stored discharge of string 1 that started at the time.
    void StoreDischarge(TDateTime start)
    {
        // Each call adds another input row as well as the header, and the header refers to that
        // input by its key. The start time is what ties the header to a memory, since no trigger
        // id is stored with it.
        const int stringInput = AddInput(FR3300, 1, 0, 2, 3);
        LoadStore();
        Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &header) {
            header.SetDeviceInputID(stringInput);
            header.SetStartDate(start);
            header.SetMode("D");
        });
    }

    // The trigger ids of the capacity-memory loads sent, in order.
    std::vector<int> CapacityLoads()
    {
        // In a Modbus function 16 request the data holds the start address in bytes 0 and 1, the
        // register count in 2 and 3, the byte count in 4 and the register values from byte 5 on.
        // So word(5) is the first register written, whose high byte is the memory type, and
        // word(9) is the third, the trigger id. Bytes 00 07 at 9 and 10 give 7.
        std::vector<int> triggerIds;
        for (const TR3300Request &request : FSimulator.Requests()) {
            const auto word = [&](std::size_t i) { return request.Data[i] << 8 | request.Data[i + 1]; };
            // The size test comes first because word(9) reads bytes 9 and 10, so shorter requests
            // must be dropped before they are indexed.
            if (request.Function == 16 && request.Data.size() >= 11 && word(0) == 0x1310 && word(5) >> 8 == MT_Capacity)
                triggerIds.push_back(word(9));
        }
        return triggerIds;
    }

    // The hour matches the start times in SetCapacityMemories, so March(2) is exactly the start of
    // memory 8.
    static TDateTime March(int day) { return EncodeDateTime(2025, 3, day, 10, 0, 0, 0); }

    TR3300Simulator FSimulator;
    int FR3300 = 0;
};

TEST_F(EngineR3300Downloads, DischargeMemoriesAreExaminedWithTheNewestAsTheCurrentOne)
{
    // The cases must run in this order: the header stored in the last one stays in the store. With
    // it, memory 8 drops out of {7, 8, 0} and {7, 0} is left.
    const struct {
        const char *Name;
        int StateOf7;
        bool SecondStored;
        std::vector<int> Expected;
    } cases[] = {
        {"all complete, none stored", MS_Triggered_Full, false, {7, 8, 0}},
        {"the first still logging", MS_Triggered_Logging, false, {8, 0}},
        // Stored from here on.
        {"the second stored", MS_Triggered_Full, true, {7, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SetCapacityMemories(c.StateOf7);
        if (c.SecondStored)
            StoreDischarge(March(2));
        // Set-up traffic and the previous case's loads are dropped, so CapacityLoads() sees this
        // call alone.
        FSimulator.ClearRequests();
        TIntegerList ids;
        FEngine.Commands().GetR3300UndownloadedDischargeTriggerIds(FR3300, 1, ids);
        EXPECT_EQ(Values(ids), c.Expected);
        // The list read first, then each memory once: 9 only as the current.
        EXPECT_EQ(CapacityLoads(), (std::vector<int>{0, 7, 8, 0}));
    }
}

TEST_F(EngineR3300Downloads, StartTimesOfTheCurrentAndOfAnArchivedDischarge)
{
    SetCapacityMemories();
    // Without a trigger id the answer is the start of the current memory, number 9. With id 7 it
    // is that of the archived one.
    EXPECT_EQ(JobTime(FEngine.Commands().GetDischargeStartTimeFromMonitor(FR3300, 1)), "2025-03-03 10:00:00");
    EXPECT_EQ(JobTime(FEngine.Commands().GetDischargeDownloadDate(FR3300, 1, 7)), "2025-03-01 10:00:00");
}

// Mapping, limits, long-term, ohmic values, charge, then each discharge
// not yet stored, whatever the order of the types asked for.
TEST_F(EngineR3300Downloads, JobsGoInAFixedOrderWhateverTheOrderOfTheTypes)
{
    SetCapacityMemories();
    StoreDischarge(March(2));
    const int r = FR3300;
    // The fields are controller, string, job type, trigger id, a further number that only the
    // mapping and limits jobs set, the delete flag and the start time. The types are 0 charge, 1
    // discharge, 2 long-term, 3 ohmic values, 4 limits and 5 mapping. Memory 8 has no job here
    // because its discharge is already stored.
    const TJob mapping{r, 1, 5, 0, 3}, limits{r, 1, 4, 0, 2}, longTerm{r, 1, 2}, ohmic{r, 1, 3},
        charge{r, 1, 0, 0, 0, false, "2025-03-03 10:00:00"}, first{r, 1, 1, 7, 0, false, "2025-03-01 10:00:00"},
        current{r, 1, 1, 0, 0, false, "2025-03-03 10:00:00"};
    // The first three cases ask for the same types in different orders and expect one result.
    // OhmicInputs may only go from false to true down the table, since the input once added is not
    // removed.
    const struct {
        std::vector<int> Types;
        bool OhmicInputs;
        std::vector<TJob> Expected;
    } cases[] = {
        {{1, 5, 0}, false, {mapping, charge, first, current}},
        {{0, 1, 5}, false, {mapping, charge, first, current}},
        {{5, 1, 0}, false, {mapping, charge, first, current}},
        // Without ohmic inputs no ohmic-value job.
        {{3, 2, 4, 5, 1, 0}, false, {mapping, limits, longTerm, charge, first, current}},
        {{3}, false, {}},
        // Ohmic inputs from here on.
        {{3, 2, 4, 5, 1, 0}, true, {mapping, limits, longTerm, ohmic, charge, first, current}},
        {{2, 3}, true, {longTerm, ohmic}},
    };
    bool ohmicInputs = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Types));
        // The input is added once, at the first case that needs it, and stays for the cases after
        // it.
        if (c.OhmicInputs && !ohmicInputs) {
            AddInput(FR3300, 1, 1, 3, 5);
            ohmicInputs = true;
        }
        // A fresh job manager for each case keeps the jobs of the case before out of Jobs().
        StartJobManager();
        FEngine.Commands().ForceSiteMemoryDownload(FR3300, 1, List(c.Types), false);
        EXPECT_EQ(Jobs(), c.Expected);
    }

    // The delete flag goes with every job.
    StartJobManager();
    // This calls the R3300 command directly, not through ForceSiteMemoryDownload. Types 5 and 1
    // give the mapping job and the two discharges not yet stored.
    FEngine.Commands().ForceSiteMemoryDownloadForR3300(FR3300, 1, List({5, 1}), true);
    std::vector<TJob> deleting{mapping, first, current};
    for (TJob &job : deleting)
        job.Delete = true;
    EXPECT_EQ(Jobs(), deleting);
}

TEST_F(EngineR3300Downloads, AChargeMemoryWhoseStateCannotBeReadGetsNoJob)
{
    // The status set here makes the load of the charge memory fail. Type 2 is asked for as well,
    // to show that the failure costs only the charge job and the long-term job is still queued.
    FSimulator.SetMemoryLoadStatuses(247, {3});
    TLogCapture log;
    FEngine.Commands().ForceSiteMemoryDownload(FR3300, 1, List({0, 2}), false);
    EXPECT_EQ(Jobs(), (std::vector<TJob>{{FR3300, 1, 2}}));
    const std::vector<TLogCapture::TLine> lines = TLogCapture::Containing("[ForceSiteMemoryDownloadForR3300]");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Message, "[ForceSiteMemoryDownloadForR3300]Invalid Memory State:Error encountered while "
                                "attempting to load memory from monitor: Monitor Offline Error for Change ID:0");
    // The failure is reported at the normal level, not as an error, and the command itself does
    // not throw.
    EXPECT_EQ(lines[0].Level, kltNormal);
}

// Neither model gets jobs, and the controller hears nothing.
TEST_F(EngineR3300Downloads, NothingIsQueuedForAControllerThatDoesNotCommunicateOrIsBeingConfigured)
{
    // There are memories worth downloading, so an empty job list comes from the controller's state
    // and not from a lack of data.
    SetCapacityMemories();
    const int port = FSimulator.Port();
    // Each case has one reason to be refused: either communication is off, or it is on and the
    // configuration is updating.
    const struct {
        const char *Name;
        int Model;
        bool Enabled, ConfigUpdating;
    } cases[] = {
        {"R3300, communication off", 1, false, false},
        {"R3300, configuration updating", 1, true, true},
        {"R3302, communication off", 2, false, false},
        {"R3302, configuration updating", 2, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The controllers share the simulator's port, so an R3300 command that got past the check
        // would show up in Requests().
        const int r3300Id = AddController(c.Name, c.Model, "127.0.0.1", port, c.Enabled, c.ConfigUpdating);
        AddStrings(r3300Id, {1});
        FSimulator.ClearRequests();
        FEngine.Commands().ForceSiteMemoryDownload(r3300Id, 1, List({0, 1, 2, 3, 4, 5}), false);
        // String number -2 stands for every string, and that path must refuse the controller too.
        FEngine.Commands().ForceSiteMemoryDownload(r3300Id, -2, List({0, 1, 2, 3, 4, 5}), false);
        EXPECT_EQ(Jobs(), std::vector<TJob>{});
        EXPECT_TRUE(FSimulator.Requests().empty());
    }
}

TEST_F(EngineR3300Downloads, EveryStringTheControllerReportsForEveryController)
{
    TIntegerList strings;
    FEngine.Commands().GetStringNumbersFromMonitor(FR3300, strings);
    // The strings are those configured in the constructor. Nothing was added to the store for
    // them, so the numbers come from the unit.
    EXPECT_EQ(Values(strings), (std::vector<int>{1, 2}));

    FEngine.Commands().ForceSiteMemoryDownloadForConnectionStrings(FR3300, 2);
    // For string 2 the command queues a single job, the mapping one.
    EXPECT_EQ(Jobs(), (std::vector<TJob>{{FR3300, 2, 5, 0, 3}}));

    // A controller that fails is passed over: here an R3302 that does not
    // answer, between the R3300 and a unit behind its gateway.
    StartJobManager();
    // Nothing is expected to answer on port 1, so reading this controller's strings fails.
    AddController("Silent", 2, "127.0.0.1", 1);
    // The second unit uses the connection of FR3300 but has its own Modbus address, 5, so both are
    // reached through one port.
    const int behind = Stored<TCvR3300>([&](TCvR3300 &r3300) {
        r3300.SetSiteName("Behind");
        r3300.SetConnectionInfoID(Loaded<TCvR3300>(FR3300)->GetConnectionInfoID());
        r3300.SetModBusAddress(5);
        r3300.SetMonitorType(1);
    });
    // The row was stored directly, so the message announces the new controller by its key before
    // the commands use it.
    TCVLocalMessage::SendMessage("IMLEVENT_R3300UPDATED", std::to_string(behind));
    FSimulator.SetVersionInfo(5, "3.0.0", "5.4.2");
    FSimulator.SetStringConfig(5, 3, 1, 10);
    TLogCapture log;
    FEngine.Commands().ForceSiteMemoryDownloadForAllR3300sAllStrings(List({4}), false);
    // Strings 1 and 2 come from FR3300 and string 3 from the unit behind it. The silent controller
    // adds no job, only the one log line checked next.
    EXPECT_EQ(Jobs(), (std::vector<TJob>{{FR3300, 1, 4, 0, 2}, {FR3300, 2, 4, 0, 2}, {behind, 3, 4, 0, 2}}));
    EXPECT_EQ(TLogCapture::Containing("[ForceSiteMemoryDownloadForAllR3300sAllStrings]").size(), 1u);
}

TEST_F(EngineR3300Downloads, DeletingTheMemoriesTriesEveryOne)
{
    AddStrings(FR3300, {1, 2});
    // String 1's charge memory is still being written: not deleted.
    FSimulator.SetMemory(247, {.Type = MT_Recharge, .Channel = 1, .Info = {0, 0, 0, 125, 3, MS_Triggered_Logging, 1, 0, 0, 0, 0, 0, 0}});
    // The sixth Info value is the memory's state, the only difference from string 1's memory: this
    // one is complete and may be deleted.
    FSimulator.SetMemory(247, {.Type = MT_Recharge, .Channel = 2, .Info = {0, 0, 0, 125, 3, MS_Triggered_Full, 1, 0, 0, 0, 0, 0, 0}});
    // Only writes to the three delete registers are kept, and as a set, so neither their order nor
    // a repeat matters. A frame reads as unit, function, register and value: "247 16 1A04 0002"
    // deletes the charge memory of string 2.
    const auto deletes = [&] {
        std::set<std::string> frames;
        for (const TR3300Request &request : FSimulator.Requests()) {
            const std::string frame = DescribeFrame(request);
            if (frame.find(" 1A04 ") != std::string::npos || frame.find(" 1A06 ") != std::string::npos ||
                frame.find(" 7805 ") != std::string::npos)
                frames.insert(frame);
        }
        return frames;
    };
    FSimulator.ClearRequests();
    // The result is false because one memory was left, yet the other three deletes are still sent.
    // The frame missing from the set is 1A04 for string 1, whose charge is still logging.
    EXPECT_FALSE(FEngine.Commands().DeleteSiteMemories(FR3300));
    EXPECT_EQ(deletes(), (std::set<std::string>{"247 16 1A06 0001", "247 16 1A04 0002", "247 16 1A06 0002"}));

    // With ohmic inputs their memories go too.
    AddInput(FR3300, 2, 1, 3, 5);
    // Both charge memories are now complete, so nothing holds a delete back and the result turns
    // true.
    for (const int string : {1, 2})
        FSimulator.SetMemory(247, {.Type = MT_Recharge, .Channel = string,
                                   .Info = {0, 0, 0, 125, 3, MS_Triggered_Full, 1, 0, 0, 0, 0, 0, 0}});
    FSimulator.ClearRequests();
    EXPECT_TRUE(FEngine.Commands().DeleteSiteMemories(FR3300));
    // One ohmic input on the controller is enough for the 7805 delete to go out for both strings,
    // which makes three frames for each.
    EXPECT_EQ(deletes(), (std::set<std::string>{"247 16 1A04 0001", "247 16 1A06 0001", "247 16 7805 0001",
                                                "247 16 1A04 0002", "247 16 1A06 0002", "247 16 7805 0002"}));
}

TEST_F(EngineR3300Downloads, NotificationsSwitchedOffOrTheFailureLogged)
{
    TLogCapture log;
    // The controller saves its configuration when asked.
    constexpr int SaveRegister = 0x0E02;
    // The value read back from the save register decides the outcome: with 1 the save succeeds,
    // with 3 further down it fails.
    FSimulator.SetReadSequence(247, TR3300Simulator::TBank::Holding, SaveRegister, {1});
    FSimulator.SetInputRegisters(247, 0x5152, {3});
    FEngine.Commands().DisableMonitorNotification(FR3300);
    // The flags are read from the input registers and written to the holding registers. 3 is
    // binary 11 and 2 is binary 10, so the lowest bit is cleared and the other one kept.
    EXPECT_EQ(FSimulator.HoldingRegisters(247, 0x5152, 1), std::vector<std::uint16_t>{2});
    const std::string controller = "BM System: R3300ID=" + std::to_string(FR3300) + "\r\n";
    ASSERT_EQ(TLogCapture::Containing("Disabled notification on monitor.").size(), 1u);
    EXPECT_EQ(TLogCapture::Containing("Disabled notification on monitor.")[0].Message,
              controller + "Disabled notification on monitor.");

    // Now the save fails.
    FSimulator.SetReadSequence(247, TR3300Simulator::TBank::Holding, SaveRegister, {3});
    // A failed save is not thrown to the caller. The only sign of it is the error line in the log.
    EXPECT_EQ(ErrorOf([&] { FEngine.Commands().DisableMonitorNotification(FR3300); }), "no error");
    const std::vector<TLogCapture::TLine> failed = TLogCapture::Containing("Unable to disable monitor notification. ");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].Level, kltError);
    EXPECT_EQ(failed[0].Message, controller + "Unable to disable monitor notification. Unable to save Battery "
                                              "monitor configuration to non volatile memory");
}

TEST_F(EngineR3300Downloads, DischargeMemoriesOfTheStoredStrings)
{
    SetCapacityMemories();
    // The memories of a string the store does not know are not asked for.
    EXPECT_FALSE(FEngine.Commands().MonitorHasDischargeMemories(FR3300));
    // String 2 has been given no capacity memories, so the true result comes from string 1.
    AddStrings(FR3300, {2, 1});
    EXPECT_TRUE(FEngine.Commands().MonitorHasDischargeMemories(FR3300));
    // A controller id that is not in the store gives false, not an exception.
    EXPECT_FALSE(FEngine.Commands().MonitorHasDischargeMemories(FR3300 + 100));
}

TEST_F(EngineR3300Downloads, HeadersAndSamplesOfTheMemoriesOfAnInput)
{
    SetCapacityMemories();
    FSimulator.SetChargeMemory(247, 1, {.Start = "2025-03-05 08:00:00", .State = MS_Triggered_Full,
                                        .Inputs = {{.Kind = MT_StringVoltage, .Channel = 1, .Samples = {52.5}}}});
    AddStrings(FR3300, {1});
    TDeviceInputs inputs;
    FEngine.DeviceInputs().GetDeviceInputsForMBString(FR3300, 1, inputs, 3);
    // The test must stop here if the input is missing, because GetItem(0) is dereferenced below.
    ASSERT_EQ(inputs.Count(), 1);
    TDeviceInputDataHeaders headers;
    FEngine.Commands().GetDeviceInputRTHeaders(*inputs.GetItem(0), headers);
    std::vector<std::string> found;
    for (const TDeviceInputDataHeader *header : headers.Records())
        found.push_back(std::to_string(header->GetDeviceInputDataHeaderID()) + header->GetMode() + " " +
                        JobTime(header->GetStartDate()));
    // The header's key is the trigger id, with 0 for the current memory, so "7F" is memory 7 with
    // mode F. The current discharge and the charge both have key 0 and are told apart by mode, F
    // against B.
    EXPECT_EQ(found, (std::vector<std::string>{"7F 2025-03-01 10:00:00", "8F 2025-03-02 10:00:00",
                                               "0F 2025-03-03 10:00:00", "0B 2025-03-05 08:00:00"}));
    TDeviceInputDataDetails details;
    // Item 3 is the charge header, the last in the list above, and its memory was given the single
    // sample 52.5.
    FEngine.Commands().GetDeviceInputRTEventMemory(*inputs.GetItem(0), *headers.GetItem(3), details);
    ASSERT_FALSE(details.IsEmpty());
    EXPECT_NEAR(details.GetItem(0)->GetValue(), 52.5, 0.05);
}

} // namespace
