#include "importexport/uDirectExporterWorkerThread.h"
#include "importexport/uExportedFileInfo.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "server/engine/tests/EngineDataDatabase.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace model;
using namespace server;
using namespace importexport;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One worker on the test's database, jobs handed over as the service does,
// its looks driven by a fake clock.
class DirectExporterWorkerThread : public EngineDataDatabase {
protected:
    DirectExporterWorkerThread() : FClock(EncodeDateTime(2024, 3, 10, 12, 0, 0, 0))
    {
        RegisterExporterClasses();
        fs::create_directories(FOutput);
    }
    ~DirectExporterWorkerThread() override { UnRegisterExporterClasses(); }

    TDirectExporterWorkerOptions Options()
    {
        return {.Debug = true, .LogFolder = FTemp / "LOG", .ExportIDFilename = (FTemp / "ExportID.txt").string()};
    }

    TDirectExportJob Job(int site, int memoryType, TDateTime start, const std::string &types = "xml,csv")
    {
        return {.RequestKey = 41, .FileTypes = types, .StartDate = start, .MemoryType = memoryType,
                .StringNumber = 1, .MonitorId = site, .ExportPath = FTemp / "Direct", .WorkingPath = FOutput};
    }

    // Hands the job over and moves the clock until the worker is done with it.
    void RunJob(TDirectExporterWorkerThread &worker, TDirectExportJob job)
    {
        ASSERT_EQ(worker.Status(), EXPORTER_THREAD_WAITING);
        worker.ExportData(std::move(job));
        EXPECT_EQ(worker.Status(), EXPORTER_THREAD_RUNNING);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (worker.Status() == EXPORTER_THREAD_RUNNING && std::chrono::steady_clock::now() < deadline) {
            FClock.Advance(5s);
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_EQ(worker.Status(), EXPORTER_THREAD_WAITING);
    }

    std::vector<std::string> Written() const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(FOutput))
            names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }

    static int Site(const std::string &name, bool deleted = false)
    {
        return Stored<TCvR3300>([&](TCvR3300 &controller) {
            controller.SetSiteName(name);
            controller.SetDeleted(deleted);
            controller.SetTimeZone("GMT Standard Time");
        });
    }

    TFakeClock FClock;
    TTempFolder FTemp;
    fs::path FOutput = FTemp / "Exports";
};

// Memory types the worker does not know write nothing; the job still ends
// normally and the worker takes the next one.
TEST_F(DirectExporterWorkerThread, UnknownMemoryTypesWriteNothing)
{
    const int site = Site("Hall");
    AddInput(site, 1, 1, 0, 3);
    TDirectExporterWorkerThread worker(FServices, Options());
    for (const int memoryType : {7, 8}) {
        RunJob(worker, Job(site, memoryType, EncodeDateTime(2024, 3, 9, 0, 0, 0, 0)));
        EXPECT_EQ(worker.JobId(), 41);
    }
    EXPECT_TRUE(Written().empty());
    EXPECT_TRUE(worker.TakeFailures().empty());
}

// A job handed over at once, before the worker's thread may have run, keeps
// the worker running until the job is written: the service finishes a
// request only once no worker runs one of its jobs.
TEST_F(DirectExporterWorkerThread, AJobHandedOverAtOnceIsRunningUntilWritten)
{
    const int site = Site("Hall");
    AddInput(site, 1, 1, 0, 3);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        fs::remove_all(FOutput);
        fs::create_directories(FOutput);
        TDirectExporterWorkerThread worker(FServices, Options());
        RunJob(worker, Job(site, 4, EncodeDateTime(2024, 3, 9, 0, 0, 0, 0), "xml"));
        EXPECT_EQ(Written(), (std::vector<std::string>{"Hall - [CommStats][09-Mar-24].xml"}));
    }
}

// A day without summaries and an alarm day without events write no file;
// the alarm records keep size -1. Communication statistics are written also
// when there are none.
TEST_F(DirectExporterWorkerThread, EmptyDaysWriteOnlyTheStatistics)
{
    const int site = Site("Hall");
    AddInput(site, 1, 1, 0, 3);
    TDirectExporterWorkerThread worker(FServices, Options());
    const TDateTime day = EncodeDateTime(2024, 3, 9, 0, 0, 0, 0);

    RunJob(worker, Job(site, 0, day));
    EXPECT_TRUE(Written().empty());

    RunJob(worker, Job(site, 3, day, "xml"));
    EXPECT_TRUE(Written().empty());
    TExportedFileInfoes alarms;
    worker.GetFileList(alarms);
    ASSERT_EQ(alarms.Count(), 1);
    EXPECT_EQ(alarms.GetItem(0)->GetFilesize(), -1);
    EXPECT_EQ(alarms.GetItem(0)->GetExportType(), 3);

    RunJob(worker, Job(site, 4, day, "xml"));
    EXPECT_EQ(Written(), (std::vector<std::string>{"Hall - [CommStats][09-Mar-24].xml"}));
    EXPECT_TRUE(worker.TakeFailures().empty());
}

// A discharge without samples lasts 0 s; a deleted site's name ends with
// "(Deleted)"; "/" in a site name stays inside the output folder.
TEST_F(DirectExporterWorkerThread, DischargeNamesOfDeletedAndOddSites)
{
    const TDateTime start = EncodeDateTime(2024, 3, 9, 8, 30, 15, 0);
    TDirectExporterWorkerThread worker(FServices, Options());
    struct TCase {
        const char *Name;
        bool Deleted;
        const char *Expected;
    } cases[] = {
        {"Hall", true, "Hall(Deleted) - [Discharge][String 1][09-Mar-24][08.30.15][0s].xml"},
        {"../Up/Hall", false, ".._Up_Hall - [Discharge][String 1][09-Mar-24][08.30.15][0s].xml"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(FOutput);
        fs::create_directories(FOutput);
        const int site = Site(c.Name, c.Deleted);
        const int input = AddInput(site, 1, 1, 0, 3);
        Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &header) {
            header.SetDeviceInputID(input);
            header.SetStartDate(start);
            header.SetMode("d");
        });
        RunJob(worker, Job(site, 2, start, "xml"));
        EXPECT_EQ(Written(), (std::vector<std::string>{c.Expected}));
    }
    EXPECT_TRUE(worker.TakeFailures().empty());
}

// A job that fails is recorded with its request key, so the service can end
// the request in error; the worker goes on with the next job.
TEST_F(DirectExporterWorkerThread, AFailedJobIsRecordedWithItsRequest)
{
    const int site = Site("Hall");
    AddInput(site, 1, 1, 0, 3);
    TDirectExporterWorkerThread worker(FServices, Options());
    TDirectExportJob job = Job(site, 4, EncodeDateTime(2024, 3, 9, 0, 0, 0, 0), "xml");
    // A file where the output folder should be: nothing can be written there.
    job.WorkingPath = FTemp / "NotAFolder";
    WriteWholeFile(job.WorkingPath, "x");
    RunJob(worker, job);
    const std::vector<TDirectExportFailure> failures = worker.TakeFailures();
    ASSERT_EQ(failures.size(), 1U);
    EXPECT_EQ(failures[0].RequestKey, 41);
    EXPECT_FALSE(failures[0].Message.empty());
    EXPECT_TRUE(worker.TakeFailures().empty());

    RunJob(worker, Job(site, 4, EncodeDateTime(2024, 3, 9, 0, 0, 0, 0), "xml"));
    EXPECT_EQ(Written().size(), 1U);
}

} // namespace
