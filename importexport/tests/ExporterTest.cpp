#include "importexport/tests/ExporterFixture.h"
#include "importexport/uExportControl.h"

using namespace importexport;

namespace {

class ExporterTest : public ExporterFixture {};

// Without workers a request stays processing with its detail files planned:
// the site log first, then one summary per string.
TEST_F(ExporterTest, WithoutWorkersARequestStaysProcessingWithItsDetailsPlanned)
{
    SetSetting("Main", "MaxThreads", "0");
    const int site = TwoStringSite("Hall");
    StartExporter();
    PushRequest(site, {0, 6}, FDay, FDayEnd);
    ASSERT_TRUE(PassUntil([&] { return States() == std::vector<int>{ersProcessing}; }));
    for (int i = 0; i < 5; ++i)
        FExporter->TimerCallback();
    EXPECT_EQ(States(), std::vector<int>{ersProcessing});

    const int key = Requests().front()->GetExportRequestID();
    EXPECT_EQ(Names(RequestsFolder(key)), (std::vector<std::string>{"Detail1.ini", "Detail2.ini", "Detail3.ini"}));
    std::vector<TExportDetail> details;
    for (const char *name : {"Detail1.ini", "Detail2.ini", "Detail3.ini"})
        details.push_back(ReadDetailFile(RequestsFolder(key) / name));
    EXPECT_EQ(details, (std::vector<TExportDetail>{{FDay, site, AllStrings, TExportMemoryType::SiteLog, "xml"},
                                                   {FDay, site, 1, TExportMemoryType::Summary, "xml"},
                                                   {FDay, site, 2, TExportMemoryType::Summary, "xml"}}));
    EXPECT_EQ(Requests().front()->GetProgressTotalSteps(), 3);
}

// A client's request ends complete, packed into an archive of the site and
// day in the complete folder that opens with the export password; a cancel
// of a request nobody made changes nothing.
TEST_F(ExporterTest, AClientRequestIsPackedIntoTheCompleteFolder)
{
    const int site = TwoStringSite("Hall");
    StartExporter();
    PushRequest(site, {0, 4, 6}, FDay, FDayEnd);
    ASSERT_TRUE(PassUntil([&] { return States() == std::vector<int>{ersComplete}; })) << ::testing::PrintToString(States());
    const std::string archiveName = "Hall - 09-Mar-24 - 1.7z";
    EXPECT_EQ(Names(FExporter->CompleteFolder()), std::vector<std::string>{archiveName});
    const std::unique_ptr<TExportRequest> request = std::move(Requests().front());
    EXPECT_EQ(request->GetArchiveName(), archiveName);
    EXPECT_EQ(request->GetProgressCurrentSteps(), request->GetProgressTotalSteps());

    EXPECT_EQ(Extracted(FExporter->CompleteFolder() / archiveName),
              std::vector<std::string>{"Hall - [CommStats][09-Mar-24].xml"});

    TVeltoServerEngine(FServices).Jobs().PushExportControlCancel(request->GetExportRequestID() + 100);
    for (int i = 0; i < 3; ++i)
        FExporter->TimerCallback();
    EXPECT_EQ(States(), std::vector<int>{ersComplete});
    EXPECT_EQ(Names(FExporter->CompleteFolder()), std::vector<std::string>{archiveName});
}

} // namespace
