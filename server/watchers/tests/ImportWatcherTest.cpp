/*
 * Tests the import manager, which compares the stored import jobs with those it cached at its last
 * pass and posts one message when they differ. Jobs are written straight to the database and the
 * manager is then told to refresh, or the fake clock is moved until its timer does so. A finished
 * job is deleted in the pass that finds it; if it names a controller, the registry and the device
 * inputs are reloaded and announced before the job change. Further tests cover saving a job,
 * finding import files and recovering from a failed pass.
 */
#include "model/inputs/uDeviceInput.h"
#include "model/jobs/uImportJob.h"
#include "server/controllers/tests/R3300RegistryFixture.h"
#include "server/engine/tests/OwnSettings.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/watchers/tests/WatcherTesting.h"
#include "server/watchers/uServerImportManager.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <thread>

using namespace model;
using namespace server;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The text is empty: the message says that jobs changed but not which.
const TPostedMessages::TPost Changed{"MLEVENT_IMPORT_JOBS_CHANGED", ""};

// OwnSettings stands first among the bases because bases are built in that order, and
// R3300Registry is given FSettings when it is built.
class ImportWatcherTest : protected OwnSettings, public R3300Registry {
protected:
    ImportWatcherTest() : R3300Registry(FSettings)
    {
        const TFbConnectionParams &params = FDatabase.Database().Params();
        // Points the services at the fixture's own database, so the manager and the test helpers
        // work on the same rows.
        FServices.Database().Init(params.Database, params.User, params.Password);
        fs::create_directories(FServerImports);
    }

    // Makes a new manager on each call. What it reads while being made, such as the jobs already
    // stored, is its starting point, so tests choose with care whether to add jobs before or after
    // this call.
    std::unique_ptr<TServerImportManager> Watcher()
    {
        TServerImportManagerOptions options;
        options.ProgramFolder = FTemp.Path().string();
        options.ServerImportFolder = FServerImports.string();
        options.PollInterval = 5ms;
        return std::make_unique<TServerImportManager>(FServices, options);
    }

    // Stores a job without telling any manager. An r3300Id of -1 stands for a job without a
    // controller.
    static int AddJob(int state, int r3300Id = -1, int step = 0)
    {
        return Stored<TImportJob>([&](TImportJob &job) {
            job.SetState(state);
            job.SetR3300ID(r3300Id);
            job.SetProgressActualStep(step);
            job.SetUserName("operator");
        });
    }

    // A controller with one device input, stored behind the registry's and
    // the device-input store's backs.
    static std::pair<int, int> AddController(const std::string &siteName)
    {
        // Stored first, because the controller's row needs its key. Both keys are returned, since
        // the announcements name both.
        const int connectionInfo = AddSocket("10.1.1.1");
        const int r3300 = AddR3300(siteName, connectionInfo);
        Stored<TDeviceInput>([&](TDeviceInput &input) {
            input.SetR3300ID(r3300);
            input.SetDeviceType("1");
            input.SetMBStringNum(1);
            input.SetMBNum(1);
        });
        return {r3300, connectionInfo};
    }

    // Asks the registry and not the database, so a controller stored by AddController() stays
    // unknown until the registry is reloaded. The record just receives what the lookup finds.
    bool Known(int r3300Id)
    {
        auto record = TCvR3300::Create();
        record->EndUpdate();
        return Registry().FindByR3300ID(r3300Id, *record);
    }

    int InputsOf(int r3300Id) const
    {
        TDeviceInputs list;
        FServices.DeviceInputs().GetDeviceInputsForR3300(r3300Id, list);
        return list.Count();
    }

    TFakeClock FClock{std::chrono::system_clock::now()};
    TTempFolder FTemp;
    const fs::path FServerImports = FTemp / "Imports";
    // Listens for the controller messages as well, so a test that expects just Changed also shows
    // that no controller was announced.
    TPostedMessages FPosted{{"MLEVENT_IMPORT_JOBS_CHANGED", "IMLEVENT_CIUPDATED", "MLEVENT_CIUPDATED",
                             "IMLEVENT_R3300UPDATED", "MLEVENT_R3300UPDATED", "MLEVENT_USERUPDATE_ALL"}};
};

TEST_F(ImportWatcherTest, FinishedJobsAreDeletedAndOpenOnesKept)
{
    const auto watcher = Watcher();
    struct TCase {
        int State;
        bool Deleted;
    };
    // Failed, cancelled and both complete states are finished. Uploaded and generated are not,
    // although the names may sound final: work on such a job goes on.
    const TCase cases[] = {
        {ijsNew, false},       {ijsRequested, false}, {ijsProcessing, false}, {ijsGenerated, false},
        {ijsFailed, true},     {ijsCancelled, true},  {ijsUploading, false},  {ijsUploaded, false},
        {ijsBackup, false},    {ijsComplete, true},   {ijsCompleteWithNewSite, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.State);
        // Each round adds one job, so each refresh has something to post. Kept jobs stay for later
        // rounds, and a deleted job's disappearance falls into the next round's pass, where it
        // shares the one message.
        const int key = AddJob(c.State);
        watcher->Refresh(true);
        EXPECT_EQ(Exists(&TImportJob::StaticClass(), key), !c.Deleted);
        // Without a controller nothing but the change is posted.
        EXPECT_EQ(FPosted.Take(), std::vector{Changed});
    }
}

TEST_F(ImportWatcherTest, AFailedJobWithoutControllerGoesSilently)
{
    // Loaded before the controller is stored, so that finding it later would prove a reload.
    Registry().Load();
    const auto watcher = Watcher();
    const auto [r3300, connectionInfo] = AddController("Unannounced");
    const int before = InputsOf(r3300);
    // A controller exists, but the job does not name it; the -1 is what keeps the pass from
    // reloading.
    const int key = AddJob(ijsFailed, -1);

    watcher->Refresh(true);
    EXPECT_FALSE(Exists(&TImportJob::StaticClass(), key));
    // The deleted job still counts as seen in this pass.
    EXPECT_EQ(watcher->CachedJobs(), (std::vector<std::tuple<int, int, int>>{{key, ijsFailed, 0}}));
    EXPECT_EQ(FPosted.Take(), std::vector{Changed});
    // Neither the registry nor the device inputs were reloaded.
    EXPECT_FALSE(Known(r3300));
    EXPECT_EQ(InputsOf(r3300), before);

    // Its going is the next change.
    watcher->Refresh(true);
    EXPECT_TRUE(watcher->CachedJobs().empty());
    EXPECT_EQ(FPosted.Take(), std::vector{Changed});
    watcher->Refresh(true);
    EXPECT_EQ(FPosted.Count(), 0u);
}

TEST_F(ImportWatcherTest, AFinishedJobOfAControllerReloadsAndAnnouncesItFirst)
{
    Registry().Load();
    const auto watcher = Watcher();
    // This first question fills the device-input store while the controller is not there yet. The
    // 0 for the new controller below then shows that the store answers from what it holds, and the
    // 1 at the end can come only from a reload.
    ASSERT_EQ(InputsOf(-2), 0);
    const auto [r3300, connectionInfo] = AddController("Imported");
    ASSERT_EQ(InputsOf(r3300), 0);
    const int key = AddJob(ijsCompleteWithNewSite, r3300);

    watcher->Refresh(true);
    EXPECT_FALSE(Exists(&TImportJob::StaticClass(), key));
    const std::string ci = std::to_string(connectionInfo), id = std::to_string(r3300);
    // The order matters to the receivers: connection first, then controller, then the general
    // updates, and the job change last. By the time a client hears of the finished job, the
    // controller has been announced.
    EXPECT_EQ(FPosted.Take(), (std::vector<TPostedMessages::TPost>{{"IMLEVENT_CIUPDATED", ci},
                                                                   {"MLEVENT_CIUPDATED", ci},
                                                                   {"IMLEVENT_R3300UPDATED", id},
                                                                   {"MLEVENT_R3300UPDATED", id},
                                                                   {"MLEVENT_USERUPDATE_ALL", "-2"},
                                                                   {"MLEVENT_USERUPDATE_ALL", "-2"},
                                                                   Changed}));
    EXPECT_TRUE(Known(r3300));
    EXPECT_EQ(InputsOf(r3300), 1);
}

TEST_F(ImportWatcherTest, AProgressStepAloneIsAChange)
{
    // Stored before the manager is made, so it is part of the starting point and neither the
    // creation nor the first refresh posts anything.
    const int key = AddJob(ijsProcessing, -1, 1);
    const auto watcher = Watcher();
    EXPECT_EQ(FPosted.Count(), 0u);
    watcher->Refresh(true);
    EXPECT_EQ(FPosted.Count(), 0u);

    Change<TImportJob>(key, [](TImportJob &job) { job.SetProgressActualStep(2); });
    watcher->Refresh(true);
    EXPECT_EQ(FPosted.Take(), std::vector{Changed});
    // A cached job is its key, state and actual step. These three are what a pass compares: step 1
    // becoming 2 is a change.
    EXPECT_EQ(watcher->CachedJobs(), (std::vector<std::tuple<int, int, int>>{{key, ijsProcessing, 2}}));
    watcher->Refresh(true);
    EXPECT_EQ(FPosted.Count(), 0u);

    // Other fields are no change.
    Change<TImportJob>(key, [](TImportJob &job) { job.SetProgressTotalSteps(9); });
    watcher->Refresh(true);
    EXPECT_EQ(FPosted.Count(), 0u);
}

TEST_F(ImportWatcherTest, RefreshesEveryTenSecondsOfTheClock)
{
    const auto watcher = Watcher();
    // Read as a base, because making the manager may already have counted a refresh.
    const int created = watcher->Refreshes();
    AddJob(ijsRequested);

    // Stops 1 ms short of the period; the later step of 1 ms completes 10000 ms. The job is
    // already waiting, so a refresh that came too early would also show as a message.
    FClock.Advance(9999ms);
    // Nothing to wait on: the timer looks at the clock every 5 ms.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(watcher->Refreshes(), created);
    EXPECT_EQ(FPosted.Count(), 0u);

    FClock.Advance(1ms);
    // The count goes up after the refresh has posted.
    ASSERT_TRUE(WaitFor([&] { return watcher->Refreshes() == created + 1; }));
    EXPECT_EQ(FPosted.Count(), 1u);
}

// Saving must do what a later pass would: the row is stored and gets its key, the cache takes it
// in and the change is posted. The refresh at the end then finds nothing new, so clients are not
// told twice.
TEST_F(ImportWatcherTest, SaveStoresCachesAndPosts)
{
    const auto watcher = Watcher();
    auto job = TImportJob::Create();
    job->SetState(ijsRequested);
    job->SetR3300ID(-1);
    job->SetProgressActualStep(3);
    job->EndUpdate();
    watcher->SaveImportJob(*job);
    const int key = job->GetImportJobID();
    ASSERT_GT(key, 0);
    EXPECT_TRUE(Exists(&TImportJob::StaticClass(), key));
    EXPECT_EQ(watcher->CachedJobs(), (std::vector<std::tuple<int, int, int>>{{key, ijsRequested, 3}}));
    EXPECT_EQ(FPosted.Take(), std::vector{Changed});
    watcher->Refresh(true);
    EXPECT_EQ(FPosted.Count(), 0u);
}

TEST_F(ImportWatcherTest, ImportFileExistsLooksOnlyInTheImportFolder)
{
    WriteWholeFile(FServerImports / "site.zip", "zip");
    fs::create_directories(FTemp / "elsewhere");
    WriteWholeFile(FTemp / "elsewhere" / "other.zip", "zip");
    WriteWholeFile(FTemp / "beside.zip", "zip");
    // A folder with a fitting name, to show that existence alone is not enough.
    fs::create_directories(FServerImports / "folder.zip");
    const auto watcher = Watcher();
    const std::pair<std::string, bool> cases[] = {
        {"site.zip", true},
        {"C:\\Users\\operator\\site.zip", true},
        {(FTemp / "elsewhere" / "site.zip").string(), true},
        {"D:site.zip", true},
        {(FTemp / "elsewhere" / "other.zip").string(), false},
        {"../beside.zip", false},
        {"..\\beside.zip", false},
        {"folder.zip", false},
        {"..", false},
        {"", false},
        {"missing.zip", false},
    };
    for (const auto &[name, exists] : cases)
        EXPECT_EQ(watcher->ImportFileExists(name), exists) << name;
}

// The folder is settled when a manager is made, so each change of Importer.ini needs a new one.
// The file is read from the program folder, here FTemp.
TEST_F(ImportWatcherTest, TheImportFolderIsTheUploadsFolderUnlessTheImporterNamesOne)
{
    // What a client uploads for import is found there.
    FSettings.Directories.Import = FServerImports.string();
    {
        TVeltoServerEngine engine(FServices);
        // Starts as true, so an upload that never set it would fail the assertion.
        bool failed = true;
        std::string error;
        // The client's path is dropped on storing: the file is looked for below as plain
        // "Upload.zip".
        engine.Jobs().UploadFileByName("C:\\data\\Upload.zip", "PK", 0, false, failed, error);
        ASSERT_FALSE(failed) << error;
    }
    EXPECT_EQ(Watcher()->ImportPath(), FServerImports.string());
    EXPECT_TRUE(Watcher()->ImportFileExists("Upload.zip"));

    // An Importer.ini without the key changes nothing.
    WriteWholeFile(FTemp / "Importer.ini", "[DIRECTORIES]\r\nEXPORT=Out\r\n");
    EXPECT_EQ(Watcher()->ImportPath(), FServerImports.string());

    // A relative value is taken from the program folder, so "ImporterIn" means FTemp /
    // "ImporterIn"; an absolute one is used as it stands.
    const std::pair<std::string, fs::path> named[] = {
        {"ImporterIn", FTemp / "ImporterIn"},
        {(FTemp / "Absolute").string(), FTemp / "Absolute"},
    };
    for (const auto &[value, folder] : named) {
        WriteWholeFile(FTemp / "Importer.ini", "[DIRECTORIES]\r\nIMPORT=" + value + "\r\n");
        fs::create_directories(folder);
        WriteWholeFile(folder / "Named.zip", "PK");
        const auto watcher = Watcher();
        EXPECT_EQ(fs::path(watcher->ImportPath()), folder);
        EXPECT_TRUE(watcher->ImportFileExists("Named.zip"));
        // The upload still lies in the former folder. The named folder replaces that one and is
        // not searched in addition to it.
        EXPECT_FALSE(watcher->ImportFileExists("Upload.zip"));
    }
}

} // namespace

namespace {

// One failing job ends the whole pass: nothing is deleted, cached or posted, and one error line is
// logged. Because the cache is left as it was, the next pass meets both jobs as new and finishes
// them.
TEST_F(ImportWatcherTest, AFailedPassIsLoggedAndLeavesTheRestForTheNext)
{
    const auto watcher = Watcher();
    const auto [r3300, connectionInfo] = AddController("Imported");
    // Names no controller and so needs no reload. It could have been deleted on its own, and its
    // survival shows that the pass stopped at the other job.
    const int first = AddJob(ijsComplete, -1);
    const int second = AddJob(ijsComplete, r3300);
    // The device-input store cannot load without the direct-SQL path.
    FServices.CloseDeviceInputs();
    FServices.CloseDatabase();
    TLogCapture log;

    watcher->Refresh(true);
    // The last job is looked at first; it failed, so the one before it waits.
    EXPECT_TRUE(Exists(&TImportJob::StaticClass(), first));
    EXPECT_TRUE(Exists(&TImportJob::StaticClass(), second));
    EXPECT_TRUE(watcher->CachedJobs().empty());
    EXPECT_EQ(FPosted.Count(), 0u);
    const auto lines = TLogCapture::Containing("TServerImportManager exception: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Level, kltError);

    // Opens the path again with the same parameters, after which an ordinary refresh is enough to
    // recover.
    const TFbConnectionParams &params = FDatabase.Database().Params();
    FServices.Database().Init(params.Database, params.User, params.Password);
    watcher->Refresh(true);
    EXPECT_FALSE(Exists(&TImportJob::StaticClass(), first));
    EXPECT_FALSE(Exists(&TImportJob::StaticClass(), second));
    // Only the last message is checked, since the controller's announcements come before it.
    EXPECT_EQ(FPosted.Take().back(), Changed);
}

} // namespace

namespace {

TEST_F(ImportWatcherTest, ARefreshMeetingARunningOneReturnsAtOnce)
{
    const auto watcher = Watcher();
    AddJob(ijsRequested);
    // The change is posted while the refresh still runs; a second refresh
    // asked for meanwhile must not wait for it.
    std::future_status second = std::future_status::deferred;
    TCVLocalMessage listener("SecondRefresh");
    listener.SetOnMessage([&](TCVLocalMessage &, const std::string &, const std::string &) {
        // Runs on another thread, as a second caller would. The wait is limited to 5 s, and the
        // future's destructor then waits for the task to end, so the task does not outlive the
        // listener's call.
        auto refresh = std::async(std::launch::async, [&] { watcher->Refresh(true); });
        second = refresh.wait_for(5s);
    });
    listener.Messages().Add("MLEVENT_IMPORT_JOBS_CHANGED");
    const int before = watcher->Refreshes();
    watcher->Refresh(true);
    EXPECT_EQ(second, std::future_status::ready);
    // The refresh that was turned away is not counted and posts nothing; otherwise the count would
    // be up by 2.
    EXPECT_EQ(watcher->Refreshes(), before + 1);
    EXPECT_EQ(FPosted.Take(), std::vector{Changed});
}

} // namespace

namespace {

// The options are set before the first call of ImportWatcher(), which makes the manager; later
// calls return the same one. It is closed here while the fixture's clock and folders still exist,
// because the services outlive them.
TEST_F(ImportWatcherTest, TheProcessWatcherIsMadeWithTheConfiguredOptions)
{
    TServerImportManagerOptions options;
    options.ProgramFolder = FTemp.Path().string();
    options.ServerImportFolder = FServerImports.string();
    FServices.ConfigureImportWatcher(options);
    TServerImportManager &watcher = FServices.ImportWatcher();
    EXPECT_EQ(&FServices.ImportWatcher(), &watcher);
    EXPECT_EQ(watcher.ImportPath(), FServerImports.string());
    FServices.CloseImportWatcher();
}

} // namespace
