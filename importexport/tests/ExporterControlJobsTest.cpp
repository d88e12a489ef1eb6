#include "importexport/tests/ExporterFixture.h"
#include "importexport/uExportControl.h"

using namespace importexport;

namespace fs = std::filesystem;

namespace {

class ExporterControlJobsTest : public ExporterFixture {
protected:
    // The one request's key once the control job made it.
    int OnlyKey()
    {
        const auto requests = Requests();
        EXPECT_EQ(requests.size(), 1U);
        return requests.empty() ? -1 : requests.front()->GetExportRequestID();
    }

    std::unique_ptr<TExportRequest> Request(int key)
    {
        for (auto &request : Requests())
            if (request->GetExportRequestID() == key)
                return std::move(request);
        return nullptr;
    }

    // The numbers of the detail files left, in order.
    std::vector<long> DetailNumbers(int key) const
    {
        std::vector<long> numbers;
        for (const std::string &name : Names(RequestsFolder(key)))
            numbers.push_back(DetailFileNumber(name));
        std::ranges::sort(numbers);
        return numbers;
    }
};

// Without workers a request stays processing: a delete of it changes
// nothing, a cancel ends it at once, its folder goes at the next pass and
// the request after 120 whole seconds.
TEST_F(ExporterControlJobsTest, ADeleteLeavesAProcessingRequestACancelEndsIt)
{
    SetSetting("Main", "MaxThreads", "0");
    const int site = TwoStringSite("Hall");
    StartExporter();
    PushRequest(site, {0, 6}, FDay, FDayEnd);
    ASSERT_TRUE(PassUntil([&] { return States() == std::vector<int>{ersProcessing}; }));
    const int key = OnlyKey();
    const std::vector<std::string> planned = Names(RequestsFolder(key));
    ASSERT_EQ(planned.size(), 3U);

    TVeltoServerEngine(FServices).Jobs().PushExportControlDelete(key);
    for (int i = 0; i < 3; ++i)
        FExporter->TimerCallback();
    EXPECT_EQ(States(), std::vector<int>{ersProcessing});
    EXPECT_EQ(Names(RequestsFolder(key)), planned);

    TVeltoServerEngine(FServices).Jobs().PushExportControlCancel(key);
    FExporter->TimerCallback();
    const std::unique_ptr<TExportRequest> cancelled = Request(key);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->GetExportState(), ersCancelled);
    EXPECT_EQ(cancelled->GetExportDescription(), "Cancelled");
    FExporter->TimerCallback();
    EXPECT_FALSE(fs::exists(RequestFolder(key)));

    FClock.Advance(std::chrono::milliseconds(120900));
    FExporter->TimerCallback();
    EXPECT_EQ(States(), std::vector<int>{ersCancelled});
    FClock.Advance(std::chrono::milliseconds(200));
    FExporter->TimerCallback();
    EXPECT_TRUE(States().empty());
}

// A delete of a complete client export removes its archive; the request
// goes after 5 whole seconds.
TEST_F(ExporterControlJobsTest, ADeleteOfACompleteRequestRemovesItsArchive)
{
    const int site = TwoStringSite("Hall");
    StartExporter();
    PushRequest(site, {4}, FDay, FDayEnd);
    ASSERT_TRUE(PassUntil([&] { return States() == std::vector<int>{ersComplete}; }));
    const int key = OnlyKey();
    ASSERT_EQ(Names(FExporter->CompleteFolder()), std::vector<std::string>{"Hall - 09-Mar-24 - 1.7z"});

    TVeltoServerEngine(FServices).Jobs().PushExportControlDelete(key);
    FExporter->TimerCallback();
    const std::unique_ptr<TExportRequest> deleted = Request(key);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->GetExportState(), ersDeleted);
    EXPECT_EQ(deleted->GetExportDescription(), "Deleted");
    EXPECT_TRUE(Names(FExporter->CompleteFolder()).empty());

    FClock.Advance(std::chrono::milliseconds(5900));
    FExporter->TimerCallback();
    EXPECT_EQ(States(), std::vector<int>{ersDeleted});
    FClock.Advance(std::chrono::milliseconds(200));
    FExporter->TimerCallback();
    EXPECT_TRUE(States().empty());
}

// One request starts per pass, the first that is due; one scheduled later
// waits for its time.
TEST_F(ExporterControlJobsTest, AFutureRequestWaitsWhileADueOneStarts)
{
    SetSetting("Main", "MaxThreads", "0");
    const int site = Site("Hall");
    std::vector<int> keys;
    for (const TDateTime schedule : {Now() + 1.0 / 24, Now() - OneSecond}) {
        std::unique_ptr<TExportRequest> request = TExportRequest::Create();
        request->SetR3300ID(site);
        request->SetExportMethod(emSystem);
        request->SetExportState(ersRequested);
        request->SetSchedule(schedule);
        request->SetExportRetainDuration(86400);
        request->EndUpdate();
        TVeltoServerEngine(FServices).Jobs().SaveExportRequest(*request);
        keys.push_back(request->GetExportRequestID());
    }
    StartExporter();
    FExporter->TimerCallback();
    EXPECT_EQ(Request(keys[0])->GetExportState(), ersRequested);
    EXPECT_EQ(Request(keys[1])->GetExportState(), ersProcessing);
    ASSERT_TRUE(PassUntil([&] { return Request(keys[1])->GetExportState() == ersComplete; }));
    EXPECT_EQ(Request(keys[0])->GetExportState(), ersRequested);

    FClock.Advance(std::chrono::hours(1));
    FExporter->TimerCallback();
    EXPECT_EQ(Request(keys[0])->GetExportState(), ersProcessing);
}

// One worker gets one detail file per idle moment, the lowest number
// first; the request ends complete with every step counted.
TEST_F(ExporterControlJobsTest, OneWorkerTakesTheDetailsOneAtATimeInNumberOrder)
{
    const int site = TwoStringSite("Hall");
    StartExporter();
    // Statistics, then per day a site log and two summaries: 31 details.
    PushRequest(site, {4, 0, 6}, FDay - 9, FDayEnd);
    std::vector<std::vector<long>> left;
    ASSERT_TRUE(PassUntil([&] {
        const auto requests = Requests();
        if (requests.empty())
            return false;
        left.push_back(DetailNumbers(requests.front()->GetExportRequestID()));
        return requests.front()->GetExportState() == ersComplete;
    }));
    const std::unique_ptr<TExportRequest> request = std::move(Requests().front());
    EXPECT_EQ(request->GetProgressTotalSteps(), 31);
    EXPECT_EQ(request->GetProgressCurrentSteps(), 31);

    std::size_t previous = 31;
    for (const std::vector<long> &numbers : left) {
        SCOPED_TRACE(::testing::PrintToString(numbers));
        ASSERT_LE(previous - numbers.size(), 1U);
        previous = numbers.size();
        // What is left are the highest numbers.
        for (std::size_t i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(numbers[i], static_cast<long>(31 - numbers.size() + i + 1));
    }
    EXPECT_EQ(previous, 0U);
}

// Alarms alone over three days: every string's charges then its other
// recordings of the period, then one alarm detail a day under the last
// string.
TEST_F(ExporterControlJobsTest, AlarmsOverThreeDaysFollowEachStringsRecordings)
{
    SetSetting("Main", "MaxThreads", "0");
    const int site = Site("Hall");
    const int first = AddInput(site, 1, 1, 0, 3);
    const int second = AddInput(site, 2, 1, 0, 3);
    const TDateTime start = FDay - 2;
    const TDateTime discharge1 = EncodeDateTime(2024, 3, 7, 6, 0, 0, 0);
    const TDateTime charge1 = EncodeDateTime(2024, 3, 8, 9, 0, 0, 0);
    const TDateTime charge2 = EncodeDateTime(2024, 3, 9, 7, 0, 0, 0);
    const TDateTime discharge2 = EncodeDateTime(2024, 3, 7, 10, 0, 0, 0);
    AddHeader(first, discharge1, "d");
    AddHeader(first, charge1, "C");
    AddHeader(second, charge2, "c");
    AddHeader(second, discharge2, "d");
    // The day before the period.
    AddHeader(first, EncodeDateTime(2024, 3, 6, 12, 0, 0, 0), "d");
    StartExporter();
    PushRequest(site, {3}, start, FDayEnd);
    ASSERT_TRUE(PassUntil([&] { return States() == std::vector<int>{ersProcessing}; }));

    const int key = OnlyKey();
    // Start times come back from the database to the millisecond.
    const auto text = [site](const TExportDetail &detail) {
        EXPECT_EQ(detail.MonitorId, site);
        EXPECT_EQ(detail.FileFormats, "xml");
        return FormatDateTime("dd-mmm-yy hh.nn.ss.zzz", detail.Timestamp) + " string " +
               std::to_string(detail.StringNumber) + " type " + std::to_string(detail.MemoryType);
    };
    std::vector<std::string> details;
    for (const long n : DetailNumbers(key))
        details.push_back(text(ReadDetailFile(RequestsFolder(key) / ("Detail" + std::to_string(n) + ".ini"))));
    using namespace TExportMemoryType;
    std::vector<std::string> expected;
    for (const TExportDetail &detail : std::vector<TExportDetail>{{charge1, site, 1, Charge, "xml"},
                                                                   {discharge1, site, 1, Discharge, "xml"},
                                                                   {charge2, site, 2, Charge, "xml"},
                                                                   {discharge2, site, 2, Discharge, "xml"},
                                                                   {start, site, 2, Alarm, "xml"},
                                                                   {start + 1, site, 2, Alarm, "xml"},
                                                                   {FDay, site, 2, Alarm, "xml"}})
        expected.push_back(text(detail));
    EXPECT_EQ(details, expected);
}

} // namespace
