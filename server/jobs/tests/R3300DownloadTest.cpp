/*
 * Runs R3300 memory downloads as queued jobs against a simulated controller and checks the result
 * from three sides: the records stored, the sample loads made and the deletes sent. A test first
 * sets the controller's memory, the options and any records already stored, then calls Start,
 * queues a job with Request and takes its result from Outcome. State 2 means the job is done, 0
 * that it waits for a retry. Where several runs share one test, Forget separates them, because the
 * expected counts are exact and leave no room for records or loads of an earlier run.
 */
#include "server/jobs/tests/R3300DownloadFixture.h"

#include "model/measurements/uDischargeSummaryHeader.h"

#include <set>

using namespace model;
using namespace server;

namespace {

class R3300DownloadTest : public R3300Download {
protected:
    R3300DownloadTest()
    {
        FOptions.Statistics.StrVoltage = FOptions.Statistics.StrCurrent = FOptions.Statistics.StrTemperature =
            FOptions.Statistics.MBVoltage = FOptions.Statistics.MBImpedance = TMinAvgMax{true, true, true};
    }
};

// The start expected both as the finished job's timestamp and as the start date of every header it
// stores.
const TDateTime MemoryStart = EncodeDateTime(2024, 3, 1, 10, 0, 0, 0);

} // namespace

TEST_F(R3300DownloadTest, ADischargeIsStoredWithItsSummaryAndDeletedOnTheControllerOnlyWhenAskedAndAllowed)
{
    CreateInputs();
    const struct {
        const char *Name;
        bool DeleteFlag;
        bool DeleteMemories;
        bool Deleted;
    } cases[] = {
        {"delete flag and DELETE_MEMORIES", true, true, true},
        {"delete flag, DELETE_MEMORIES off", true, false, false},
        {"no delete flag", false, true, false},
    };
    // Each pass stores the same discharge anew. The exact header and summary counts hold only
    // because Forget closes the pass.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SetDischarge();
        FOptions.DeleteMemories = c.DeleteMemories;
        Start();
        Request(Discharge, 0, c.DeleteFlag, 7);
        const std::optional<TListedJob> job = Outcome(2);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->Progress, 100);
        EXPECT_EQ(job->Timestamp, MemoryStart);

        // One header per input but the ohmic ones, each with its samples.
        const auto headers = StoredRecords<TDeviceInputDataHeaders>();
        // Three inputs of the string and one per block: with four blocks, seven headers.
        EXPECT_EQ(headers->Count(), 3 + Blocks);
        for (const TDeviceInputDataHeader *header : headers->Records()) {
            EXPECT_EQ(header->GetMode(), "D");
            EXPECT_EQ(header->GetStartDate(), MemoryStart);
            TDeviceInputDataDetails samples;
            FEngine.Measurements().GetDeviceInputDetailsByHeader(header->GetDeviceInputDataHeaderID(), samples);
            EXPECT_GE(samples.Count(), 3) << header->GetDeviceInputID();
        }
        const auto summaries = StoredRecords<TDischargeSummaryHeaders>();
        ASSERT_EQ(summaries->Count(), 1);
        // Records yields pointers, hence the double dereference. The assertion above must stop the
        // test first if there is no record to point to.
        const TDischargeSummaryHeader &summary = **summaries->Records().begin();
        // Keys are pairs of device type and block, with block 0 for the string itself. The extra
        // parentheses keep the macro from splitting its argument at the comma.
        EXPECT_EQ(summary.GetDeviceInputID(), (InputKeys()[{3, 0}]));
        // Filled from the discharge: two minutes at 50 A, down to 50 V.
        EXPECT_NEAR((summary.GetEndTime() - summary.GetStartTime()) / OneSecond, 120, 0.01);
        EXPECT_NEAR(summary.GetEndStringVoltage(), 50, 0.01);
        EXPECT_NEAR(summary.GetAverageCurrent(), 50, 0.01);
        // 50 A over 120 of 3600 seconds is about 1.667 Ah.
        EXPECT_NEAR(summary.GetTotalAh(), 50.0 * 120 / 3600, 0.001);
        EXPECT_TRUE(std::ranges::none_of(SampleLoads(), [](const TLoad &load) { return load.Kind == MT_Impedance; }));

        // Compares two booleans, so a delete that was not due fails just as a missing one does.
        EXPECT_EQ(!FSimulator.MemoryDeletes().empty(), c.Deleted);
        Forget();
    }
}

TEST_F(R3300DownloadTest, AChargeMemoryAlreadyStoredIsDoneWithoutReadingIt)
{
    CreateInputs();
    FSimulator.SetChargeMemory(Slave, String,
                               {.Start = "2024-03-01 09:00:00", .Interval = 60,
                                .Inputs = StringMemories({54, 55, 56}, {20, 20, 20}, {13.5, 13.6, 13.7})});
    const struct {
        const char *Name;
        // The two offsets lie on either side of one second: a header 0.9 s from the memory's start
        // counts as the same charge, one 1.1 s away does not.
        double StoredAfter; // seconds after the memory's start; none below 0
        int Headers;
    } cases[] = {
        {"stored 0.9 s after", 0.9, 1},
        {"stored 1.1 s after", 1.1, 1 + 3 + Blocks},
        {"none stored", -1, 3 + Blocks},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The header planted here is itself counted below, hence the leading 1 in the expected
        // numbers.
        if (c.StoredAfter >= 0)
            Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &header) {
                header.SetDeviceInputID(InputKeys()[{3, 0}]);
                header.SetStartDate(EncodeDateTime(2024, 3, 1, 9, 0, 0, 0) + c.StoredAfter * OneSecond);
                header.SetMode("C");
            });
        Start();
        Request(Charge);
        ASSERT_TRUE(Outcome(2));
        EXPECT_EQ(StoredRecords<TDeviceInputDataHeaders>()->Count(), c.Headers);
        // A count of 1 means only the planted header exists, so it also marks the one case in
        // which no samples may be loaded.
        EXPECT_EQ(SampleLoads().empty(), c.Headers == 1);
        Forget();
    }
}

TEST_F(R3300DownloadTest, ADischargeMemoryNotFullIsNotRead)
{
    CreateInputs();
    const struct {
        const char *Name;
        int State;
        int Outcome;
        std::string Line;
    } cases[] = {
        {"armed", MS_Armed, 2, "[Memory]Discharge memory. String 1. Memory state is ARMED. Download item removed from Queue"},
        {"logging", MS_Triggered_Logging, 0, "Memory download item changed to IDLE. Memory state is logging. Attempt=0"},
        {"delete pending", MS_Delete_Pending, 2, "Memory in an unexpected state 1."},
        {"paused", MS_Triggered_Full_paused, 2, "Memory in an unexpected state 4."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SetDischarge(c.State);
        Start();
        // Deletion is requested on purpose: a memory that was not read must stay on the controller
        // even then.
        Request(Discharge, 0, true, 7);
        const std::optional<TListedJob> job = Outcome(c.Outcome);
        ASSERT_TRUE(job);
        // Only the logging memory is worth another try. Its log line still says Attempt=0, while
        // the job handed back already counts 1.
        EXPECT_EQ(job->Attempt, c.Outcome == 0 ? 1 : 0);
        EXPECT_EQ(Logged(c.Line), 1u);
        EXPECT_TRUE(SampleLoads().empty());
        EXPECT_TRUE(FSimulator.MemoryDeletes().empty());
        EXPECT_EQ(StoredRecords<TDeviceInputDataHeaders>()->Count(), 0);
        Forget();
    }
}

// Whole days already in the database are never stored twice; the other
// days of the same input are.
TEST_F(R3300DownloadTest, ALongTermDownloadStoresOnlyTheDaysNotYetStored)
{
    CreateInputs();
    SetLongTermMemories({10, 11, 12, 13, 14}, true);
    const int stringVoltage = InputKeys()[{3, 0}];
    const TDateTime storedDay = EncodeDateTime(2024, 3, 2, 0, 0, 0, 0);
    // The planted summary lies at 06:00, not midnight, so it must be matched by day and not by
    // exact time. Its average of 99 identifies it later.
    Stored<TDeviceInputSummary>([&](TDeviceInputSummary &summary) {
        summary.SetDeviceInputID(stringVoltage);
        summary.SetInputTime(storedDay + 6.0 / 24);
        summary.SetAverage(99);
    });
    Start();
    Request(LongTerm);
    ASSERT_TRUE(Outcome(2));

    std::map<int, std::vector<int>> days; // by input
    const auto stored = StoredRecords<TDeviceInputSummarys>();
    // The whole part of a date value is its day number, so 06:00 and midnight of 2 March give the
    // same entry. A vector keeps duplicates, which a set would hide.
    for (const TDeviceInputSummary *summary : stored->Records())
        days[summary->GetDeviceInputID()].push_back(static_cast<int>(summary->GetInputTime().Value));
    ASSERT_EQ(days.size(), 3u + Blocks);
    // 2024 is a leap year: the four days run from 29 February to 3 March, and first + 2 is the day
    // already stored. For the string voltage a second copy of that day would make five entries.
    const int first = static_cast<int>(EncodeDate(2024, 2, 29).Value);
    const std::vector<int> downloaded{first, first + 1, first + 2, first + 3};
    for (auto &[input, inputDays] : days) {
        std::ranges::sort(inputDays);
        EXPECT_EQ(inputDays, downloaded) << input;
    }
    TDeviceInputSummarys onStoredDay;
    FEngine.Measurements().GetSummaryData(stringVoltage, onStoredDay, storedDay, storedDay);
    ASSERT_EQ(onStoredDay.Count(), 1);
    // Still 99, so the stored summary was neither replaced nor joined by a downloaded one.
    EXPECT_EQ((*onStoredDay.Records().begin())->GetAverage(), 99);
}

TEST_F(R3300DownloadTest, AnImpedanceJobReadsOnlyTheOhmicInputsAndTheOtherJobsSkipThem)
{
    CreateInputs();
    std::vector<TInput> ohmic;
    for (int mb = 1; mb <= Blocks; ++mb)
        ohmic.push_back({MT_Impedance, mb, Daily({1000, 1010, 1020})});
    FSimulator.SetImpedanceMemory(Slave, {.Start = "2024-03-05 00:00:00", .State = MS_Triggered_Full,
                                          .Inputs = ohmic});
    Start();
    Request(Impedance);
    ASSERT_TRUE(Outcome(2));
    std::set<int> inputs;
    const auto stored = StoredRecords<TDeviceInputSummarys>();
    for (const TDeviceInputSummary *summary : stored->Records())
        inputs.insert(summary->GetDeviceInputID());
    // The map is const, so keys are read with at, which throws for a missing input where the index
    // operator would insert a 0.
    const std::map<std::pair<int, int>, int> keys = InputKeys();
    EXPECT_EQ(inputs, (std::set<int>{keys.at({5, 1}), keys.at({5, 2}), keys.at({5, 3}), keys.at({5, 4})}));
    for (const TLoad &load : SampleLoads())
        EXPECT_EQ(load.Type, MT_LongtermImp);
    // One load per block. The loop above would also pass with no loads at all, so this count gives
    // it meaning.
    EXPECT_EQ(SampleLoads().size(), static_cast<std::size_t>(Blocks));

    Forget();
    Start();
    Request(LongTerm);
    ASSERT_TRUE(Outcome(2));
    // Guards the loop below in the same way, which an empty list would satisfy.
    EXPECT_FALSE(SampleLoads().empty());
    for (const TLoad &load : SampleLoads())
        EXPECT_NE(load.Type, MT_LongtermImp);
}

TEST_F(R3300DownloadTest, AStringWithoutInputsGetsThemFromTheControllersConfigurationFirst)
{
    // CreateInputs is left out here, and this confirms that the string really begins without
    // inputs.
    ASSERT_TRUE(InputClasses().empty());
    SetDischarge();
    Start();
    Request(Discharge, 0, false, 7);
    ASSERT_TRUE(Outcome(2));
    // Three inputs of the string and three per block, its ohmic value and baseline included: 15
    // with four blocks. Only seven of them get a header from the discharge.
    EXPECT_EQ(InputClasses().size(), 3u + 3 * Blocks) << "with the ohmic values and baselines";
    EXPECT_EQ(StoredRecords<TDeviceInputDataHeaders>()->Count(), 3 + Blocks);
}
