/*
 * Tests the export manager in two settings. The first fixture never starts it and checks the
 * marker files that cancel and delete requests leave in the control folder. The second starts it
 * on a database and a fake clock, where each step moves the clock, waits for the polling to catch
 * up and then takes the messages posted since the last step. Expected times count from the start,
 * when the first period begins.
 */
#include "server/watchers/uServerExportManager.h"

#include "KroShare/uKroItemAccessPool.h"
#include "model/jobs/uExportRequest.h"
#include "server/engine/tests/EngineDatabase.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/watchers/tests/WatcherTesting.h"
#include "testing/uFakeClock.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

using namespace std::chrono_literals;

namespace fs = std::filesystem;

namespace {

class ExportWatcherTest : public ::testing::Test {
protected:
    TTempFolder FTemp;
    // Not there until the first marker.
    const fs::path FControl = FTemp / "Exports" / "Control";
    TServerParameters FSettings;
    // Built from FSettings and handed to FWatcher, so these members must stay in this order.
    const TServerServices FServices{FSettings};
    TServerExportManager FWatcher{FServices, {FControl.string()}};
};

TEST_F(ExportWatcherTest, MarkersAreMadeEmptyAndTheFolderWithThem)
{
    ASSERT_FALSE(fs::exists(FControl));
    FWatcher.CancelExport(17);
    ASSERT_TRUE(fs::is_regular_file(FControl / "17.cancel"));
    EXPECT_EQ(fs::file_size(FControl / "17.cancel"), 0u);
    FWatcher.DeleteExport(17);
    EXPECT_EQ(fs::file_size(FControl / "17.delete"), 0u);
    EXPECT_EQ(FWatcher.MarkerFile(17, ".cancel"), (FControl / "17.cancel").string());
}

TEST_F(ExportWatcherTest, ASecondRequestLeavesTheMarkerAsItIs)
{
    FWatcher.CancelExport(5);
    FWatcher.DeleteExport(5);
    WriteWholeFile(FControl / "5.cancel", "noted by the operator");
    WriteWholeFile(FControl / "5.delete", "noted by the operator");
    // Taken after the operator's text is written: a repeated request that rewrote even the same
    // text would move the time.
    const auto stamp = fs::last_write_time(FControl / "5.cancel");
    FWatcher.CancelExport(5);
    FWatcher.DeleteExport(5);
    EXPECT_EQ(ReadWholeFile(FControl / "5.cancel"), "noted by the operator");
    EXPECT_EQ(ReadWholeFile(FControl / "5.delete"), "noted by the operator");
    EXPECT_EQ(fs::last_write_time(FControl / "5.cancel"), stamp);
}

TEST_F(ExportWatcherTest, AMarkerThatCannotBeMadeFailsNamingIt)
{
    // The control folder's place is taken by a file.
    fs::create_directories(FControl.parent_path());
    // With a plain file where the folder should be, the path below it cannot be opened, which
    // gives the system's "Not a directory" text.
    WriteWholeFile(FControl, "");
    EXPECT_EQ(ErrorOf([&] { FWatcher.CancelExport(3); }),
              "EInOutError: Cannot create file \"" + (FControl / "3.cancel").string() + "\". Not a directory");
}

// The publisher on a database of its own, its rules on the fake clock.
class ExportPublisherTest : public EngineDatabase {
protected:
    // Sets the options before Start() hands them to the manager. The 5 ms poll is real time and
    // keeps the waits short, while the rules under test follow FClock.
    ExportPublisherTest()
    {
        FOptions.ExportControlFolder = (FTemp / "Control").string();
        FOptions.PollInterval = 5ms;
    }

    static int AddRequest(int state)
    {
        return Stored<TExportRequest>([&](TExportRequest &request) {
            request.SetExportState(state);
            request.SetExportDescription("publisher");
        });
    }
    template <typename TChange>
    static void ChangeRequest(int key, TChange change)
    {
        Change<TExportRequest>(key, change);
    }
    // Builds the comma-separated text a message carries: keys 3 and 5 give "3,5", and no keys give
    // "".
    static std::string Keys(std::initializer_list<int> keys)
    {
        std::string text;
        for (const int key : keys)
            text += (text.empty() ? "" : ",") + std::to_string(key);
        return text;
    }

    // Must run before Advance() or Settle(), which use FWatcher. Requests added before it are
    // known to the publisher from its first look; later ones are new to it.
    TServerExportManager &Start()
    {
        FWatcher = std::make_unique<TServerExportManager>(FServices, FOptions);
        FWatcher->Start();
        // Its first look at the requests is behind it.
        Settle();
        return *FWatcher;
    }
    // Moves the clock on and waits until the publisher has looked at it.
    void Advance(std::chrono::milliseconds by)
    {
        FClock.Advance(by);
        Settle();
    }
    void Settle()
    {
        // Waits for two more passes, since the one under way may have read the clock or the
        // requests before the test changed them. With 7 passes counted it waits for 9, and the
        // last of these began after the change. A timeout fails the test but returns from this
        // helper alone.
        const int passes = FWatcher->Passes();
        ASSERT_TRUE(WaitFor([&] { return FWatcher->Passes() >= passes + 2; }));
    }

    const TServerServices FServices{ServerParameters()};
    TFakeClock FClock{std::chrono::system_clock::now()};
    TTempFolder FTemp;
    TServerExportManagerOptions FOptions;
    TPostedMessages FPosted{{TServerExportManager::AvailableMessage, TServerExportManager::ChangedMessage}};
    // Last: stopped before what it posts to goes.
    std::unique_ptr<TServerExportManager> FWatcher;
};

using TPosts = std::vector<TPostedMessages::TPost>;

TEST_F(ExportPublisherTest, ListsEveryKeyEveryFiveSecondsAndAtTheTickAfterARefresh)
{
    const int first = AddRequest(ersRequested);
    const int second = AddRequest(ersComplete);
    Start();
    // One millisecond short of the period, then exactly on it: 4999 + 1 = 5000 ms.
    Advance(4999ms);
    EXPECT_EQ(FPosted.Take(), TPosts{});
    Advance(1ms);
    EXPECT_EQ(FPosted.Take(), (TPosts{{"MLEVENT_EXPORT_AVAILABLE", Keys({first, second})}}));

    // At 5.5 s nothing changed, so nothing more; a refresh waits for the
    // tick at 6 s, and the period starts again from it.
    const int third = AddRequest(ersRequested);
    Advance(500ms);
    FWatcher->RequestRefresh();
    // The clock goes from 5.5 s to 5.999 s, so the refresh is still waiting.
    Advance(499ms);
    EXPECT_EQ(FPosted.Take(), TPosts{});
    Advance(1ms);
    EXPECT_EQ(FPosted.Take(), (TPosts{{"MLEVENT_EXPORT_AVAILABLE", Keys({first, second, third})}}));
    // From the list at 6 s the next is due at 11 s: this step reaches 10 s and the one after it 11
    // s.
    Advance(4000ms);
    EXPECT_EQ(FPosted.Take(), TPosts{});
    Advance(1000ms);
    EXPECT_EQ(FPosted.Take(), (TPosts{{"MLEVENT_EXPORT_AVAILABLE", Keys({first, second, third})}}));

    // A deleted request leaves the list; an empty list is published too.
    for (const int key : {first, second, third}) {
        TKroItemAccessLock access;
        std::unique_ptr<TExportRequest> request = access->Get<TExportRequest>(key);
        InTransaction([&](TVeltoServerOODB &oodb) { oodb.DeleteExportRequest(*request); });
    }
    Advance(5000ms);
    EXPECT_EQ(FPosted.Take(), (TPosts{{"MLEVENT_EXPORT_AVAILABLE", ""}}));
}

// Changes of state, progress and the details flag each count, and a request left alone does not.
// The times from the start are 5 s for the list, 5.5 s for the changes, 10 s for the next list and
// 10.5 s for its changes.
TEST_F(ExportPublisherTest, ReportsOnlyTheChangedKeysHalfASecondAfterTheList)
{
    const int still = AddRequest(ersProcessing);
    const int state = AddRequest(ersRequested);
    const int progress = AddRequest(ersProcessing);
    const int details = AddRequest(ersProcessing);
    // Started before the changes below, so it has the old values to compare with.
    Start();
    ChangeRequest(state, [](TExportRequest &r) { r.SetExportState(ersInitialising); });
    ChangeRequest(progress, [](TExportRequest &r) { r.SetProgressCurrentSteps(3); });
    ChangeRequest(details, [](TExportRequest &r) { r.SetDetailsPopulated(true); });
    // New after the start: listed, not changed.
    const int fresh = AddRequest(ersRequested);
    Advance(5000ms);
    EXPECT_EQ(FPosted.Take(), (TPosts{{"MLEVENT_EXPORT_AVAILABLE", Keys({still, state, progress, details, fresh})}}));
    Advance(499ms);
    EXPECT_EQ(FPosted.Take(), TPosts{});
    Advance(1ms);
    EXPECT_EQ(FPosted.Take(), (TPosts{{"MLEVENT_EXPORT_JOBS_CHANGED", Keys({state, progress, details})}}));

    // A change of a request just listed for the first time, made while the
    // clients fetch it, is reported; what was reported once is not again.
    const int late = AddRequest(ersRequested);
    // Made after the report at 5.5 s, so it belongs to the next one, although this key was
    // reported before for another field.
    ChangeRequest(progress, [](TExportRequest &r) { r.SetProgressTotalSteps(10); });
    Advance(4500ms);
    EXPECT_EQ(FPosted.Take(),
              (TPosts{{"MLEVENT_EXPORT_AVAILABLE", Keys({still, state, progress, details, fresh, late})}}));
    // Changed after the list at 10 s named it and before the report at 10.5 s. The list is
    // therefore what makes a new request known, and changes count from there.
    ChangeRequest(late, [](TExportRequest &r) { r.SetExportState(ersInitialising); });
    Advance(500ms);
    EXPECT_EQ(FPosted.Take(), (TPosts{{"MLEVENT_EXPORT_JOBS_CHANGED", Keys({progress, late})}}));
    // One jump from 10.5 s to 16 s, past the list due at 15 s. Nothing has changed since the last
    // report, so the list stands alone.
    Advance(5500ms);
    EXPECT_EQ(FPosted.Take(),
              (TPosts{{"MLEVENT_EXPORT_AVAILABLE", Keys({still, state, progress, details, fresh, late})}}));
}

} // namespace
