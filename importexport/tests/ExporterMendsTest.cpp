#include "importexport/tests/ExporterFixture.h"

using namespace importexport;

namespace fs = std::filesystem;

namespace {

class ExporterMendsTest : public ExporterFixture {
protected:
    bool Settled()
    {
        const std::vector<int> states = States();
        return !states.empty() && std::ranges::none_of(states, [](int state) {
            return state == ersRequested || state == ersProcessing;
        });
    }

    std::unique_ptr<TExportRequest> Request(int key)
    {
        for (auto &request : Requests())
            if (request->GetExportRequestID() == key)
                return std::move(request);
        return nullptr;
    }

    int LastKey() { return Requests().back()->GetExportRequestID(); }
};

// A detail that fails to write and one that cannot be handed over fail the
// request with an error line each; what was written is still packed.
TEST_F(ExporterMendsTest, AFailedDetailFailsTheRequestWhatWasWrittenIsPacked)
{
    const int site = Site("Hall");
    AddHeader(AddInput(site, 1, 1, 0, 3), EncodeDateTime(2024, 3, 9, 8, 30, 15, 0), "d");
    StartExporter();
    PushRequest(site, {4}, FDay, FDayEnd);
    ASSERT_TRUE(PassUntil([&] { return !Requests().empty(); }));
    const int key = LastKey();
    // A folder where the discharge's file goes, and a detail that does not read.
    fs::create_directories(RequestFolder(key) / "Exports" / "Hall - [Discharge][String 1][09-Mar-24][08.30.15][0s].xml");
    WriteWholeFile(RequestsFolder(key) / "Detail3.ini", "[Detail]\nTimestamp=soon\n");

    ASSERT_TRUE(PassUntil([&] { return Settled(); }));
    EXPECT_EQ(States(), std::vector<int>{ersFailed});
    const fs::path archive = FExporter->CompleteFolder() / "Hall - 09-Mar-24 - 1.7z";
    ASSERT_TRUE(fs::exists(archive));
    EXPECT_EQ(Extracted(archive), std::vector<std::string>{"Hall - [CommStats][09-Mar-24].xml"});
    const std::string prefix = "Export request " + std::to_string(key) + " detail failed";
    EXPECT_EQ(ErrorLines(prefix).size(), 2U);
    EXPECT_EQ(ErrorLines(prefix + ": Could not hand over Detail3.ini").size(), 1U);
}

// A control job that fails is logged with what it asked for, and the
// request already saved for it fails instead of completing empty.
TEST_F(ExporterMendsTest, AFailedControlJobIsLoggedAndItsRequestFails)
{
    const int site = Site("Hall");
    StartExporter();
    TVeltoServerEngine(FServices)
        .Jobs()
        .PushExportControl(0, {"[ExportRequest]", "MonitorId=" + std::to_string(site), "StringNumbers=1", "Types=4",
                               "Start=yesterday", "End=45360", "Formats=xml"});
    ASSERT_TRUE(PassUntil([&] { return !Requests().empty(); }));
    for (int i = 0; i < 3; ++i)
        FExporter->TimerCallback();
    const std::unique_ptr<TExportRequest> request = std::move(Requests().front());
    EXPECT_EQ(request->GetExportState(), ersFailed);
    EXPECT_EQ(request->GetProgressTotalSteps(), 0);
    EXPECT_TRUE(Names(FExporter->CompleteFolder()).empty());
    EXPECT_EQ(ErrorLines("Start=yesterday").size(), 1U);
}

// A restart keeps the files of a request still to run, which completes; a
// request that was processing was interrupted and fails; every other folder
// of the working folder goes.
TEST_F(ExporterMendsTest, ARestartKeepsPlannedRequestsAndFailsInterruptedOnes)
{
    SetSetting("Main", "MaxThreads", "0");
    const int site = Site("Hall");
    StartExporter();
    PushRequest(site, {4}, FDay, FDayEnd);
    ASSERT_TRUE(PassUntil([&] { return States() == std::vector<int>{ersProcessing}; }));
    const int interrupted = LastKey();
    PushRequest(site, {4}, FDay - 1, FDay - 1);
    FExporter->TimerCallback();
    ASSERT_EQ(States(), (std::vector<int>{ersProcessing, ersRequested}));
    const int planned = LastKey();
    const fs::path working = FExporter->WorkingFolder();
    fs::create_directories(working / "999" / "Requests");
    WriteWholeFile(working / "stray.txt", "x");
    StopExporter();

    SetSetting("Main", "MaxThreads", "1");
    StartExporter();
    EXPECT_EQ(Names(working), std::vector<std::string>{std::to_string(planned)});
    EXPECT_EQ(Names(RequestsFolder(planned)), std::vector<std::string>{"Detail1.ini"});
    const std::unique_ptr<TExportRequest> failed = Request(interrupted);
    EXPECT_EQ(failed->GetExportState(), ersFailed);
    EXPECT_EQ(failed->GetExportDescription(), "Interrupted");

    ASSERT_TRUE(PassUntil([&] { return Settled(); }));
    EXPECT_EQ(Request(planned)->GetExportState(), ersComplete);
    EXPECT_EQ(Extracted(FExporter->CompleteFolder() / "Hall - 08-Mar-24 - 1.7z"),
              std::vector<std::string>{"Hall - [CommStats][08-Mar-24].xml"});
    EXPECT_EQ(ErrorLines("Export request " + std::to_string(interrupted) + " was interrupted").size(), 1U);
}

// Two client exports of one site and period take two archive numbers;
// deleting one leaves the other.
TEST_F(ExporterMendsTest, TwoExportsOfOnePeriodKeepTwoArchives)
{
    const int site = Site("Hall");
    StartExporter();
    PushRequest(site, {4}, FDay, FDayEnd);
    PushRequest(site, {4}, FDay, FDayEnd);
    ASSERT_TRUE(PassUntil([&] { return States() == std::vector<int>{ersComplete, ersComplete}; }));
    const auto requests = Requests();
    EXPECT_EQ(requests[0]->GetArchiveName(), "Hall - 09-Mar-24 - 1.7z");
    EXPECT_EQ(requests[1]->GetArchiveName(), "Hall - 09-Mar-24 - 2.7z");
    EXPECT_EQ(Names(FExporter->CompleteFolder()),
              (std::vector<std::string>{"Hall - 09-Mar-24 - 1.7z", "Hall - 09-Mar-24 - 2.7z"}));

    TVeltoServerEngine(FServices).Jobs().PushExportControlDelete(requests[0]->GetExportRequestID());
    ASSERT_TRUE(PassUntil([&] { return States() == std::vector<int>{ersDeleted, ersComplete}; }));
    EXPECT_EQ(Names(FExporter->CompleteFolder()), std::vector<std::string>{"Hall - 09-Mar-24 - 2.7z"});
}

// A client's period is bounded by "MaxExportDays" (3660 unless set): over
// it the request fails with an error line and no detail file; at it the
// period is planned whole (here the one recording of its first day).
TEST_F(ExporterMendsTest, AClientsPeriodIsBoundedByMaxExportDays)
{
    SetSetting("Main", "MaxThreads", "0");
    const int site = Site("Hall");
    const TDateTime recorded = FDay - 3660 + 0.5;
    AddHeader(AddInput(site, 1, 1, 0, 3), recorded, "d");
    StartExporter();
    struct TCase {
        const char *Name;
        TDateTime Start;
        bool Accepted;
    } cases[] = {
        {"twenty years", FDay - 7305, false},
        {"a second over the bound", FDay - 3660 - OneSecond, false},
        {"at the bound", FDay - 3660, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        PushRequest(site, {}, c.Start, FDay);
        FExporter->TimerCallback();
        const std::unique_ptr<TExportRequest> request = Request(LastKey());
        const std::vector<std::string> details = Names(RequestsFolder(request->GetExportRequestID()));
        if (c.Accepted) {
            EXPECT_EQ(request->GetExportState(), ersRequested);
            EXPECT_EQ(request->GetProgressTotalSteps(), 1);
            EXPECT_EQ(details, std::vector<std::string>{"Detail1.ini"});
        } else {
            EXPECT_EQ(request->GetExportState(), ersFailed);
            EXPECT_TRUE(details.empty());
        }
    }
    EXPECT_EQ(ErrorLines("spans more than 3660 days").size(), 2U);
}

// A "/" in a site name becomes "_" in its archive's and files' names, and a
// site named ".." is a name like any other: everything lies where it should.
TEST_F(ExporterMendsTest, SiteNamesCannotLeadOutOfTheirFolders)
{
    const int sites[] = {Site("Up/Hall"), Site("..")};
    StartExporter();
    for (const int site : sites)
        PushRequest(site, {4}, FDay, FDayEnd);
    ASSERT_TRUE(PassUntil([&] { return States() == std::vector<int>{ersComplete, ersComplete}; }));
    EXPECT_EQ(Names(FExporter->CompleteFolder()),
              (std::vector<std::string>{".. - 09-Mar-24 - 1.7z", "Up_Hall - 09-Mar-24 - 1.7z"}));
    EXPECT_EQ(Extracted(FExporter->CompleteFolder() / "Up_Hall - 09-Mar-24 - 1.7z"),
              std::vector<std::string>{"Up_Hall - [CommStats][09-Mar-24].xml"});
    EXPECT_EQ(Extracted(FExporter->CompleteFolder() / ".. - 09-Mar-24 - 1.7z"),
              std::vector<std::string>{".. - [CommStats][09-Mar-24].xml"});

    // The same names as per-site folders of the automatic exports.
    FExporter->AddTestExportJob();
    ASSERT_TRUE(PassUntil([&] { return States().size() == 4 && Settled(); }));
    EXPECT_EQ(States(), (std::vector<int>{ersComplete, ersComplete, ersComplete, ersComplete}));
    EXPECT_EQ(Names(FExporter->DirectExportFolder()), (std::vector<std::string>{"Up_Hall", "__"}));
    EXPECT_EQ(Names(FExporter->DirectExportFolder() / "__"),
              std::vector<std::string>{".. - [CommStats][10-Mar-24].xml"});
    EXPECT_EQ(Names(FHome / "Exports"), (std::vector<std::string>{"Complete", "Downloads", "InProgress"}));
    EXPECT_TRUE(Names(FExporter->WorkingFolder()).empty());
}

} // namespace
