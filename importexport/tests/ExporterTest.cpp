#include "importexport/tests/ExporterFixture.h"
#include "importexport/uExportControl.h"

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

class ExporterTest : public ExporterFixture {
protected:
    // A site of two strings, one input on each.
    int TwoStringSite(const std::string &name)
    {
        const int site = Site(name);
        AddInput(site, 1, 1, 0, 3);
        AddInput(site, 2, 1, 0, 3);
        return site;
    }

    static void PushRequest(int site, const std::vector<int> &types, TDateTime start, TDateTime end)
    {
        TIntegerList strings, typeList;
        strings.Add(1);
        strings.Add(2);
        for (const int type : types)
            typeList.Add(type);
        TVeltoServerEngine().PushExportControlRequest(site, strings, typeList, start, end, {"xml"});
    }

    fs::path RequestsFolder(int key) const
    {
        return FExporter->WorkingFolder() / std::to_string(key) / "Requests";
    }

    const TDateTime FDay = EncodeDateTime(2024, 3, 9, 0, 0, 0, 0);
    const TDateTime FDayEnd = EncodeDateTime(2024, 3, 9, 23, 59, 59, 0);
};

// Without workers a request stays processing with its detail files planned:
// the site log first, then one summary per string.
TEST_F(ExporterTest, WithoutWorkersARequestStaysProcessingWithItsDetailsPlanned)
{
    SetSetting("Main", "MaxThreads", "0");
    const int site = TwoStringSite("Hall");
    StartExporter();
    PushRequest(site, {0, 6}, FDay, FDayEnd);
    ASSERT_TRUE(PassUntil([] { return States() == std::vector<int>{ersProcessing}; }));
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
    ASSERT_TRUE(PassUntil([] { return States() == std::vector<int>{ersComplete}; })) << ::testing::PrintToString(States());
    const std::string archiveName = "Hall - 09-Mar-24 - 1.7z";
    EXPECT_EQ(Names(FExporter->CompleteFolder()), std::vector<std::string>{archiveName});
    const std::unique_ptr<TExportRequest> request = std::move(Requests().front());
    EXPECT_EQ(request->GetArchiveName(), archiveName);
    EXPECT_EQ(request->GetProgressCurrentSteps(), request->GetProgressTotalSteps());

    const fs::path opened = FTemp / "opened";
    fs::create_directories(opened);
    const std::string command = "7zz x -y -p'" + std::string(ArchivePassword) + "' -o'" + opened.string() + "' '" +
                                (FExporter->CompleteFolder() / archiveName).string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    EXPECT_EQ(Names(opened), std::vector<std::string>{"Hall - [CommStats][09-Mar-24].xml"});

    TVeltoServerEngine().PushExportControlCancel(request->GetExportRequestID() + 100);
    for (int i = 0; i < 3; ++i)
        FExporter->TimerCallback();
    EXPECT_EQ(States(), std::vector<int>{ersComplete});
    EXPECT_EQ(Names(FExporter->CompleteFolder()), std::vector<std::string>{archiveName});
}

} // namespace
