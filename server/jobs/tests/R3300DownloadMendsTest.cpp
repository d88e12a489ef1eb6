#include "server/jobs/tests/R3300DownloadFixture.h"

#include "model/events/uCvEvDownloadError.h"
#include "testing/uAttachmentCut.h"

#include <set>

using namespace model;
using namespace server;

namespace {

class R3300DownloadMends : public R3300Download {};

} // namespace

// What a failing store had stored is removed again and the job is retried;
// the retry stores the discharge once.
TEST_F(R3300DownloadMends, AFailureWhileStoringRemovesWhatTheJobStoredAndRetriesIt)
{
    CreateInputs();
    const TItemClass header = &TDeviceInputDataHeader::StaticClass();
    const TItemClass sample = &TDeviceInputDataDetail::StaticClass();
    const struct {
        const char *Name;
        TItemClass Refused;
        std::string Allowed;
    } cases[] = {
        {"the samples refused", sample, TRefusedRows::Column(sample, "DeviceInputDataHeaderID") + " < 0"},
        {"the third monoblock's header refused", header,
         TRefusedRows::Column(header, "DeviceInputID") + " <> " + std::to_string(InputKeys()[{1, 3}])},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SetDischarge();
        Start();
        {
            const TRefusedRows refused(c.Refused, c.Allowed);
            Request(Discharge, 0, true, 7);
            const std::optional<TListedJob> job = Outcome(0);
            ASSERT_TRUE(job);
            EXPECT_EQ(job->Attempt, 1);
            EXPECT_EQ(Logged("Failed to save the downloaded memories: "), 1u);
            EXPECT_EQ(Headers(), 0);
            EXPECT_EQ(Samples(), 0);
            EXPECT_TRUE(FSimulator.MemoryDeletes().empty());
        }
        ASSERT_TRUE(Retried(2));
        EXPECT_EQ(Headers(), 3 + Blocks);
        EXPECT_GE(Samples(), 3 * (3 + Blocks));
        EXPECT_FALSE(FSimulator.MemoryDeletes().empty());
        Forget();
    }
}

// Inputs that could not be read keep the memory on the controller, where
// their data still is; those whose errors were collected reach the alarm
// manager as one "Download Error" event.
TEST_F(R3300DownloadMends, TheMemoryIsKeptOnTheControllerWhenAnInputFailed)
{
    CreateInputs();
    const struct {
        const char *Name;
        std::vector<std::uint16_t> Statuses; // of monoblock 2's loads
        bool Event;
    } cases[] = {
        {"monoblock 2 does not exist", {5}, true},
        {"a request error three times", {2}, false},
        {"every input read", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SetDischarge();
        FSimulator.SetMemoryLoadStatuses(Slave, MT_Capacity, 2, c.Statuses);
        Start();
        Request(Discharge, 0, true, 7);
        ASSERT_TRUE(Outcome(2));
        EXPECT_EQ(Headers(), 3 + Blocks) << "the failed input's header too";
        const bool failed = !c.Statuses.empty();
        EXPECT_EQ(FSimulator.MemoryDeletes().empty(), failed);
        EXPECT_EQ(Logged("Memory kept on the monitor"), failed ? 1u : 0u);
        if (c.Event) {
            const std::vector<std::unique_ptr<TCvEvent>> events = StoredEvents(1008, 1);
            ASSERT_EQ(events.size(), 1u);
            const auto &event = dynamic_cast<const TCvEvDownloadError &>(*events[0]);
            EXPECT_EQ(event.GetR3300ID(), FR3300);
            EXPECT_EQ(event.GetDetail(), "Monitor:1; Mode:Discharge memory; String:1; MB:2;  : Error encountered "
                                         "while attempting to load memory from monitor: Monoblock does not exist");
            EXPECT_EQ(event.GetCurrentEventStateMode(), "L  ");
            ASSERT_EQ(event.GetEventStates().Count(), 1);
            EXPECT_EQ(event.GetEventStates().GetLast()->GetMode(), "L  ");
            EXPECT_EQ(event.GetEventStates().GetLast()->GetStateTime(), Now());
            EXPECT_EQ(event.GetReadingLimitLow(), -1000000);
            EXPECT_EQ(event.GetReadingLimitHigh(), -1000000);
        }
        FSimulator.SetMemoryLoadStatuses(Slave, MT_Capacity, 2, {});
        Forget();
    }
    EXPECT_EQ(StoredEvents(1008, 1).size(), 1u);
}

// A download that raised is not a success: the worker hands the job back
// for a retry and then, as for any exception, sets it waiting again.
TEST_F(R3300DownloadMends, AnExceptionInTheDownloadRetriesTheJob)
{
    SetDischarge();
    const TItemClass input = &TDeviceInput::StaticClass();
    // The string has no inputs yet, and they cannot be created.
    const TRefusedRows refused(input, TRefusedRows::Column(input, "DeviceInputID") + " < 0");
    Start();
    Request(Discharge, 0, true, 7);
    const std::optional<TListedJob> job = Outcome(0);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Attempt, 1);
    EXPECT_EQ(job->LastExamination, Now());
    EXPECT_EQ(Logged("Memory download item changed to IDLE. Failed to download R3300 Item Attempt=0"), 1u);
    EXPECT_EQ(Logged("DeviceInputDownLoadManager.ProcessItem, Exception "), 1u);
    EXPECT_EQ(Logged("Update Queue Item"), 0u);
    EXPECT_TRUE(SampleLoads().empty());
}

// The samples were stored under keys of the bulk path's own: they are found
// by their headers and deleted by their whole keys.
TEST_F(R3300DownloadMends, AFailedDeletionOnTheControllerTakesBackWhatTheJobStoredAndRetriesIt)
{
    CreateInputs();
    SetDischarge();
    Start();
    // The state in the information block of each load: the memory's state
    // check, the seven inputs, the deletion's archive list, then the state
    // the deletion checks, which is no longer full: it refuses.
    FSimulator.SetReadSequence(Slave, TR3300Simulator::TBank::Input, 0x1705, {2, 2, 2, 2, 2, 2, 2, 2, 2, 1});
    Request(Discharge, 0, true, 7);
    const std::optional<TListedJob> job = Outcome(0);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Attempt, 1);
    EXPECT_EQ(Logged("Delete memory command to monitor failed."), 1u);
    EXPECT_EQ(Headers(), 0);
    EXPECT_EQ(Samples(), 0);

    FSimulator.SetReadSequence(Slave, TR3300Simulator::TBank::Input, 0x1705, {});
    ASSERT_TRUE(Retried(2));
    EXPECT_EQ(Headers(), 3 + Blocks);
    EXPECT_GE(Samples(), 3 * (3 + Blocks));
    EXPECT_EQ(FSimulator.MemoryDeletes().size(), 1u);
}

// The server's stop ends the reading between two inputs: what was read is
// part of the memory only, so nothing is stored nor deleted on the
// controller, and the job waits for the next start.
TEST_F(R3300DownloadMends, AStopDuringTheReadingStoresAndDeletesNothing)
{
    CreateInputs();
    SetDischarge();
    Start();
    // Every read of the memories is slow.
    FSimulator.Script({.Function = 4, .Slave = Slave, .Count = -1, .DelayMs = 100});
    Request(Discharge, 0, true, 7);
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<TListedJob> jobs = Listing();
        return jobs.size() == 1 && jobs[0].Progress > 0;
    }, 30s));
    Manager().SetActive(false);
    ASSERT_EQ(WorkersEnded(), 1u);
    EXPECT_EQ(Headers(), 0);
    EXPECT_EQ(Samples(), 0);
    EXPECT_TRUE(FSimulator.MemoryDeletes().empty());
    TKroItemAccessLock access;
    EXPECT_EQ(access
                  ->ExecSQLAggregate("SELECT " +
                                     TRefusedRows::Column(&TCvMemoryDownloadQueueItem::StaticClass(), "DownloadState") +
                                     " FROM " + access->ClassNameToTable(&TCvMemoryDownloadQueueItem::StaticClass()))
                  .AsInteger(),
              0);
}

// Summaries go to the database under keys of its own: those of the job are
// found by their inputs and times.
TEST_F(R3300DownloadMends, AFailedDeletionAfterALongTermDownloadTakesBackItsSummaries)
{
    CreateInputs();
    SetLongTermMemories({10, 11, 12}, false);
    FOptions.Statistics.StrVoltage = FOptions.Statistics.StrCurrent = FOptions.Statistics.StrTemperature =
        FOptions.Statistics.MBVoltage = TMinAvgMax{false, true, false};
    // Another input's summary of the same day stays.
    Stored<TDeviceInputSummary>([&](TDeviceInputSummary &summary) {
        summary.SetDeviceInputID(InputKeys()[{5, 1}]);
        summary.SetInputTime(EncodeDateTime(2024, 3, 2, 0, 0, 0, 0));
        summary.SetAverage(1000);
    });
    Start();
    // The delete command of the long-term memories is refused.
    FSimulator.Script({.Function = 16, .Slave = Slave, .ExceptionCode = 4, .Address = 0x1A06});
    Request(LongTerm, 0, true);
    const std::optional<TListedJob> job = Outcome(0);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Attempt, 1);
    EXPECT_EQ(Logged("Delete memory command to monitor failed."), 1u);
    const auto stored = StoredRecords<TDeviceInputSummarys>();
    ASSERT_EQ(stored->Count(), 1);
    EXPECT_EQ((*stored->Records().begin())->GetAverage(), 1000);
}

// A controller whose memories hold nothing yet answers full reads of no
// readings with an unset start time (1 January 1900): the long-term and
// ohmic value jobs end as done and store no summary.
TEST_F(R3300DownloadMends, EmptyMemoriesGiveNoSummaries)
{
    FOptions.Statistics.StrVoltage = FOptions.Statistics.StrCurrent = FOptions.Statistics.StrTemperature =
        FOptions.Statistics.MBVoltage = FOptions.Statistics.MBImpedance = TMinAvgMax{true, true, true};
    CreateInputs();
    for (const int type : {LongTerm, Impedance}) {
        SCOPED_TRACE(type);
        Start();
        Request(type);
        ASSERT_TRUE(Outcome(2));
        EXPECT_FALSE(SampleLoads().empty()) << "the memories were read";
        EXPECT_EQ(Count(&TDeviceInputSummary::StaticClass()), 0);
        Forget();
    }
}

// The attachment of the samples' bulk insert is cut in the middle of it:
// the job stores nothing, so that its retry does not take the memory for
// stored, and the retry stores every sample of it once.
TEST_F(R3300DownloadMends, ADownloadCutOffWhileStoringItsSamplesIsStoredWholeByItsRetry)
{
    CreateInputs();
    // A charge memory holds 50 samples of each input.
    constexpr int PerInput = 50;
    TSamples stringVoltage, current, blockVoltage;
    for (int i = 0; i < PerInput; ++i) {
        stringVoltage.push_back(52 + i * 0.1);
        current.push_back(20 - i * 0.1);
        blockVoltage.push_back(13 + i * 0.001);
    }
    FSimulator.SetChargeMemory(Slave, String,
                               {.Start = "2024-03-01 09:00:00", .Interval = 60,
                                .Inputs = StringMemories(stringVoltage, current, blockVoltage)});
    
    Start();
    {
        // In the bulk insert's second round trip, past rows already sent.
        TAttachmentCut cut(FDatabase.Database(), TRefusedRows::Table(&TDeviceInputDataDetail::StaticClass()), 250);
        Request(Charge);
        ASSERT_TRUE(cut.Cut(30s));
        const std::optional<TListedJob> job = Outcome(0);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->Attempt, 1);
        EXPECT_EQ(Logged("Failed to save the downloaded memories: "), 1u);
        EXPECT_EQ(Headers(), 0);
        EXPECT_EQ(Samples(), 0);
    }
    ASSERT_TRUE(Retried(2));
    const auto headers = StoredRecords<TDeviceInputDataHeaders>();
    ASSERT_EQ(headers->Count(), 3 + Blocks);
    EXPECT_EQ(Samples(), PerInput * (3 + Blocks));
    const int stringInput = InputKeys()[{3, 0}];
    for (const TDeviceInputDataHeader *header : headers->Records()) {
        TDeviceInputDataDetails stored;
        FEngine.Measurements().GetDeviceInputDetailsByHeader(header->GetDeviceInputDataHeaderID(), stored);
        std::set<double> times;
        for (const TDeviceInputDataDetail *sample : stored.Records())
            times.insert(sample->GetRecordedTime().Value);
        EXPECT_EQ(stored.Count(), PerInput) << header->GetDeviceInputID();
        EXPECT_EQ(times.size(), static_cast<std::size_t>(PerInput)) << "once each";
        if (header->GetDeviceInputID() != stringInput)
            continue;
        std::vector<std::pair<double, float>> values;
        for (const TDeviceInputDataDetail *sample : stored.Records())
            values.emplace_back(sample->GetRecordedTime().Value, sample->GetValue());
        std::ranges::sort(values);
        for (int i = 0; i < PerInput; ++i)
            EXPECT_NEAR(values[i].second, *stringVoltage[i], 0.03) << i;
    }
}
