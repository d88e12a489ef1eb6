/*
 * Checks how the engine picks the logs of a simulated R3302 that are worth downloading and which
 * jobs it queues for them. The simulator answers with a fixed list of four logs, and the store
 * starts with a header for one of them. A log is left out when its header is stored, when it is
 * still being written or when it belongs to a string not asked for. Tests store more headers as
 * they go, so the later expectations in a test depend on the earlier steps. Trace output is
 * switched through the fixture's own settings.
 */
#include "server/engine/tests/EngineControllersFixture.h"

#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uR3302DownloadSummaryInfo.h"
#include "model/measurements/uR3302TriggeredMemoryInfo.h"
#include "server/engine/tests/OwnSettings.h"
#include "testing/uLogCapture.h"
#include "testing/uR3302Simulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace model;
using namespace server;

namespace {

// Logs of the list below (seconds since 1970): a stored discharge, a
// charge, a discharge still being written, all of string 1, and a
// discharge of string 2.
constexpr int StoredDischarge = 1700000000; // 14/11/2023 22:13:20 UTC
// The start time in seconds also serves as the log's trigger id, so these constants appear both in
// the simulator's reply and in the expected ids.
constexpr int Charge = 1700050000;          // 15/11/2023 12:06:40
constexpr int Writing = 1700100000;         // 16/11/2023 02:00:00
constexpr int OtherString = 1700200000;     // 17/11/2023 05:46:40

// One entry of the controller's log list. The three start and file times are tied to the one
// timestamp, and the end is set 600 seconds later.
nlohmann::json Log(int timestamp, int string, const char *kind, bool beingWritten)
{
    return {{"file_timestamp", timestamp},     {"is_being_written", beingWritten},
            {"local_start_timestamp", timestamp}, {"local_end_timestamp", timestamp + 600},
            {"string_index", string},          {"sub_type", kind}};
}

// A simulated R3302 as controller FR3302 with its two strings in the store.
class EngineR3302Downloads : protected OwnSettings, public EngineControllers {
protected:
    // OwnSettings is the first base class, so FSettings exists before EngineControllers is built
    // over it and is destroyed after it. Swapping the bases would hand over settings not yet
    // constructed.
    EngineR3302Downloads() : EngineControllers(FSettings)
    {
        FR3302 = AddController("South", 2, FSimulator.Address(), FSimulator.Port(TR3302Listener::Http));
        AddStrings(FR3302, {1, 2});
        FSimulator.SetReply("GET", R3302SimPath::TriggeredList,
                            {{"triggered_logs",
                              {Log(StoredDischarge, 1, "discharge", false), Log(Charge, 1, "charge", false),
                               Log(Writing, 1, "discharge", true), Log(OtherString, 2, "discharge", false)}}});
        // This must come after AddStrings, because StoreHeader looks up the string-voltage input
        // of the string and needs exactly one.
        StoreHeader(1, StoredDischarge, "D");
    }

    // The header of a downloaded log on the string's string-voltage input.
    void StoreHeader(int string, int timestamp, const char *mode)
    {
        // A failed ASSERT here leaves only this helper, not the test that called it. The header
        // would then be missing from the store.
        TDeviceInputs inputs;
        FEngine.DeviceInputs().GetDeviceInputsForMBString(FR3302, string, inputs, 3);
        ASSERT_EQ(inputs.Count(), 1);
        Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &header) {
            header.SetDeviceInputID(inputs.GetItem(0)->GetPrimaryKey());
            // The timestamp and the string number together identify the log. No start date is set,
            // so the engine has to recognise a stored log without one.
            header.SetDownloadID1(timestamp);
            header.SetDownloadID2(string);
            header.SetMode(mode);
        });
    }

    static std::vector<int> TriggerIds(const TR3302TriggeredMemoryInfoes &memories)
    {
        std::vector<int> ids;
        for (const TR3302TriggeredMemoryInfo *memory : memories.Records())
            ids.push_back(memory->GetTriggerID());
        return ids;
    }

    TR3302Simulator FSimulator;
    int FR3302 = 0;
};

TEST_F(EngineR3302Downloads, LogsWrittenAndNotStoredWithATraceLineEach)
{
    TLogCapture log;
    // The setting is an atomic reached by reference, so the change applies to the engine that is
    // already running over FSettings. It is switched off again right after the call, to keep later
    // calls out of the trace.
    std::atomic<bool> &logSocket = FSettings.Log.LogSocket;
    logSocket = true;
    TR3302TriggeredMemoryInfoes memories;
    FEngine.Commands().GetR3302UndownloadedTriggerIds(FR3302, 1, memories);
    logSocket = false;
    // Of string 1's three logs the first is stored and the third is still being written, which
    // leaves the charge.
    EXPECT_EQ(TriggerIds(memories), std::vector<int>{Charge});
    ASSERT_EQ(memories.Count(), 1);
    EXPECT_EQ(memories.GetItem(0)->GetMode(), "C");
    EXPECT_EQ(memories.GetItem(0)->GetStringIndex(), 1);

    std::vector<std::string> lines;
    for (const TLogCapture::TLine &line : TLogCapture::Containing("[R3302Download][GetR3302UndownloadedTriggerIds]")) {
        EXPECT_EQ(line.Level, kltDebug);
        // Cutting after the first closing bracket removes the "[R3302Download]" tag and leaves the
        // text from the method's name on.
        lines.push_back(line.Message.substr(line.Message.find(']') + 1));
    }
    // There is one line for each log of the list, in list order, with the outcome after the bar.
    // The log of string 2 is traced too, but with no outcome, because string 1 was asked for.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "[GetR3302UndownloadedTriggerIds]Timestamp:14/11/2023 22:13:20, TriggerId:1700000000, "
                  "StringIndex:1, Mode:D|Header Already Exists",
                  "[GetR3302UndownloadedTriggerIds]Timestamp:15/11/2023 12:06:40, TriggerId:1700050000, "
                  "StringIndex:1, Mode:C|Added Info",
                  "[GetR3302UndownloadedTriggerIds]Timestamp:16/11/2023 02:00:00, TriggerId:1700100000, "
                  "StringIndex:1, Mode:D|Is Being Written",
                  "[GetR3302UndownloadedTriggerIds]Timestamp:17/11/2023 05:46:40, TriggerId:1700200000, "
                  "StringIndex:2, Mode:D|",
              }));

    // Every string's for -2; no trace without the setting.
    TLogCapture quiet;
    TR3302TriggeredMemoryInfoes all;
    FEngine.Commands().GetR3302UndownloadedTriggerIds(FR3302, -2, all);
    // Asking for every string adds string 2's discharge. The stored log and the one being written
    // are still left out.
    EXPECT_EQ(TriggerIds(all), (std::vector<int>{Charge, OtherString}));
    EXPECT_TRUE(TLogCapture::Containing("[R3302Download]").empty());

    // Each log is looked up on its own string: once string 2's log is
    // stored, asking for every string no longer reports it.
    StoreHeader(2, OtherString, "D");
    TR3302TriggeredMemoryInfoes left;
    FEngine.Commands().GetR3302UndownloadedTriggerIds(FR3302, -2, left);
    EXPECT_EQ(TriggerIds(left), std::vector<int>{Charge});
}

TEST_F(EngineR3302Downloads, JobsForLimitsLongTermAndTheLogsOfTheListedModes)
{
    const int r = FR3302;
    FEngine.Commands().ForceSiteMemoryDownload(FR3302, 1, List({1, 0, 2, 4, 5, 3}), false);
    // The limits job is queued for string -2, one for the whole controller, while the long-term
    // job is for string 1. Type 1 gives nothing, as string 1's discharges are either stored or
    // still being written, and types 5 and 3 give no job for this model.
    EXPECT_EQ(Jobs(), (std::vector<TJob>{{r, -2, 4, 0, 2}, {r, 1, 2}, {r, 1, 0, Charge, 0, false, "2023-11-15 12:06:40"}}));

    // Of every string, discharges only: on the log's own string.
    StartJobManager();
    FEngine.Commands().ForceSiteMemoryDownload(FR3302, -2, List({1}), true);
    // The charge is skipped because only type 1 was asked for. The job carries string 2, the log's
    // own, although -2 was passed in, and the delete flag is passed on.
    EXPECT_EQ(Jobs(), (std::vector<TJob>{{r, 2, 1, OtherString, 0, true, "2023-11-17 05:46:40"}}));

    // Long-term for each string the controller reports.
    StartJobManager();
    TIntegerList strings;
    FEngine.Commands().GetStringNumbersFromMonitor(FR3302, strings);
    EXPECT_EQ(Values(strings), (std::vector<int>{1, 2}));
    FEngine.Commands().ForceSiteMemoryDownloadForAllStrings(FR3302, List({2}), false);
    EXPECT_EQ(Jobs(), (std::vector<TJob>{{r, 1, 2}, {r, 2, 2}}));
}

TEST_F(EngineR3302Downloads, DischargesWaitingOnAnyStoredString)
{
    // String 1 has no finished discharge left to fetch, so the answer is true because of string
    // 2's log alone.
    EXPECT_TRUE(FEngine.Commands().MonitorHasDischargeMemories(FR3302));
    StoreHeader(2, OtherString, "D");
    // The charge of string 1 is still waiting at this point, but it does not count as a discharge.
    EXPECT_FALSE(FEngine.Commands().MonitorHasDischargeMemories(FR3302));
}

TEST_F(EngineR3302Downloads, ContinuousLogsNotStored)
{
    // The list: string 1 at 1699920000 and 1700006400, string 2 at 1700006400.
    Stored<TDeviceInputSummary>([&](TDeviceInputSummary &summary) {
        // A stored summary is recognised by three ids: the controller, the string and the
        // timestamp. Here that marks the second of string 1's two logs as downloaded.
        summary.SetID1(FR3302);
        summary.SetID2(1);
        summary.SetID3(1700006400);
    });
    const auto summaries = [&](int string) {
        TR3302DownloadSummaryInfoes found;
        FEngine.Commands().GetR3302UndownloadedSummaryIds(FR3302, string, found);
        std::vector<std::string> texts;
        for (const TR3302DownloadSummaryInfo *info : found.Records())
            texts.push_back(std::to_string(info->GetMonitorId()) + "/" + std::to_string(info->GetStringNumber()) +
                            "/" + std::to_string(info->GetTimestamp()));
        return texts;
    };
    const std::string r = std::to_string(FR3302);
    TLogCapture log;
    std::atomic<bool> &logMemories = FSettings.Log.LogMemories;
    logMemories = true;
    // 1700006400 is in the store for string 1, so only the log of the day before, 86400 seconds
    // earlier, is left.
    EXPECT_EQ(summaries(1), std::vector<std::string>{r + "/1/1699920000"});
    logMemories = false;
    const std::string prefix = "[R3302Download][TVeltoServerEngine.GetR3302UndownloadedSummaryIds]";
    std::vector<std::string> lines;
    for (const TLogCapture::TLine &line : TLogCapture::Containing(prefix))
        lines.push_back(line.Message);
    // Each of string 1's logs gets a line, and the missing one a second line saying so. String 2's
    // log is not traced.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         prefix + "InfoID:0, StringNumber:1, Timestamp:1699920000 (14/11/2023)",
                         prefix + "---Not in database. ",
                         prefix + "InfoID:0, StringNumber:1, Timestamp:1700006400 (15/11/2023)",
                     }));
    // Each with the string asked for.
    EXPECT_EQ(summaries(-2), (std::vector<std::string>{r + "/-2/1699920000", r + "/-2/1700006400"}));
}

TEST_F(EngineR3302Downloads, TheLogsOfAControllerNotYetRegisteredOverAConnectionOfItsOwn)
{
    const std::unique_ptr<TConnectionInfoSocket> settings = TConnectionInfoSocket::Create();
    settings->SetHost(FSimulator.Address());
    settings->SetPort(FSimulator.Port(TR3302Listener::Http));
    settings->SetMonitorType(2);
    settings->EndUpdate();
    TR3302TriggeredMemoryInfoes memories;
    FEngine.Commands().GetR3302MemoriesList(*settings, memories);
    // This list is unfiltered: the stored log, the one being written and string 2's are in it,
    // since there is no registered controller to compare with.
    EXPECT_EQ(TriggerIds(memories), (std::vector<int>{StoredDischarge, Charge, Writing, OtherString}));
    // The connection is closed once the call is done.
    const auto allClosed = [&] {
        // The check for an empty log matters because none_of is true for no elements, so the wait
        // could otherwise end before a connection had been recorded.
        const std::vector<TR3302SimConnection> connections = FSimulator.ConnectionLog();
        return !connections.empty() && std::ranges::none_of(connections, &TR3302SimConnection::Open);
    };
    // The simulator may notice the close a little after the call returns, so the state is waited
    // for and not read once.
    EXPECT_TRUE(WaitFor(allClosed));

    settings->SetPort(1);
    EXPECT_EQ(ErrorOf([&] { FEngine.Commands().GetR3302MemoriesList(*settings, memories); }),
              "ECvR3302RequestError: ECvR3302TransportError");
    // The failed request leaves the list as it was, with the four memories of the call before.
    EXPECT_EQ(memories.Count(), 4);
}

} // namespace
